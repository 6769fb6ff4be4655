#pragma once
// A plain still drawing of a chassis layout (case, fan housings, resting blades and lanes), shown for a
// family whose own drawing is not available.

#include "Norlo/GUI/Xray/XraySchematic.h"
#include "NorloCore/ChassisLayout.h"

namespace norlo {

class SheetModel;

class XrayPlaceholder : public XraySchematic {
    Q_OBJECT
public:
    XrayPlaceholder(ChassisFamily family, SheetModel& model, bool lightScheme, QWidget* parent = nullptr);
    void setLightScheme(bool light) override;
    const ChassisLayout& layout() const { return layout_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SheetModel& model_;
    ChassisLayout layout_;
    bool light_;
};

} // namespace norlo
