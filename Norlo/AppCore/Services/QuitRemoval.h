#pragma once
// "Quit and Remove Helper": the removal goes first, password prompt and all; only once it went ahead does
// the model let go of the fans. A cancelled or failed removal leaves the fans, the mode and a running
// boost exactly as they were, and the application stays open.

#include <functional>
#include <optional>
#include <string>

#include "Norlo/AppCore/Services/HelperInstaller.h"

namespace norlo {

class SheetModel;

struct QuitRemoval {
    struct Outcome {
        bool quit = false;
        // The failure alert's informative text; absent when nothing is to be said (success, cancel).
        std::optional<std::string> alert;
    };

    // Runs `remove` (absent on success) and settles the model by its outcome. `model` may be null.
    static Outcome run(SheetModel* model,
                       const std::function<std::optional<HelperInstaller::Failure>()>& remove,
                       const std::function<std::string(const HelperInstaller::Failure&)>& describe);
};

} // namespace norlo
