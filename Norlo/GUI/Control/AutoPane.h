#pragma once
// The pane of Auto mode (the system is in charge, with its live speed and a "Take control" button that
// only chooses Sensor-based), and the one-sentence note on the release band under a fan curve.

#include <QLabel>
#include <QWidget>

#include "Norlo/AppCore/Model/SheetModel.h"

namespace norlo {

class AccentButton;
struct Theme;

class AutoPane : public QWidget {
    Q_OBJECT
public:
    AutoPane(SheetModel& model, const Theme& theme, QWidget* parent = nullptr);
    AccentButton* takeControlButton() const { return takeControl_; }
    QString speedText() const;

private:
    SheetModel& model_;
    AccentButton* takeControl_;
};

// "In the grey band under 1,200 RPM Norlo lets the system decide — …", wrapping, never cut.
class ReleaseBandNote : public QLabel {
    Q_OBJECT
public:
    ReleaseBandNote(double rpm, const Theme& theme, QWidget* parent = nullptr);
    void setRpm(double rpm);
    static std::string text(double rpm);
};

} // namespace norlo
