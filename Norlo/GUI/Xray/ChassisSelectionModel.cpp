/*
 * Takes its starting state from a parsed request; afterwards only the preview can change.
 */
#include "Norlo/GUI/Xray/ChassisSelectionModel.h"

#include <QByteArray>

namespace norlo {

ChassisSelectionModel::ChassisSelectionModel(ChassisSelection::Request request, QObject* parent)
    : QObject(parent), showsPicker_(request.showsPicker), preview_(request.preview) {}

ChassisSelectionModel& ChassisSelectionModel::shared() {
    // Allocated and never deleted, so no destructor runs during static teardown at exit.
    static ChassisSelectionModel* model = [] {
        const QByteArray raw = qgetenv("NORLO_XRAY");
        return new ChassisSelectionModel(
            ChassisSelection::request(std::string_view(raw.constData(), raw.size())));
    }();
    return *model;
}

void ChassisSelectionModel::setPreview(std::optional<ChassisFamily> family) {
    if (family == preview_) {
        return;
    }
    // Stored before the signal, so a directly connected slot calling preview() reads the new
    // family.
    preview_ = family;
    emit previewChanged();
}

} // namespace norlo
