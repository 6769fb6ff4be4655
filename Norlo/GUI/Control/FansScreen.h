#pragma once
// The main window's fans page: how many fans respond and their summed speed, then one control card with
// the header (fan tabs or name, key and range), the mode segments, the pane of the chosen mode and a
// footer saying why the fans do what they do. Everything comes from the model; every gesture goes to it.

#include <QWidget>

#include "Norlo/AppCore/Model/SheetModel.h"

namespace norlo {

class AppSettings;
class ScreenEnvironment;
struct ScreenContext;
struct Theme;

class FansScreen : public QWidget {
    Q_OBJECT
public:
    // A pane enters from this far below while it fades in, and leaves the same way.
    static constexpr double paneShift = 6;

    FansScreen(SheetModel& model, AppSettings& settings, const Theme& theme, QWidget* parent = nullptr);

    // The pane on show is that of this mode (the card follows the model's mode after the current event).
    SheetModel::Mode paneMode() const { return paneMode_; }
    QWidget* card() const { return card_; }
    QWidget* pane() const { return pane_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void build();
    void followMode();
    void showPane();
    void swapPane();

    SheetModel& model_;
    AppSettings& settings_;
    const Theme* theme_;
    QWidget* card_ = nullptr;
    QWidget* paneHolder_ = nullptr;
    QWidget* footer_ = nullptr;
    QWidget* pane_ = nullptr;
    SheetModel::Mode paneMode_ = SheetModel::Mode::automatic;
    bool paneChangeQueued_ = false;
};

// The fans page as the window's screen switch builds it: follows the window's colour scheme.
QWidget* makeFansScreen(const ScreenContext& context, QWidget* parent);

} // namespace norlo
