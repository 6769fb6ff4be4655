/*
 * Shows presets as a wrapping grid of buttons, where each button carries one preset and animates
 * between its plain and its chosen look. The grid makes and replaces the buttons itself, so
 * pointers taken from it last only until the custom presets change. Model, settings and theme are
 * held by reference and must outlive the widgets.
 */
#pragma once
// The grid of preset chips: the four built-in presets, then (unless compact) the user's custom presets,
// each with a mini curve and its name. A click applies that preset to the model.

#include <optional>
#include <vector>

#include <QAbstractButton>
#include <QWidget>

#include "Norlo/AppCore/Model/SheetModel.h"
#include "NorloCore/CustomPreset.h"
#include "NorloCore/FanPreset.h"

namespace norlo {

class EasedAnimation;

class AppSettings;
struct Theme;

class PresetChip : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr double chosenSeconds = 0.12;

    PresetChip(std::optional<FanPreset> builtIn, std::optional<CustomPreset> custom, const Theme& theme,
               bool darkScheme, QWidget* parent = nullptr);

    // Changes the look and the accessible name only; it applies no preset.
    void setChosen(bool chosen);
    bool isChosen() const { return chosen_; }
    const std::optional<FanPreset>& builtIn() const { return builtIn_; }
    const std::optional<CustomPreset>& custom() const { return custom_; }
    QString name() const { return name_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Set for a built-in chip and empty for a custom one; custom_ is the other way round.
    std::optional<FanPreset> builtIn_;
    std::optional<CustomPreset> custom_;
    std::vector<CurvePoint> curve_;
    QString name_;
    const Theme& theme_;
    bool dark_;
    EasedAnimation* chosenMotion_; // 0 not chosen … 1 chosen
    bool chosen_ = false;
};

class PresetChips : public QWidget {
    Q_OBJECT
public:
    PresetChips(SheetModel& model, AppSettings& settings, const Theme& theme, bool darkScheme, bool compact,
                QWidget* parent = nullptr);

    const std::vector<PresetChip*>& chips() const { return chips_; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void markChosen();
    void place();

    SheetModel& model_;
    AppSettings& settings_;
    const Theme& theme_;
    bool dark_;
    bool compact_;
    // In grid order, built-in presets first. Each chip is a child widget of the grid, so Qt
    // deletes it with the grid.
    std::vector<PresetChip*> chips_;
};

} // namespace norlo
