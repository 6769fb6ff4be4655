#pragma once
// The drawing of one chassis family as the overview card frames it, and the factory that picks it.

#include <memory>

#include <QWidget>

#include "NorloCore/ChassisFamily.h"

namespace norlo {

class AppSettings;
class SheetModel;

class XraySchematic : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    // The colour scheme the drawing takes its ink from.
    virtual void setLightScheme(bool light) = 0;
};

// The drawing for a family: the laptop's own view, or the family's renderer in the host view (a plain
// placeholder drawing for families whose renderer is not there yet).
XraySchematic* makeXraySchematic(ChassisFamily family, SheetModel& model, AppSettings& settings,
                                 bool lightScheme, QWidget* parent);

} // namespace norlo
