#pragma once
// What the fans screen works out from the model on every draw: the fans it describes, the header's range
// and key label, the card values and the sentences of the footer and of each track.

#include <optional>
#include <string>
#include <vector>

#include "Norlo/AppCore/Model/SheetModel.h"
#include "NorloCore/TemperatureUnit.h"
#include "NorloSMC/ControlAvailability.h"
#include "NorloSMC/FanService.h"

namespace norlo {

struct FansScreenRules {
    static constexpr std::size_t describedFans = 2; // the header, auto pane and summed speed cover two
    static constexpr double cardRadius = 14;
    static constexpr double joinedRadius = 4;

    // The first two listed fans.
    static std::vector<FanInfo> fanMeta(const std::vector<FanInfo>& fans);
    // False with fewer than two fans; otherwise the model's choice.
    static bool linked(std::size_t fanCount, bool linkedFans);
    // min(count − 1, selected), never below 0; none without fans.
    static std::optional<std::size_t> activeFan(std::size_t metaCount, int selectedFan);
    // "1,200 – 6,200 RPM": the two fans' overlap when linked with exactly two, else the active fan's range.
    static std::string rangeLabel(const std::vector<FanInfo>& meta, bool linked,
                                  std::optional<std::size_t> active);
    // "F0Ac + F1Ac" when linked, else the active fan's key.
    static std::string keyLabel(const std::vector<FanInfo>& meta, bool linked,
                                std::optional<std::size_t> active);
    // The sum of the first two display speeds; a missing entry adds 0.
    static double summedSpeed(const std::vector<double>& displayRpms, std::size_t metaCount);

    // The card's fill of its track: capped at 1 first (so not-a-number gives 1), then raised to 0.
    static double cardFraction(double shown, double minRPM, double maxRPM);
    // The speed a card shows: its held target outside auto, else the live speed.
    static double shownSpeed(const SheetModel& model, std::size_t index);
    static bool cardActive(bool failed, std::size_t index, int selectedFan, bool linked);
    static bool selectionRing(std::size_t index, int selectedFan, bool linked) {
        return !linked && static_cast<int>(index) == selectedFan;
    }
    // Top-leading, top-trailing, bottom-trailing, bottom-leading: the two linked cards join around the
    // link chip with 4-point inner corners.
    struct Corners {
        double topLeading = cardRadius;
        double topTrailing = cardRadius;
        double bottomTrailing = cardRadius;
        double bottomLeading = cardRadius;
        bool operator==(const Corners&) const = default;
    };
    static Corners cardCorners(std::size_t index, bool linked);
};

// The facts the footer sentence is chosen from.
struct FooterFacts {
    bool waking = false; // fans being woken, or one still watched for spin-up
    bool controlDenied = false;
    ControlAvailability availability = ControlAvailability::available;
    SheetModel::Mode mode = SheetModel::Mode::automatic;
    std::string sensorName;  // as the fan service gives it
    std::string temperature; // already formatted, no decimals
    double curveRpm = 0;
    double hardwareMin = 0;

    static FooterFacts of(const SheetModel& model, TemperatureUnit unit);
};
std::string footerText(const FooterFacts& facts);

// The facts one track's summary is chosen from.
struct TrackFacts {
    bool failed = false;
    bool spinningUp = false;
    std::optional<SheetModel::Mode> mode; // none: missing entry
    double target = 0;
    std::optional<FanPreset> preset;
    std::string sensorName;

    static TrackFacts of(const SheetModel& model, std::size_t index);
};
std::string trackSummary(const TrackFacts& facts);

// "1 of 2 fans responding".
std::string respondingText(std::size_t responding, std::size_t total);
std::size_t respondingCount(const SheetModel& model);

} // namespace norlo
