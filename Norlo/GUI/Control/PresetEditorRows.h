#pragma once
// The preset editor's list rows. A rule reads as a sentence ("When CPU die average rises above 80°C run
// at 4,200 RPM"), a burst too ("Every 10 min for 20 s run at 4,000"). A row is identified by its index and
// shows whatever entry the editor's draft holds there; every control calls the editor with that index.

#include <cstddef>

#include "Norlo/GUI/Kit/WellBox.h"

#include "NorloCore/CustomPreset.h"
#include "NorloCore/TemperatureUnit.h"

class QAbstractButton;
class QLabel;

namespace norlo {

class EditorChip;
class EditorStepper;
class GlyphButton;
class JoinToggle;
class PresetEditor;
struct Theme;

class PresetRuleRow : public WellBox {
    Q_OBJECT
public:
    PresetRuleRow(PresetEditor& editor, std::size_t index, const Theme& theme, QWidget* parent = nullptr);
    // Shows the rule; the first row leads with "When", later rows with their join toggle.
    void display(const PresetRule& rule, TemperatureUnit unit);
    std::size_t index() const { return index_; }

    QLabel* whenLabel() const { return when_; }
    JoinToggle* joinToggle() const { return join_; }
    EditorChip* sensorChip() const { return sensor_; }
    EditorChip* comparisonChip() const { return op_; }
    EditorStepper* temperatureStepper() const { return temperature_; }
    EditorStepper* speedStepper() const { return speed_; }
    QAbstractButton* removeButton() const;

private:
    std::size_t index_;
    const Theme& theme_;
    QLabel* when_;
    JoinToggle* join_;
    EditorChip* sensor_;
    EditorChip* op_;
    EditorStepper* temperature_;
    EditorStepper* speed_;
    GlyphButton* remove_;
};

class PresetBurstRow : public WellBox {
    Q_OBJECT
public:
    static constexpr int rowHeight = 40;
    PresetBurstRow(PresetEditor& editor, std::size_t index, const Theme& theme, QWidget* parent = nullptr);
    void display(const TimedRule& burst);
    std::size_t index() const { return index_; }

    EditorStepper* minutesStepper() const { return minutes_; }
    EditorStepper* secondsStepper() const { return seconds_; }
    EditorStepper* speedStepper() const { return speed_; }
    QAbstractButton* removeButton() const;

private:
    std::size_t index_;
    const Theme& theme_;
    EditorStepper* minutes_;
    EditorStepper* seconds_;
    EditorStepper* speed_;
    GlyphButton* remove_;
};

} // namespace norlo
