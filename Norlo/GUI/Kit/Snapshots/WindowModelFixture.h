#pragma once
// A model over the simulated service with a steady history, as the catalogue and the benchmarks draw the
// window: its own clock that moves one second per poll, a fixed random seed, in-memory saved settings.

#include <functional>
#include <memory>

#include "Norlo/AppCore/Model/SheetModel.h"

namespace norlo {

class UserDefaults;

struct WindowModelFixture {
    int fans = 2;
    bool denseSensors = false;
    bool failedFan = false;
    // Fans stopped until the first write wakes the machine.
    bool parked = false;
    // The model reads the fixture's clock too, so what takes time on its side (a fan's spin-up watch,
    // the display springs, a lease's countdown) moves one second per poll with the fans.
    bool modelOnFixtureClock = false;
    // Polls run before the view is built, so sparklines have their full length.
    int polls = 16;
    // When set, the polls stop as soon as it holds (at most `polls` of them).
    std::function<bool(const SheetModel&)> pollsUntil;
    // Time that passes between the set-up and the first poll (a spin-up watch that has run out by then).
    double secondsBeforePolls = 0;
    // Runs on the new model before its polls (a mode held by then shows in the speeds the polls read).
    std::function<void(SheetModel&)> beforePolls;
    // After the polls the display shows their last readings, as a window open all that time would, not
    // the speeds the model started from (its frame never runs here).
    bool settledDisplay = false;

    std::shared_ptr<SheetModel> make(UserDefaults* savedConfig) const;
};

} // namespace norlo
