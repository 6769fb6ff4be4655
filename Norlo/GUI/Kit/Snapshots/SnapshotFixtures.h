#pragma once
// The believable content the snapshot catalogue draws without any user data: fresh models on simulated
// fans, demo presets and charts, the status-item items, the helper failure text, and seeded chart
// series that end at the current readings.

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "NorloCore/CustomChart.h"
#include "NorloCore/CustomPreset.h"
#include "NorloCore/NotchLayout.h"
#include "NorloSMC/ControlAvailability.h"

namespace norlo {

class AppSettings;
class SheetModel;
struct SheetModelEnvironment;
class SimulatedFanService;
class SnapshotPass;

struct SnapshotFixtures {
    struct Service {
        int fans = 2;
        bool dense = false;
        bool failed = false;
        bool parked = false;
    };

    // A simulated service whose clock stands still at one moment and whose draws follow one seed: every
    // render of a picture shows the same readings, so that two builds' pictures compare pixel by pixel.
    static std::shared_ptr<SimulatedFanService> steadyService(Service service);
    // What every catalogue model starts from: the pass's scratch store for its applied configuration,
    // never the user's; the steady seed for its start-up history; and a clock that stands still for the
    // pass (its date the real one when the pass began), so that what follows time (the history's ages,
    // the display's springs, a spin-up, a lease) shows the same however long a render takes.
    static SheetModelEnvironment steadyEnvironment(SnapshotPass& pass);
    // A model over a new steady service, never started, refreshed `refreshes` times; kept alive by the
    // pass. It saves its applied configuration into the pass's scratch store, never the user's.
    static std::shared_ptr<SheetModel> freshModel(SnapshotPass& pass, Service service, int refreshes = 0);
    // The model the heat-flow card, the plain status item and the header pills share: two fans, never
    // refreshed, one per pass.
    static SheetModel& cardModel(SnapshotPass& pass);
    // Pins the model's availability and publishes it.
    static void pinAvailability(SheetModel& model, ControlAvailability availability);
    // Toggles a 60-second boost when the service lists a fan.
    static void boostStep(SheetModel& model);
    // The waking model the panel's and the window's waking shots share: two parked fans, refreshed once,
    // then a boost step that wakes them. One per pass.
    static std::shared_ptr<SheetModel> wakingModel(SnapshotPass& pass);
    // A settings store with fixed defaults that never touches the user's settings; kept alive by the pass.
    static std::shared_ptr<AppSettings> ephemeralSettings(SnapshotPass& pass);

    // "Xcode builds", "Night quiet", "Dust purge", "Night silence"; each call makes new identifiers.
    static CustomPreset demoPreset(std::string_view name);
    // What the presets settings hold: "Xcode builds" then "Night quiet".
    static std::vector<CustomPreset> savedPresets();
    // The panel's preset slots.
    static std::vector<std::string> widgetSlots();

    // "P-cores", then the unnamed "Ts0P" chart.
    static std::vector<CustomChart> historyCharts();
    static CustomChart singleSensorChart();
    static CustomChart buildHeatChart();

    // The status-item items of the mark-style shots.
    static std::set<NotchStat> menuBarStats();
    // The settings shot's helper failure text (two lines and an empty one between).
    static std::string helperFailureText();

    // A smooth series over the last `points` history samples that ends at the mean of the chart's current
    // readings (the first reading of a key wins). Keys without a reading are left out of the mean; with
    // none read, no points or no history, the series is empty.
    static std::vector<double> seeded(const CustomChart& chart, const SheetModel& model, double swing,
                                      int points);
};

} // namespace norlo
