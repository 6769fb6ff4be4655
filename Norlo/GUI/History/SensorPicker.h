#pragma once
// The custom chart editor's sensor list: a search field over a fixed-height box of the live sensors in
// foldable sections by group, where the user ticks up to eight sensors.

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QWidget>

#include "Norlo/GUI/History/SensorPickerRules.h"
#include "Norlo/GUI/Kit/Theme.h"
#include "NorloCore/TemperatureUnit.h"

class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace norlo {

class SensorPicker : public QWidget {
    Q_OBJECT
public:
    static constexpr int boxHeight = 210;

    SensorPicker(const Theme& theme, bool snapshotMode, QWidget* parent = nullptr);

    void setReadings(const std::vector<SensorReading>& readings);
    void setKeys(const std::vector<std::string>& keys);
    void setUnit(TemperatureUnit unit);
    const std::vector<std::string>& keys() const { return keys_; }
    bool capped() const { return capped_; }
    const std::string& query() const { return query_; }
    void setQuery(const std::string& query);
    const std::set<SensorGroup>& collapsed() const { return collapsed_; }

    // The operations of the rows and headers (also used by tests).
    void toggle(const std::string& key);
    void toggleFold(SensorGroup group);
    void selectAll(SensorGroup group);
    std::vector<SensorPickerRules::Section> sections() const;
    // The arrowhead's turn of a section's header in degrees (0 folded, 90 open), moving with the spring
    // after a fold; nothing for a group not on the list.
    std::optional<double> chevronAngle(SensorGroup group) const;
    // A section on the list (its header and rows), and the rows alone (none while it is folded).
    QWidget* sectionWidget(SensorGroup group) const;
    QWidget* sectionRows(SensorGroup group) const;

    // Called with the new key list whenever the user changes it.
    std::function<void(const std::vector<std::string>&)> keysChanged;

    QLineEdit* searchField() const { return search_; }
    QWidget* capNote() const { return capNote_; }
    QWidget* listContent() const { return content_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    bool refreshInPlace(const std::vector<SensorPickerRules::Section>& all);
    void placeCapNote();
    void placeContent();
    void changed();
    // The cap note comes and goes scaling from 0.96 with a fade, in the sheet's spring.
    void showCapNote(bool shown);

    Theme theme_;
    bool snapshotMode_;
    std::vector<SensorReading> readings_;
    std::vector<std::string> keys_;
    TemperatureUnit unit_ = TemperatureUnit::celsius;
    std::string query_;
    std::set<SensorGroup> collapsed_;
    bool capped_ = false;

    QWidget* searchBox_;
    QLineEdit* search_ = nullptr;
    QWidget* box_;
    QScrollArea* scroll_ = nullptr;
    QWidget* content_;
    QWidget* clip_ = nullptr;
    QVBoxLayout* contentLayout_;
    QWidget* capNote_;
    // The rows on screen, section by section, as the last full rebuild made them.
    struct ShownSection {
        SensorGroup group;
        bool folded;
        QWidget* section;
        QWidget* fold;
        QWidget* rowBox; // holds the rows; none while folded
        std::vector<QWidget*> rows;
    };
    std::vector<ShownSection> shown_;
    const ShownSection* shownSection(SensorGroup group) const;
};

} // namespace norlo
