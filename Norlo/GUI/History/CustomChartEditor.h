#pragma once
// The sheet that creates, edits or deletes a custom chart: its name, up to eight sensors, how they
// combine, and a live preview. It edits a private draft and writes nothing itself: the result leaves
// through onSave, onCancel and onDelete, and the history screen closes it.

#include <functional>
#include <string>
#include <vector>

#include <QDialog>

#include "Norlo/GUI/Kit/Theme.h"
#include "NorloCore/CustomChart.h"
#include "NorloSMC/FanService.h"

class QLabel;
class QLineEdit;

namespace norlo {

class AppSettings;
class GlyphButton;
class SegmentedRow;
class SensorPicker;
class SpringAnimation;
class TextButton;

class CustomChartEditor : public QDialog {
    Q_OBJECT
public:
    static constexpr int sheetWidth = 520;

    // storedCharts: how many charts are stored now (a new chart cannot be added while the most are).
    CustomChartEditor(const CustomChart& draft, const Theme& theme,
                      const std::vector<SensorReading>& readings, bool isNew, std::size_t storedCharts,
                      std::function<std::vector<double>(const CustomChart&)> preview,
                      AppSettings* settings = nullptr, QWidget* parent = nullptr);
    ~CustomChartEditor() override;

    std::function<void()> onCancel;
    std::function<void(const CustomChart&)> onSave;
    std::function<void()> onDelete;

    const CustomChart& draft() const { return draft_; }
    // The live readings (the model's list, about once a second).
    void setReadings(const std::vector<SensorReading>& readings);
    void setStoredCharts(std::size_t count);
    void setName(const std::string& name);
    void setReading(ChartReading reading);
    const std::vector<double>& series() const { return series_; }
    bool snapshotMode() const { return snapshotMode_; }

    SensorPicker* picker() const { return picker_; }
    SegmentedRow* readingRow() const { return readingRow_; }
    QWidget* readingField() const { return readingField_; }
    TextButton* saveButton() const { return save_; }
    TextButton* cancelButton() const { return cancel_; }
    TextButton* deleteButton() const { return delete_; }
    QLabel* limitNote() const { return limitNote_; }
    QLabel* sensorsTitle() const { return sensorsTitle_; }
    QLineEdit* nameField() const { return nameField_; }
    QWidget* previewCard() const;
    // What the preview card shows.
    QString previewCaption() const;
    QString previewValueText() const;
    QString previewMessage() const; // empty while a line is drawn
    std::vector<double> previewLine() const;
    double readingOpacity() const;
    // The series in the display unit.
    std::vector<double> displayed() const;

protected:
    void reject() override;

private:
    class PreviewCard;
    void refreshSeries(bool morph);
    void refreshStates();
    void applyReadingOpacity();

    CustomChart draft_;
    Theme theme_;
    std::vector<SensorReading> readings_;
    bool isNew_;
    std::size_t storedCharts_;
    std::function<std::vector<double>(const CustomChart&)> preview_;
    AppSettings& settings_;
    bool snapshotMode_;
    std::vector<double> series_;
    std::vector<double> morphFrom_;

    QLineEdit* nameField_ = nullptr;
    QLabel* sensorsTitle_;
    SensorPicker* picker_;
    QWidget* readingField_;
    QLabel* readingTitle_;
    Theme fadedTheme_;
    SegmentedRow* readingRow_;
    PreviewCard* previewCard_;
    TextButton* delete_ = nullptr;
    TextButton* cancel_;
    TextButton* save_;
    QLabel* limitNote_;
    SpringAnimation* readingFade_;
    SpringAnimation* morph_;
};

} // namespace norlo
