#pragma once
// A model over the simulated service with a steady history, as the catalogue and the benchmarks draw the
// window: its own clock that moves one second per poll, a fixed random seed, in-memory saved settings.

#include <memory>

#include "Norlo/AppCore/Model/SheetModel.h"

namespace norlo {

class UserDefaults;

struct WindowModelFixture {
    int fans = 2;
    bool denseSensors = false;
    bool failedFan = false;
    // Polls run before the view is built, so sparklines have their full length.
    int polls = 16;

    std::shared_ptr<SheetModel> make(UserDefaults* savedConfig) const;
};

} // namespace norlo
