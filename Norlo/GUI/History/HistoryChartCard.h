#pragma once
// One card of the history screen: a header with the live (or hovered) value, a plot whose smoothed
// trace scrolls left as samples arrive, with value labels, a hover marker, an axis that glides to new
// ranges and a custom chart's trace that morphs or cross-fades when the chart changes, and a row of
// elapsed-time labels.

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QImage>
#include <QWidget>

#include "Norlo/GUI/History/ChartGeometry.h"
#include "Norlo/GUI/History/ChartSpec.h"
#include "Norlo/GUI/History/SeriesMorph.h"
#include "Norlo/GUI/History/TracePicture.h"
#include "Norlo/GUI/Kit/MeasuredText.h"
#include "Norlo/GUI/Kit/PaintCache.h"
#include "Norlo/GUI/Kit/RollingDigits.h"
#include "Norlo/GUI/Kit/Theme.h"

namespace norlo {

class EasedAnimation;
class GlyphButton;
class OpaqueSurface;
class SpringAnimation;

class HistoryChartCard : public QWidget {
    Q_OBJECT
public:
    explicit HistoryChartCard(QWidget* parent = nullptr);
    ~HistoryChartCard() override;

    // What to draw; called on every change of the model or the settings.
    void setChart(ChartSpec spec, const ChartWindow& window, const Theme& theme);
    // The shared refresh timer's tick: the time on the model's clock, which moves the scroll phase only.
    void setNow(double now);

    const ChartSpec& spec() const { return spec_; }
    const ChartWindow& chartWindow() const { return window_; }
    double phase() const;
    std::optional<std::int64_t> hoveredFromEnd() const { return hoveredFromEnd_; }
    bool hoveringCard() const { return hoveringCard_; }
    // The value the header shows now.
    double headerValue() const;
    // The domain the plot is drawn with (the gliding axis).
    ChartDomain drawnDomain() const;
    // The values the trace draws now (a custom chart's morph in progress included).
    std::vector<double> drawnValues() const;
    int traceGeneration() const { return trace_.generation(); }
    QRectF plotRect() const;
    GlyphButton* editButton() const { return edit_; }

    // Moves the card by places in the grid ("Move earlier" is −1); set by the grid, run by the
    // accessibility actions.
    std::function<void(int)> moveBy;
    // Asks for the card's menu from the keyboard (Shift+F10, the menu key, a screen reader): it opens at
    // the card rather than at the pointer.
    void requestMenu();
    // The header's figure as a screen reader reads it: "63.8 °C", or "Not reported"; then the subtitle.
    QString spokenValue() const;

    // The pointer is no longer over the card: its hover readout, marker and edit button go, as on a leave.
    // The grid calls it for a card that moves away from under a still pointer (no leave comes then).
    void pointerLeft();

    // Painted without the card (the grid hides a card while its lifted copy is shown).
    void setConcealed(bool concealed);
    bool concealed() const { return concealed_; }
    // The whole card, for the lifted copy.
    void paintCard(QPainter& painter) const;

    // The card's height for a header with or without the subtitle line.
    static int cardHeight(bool subtitleLine);
    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    // Return, Enter or Space edits a custom chart; Shift+F10 or the menu key opens the card's menu.
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    struct Layout {
        QRectF content;
        double baseline = 0; // of the header row
        double subtitleBaseline = 0;
        bool subtitleLine = false;
        QRectF plot; // the plot area (right of the value labels)
        QRectF gutter;
        QRectF axisRow;
    };
    Layout layout() const;
    bool hasSubtitleLine() const;
    // Paints what of the header, the plot and the axis row meets `dirty`.
    void paintContent(QPainter& p, const QRegion& dirty) const;
    static bool meets(const QRegion& dirty, const QRectF& r);
    // The header's printed figure ("" when there is none), to tell when it needs painting.
    QString headerText() const;
    // Repaints what lies inside the card's padding (the header, the plot and the axis row).
    void updateContent();
    void paintHeader(QPainter& p, const Layout& l, const QRegion& dirty) const;
    void paintPlot(QPainter& p, const Layout& l, const QRegion& dirty) const;
    static QRectF headerArea(const Layout& l);
    // Where the header's figure is printed: a new figure repaints this alone.
    QRectF figureArea(const Layout& l) const;
    double figureLeft(const Layout& l) const;
    static double labelRoom(const Layout& l);
    double unitWidth() const;
    void paintTrace(QPainter& p, const QRectF& plot, const std::vector<double>& values, ChartDomain domain,
                    double opacity) const;
    void paintAxisRow(QPainter& p, const Layout& l) const;
    void drawTraceShapes(QPainter& p, const TracePicture::Key& key) const;

    void placeEditButton();
    // The edit button shows while the pointer is over the card or the card has the focus.
    void revealEditButton();
    void observeTrace();

    ChartSpec spec_;
    ChartWindow window_;
    Theme theme_;
    double now_ = 0;
    bool hasNow_ = false;
    std::optional<std::int64_t> hoveredFromEnd_;
    mutable std::optional<std::int64_t> paintedHover_; // the hover the header last showed
    RollingFigures* value_ = new RollingFigures(this);
    bool hoveringCard_ = false;
    bool concealed_ = false;

    std::optional<ChartDomain> glideTarget_;
    SpringAnimation* glideLo_;
    SpringAnimation* glideHi_;

    TraceState trace_;
    // A morph from the values drawn when the identity changed towards the current points.
    SeriesVector morphFrom_;
    SpringAnimation* morph_;
    // A cross-fade from the trace drawn before the identity and the number of points both changed.
    std::vector<double> fadingValues_;
    ChartDomain fadingDomain_;
    SpringAnimation* crossfade_;
    SpringAnimation* reported_; // 0 "Not reported" … 1 the number

    EasedAnimation* hover_;

    // The trace last drawn, as an image slid by the phase.
    mutable TracePicture tracePicture_;
    mutable PaintCache chrome_; // the card's fill and edge
    // The label and the unit, measured once for each text and width.
    mutable MeasuredText labelText_;
    mutable MeasuredText unitText_;
    GlyphButton* edit_;
    // Paints the content opaquely over the card's fill, so that a repaint of it stops there.
    OpaqueSurface* content_;
};

} // namespace norlo
