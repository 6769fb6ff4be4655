#pragma once
// The history screen's two-column grid of chart cards in the user's order, followed by the new-chart
// tile. A card is reordered by dragging it (a lifted copy follows the pointer while the others make
// room), by its context menu or by its accessibility actions; the order is stored through storeOrder.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QMenu>
#include <QPointer>
#include <QWidget>

#include "Norlo/GUI/History/CardDrag.h"
#include "Norlo/GUI/History/ChartSpec.h"
#include "Norlo/GUI/Kit/Theme.h"

namespace norlo {

class HistoryChartCard;
class SpringAnimation;

// The last cell: a dashed tile that starts a new chart, or a passive note once the most charts exist.
class NewChartTile : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr double minimumHeight = 196;

    explicit NewChartTile(QWidget* parent = nullptr);
    void setTheme(const Theme& theme);
    // Passive: the note that no more charts fit, and no action.
    void setPassive(bool passive);
    bool passive() const { return passive_; }
    QString text() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme theme_;
    bool passive_ = false;
};

// Where the cells go: two flexible columns 14 apart, rows 14 apart, each row as tall as its tallest
// cell; the tile is at least minimumHeight tall and fills its row.
struct CardGridLayout {
    static constexpr double spacing = 14;
    static std::vector<QRectF> frames(double width, const std::vector<double>& cardHeights,
                                      double tileHeight);
    static double height(double width, const std::vector<double>& cardHeights, double tileHeight);
};

class HistoryCardGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr double liftScale = 1.03;
    // A card that comes or goes scales from this about its centre while it fades.
    static constexpr double cardPresenceScale = 0.96;
    static constexpr double liftShadowRadius = 22;
    static constexpr double liftShadowOffsetY = 12;

    explicit HistoryCardGrid(QWidget* parent = nullptr);
    ~HistoryCardGrid() override;

    // The cards to show (natural order), the shared window, the theme, the stored order and whether
    // the most custom charts exist.
    void setContent(std::vector<ChartSpec> specs, const ChartWindow& window, const Theme& theme,
                    std::vector<std::string> stored, bool chartLimitReached);
    // The shared refresh timer's tick.
    void setNow(double now);

    // Called with the whole arranged order whenever a put-down or a move command changes it.
    std::function<void(const std::vector<std::string>&)> storeOrder;
    // Called by the new-chart tile.
    std::function<void()> newChart;

    std::vector<std::string> arrangedIds() const;
    HistoryChartCard* card(const std::string& id) const;
    std::vector<HistoryChartCard*> cardsInOrder() const;
    NewChartTile* tile() const { return tile_; }
    const CardDrag& drag() const { return drag_; }
    // The frame a card is laid out at (its slot, not the animated position).
    std::optional<QRectF> slotOf(const std::string& id) const;
    // Moves a card by an offset as the context menu and the accessibility actions do.
    void moveCard(const std::string& id, int by);
    // The lifted copy's top-left corner, scale and shadow radius while one is shown.
    struct Lifted {
        QPointF origin;
        double scale = 1;
        double shadowRadius = 0;
    };
    std::optional<Lifted> lifted() const;
    // The card's menu while one is open.
    QMenu* contextMenu() const { return menu_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Overlay;
    std::vector<double> cardHeights() const;
    void relayout(bool animated);
    void updateOverlay();
    void applyPositions();
    void pickedUp(const std::string& id);
    // Ends the drag of a card: a release, or a cancellation (the grab lost), which puts it down alike.
    void endDrag();
    void settleStep();
    void showContextMenu(const std::string& id, QPoint globalPos, bool fromKeys);
    std::vector<std::string> presentIds() const;

    std::vector<ChartSpec> specs_;
    ChartWindow window_;
    Theme theme_;
    std::vector<std::string> stored_;
    std::map<std::string, HistoryChartCard*> cards_;
    NewChartTile* tile_;
    Overlay* overlay_;

    // Layout: frames per id (and the tile's), animated from the old to the new frames by one spring.
    std::map<std::string, QRectF> fromFrames_;
    std::map<std::string, QRectF> toFrames_;
    QRectF tileFrame_;
    SpringAnimation* layoutSpring_;

    // Drag.
    CardDrag drag_;
    std::optional<std::string> pressed_;
    QPointF pressStart_;
    bool dragging_ = false;
    SpringAnimation* liftSpring_;
    SpringAnimation* atX_;
    SpringAnimation* atY_;
    bool settling_ = false;
    QPointer<QWidget> watchedWindow_;
    QPointer<QMenu> menu_;
    std::vector<QWidget*> tabStops_; // the cards and the tile in the Tab order last set
};

} // namespace norlo
