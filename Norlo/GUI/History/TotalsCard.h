#pragma once
// The history screen's "Totals" card: what the fans did since launch, in four columns (two by two in a
// narrow window); the column under the pointer shows its everyday comparison in place of its note.

#include <array>
#include <optional>

#include <QStaticText>
#include <QString>

#include <QWidget>

#include "Norlo/GUI/History/TotalsRules.h"
#include "Norlo/GUI/Kit/PaintCache.h"
#include "Norlo/GUI/Kit/RollingDigits.h"
#include "Norlo/GUI/Kit/Theme.h"

namespace norlo {

class EasedAnimation;
class OpaqueSurface;

class TotalsCard : public QWidget {
    Q_OBJECT
public:
    static constexpr double columnPadding = 18;
    static constexpr double verticalPadding = 16;
    static constexpr double rowSpacing = 16; // between the two rows of the compact grid
    static constexpr double noteFadeSeconds = 0.18;

    explicit TotalsCard(QWidget* parent = nullptr);

    void setContent(const SessionTotals& totals, TemperatureUnit unit, const Theme& theme);
    // The same, from entries and a subtitle the caller already formatted.
    void setContent(std::array<TotalsRules::Entry, 4> entries, std::string subtitle, const Theme& theme);
    void setCompact(bool compact);
    bool compact() const { return compact_; }
    std::optional<int> hoveredColumn() const { return hovered_; }
    // The column rectangles, in entry order.
    std::array<QRectF, 4> columnRects() const;
    // The text each column shows under its value now (note, or comparison while hovered).
    QString shownNote(int column) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    double columnHeight(int column, double width) const;
    std::array<QRectF, 4> columnsFor(double width) const;
    std::array<QRectF, 4> measureColumns(double width) const;
    double titleHeight() const;
    // Paints what of the title and the columns meets `dirty`.
    void paintContent(QPainter& p, const QRegion& dirty) const;
    // The place of a column's figure, where a new value is drawn.
    QRectF valueRect(const QRectF& column) const;
    // The figure's line with its unit, and the box of the note below it: the places a new figure or a new
    // note repaints.
    QRectF figureLine(const QRectF& column) const;
    QRectF noteBox(const QRectF& column) const;
    QRectF titleRect() const;
    QRectF subtitleRect() const;
    double headingWidth() const;
    // The heights of the card's lines, measured once.
    struct LineHeights {
        double title = 0;
        double label = 0;
        double value = 0;
    };
    const LineHeights& lines() const;
    void setHovered(std::optional<int> column);
    // Repaints what lies within the card (the content is painted by the surface over it, not the card).
    void repaintWhole();
    // Repaints the notes of up to two columns.
    void repaintNotes(std::optional<int> first, std::optional<int> second);
    // Sets column `column`'s new figure rolling when it can roll in its place alone, its unit unmoved.
    bool rollsAlone(int column, const TotalsRules::Entry& before, const TotalsRules::Entry& after);
    QString noteFor(int column, std::optional<int> hovered) const;

    std::array<TotalsRules::Entry, 4> entries_;
    RollingFigures* values_ = new RollingFigures(this);
    std::string subtitle_;
    Theme theme_;
    PaintCache chrome_; // the card's fill and edge
    bool compact_ = false;
    std::optional<int> hovered_;
    std::optional<int> fadingFrom_; // the hover the notes cross-fade from
    EasedAnimation* noteFade_;
    // Paints what lies inside the padding opaquely over the card's fill, so a new figure repaints no more.
    OpaqueSurface* content_;
    struct ColumnsKey {
        double width = 0;
        bool compact = false;
        std::array<QString, 4> notes;
        bool operator==(const ColumnsKey&) const = default;
    };
    mutable std::optional<ColumnsKey> columnsKey_;
    mutable std::optional<LineHeights> lines_;
    struct MeasuredText {
        QString text;
        double width = 0;
    };
    mutable MeasuredText heading_;
    // A one-line text laid out once and drawn again as it is until it changes: the units and the subtitle
    // sit beside figures that are repainted every second.
    struct ShapedLine {
        std::string source;
        bool shaped = false;
        QStaticText text;
    };
    const QStaticText& shaped(ShapedLine& line, const std::string& source, const QFont& font) const;
    mutable ShapedLine headingLine_;
    mutable ShapedLine subtitleLine_;
    mutable std::array<ShapedLine, 4> unitLines_;
    mutable std::array<QRectF, 4> columns_;
};

} // namespace norlo
