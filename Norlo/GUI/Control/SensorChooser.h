#pragma once
// A searchable list for picking one temperature sensor: folding sections by group, the chosen sensor
// marked, the search accent- and case-insensitive over display name, raw name, key and group. A click
// reports the reading's raw name; the host stores it and closes the chooser.

#include <functional>
#include <set>
#include <string>
#include <vector>

#include <QWidget>

#include "NorloCore/SensorGroup.h"
#include "NorloSMC/FanService.h"

class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace norlo {

class AppSettings;
struct Theme;

// The readings a query shows (all of them for a blank query), in the order handed in.
std::vector<SensorReading> sensorChooserMatches(const std::vector<SensorReading>& readings,
                                                const std::string& query);
// The group that opens first: that of the chosen name (its reading's key when one has that name).
SensorGroup chosenSensorGroup(const std::vector<SensorReading>& readings, const std::string& chosen);

class SensorChooser : public QWidget {
    Q_OBJECT
public:
    QLineEdit* searchField() const { return field_; }
    static constexpr int chooserWidth = 340;
    static constexpr int listHeight = 264;

    SensorChooser(std::vector<SensorReading> readings, std::string chosen, const Theme& theme,
                  AppSettings& settings, std::function<void(const std::string&)> pick,
                  QWidget* parent = nullptr);

    void setQuery(const QString& query);
    // Folds or unfolds a group, as its header does.
    void toggleGroup(SensorGroup group);
    bool isFolded(SensorGroup group) const;
    // The row buttons on show, by the reading's key.
    QWidget* row(const std::string& key) const;
    QWidget* header(SensorGroup group) const;
    bool showsNoMatch() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    std::string trimmedQuery() const;

    std::vector<SensorReading> readings_;
    std::string chosen_;
    const Theme& theme_;
    AppSettings& settings_;
    std::function<void(const std::string&)> pick_;
    std::set<SensorGroup> collapsed_;
    QLineEdit* field_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr;
    std::vector<std::pair<std::string, QWidget*>> rows_;
    std::vector<std::pair<SensorGroup, QWidget*>> headers_;
    QWidget* noMatch_ = nullptr;
};

} // namespace norlo
