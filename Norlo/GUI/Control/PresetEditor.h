#pragma once
// The sheet in which one custom preset is created or edited: its name, the built-in preset it is based
// on or a curve of its own drawn on a plot, its timed bursts and its sensor rules, and a footer with a
// live summary, Cancel and Save. It works on its own copy of the draft only: Save hands one finished
// preset to its callback, Cancel hands nothing back, and it neither stores, applies nor closes itself.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "Norlo/GUI/Control/PresetEditorRules.h"
#include "NorloCore/CustomPreset.h"
#include "NorloSMC/FanService.h"

class QAbstractButton;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace norlo {

class AddRowButton;
class AppSettings;
class CurvePlot;
class PresetBurstRow;
class PresetRuleRow;
class SegmentedRow;
class SpringAnimation;
class SensorChooser;
struct Theme;

class PresetEditor : public QWidget {
    Q_OBJECT
public:
    using Save = std::function<void(const CustomPreset&)>;
    using Cancel = std::function<void()>;

    static constexpr int sheetWidth = 700;
    static constexpr double plotAspect = 32.0 / 13.0;

    PresetEditor(CustomPreset draft, const Theme& theme, std::vector<SensorReading> readings, bool isNew,
                 RpmRange rpmRange, Cancel onCancel, Save onSave, AppSettings& settings,
                 QWidget* parent = nullptr);
    ~PresetEditor() override;

    const CustomPreset& draft() const { return draft_; }
    const FanCurve& drawn() const { return drawn_; }
    bool ownCurve() const { return ownCurve_; }
    std::optional<std::size_t> choosing() const { return choosing_; }
    bool snapshotMode() const { return snapshotMode_; }
    RpmRange rpmRange() const { return rpmRange_; }
    const Theme& theme() const { return theme_; }

    QString titleText() const;
    QString curveSectionTitle() const;
    QString summaryText() const;

    // What the controls do; a row's index that is no longer in its list changes nothing.
    void chooseBase(int index);
    void toggleOwnCurve();
    void addRule();
    void addBurst();
    void toggleJoin(std::size_t index);
    void openChooser(std::size_t index);
    void pickSensor(std::size_t index, const std::string& name);
    // The chooser of `index` went away without a pick (a click outside it, Escape).
    void chooserDismissed(std::size_t index);
    void flipComparison(std::size_t index);
    void stepRuleTemperature(std::size_t index, int direction);
    void stepRuleSpeed(std::size_t index, int direction);
    void removeRule(std::size_t index);
    void stepMinutes(std::size_t index, int direction);
    void stepSeconds(std::size_t index, int direction);
    void stepBurstSpeed(std::size_t index, int direction);
    void removeBurst(std::size_t index);
    void save();

    // The parts, for the presets screen's sheet and for tests.
    QLineEdit* nameField() const { return nameField_; }
    QLabel* nameText() const { return nameText_; }
    QAbstractButton* closeButton() const { return close_; }
    QAbstractButton* cancelButton() const { return cancel_; }
    QAbstractButton* saveButton() const { return save_; }
    QAbstractButton* modeButton() const { return mode_; }
    SegmentedRow* baseRow() const { return base_; }
    CurvePlot* plot() const { return plot_; }
    QWidget* plotSection() const { return plotSection_; }
    PresetRuleRow* ruleRow(std::size_t index) const;
    PresetBurstRow* burstRow(std::size_t index) const;
    std::size_t ruleRowCount() const { return ruleRows_.size(); }
    std::size_t burstRowCount() const { return burstRows_.size(); }
    AddRowButton* addRuleButton() const { return addRule_; }
    AddRowButton* addBurstButton() const { return addBurst_; }
    // The chooser open on a rule's sensor chip, if any.
    SensorChooser* openChooserView() const;

    // Always the sheet's width, as tall as its content at that width.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* section(const QString& title, QWidget* content, QLabel** titleLabel = nullptr);
    QWidget* buildCurveSection();
    QWidget* buildFooter();
    void refresh();
    void syncRows();
    void orderTabStops();
    void syncChooser();
    void closeChooserPopup();
    void drawnChanged();
    // A part that just appeared unfolds from no height in the editor's spring (at once under reduce
    // motion or off screen).
    void unfold(QWidget* part);
    // A part that goes closes to no height while it fades, then hides (and is deleted when `discard`).
    // Returns the running spring, or null when the part went at once.
    SpringAnimation* fold(QWidget* part, bool discard);
    // Edits one entry of a list by its row's index and shows the result; a gone index changes nothing.
    template <class T, class Edit> void editEntry(std::vector<T>& list, std::size_t index, Edit&& edit) {
        if (editAt(list, index, std::forward<Edit>(edit))) {
            refresh();
        }
    }

    CustomPreset draft_;
    const Theme& theme_;
    std::vector<SensorReading> readings_;
    bool isNew_;
    RpmRange rpmRange_;
    Cancel onCancel_;
    Save onSave_;
    FanCurve drawn_;
    bool ownCurve_ = false;
    std::optional<std::size_t> choosing_;
    AppSettings& settings_;
    bool snapshotMode_ = false;

    QLabel* title_ = nullptr;
    QLineEdit* nameField_ = nullptr;
    QLabel* nameText_ = nullptr;
    QLabel* curveTitle_ = nullptr;
    SegmentedRow* base_ = nullptr;
    QAbstractButton* mode_ = nullptr;
    QWidget* plotSection_ = nullptr;
    QPointer<SpringAnimation> plotFold_; // the plot closing after "Use the preset"
    CurvePlot* plot_ = nullptr;
    QVBoxLayout* burstList_ = nullptr;
    QVBoxLayout* ruleList_ = nullptr;
    std::vector<PresetBurstRow*> burstRows_;
    std::vector<PresetRuleRow*> ruleRows_;
    AddRowButton* addBurst_ = nullptr;
    AddRowButton* addRule_ = nullptr;
    QLabel* summary_ = nullptr;
    QAbstractButton* close_ = nullptr;
    QAbstractButton* cancel_ = nullptr;
    QAbstractButton* save_ = nullptr;
    QPointer<QWidget> chooserPopup_;
    SensorChooser* chooser_ = nullptr;
    std::size_t chooserIndex_ = 0;
};

} // namespace norlo
