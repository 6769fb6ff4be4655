#include "Norlo/AppCore/Services/QuitRemoval.h"

#include "Norlo/AppCore/Model/SheetModel.h"
#include "Norlo/AppCore/Services/QuitDecision.h"

namespace norlo {

QuitRemoval::Outcome
QuitRemoval::run(SheetModel* model, const std::function<std::optional<HelperInstaller::Failure>()>& remove,
                 const std::function<std::string(const HelperInstaller::Failure&)>& describe) {
    const std::optional<HelperInstaller::Failure> failure = remove();
    if (!failure) {
        // The helper gave every fan back as its service stopped. A running boost or hold ends without
        // restoring what it replaced, and the model stops holding or steering them.
        if (model != nullptr) {
            if (model->leaseActive()) {
                model->endLease(false);
            }
            model->returnToAuto();
        }
        return {true, std::nullopt};
    }
    if (std::holds_alternative<HelperInstaller::Failure::Cancelled>(failure->kind)) {
        return {};
    }
    // Only claim the fans are the system's when nothing holds them: no mode but Auto, no boost.
    const bool onAuto =
        model == nullptr ||
        !QuitDecision::commanding(model->appliedMode().has_value(),
                                  model->appliedMode() == SheetModel::Mode::automatic, model->boostActive());
    return {false, describe(*failure) + "\n\n" + QuitDecision::afterFailedRemoval(onAuto)};
}

} // namespace norlo
