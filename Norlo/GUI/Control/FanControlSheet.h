#pragma once
// A self-contained fan-control card, 640 points wide: the fan and its speed range, the mode picker, the
// pane of the chosen mode (in sensor mode the steering sensor, a live readout, the curve editor and the
// preset chips), and a footer with the summary, "Return to Auto" and "Apply". Every control is live.

#include <memory>

#include <QPointer>
#include <QWidget>

#include "Norlo/GUI/Control/CurveEditor.h"

class QLabel;
class QVBoxLayout;

namespace norlo {

class AppSettings;
class CardShadow;

class SheetButton;
class SheetModel;
struct Theme;

class FanControlSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int sheetWidth = 640;
    static constexpr int paneMinHeight = 396;
    static constexpr double radius = 18;
    // The card's shadow: blur radius and drop. Outside a bare sheet the widget keeps room around its card
    // for it, since a widget cannot paint past its own edges.
    static constexpr double shadowBlur = 12;
    static constexpr double shadowDrop = 8;
    static constexpr double shadowRoom = 24;

    FanControlSheet(SheetModel& model, AppSettings& settings, const Theme& theme, bool bare,
                    QWidget* parent = nullptr);
    ~FanControlSheet() override;
    FanControlSheet(const FanControlSheet&) = delete;
    FanControlSheet& operator=(const FanControlSheet&) = delete;

    // The 640-wide card inside the widget (the whole widget when bare).
    QRectF cardRect() const;
    // The fixed width, and the height the content needs at that width.
    QSize sizeHint() const override;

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
    class Header;
    Header* header_ = nullptr;
    QLabel* summary_ = nullptr;
    SheetButton* returnToAuto_ = nullptr;
    SheetButton* apply_ = nullptr;
    int paneMode_ = -1;
    std::unique_ptr<CardShadow> shadow_;
};

} // namespace norlo
