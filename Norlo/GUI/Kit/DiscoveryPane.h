#pragma once
// The onboarding card over the discovery model: a title, how many of the hottest readings are lit, a
// button to discover again, and the readings lighting up one after another. The host starts the reveal.

#include <map>
#include <string>

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include "NorloCore/TemperatureUnit.h"
#include "NorloSMC/FanService.h"

namespace norlo {

struct Theme;
class AppSettings;
class DiscoveryModel;
class EasedAnimation;

struct DiscoveryTexts {
    // "3 of 8 sensors"
    static std::string count(int found, std::size_t total);
    // One decimal in the unit and the locale when lit, "—" otherwise.
    static std::string temperature(const SensorReading& reading, bool lit, TemperatureUnit unit);
};

class DiscoverAgainButton : public QAbstractButton {
    Q_OBJECT
public:
    DiscoverAgainButton(const Theme& theme, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    const Theme& theme_;
};

class DiscoveryPane : public QWidget {
    Q_OBJECT
public:
    static constexpr int paneWidth = 640;
    static constexpr int paddingV = 24;
    static constexpr int paddingH = 28;
    static constexpr int spacing = 16;
    static constexpr int listMinimum = 296;
    static constexpr int rowSpacing = 2;
    static constexpr double radius = 18;
    static constexpr double rowRadius = 8;
    static constexpr double rowDrop = 6;
    static constexpr double rowSeconds = 0.26;
    static constexpr double litOpacity = 0.04;

    DiscoveryPane(DiscoveryModel& discovery, const Theme& theme, const AppSettings* settings = nullptr,
                  QWidget* parent = nullptr);
    DiscoverAgainButton* discoverButton() const { return button_; }
    QString countText() const;
    // How far the row of a key has lit (0 dark and 6 points low … 1 in place).
    double rowProgress(const std::string& key) const;
    // The list's area (rows packed at its top).
    QRectF listRect() const;
    double rowHeight() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    double titleHeight() const;
    // The count line's row: where the line and the button start below the row's top, and its height.
    struct CountRow {
        double countTop = 0;
        double buttonTop = 0;
        double height = 0;
    };
    CountRow countRow() const;
    double countRowHeight() const;
    QPointer<DiscoveryModel> discovery_;
    const Theme& theme_;
    const AppSettings* settings_;
    DiscoverAgainButton* button_;
    std::map<std::string, EasedAnimation*> rows_;
};

} // namespace norlo
