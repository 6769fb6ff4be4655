#include "Norlo/GUI/Kit/Snapshots/WindowModelFixture.h"

#include "Norlo/AppCore/Model/Clock.h"
#include "NorloSMC/SimulatedFanService.h"

namespace norlo {

namespace {

// Uptime is the fixture's time; the wall clock starts at the real date and moves with it.
class FixtureClock final : public Clock {
public:
    explicit FixtureClock(std::shared_ptr<double> time)
        : time_(std::move(time)), wallStart_(SystemClock::shared().now() - *time_) {}
    double uptime() const override { return *time_; }
    double now() const override { return wallStart_ + *time_; }

private:
    std::shared_ptr<double> time_;
    double wallStart_;
};

} // namespace

std::shared_ptr<SheetModel> WindowModelFixture::make(UserDefaults* savedConfig) const {
    auto now = std::make_shared<double>(1000);
    auto seed = std::make_shared<unsigned>(7);
    auto service = std::make_shared<SimulatedFanService>(
        fans, denseSensors, failedFan, parked, [now] { return *now; },
        [seed] {
            // A small fixed sequence is enough for a picture that looks the same every time.
            *seed = *seed * 1103515245u + 12345u;
            return double((*seed >> 16) & 0x7fff) / 32767.0;
        });
    SheetModel::Environment env;
    env.savedConfig = savedConfig;
    env.randomSeed = 7;
    env.helperStatus = [] { return HelperStatus::current; };
    std::shared_ptr<SheetModel> model;
    if (modelOnFixtureClock) {
        // The clock lives as long as the model: its deleter holds it.
        auto clock = std::make_shared<FixtureClock>(now);
        env.clock = clock.get();
        model =
            std::shared_ptr<SheetModel>(new SheetModel(service, env), [clock](SheetModel* m) { delete m; });
    } else {
        model = std::make_shared<SheetModel>(service, env);
    }
    if (beforePolls) {
        beforePolls(*model);
    }
    *now += secondsBeforePolls;
    for (int i = 0; i < polls && !(i > 0 && pollsUntil && pollsUntil(*model)); ++i) {
        *now += 1;
        model->refreshOnce();
    }
    if (settledDisplay) {
        model->settleDisplay();
    }
    model->sensorsFeed().update(model->sensorsList(), model->sensorSparks());
    return model;
}

} // namespace norlo
