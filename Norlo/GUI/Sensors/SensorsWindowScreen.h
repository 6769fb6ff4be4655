#pragma once
// The window's page of every live temperature: one card per sensor group with its primary readings (at
// most five), a row that shows every key the group reads from, and a header that folds the card away.

#include <set>
#include <vector>

#include <QAbstractButton>
#include <QPointer>
#include <QScrollBar>
#include <QWidget>

#include "Norlo/GUI/Kit/AccessibleReadouts.h"
#include "Norlo/GUI/Kit/PaintCache.h"
#include "Norlo/GUI/Sensors/SensorsScreenRules.h"

class QVBoxLayout;

namespace norlo {

class AppSettings;
class RollingFigures;
class SheetModel;
class SensorsFeed;
class ScreenEnvironment;
class SensorsWindowScreen;

// A group's header: chevron, symbol, name, count and hottest value. Clicking folds the card.
class SensorSectionHeader : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr double fixedHeight = 20;
    SensorSectionHeader(SensorsWindowScreen& screen, const SensorsScreenRules::Section& section);
    void setSection(const SensorsScreenRules::Section& section);
    const SensorsScreenRules::Section& section() const { return section_; }
    const QString& countText() const { return countText_; }
    const QString& hottestText() const { return hottestText_; }
    QSize sizeHint() const override { return {400, int(fixedHeight)}; }
    // The header's picture: all of it but the hottest figure, drawn over it.
    const PaintCache& picture() const { return picture_; }
    // Whether the header paints the window's plain canvas beneath it itself, so that a new hottest figure
    // (a roll's every frame) repaints the header alone and not the window's background and each layer
    // between.
    void setOverPlainCanvas(bool plain);
    bool overPlainCanvas() const { return overCanvas_; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void draw(QPainter& p) const;
    // What the picture shows besides its size; the key is built again only when it changes.
    struct Look {
        QColor ink;
        QColor accent;
        int group = -1;
        bool folded = false;
        QString count;
        bool focused = false;
        bool operator==(const Look&) const = default;
    };
    Look look_;
    QByteArray lookKey_;
    bool overCanvas_ = false;
    SensorsWindowScreen& screen_;
    SensorsScreenRules::Section section_;
    QString countText_;
    QString hottestText_;
    bool painted_ = false; // drawn once for its first section
    PaintCache picture_;
    RollingFigures* hottest_;
};

// The row under a group's readings that shows or hides every key.
class SensorMoreRow : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr double fixedHeight = 38;
    SensorMoreRow(SensorsWindowScreen& screen, const SensorsScreenRules::Section& section, QWidget* parent);
    void setSection(const SensorsScreenRules::Section& section);
    QString label() const;
    QSize sizeHint() const override { return {400, int(fixedHeight)}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SensorsWindowScreen& screen_;
    SensorsScreenRules::Section section_;
};

// A group's card: the rows, painted, and the more-row.
class OpaqueSurface;

class SensorCard : public QWidget, public AccessibleReadouts {
    Q_OBJECT
public:
    static constexpr double radius = 14;
    static constexpr double rowHeight = 48;
    SensorCard(SensorsWindowScreen& screen, const SensorsScreenRules::Section& section);
    void setSection(const SensorsScreenRules::Section& section);
    // The feed's sparklines moved: only their places are drawn again.
    void sparksChanged();
    void themeChanged();
    SensorMoreRow* moreRow() const { return more_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }
    // The rectangle of row i, and its parts.
    QRectF rowRect(std::size_t i) const;
    // The card's picture, drawn again only when a row's sensor, the unit or the theme change; the rows'
    // symbol tiles, which take their readings' colours, are drawn over it.
    const PaintCache& picture() const { return picture_; }
    // Where row i's symbol tile is drawn, its antialiased edge included.
    QRect tileArea(std::size_t i) const;
    // The rolling figures of the rows (row `row`'s is known by its sensor's key), printed by one surface
    // over the value column.
    RollingFigures* figures(std::size_t row) const;

    // Each row is an element of its own for assistive technology: the sensor's name and its reading.
    int accessibleReadoutCount() const override { return static_cast<int>(section_.rows.size()); }
    QString accessibleReadoutLabel(int index) const override;
    QString accessibleReadoutValue(int index) const override;
    QRect accessibleReadoutRect(int index) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    double rowsHeight() const;
    static int figureOf(const SensorsScreenRules::Row& row);
    QString valueText(const SensorsScreenRules::Row& row) const;
    QByteArray pictureKey() const;
    void drawCard(QPainter& p) const;
    // Row i's tile over the card's fill, in the tile area's coordinates.
    void drawTile(QPainter& p, std::size_t i) const;
    struct RowPlaces {
        QRectF tile;
        QRectF name;
        QRectF key;
    };
    RowPlaces rowPlaces(std::size_t i) const;
    // Cuts the rows' names and keys to their room, when a name, a key or the width changed.
    void fitRowTexts();
    QRectF sparkRect(std::size_t i) const;
    QRectF valueRect(std::size_t i) const;
    QRectF figureRect(std::size_t i) const;
    void paintFigure(QPainter& p, std::size_t i) const;
    // The value column's surface: the figures and the hairlines across it within `region`.
    void paintValues(QPainter& p, const QRegion& region) const;
    void placeSparks();
    // One opaque surface per row over its sparkline, which moves at every sample, so that its repaint
    // stops there instead of reaching the card, the section and the window beneath.
    std::vector<OpaqueSurface*> sparks_;
    bool painted_ = false; // drawn in full once
    PaintCache picture_;
    // Each row's tile, drawn again only when its colour changes: a reading that crosses a colour threshold
    // draws one small tile, not the card with every row's name and key (on a pool thread whose font
    // caches were often cold).
    std::vector<PaintCache> tiles_;
    SensorsWindowScreen& screen_;
    SensorsScreenRules::Section section_;
    std::vector<QString> valueTexts_; // each row's figure as printed
    // Each row's name and key as printed, cut to their room here on the interface's thread when they or the
    // width change, not at each drawing of the picture on a pooled thread (whose font caches are its own,
    // often cold: cutting the names there cost more than the rest of the card).
    struct RowTexts {
        std::string name;
        std::string key;
        QString shownName;
        QString shownKey;
    };
    std::vector<RowTexts> rowTexts_;
    int rowTextsWidth_ = -1;
    SensorMoreRow* more_ = nullptr;
    // One opaque surface over the rows' figures, which change with most readings: a new figure repaints
    // only its line, and the figures of one reading repaint in one paint of the surface rather than one
    // widget's paint each.
    OpaqueSurface* valueSurface_ = nullptr;
    RollingFigures* values_ = nullptr;
};

class SensorsWindowScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int sectionSpacing = 14;
    static constexpr int headerSpacing = 8;

    SensorsWindowScreen(SheetModel& model, AppSettings& settings, const ScreenEnvironment& environment,
                        QWidget* parent = nullptr);

    const std::vector<SensorsScreenRules::Section>& sections() const { return sections_; }
    const std::set<SensorGroup>& collapsed() const { return collapsed_; }
    const std::set<SensorGroup>& expanded() const { return expanded_; }
    SensorSectionHeader* header(SensorGroup group) const;
    SensorCard* card(SensorGroup group) const;

    // Toggles act on the state the tapped view was drawn with.
    void toggleFold(SensorGroup group, bool wasFolded);
    void toggleExpand(SensorGroup group, bool wasShowingAll);

    const Theme& theme() const;
    AppSettings& settings() const { return settings_; }
    const std::vector<double>& sparks(const std::string& key) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    QWidget* section(SensorGroup group) const;
    // The headers are opaque over the window's canvas while the screen is not scrolled: scrolled, a header
    // can pass under the shadow the window's rail casts into the top of the scrolled area.
    void placeHeadersOverCanvas();
    QPointer<QScrollBar> scroller_;

    SheetModel& model_;
    SensorsFeed& feed_;
    AppSettings& settings_;
    const ScreenEnvironment& environment_;
    std::set<SensorGroup> collapsed_;
    std::set<SensorGroup> expanded_;
    std::vector<SensorsScreenRules::Section> sections_;
    QVBoxLayout* layout_;
    struct Parts {
        SensorGroup group;
        QWidget* section;
        SensorSectionHeader* header;
        SensorCard* card;
    };
    std::vector<Parts> parts_;
};

} // namespace norlo
