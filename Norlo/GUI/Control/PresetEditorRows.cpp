/*
 * Lays out one row for a sensor rule and one for a timed burst, and ties their controls to the
 * editor. A row keeps no rule or burst: a click calls the editor with the row's index, and the
 * entry's values come back through display. The controls start with empty texts, so display has to
 * run before a row is shown. The index is fixed when the row is built, so a row stands for a
 * position in the list and not for a particular entry. After a removal, the rows from that
 * position on must be given the entries that moved up.
 */
#include "Norlo/GUI/Control/PresetEditorRows.h"

#include <QHBoxLayout>
#include <QLabel>

#include "Norlo/GUI/Control/ControlText.h"
#include "Norlo/GUI/Control/PresetEditor.h"
#include "Norlo/GUI/Control/PresetEditorControls.h"
#include "Norlo/GUI/Kit/Fonts.h"
#include "Norlo/GUI/Kit/GlyphButton.h"
#include "Norlo/GUI/Kit/Theme.h"
#include "NorloCore/Localization.h"
#include "NorloCore/SensorNaming.h"

namespace norlo {

namespace {

// This caps the sensor's name alone; with its paddings and chevron the chip is at most 210 + 24 +
// 14 = 248 wide.
constexpr double sensorChipLimit = 210;

// "When", "run at", "Every", "for": one line at its natural width, never cut.
QLabel* rowWord(const std::string& key, const Theme& theme, QWidget* parent) {
    auto* label = new QLabel(QString::fromStdString(L(key)), parent);
    label->setFont(Fonts::system(12));
    setLabelColour(label, theme.textSecondary);
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return label;
}

} // namespace

PresetRuleRow::PresetRuleRow(PresetEditor& editor, std::size_t index, const Theme& theme, QWidget* parent)
    : WellBox(theme, 11, parent), index_(index), theme_(theme) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(8);
    // Both openings are built for every row, and display shows the one that suits its position.
    when_ = rowWord(Lkey("When"), theme, this);
    join_ = new JoinToggle(QString(), theme.accent, this);
    // The ring stays in the accent even when the word is OR and its ink is wheat.
    join_->setRing(theme.accent);
    sensor_ = new EditorChip(QString(), theme, std::nullopt, sensorChipLimit, true, this);
    // Without a limit the comparison is never cut, and without a chevron it reads as a chip that
    // flips on a click.
    op_ = new EditorChip(QString(), theme, theme.accent, std::nullopt, false, this);
    temperature_ = new EditorStepper(EditorStepper::Kind::rule, QString(), 40, theme, this);
    speed_ = new EditorStepper(EditorStepper::Kind::rule, QString(), 62, theme, this);
    remove_ = new GlyphButton("xmark", 10, 24, QString::fromStdString(L("Remove rule")), this);
    remove_->setInk(theme.textSecondary);
    remove_->setRing(theme.accent);
    row->addWidget(when_);
    row->addWidget(join_);
    // The chip cannot grow past its size hint, so width beyond that goes to the stretch further
    // on, which holds the remove button at the right edge. In a tight row the chip gives way and
    // its name is cut.
    row->addWidget(sensor_, 1);
    row->addWidget(op_);
    row->addWidget(temperature_);
    row->addWidget(rowWord(Lkey("run at"), theme, this));
    row->addWidget(speed_);
    row->addStretch(0);
    row->addWidget(remove_);
    // The index is captured by value and the editor by reference, so the editor must outlive the
    // row. With the row as context, the connection ends when the row is destroyed.
    connect(join_, &QAbstractButton::clicked, this, [&editor, index] { editor.toggleJoin(index); });
    connect(sensor_, &QAbstractButton::clicked, this, [&editor, index] { editor.openChooser(index); });
    connect(op_, &QAbstractButton::clicked, this, [&editor, index] { editor.flipComparison(index); });
    connect(temperature_, &EditorStepper::stepped, this,
            [&editor, index](int d) { editor.stepRuleTemperature(index, d); });
    connect(speed_, &EditorStepper::stepped, this,
            [&editor, index](int d) { editor.stepRuleSpeed(index, d); });
    connect(remove_, &QAbstractButton::clicked, this, [&editor, index] { editor.removeRule(index); });
}

// The first rule has nothing before it to join, so index 0 shows "When" and later rows show their
// join: three rules may open with When, AND, OR. The hidden toggle is still given its look. If a
// row takes over an entry with the other join, its word cross-fades.
void PresetRuleRow::display(const PresetRule& rule, TemperatureUnit unit) {
    const bool first = index_ == 0;
    when_->setVisible(first);
    join_->setVisible(!first);
    join_->setLook(QString::fromStdString(label(rule.join)),
                   rule.join == RuleJoin::and_ ? theme_.accent : theme_.wheat);
    sensor_->setChipText(QString::fromStdString(SensorNaming::display(rule.sensor)));
    op_->setChipText(QString::fromStdString(label(rule.op)));
    // The unit shapes only the text here; the rule is read and its value stays as it is.
    temperature_->setValueText(
        QString::fromStdString(PresetEditorRules::ruleTemperatureText(rule.value, unit)));
    speed_->setValueText(QString::fromStdString(PresetEditorRules::ruleSpeedText(rule.rpm)));
}

QAbstractButton* PresetRuleRow::removeButton() const {
    return remove_;
}

PresetBurstRow::PresetBurstRow(PresetEditor& editor, std::size_t index, const Theme& theme, QWidget* parent)
    : WellBox(theme, 10, parent), index_(index), theme_(theme) {
    auto* row = new QHBoxLayout(this);
    // The fixed height below sets the vertical room, so the margins add none.
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(8);
    setFixedHeight(rowHeight);
    // These are the least widths of the values. As long as the texts fit within them, the steppers
    // of several bursts stand in straight columns.
    minutes_ = new EditorStepper(EditorStepper::Kind::burst, QString(), 74, theme, this);
    seconds_ = new EditorStepper(EditorStepper::Kind::burst, QString(), 66, theme, this);
    speed_ = new EditorStepper(EditorStepper::Kind::burst, QString(), 92, theme, this);
    remove_ = new GlyphButton("xmark", 9, 24, QString::fromStdString(L("Remove burst")), this);
    remove_->setInk(theme.textSecondary);
    remove_->setRing(theme.accent);
    row->addWidget(rowWord(Lkey("Every"), theme, this));
    row->addWidget(minutes_);
    row->addWidget(rowWord(Lkey("for"), theme, this));
    row->addWidget(seconds_);
    row->addWidget(rowWord(Lkey("run at"), theme, this));
    row->addWidget(speed_);
    // The words and steppers have fixed widths, so all spare width gathers here and the remove
    // button sits at the right edge.
    row->addStretch(1);
    row->addWidget(remove_);
    connect(minutes_, &EditorStepper::stepped, this,
            [&editor, index](int d) { editor.stepMinutes(index, d); });
    connect(seconds_, &EditorStepper::stepped, this,
            [&editor, index](int d) { editor.stepSeconds(index, d); });
    connect(speed_, &EditorStepper::stepped, this,
            [&editor, index](int d) { editor.stepBurstSpeed(index, d); });
    connect(remove_, &QAbstractButton::clicked, this, [&editor, index] { editor.removeBurst(index); });
}

// A step shows on the row only once the editor passes the changed burst back in here. Steppers
// whose text is the same are left untouched.
void PresetBurstRow::display(const TimedRule& burst) {
    minutes_->setValueText(QString::fromStdString(PresetEditorRules::minutesText(burst.everyMinutes)));
    seconds_->setValueText(QString::fromStdString(PresetEditorRules::secondsText(burst.forSeconds)));
    speed_->setValueText(QString::fromStdString(PresetEditorRules::burstSpeedText(burst.rpm)));
}

QAbstractButton* PresetBurstRow::removeButton() const {
    return remove_;
}

} // namespace norlo
