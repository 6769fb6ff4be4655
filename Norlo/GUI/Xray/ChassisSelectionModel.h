#pragma once
// The process-wide chassis selection: whether the overview shows the chassis picker, and the family the
// user previews in place of the machine's own.

#include <optional>
#include <string_view>

#include <QObject>

#include "NorloCore/ChassisSelection.h"

namespace norlo {

class ChassisSelectionModel : public QObject {
    Q_OBJECT
public:
    explicit ChassisSelectionModel(ChassisSelection::Request request, QObject* parent = nullptr);

    // Made on first use from NORLO_XRAY; lives for the process. Main thread only.
    static ChassisSelectionModel& shared();

    bool showsPicker() const { return showsPicker_; }
    std::optional<ChassisFamily> preview() const { return preview_; }
    void setPreview(std::optional<ChassisFamily> family);

signals:
    void previewChanged();

private:
    bool showsPicker_ = false;
    std::optional<ChassisFamily> preview_;
};

} // namespace norlo
