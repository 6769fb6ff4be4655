#pragma once
// The main window's presets page: an Auto card, the built-in and custom preset cards (a tap applies
// one), and the chooser of the menu-bar panel's quick slots.

#include <vector>

#include <QAbstractButton>
#include <QWidget>

#include "Norlo/AppCore/Model/SheetModel.h"

namespace norlo {

class AppSettings;
class FlowChips;
struct ScreenContext;
struct Theme;

// One card: title, "IN USE" when it drives the fans, a drawing and a note.
class PresetCard : public QAbstractButton {
    Q_OBJECT
public:
    enum class Kind { automatic, builtIn, custom };
    PresetCard(SheetModel& model, const Theme& theme, Kind kind, std::optional<FanPreset> preset,
               std::optional<CustomPreset> custom, QWidget* parent = nullptr);
    bool inUse() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SheetModel& model_;
    const Theme& theme_;
    Kind kind_;
    std::optional<FanPreset> preset_;
    std::optional<CustomPreset> custom_;
};

class PresetsScreen : public QWidget {
    Q_OBJECT
public:
    PresetsScreen(SheetModel& model, AppSettings& settings, const Theme& theme, bool compact,
                  QWidget* parent = nullptr);
    void setCompact(bool compact);
    const std::vector<PresetCard*>& cards() const { return cards_; }
    FlowChips* slotChips() const { return chips_; }
    int columns() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuildCards();
    void refreshSlots();

    SheetModel& model_;
    AppSettings& settings_;
    const Theme& theme_;
    bool compact_;
    QWidget* grid_ = nullptr;
    std::vector<PresetCard*> cards_;
    FlowChips* chips_ = nullptr;
    QWidget* slotHeader_ = nullptr;
};

QWidget* makePresetsScreen(const ScreenContext& context, QWidget* parent);

} // namespace norlo
