/*
 * Builds a model over a simulated fan service whose clock and number sequence start from
 * constants, then polls it to fill its history.
 */
#include "Norlo/GUI/Window/WindowModelFixture.h"

#include "NorloSMC/SimulatedFanService.h"

namespace norlo {

std::shared_ptr<SheetModel> WindowModelFixture::make(UserDefaults* savedConfig) const {
    // Shared ownership keeps the clock and seed alive for the service's callbacks after this
    // function returns.
    auto now = std::make_shared<double>(1000);
    auto seed = std::make_shared<unsigned>(7);
    auto service = std::make_shared<SimulatedFanService>(
        fans, denseSensors, failedFan, false, [now] { return *now; },
        [seed] {
            // A small fixed sequence is enough for a picture that looks the same every time.
            *seed = *seed * 1103515245u + 12345u;
            // Fifteen bits, 0 to 32767, scaled to 0 through 1 inclusive.
            return double((*seed >> 16) & 0x7fff) / 32767.0;
        });
    SheetModel::Environment env;
    env.savedConfig = savedConfig;
    env.randomSeed = 7;
    env.helperStatus = [] { return HelperStatus::current; };
    auto model = std::make_shared<SheetModel>(service, env);
    // Time advances before each poll: 16 polls run at 1001 to 1016.
    for (int i = 0; i < polls; ++i) {
        *now += 1;
        model->refreshOnce();
    }
    model->sensorsFeed().update(model->sensorsList(), model->sensorSparks());
    return model;
}

} // namespace norlo
