#pragma once
// The rules of the laptop X-ray's fan inspection: the zoom flight with its generation counter, the card's
// values, the texts of the chrome and the plates, and the drag track's fraction.

#include <optional>
#include <string>
#include <vector>

#include "Norlo/AppCore/Model/SheetModel.h"
#include "NorloSMC/FanService.h"

namespace norlo {

struct ZoomFlight {
    static constexpr double inspectionZoom = 2.2;

    double drawZoom = 1;
    double flightScale = 1;
    int generation = 0;
    bool hiRes = false;

    struct Start {
        int generation = 0;
        bool immediate = false; // reduce motion: already landed
        double from = 1;        // the flight scale the animation starts from
    };
    // Starts a flight to `target`: counts the generation, raises hiRes for a zoom above 1, and either lands
    // at once (reduce motion) or moves the current zoom from the drawing into the flight scale.
    Start begin(double target, bool reduceMotion);
    // The flight's completion: lands only if no newer flight started since.
    bool land(int flightGeneration, double target);
};

struct FanCardValues {
    bool failed = false;
    double display = 0;
    bool commanded = false;
    double shown = 0;
    double fraction = 0; // 0…1; a quotient that is not a number counts as 1
    SheetModel::Mode mode = SheetModel::Mode::automatic;
};

struct LaptopInspection {
    static FanCardValues cardValues(const FanInfo& fan, bool failed, const std::vector<double>& displayRpms,
                                    const std::vector<SheetModel::Mode>& modes,
                                    const std::vector<double>& targets, int index);
    static std::optional<FanCardValues> cardValues(const SheetModel& model, int index);
    // (shown − min) / (max − min) within 0…1; NaN gives 1.
    static double fraction(double shown, double minRPM, double maxRPM);
    // The fraction of a drag at x on a track of a width; none while the track has no width yet.
    static std::optional<double> dragFraction(double x, double width);
    // "FAN" with fewer than two fans, else "LEFT FAN" or "RIGHT FAN".
    static std::string fanWord(int fanCount, int index);
    static std::string chromeTitle(int fanCount, int index);
    // The plate's short label: "Left"/"Right" with two or more fans, else the single fan's name.
    static std::string plateLabel(int fanCount, int index);
    // Entry i of a list, or the fallback when the list is shorter.
    static double entry(const std::vector<double>& list, int index, double fallback = 0);
};

} // namespace norlo
