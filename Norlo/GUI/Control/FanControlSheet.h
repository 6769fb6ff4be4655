#pragma once
// A self-contained fan-control card, 640 points wide: the fan and its speed range, the mode picker, the
// pane of the chosen mode (in sensor mode the steering sensor, a live readout, the curve editor and the
// preset chips), and a footer with the summary, "Return to Auto" and "Apply". Every control is live.

#include <QPointer>
#include <QWidget>

#include "Norlo/GUI/Control/CurveEditor.h"

class QLabel;
class QVBoxLayout;

namespace norlo {

class AppSettings;

class SheetButton;
class SheetModel;
struct Theme;

class FanControlSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int sheetWidth = 640;
    static constexpr int paneMinHeight = 396;
    static constexpr double radius = 18;

    FanControlSheet(SheetModel& model, AppSettings& settings, const Theme& theme, bool bare,
                    QWidget* parent = nullptr);

    QWidget* pane() const { return pane_; }
    CurveEditor* curveEditor() const { return editor_; }
    SheetButton* returnToAutoButton() const { return returnToAuto_; }
    SheetButton* applyButton() const { return apply_; }
    QString readoutText() const;
    QString summaryText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuildPane();
    void refresh();

    SheetModel& model_;
    AppSettings& settings_;
    const Theme& theme_;
    bool bare_;
    QVBoxLayout* paneLayout_ = nullptr;
    QWidget* paneHost_ = nullptr;
    QPointer<QWidget> pane_;
    QPointer<CurveEditor> editor_;
    QPointer<QLabel> readout_;
    QLabel* header_ = nullptr;
    QLabel* summary_ = nullptr;
    SheetButton* returnToAuto_ = nullptr;
    SheetButton* apply_ = nullptr;
    int paneMode_ = -1;
};

} // namespace norlo
