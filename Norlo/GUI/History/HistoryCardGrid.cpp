/*
 * Lays chart cards out in two columns with a new-chart tile last, and lets them be reordered by
 * mouse or menu. New content matches the card widgets to the chart list by id, then a relayout
 * computes the slots from the arranged order and moves the cards there. An event filter on the
 * cards feeds the drag, which supplies the arranged order; meanwhile the real card is concealed
 * and an overlay paints a lifted copy at the pointer. Putting it down sends the copy to its slot,
 * and the card is uncovered once the copy rests. Changed orders are kept here first, then reported
 * through storeOrder.
 */
#include "Norlo/GUI/History/HistoryCardGrid.h"
#include "Norlo/GUI/Kit/QtText.h"

#include <algorithm>
#include <cmath>

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include "Norlo/GUI/History/CardChrome.h"
#include "Norlo/GUI/History/HistoryChartCard.h"
#include "Norlo/GUI/Kit/FocusOrder.h"
#include "Norlo/GUI/Kit/FocusRing.h"
#include "Norlo/GUI/Kit/Fonts.h"
#include "Norlo/GUI/Kit/Motion.h"
#include "Norlo/GUI/Kit/PlainButtons.h"
#include "Norlo/GUI/Kit/Presence.h"
#include "Norlo/GUI/Kit/Shapes.h"
#include "Norlo/GUI/Kit/Symbols.h"
#include "NorloCore/Localization.h"
#include "NorloCore/SaturatingInt.h"

namespace norlo {

namespace {

// Rounds the edges, not the size, so rectangles that share an edge still share it afterwards. From
// 10.4 to 20.6 becomes 10 to 21, a width of 11, though 10.2 alone would round to 10.
QRect rounded(const QRectF& r) {
    const int x = saturatingInt(r.left(), Rounding::toNearest);
    const int y = saturatingInt(r.top(), Rounding::toNearest);
    return {x, y, saturatingInt(r.right(), Rounding::toNearest) - x,
            saturatingInt(r.bottom(), Rounding::toNearest) - y};
}

} // namespace

// --- new-chart tile ---

NewChartTile::NewChartTile(QWidget* parent) : QAbstractButton(parent), theme_(Theme::dark()) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(toQString(L("New chart")));
}

void NewChartTile::setTheme(const Theme& theme) {
    if (theme_ == theme) {
        return;
    }
    theme_ = theme;
    update();
}

// A passive tile is disabled as well as restyled, so it gives no click and newChart is not called.
void NewChartTile::setPassive(bool passive) {
    if (passive_ == passive) {
        return;
    }
    passive_ = passive;
    setEnabled(!passive);
    setCursor(passive ? Qt::ArrowCursor : Qt::PointingHandCursor);
    setFocusPolicy(passive ? Qt::NoFocus : Qt::TabFocus);
    // text() reads passive_, so this has to follow the assignment above.
    setAccessibleName(text());
    update();
}

QString NewChartTile::text() const {
    return passive_
               ? toQString(L("%@ charts is the most History holds", {std::to_string(CustomChart::maxCharts)}))
               : toQString(L("New chart"));
}

void NewChartTile::paintEvent(QPaintEvent* /*event*/) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen dash(theme_.hairline, 1, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    dash.setDashPattern({5, 5}); // in units of the 1-point width
    dash.setMiterLimit(10);
    p.setPen(dash);
    p.drawPath(continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), CardChrome::radius));
    const QRectF box = QRectF(rect());
    if (passive_) {
        p.setFont(Fonts::system(12));
        p.setPen(theme_.textSecondary);
        p.drawText(box.adjusted(18, 0, -18, 0), Qt::AlignCenter | Qt::TextWordWrap, text());
        // The passive tile shows its sentence alone; it takes no keyboard focus and so needs no
        // ring.
        return;
    }
    const QFont font = Fonts::system(13, QFont::Medium);
    const QFontMetricsF m(font);
    const double glyph = 18;
    // The glyph and the text are centred as one block: 18 + 8 + 16 = 42 in a tile 142 high starts
    // at 50.
    const double total = glyph + 8 + m.height();
    const double top = (box.height() - total) / 2;
    Symbols::draw(p, "plus", QRectF((box.width() - glyph) / 2, top, glyph, glyph), theme_.textSecondary);
    p.setFont(font);
    p.setPen(theme_.textSecondary);
    p.drawText(QRectF(0, top + glyph + 8, box.width(), m.height()), Qt::AlignHCenter | Qt::AlignTop, text());
    if (hasKeyboardFocus(this)) {
        drawFocusRing(p, QRectF(rect()), CardChrome::radius, theme_.accent);
    }
}

// --- layout ---

std::vector<QRectF> CardGridLayout::frames(double width, const std::vector<double>& cardHeights,
                                           double tileHeight) {
    // The floor of 10 keeps a very narrow grid from giving columns of zero or negative width.
    const double column = std::max(10.0, (width - spacing) / 2);
    std::vector<double> heights = cardHeights;
    // The tile is always the last entry, so the list is never empty. The size() - 1 below and
    // frames.back() in relayout() rely on that.
    heights.push_back(std::max(tileHeight, NewChartTile::minimumHeight));
    std::vector<QRectF> out(heights.size());
    double top = 0;
    for (std::size_t row = 0; row * 2 < heights.size(); ++row) {
        const std::size_t first = row * 2;
        // With an odd number of entries the last row holds one, and last equals first.
        const std::size_t last = std::min(first + 1, heights.size() - 1);
        double rowHeight = 0;
        for (std::size_t i = first; i <= last; ++i) {
            rowHeight = std::max(rowHeight, heights[i]);
        }
        for (std::size_t i = first; i <= last; ++i) {
            const double x = (i % 2) * (column + spacing);
            const bool isTile = i + 1 == heights.size();
            // The tile stretches to its row, while cards keep their height and are centred. Cards
            // of 200 and 260 share a row of 260, and the shorter one starts 30 lower.
            const double h = isTile ? rowHeight : heights[i];
            out[i] = QRectF(x, top + (rowHeight - h) / 2, column, h);
        }
        top += rowHeight + spacing;
    }
    return out;
}

// Takes the lowest bottom edge, so the spacing added after the last row is not counted.
double CardGridLayout::height(double width, const std::vector<double>& cardHeights, double tileHeight) {
    const auto all = frames(width, cardHeights, tileHeight);
    double bottom = 0;
    for (const QRectF& r : all) {
        bottom = std::max(bottom, r.bottom());
    }
    return bottom;
}

// --- the lifted card ---

class HistoryCardGrid::Overlay : public QWidget {
public:
    // It covers the whole grid, so it must let the mouse through to the cards and paint no
    // background over them.
    explicit Overlay(HistoryCardGrid* grid) : QWidget(grid), grid_(grid) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        // A value here also means that a card is held, that it still exists and that its size is
        // not empty, so the lines below need no further tests.
        const auto lifted = grid_->lifted();
        if (!lifted) {
            return;
        }
        HistoryChartCard* card = grid_->card(*grid_->drag_.held());
        const QSizeF size = grid_->drag_.heldSize();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Moving to the centre, scaling and moving back makes the copy grow evenly: 400 wide at a
        // scale of 1.02, it gains 4 on either side.
        p.translate(lifted->origin + QPointF(size.width() / 2, size.height() / 2));
        p.scale(lifted->scale, lifted->scale);
        p.translate(-size.width() / 2, -size.height() / 2);
        const double lift = grid_->liftSpring_->value();
        CardChrome::paintShadow(p, QRectF(QPointF(0, 0), size), CardChrome::radius, grid_->theme_.cardShadow,
                                lifted->shadowRadius, QPointF(0, liftShadowOffsetY * lift));
        // The card keeps its laid-out size; the copy is drawn at the size it had at pick-up.
        p.scale(size.width() / std::max(1, card->width()), size.height() / std::max(1, card->height()));
        card->paintCard(p);
    }

private:
    HistoryCardGrid* grid_;
};

// --- grid ---

HistoryCardGrid::HistoryCardGrid(QWidget* parent)
    : QWidget(parent), theme_(Theme::dark()), tile_(new NewChartTile(this)), overlay_(new Overlay(this)),
      layoutSpring_(new SpringAnimation(this)), liftSpring_(new SpringAnimation(this)),
      atX_(new SpringAnimation(this)), atY_(new SpringAnimation(this)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    overlay_->hide();
    // Progress 1 means that the cards stand on their slots.
    layoutSpring_->jumpTo(1);
    connect(layoutSpring_, &SpringAnimation::valueChanged, this, [this] { applyPositions(); });
    // Any of the three may be the last to move, so each step both redraws the copy and checks
    // whether it has landed.
    for (SpringAnimation* spring : {liftSpring_, atX_, atY_}) {
        connect(spring, &SpringAnimation::valueChanged, this, [this] {
            updateOverlay();
            settleStep();
        });
    }
    connect(tile_, &QAbstractButton::clicked, this, [this] {
        if (newChart) {
            newChart();
        }
    });
    overlay_->raise();
}

HistoryCardGrid::~HistoryCardGrid() = default;

std::vector<std::string> HistoryCardGrid::presentIds() const {
    std::vector<std::string> ids;
    ids.reserve(specs_.size());
    for (const ChartSpec& spec : specs_) {
        ids.push_back(spec.id);
    }
    return ids;
}

// The order on screen, including a drag under way. Layout, heights and tab order all start from
// it, so they agree.
std::vector<std::string> HistoryCardGrid::arrangedIds() const {
    return drag_.arranged(stored_, presentIds());
}

// Null for an id that has no card.
HistoryChartCard* HistoryCardGrid::card(const std::string& id) const {
    auto found = cards_.find(id);
    return found != cards_.end() ? found->second : nullptr;
}

std::vector<HistoryChartCard*> HistoryCardGrid::cardsInOrder() const {
    std::vector<HistoryChartCard*> out;
    for (const std::string& id : arrangedIds()) {
        if (HistoryChartCard* c = card(id)) {
            out.push_back(c);
        }
    }
    return out;
}

// The slot the card is bound for, which during an animation is not yet where it is drawn.
std::optional<QRectF> HistoryCardGrid::slotOf(const std::string& id) const {
    auto found = toFrames_.find(id);
    if (found == toFrames_.end()) {
        return std::nullopt;
    }
    return found->second;
}

void HistoryCardGrid::setContent(std::vector<ChartSpec> specs, const ChartWindow& window, const Theme& theme,
                                 std::vector<std::string> stored, bool chartLimitReached) {
    // Taken before specs_ and stored_ are replaced, since arrangedIds() reads both.
    const std::vector<std::string> before = arrangedIds();
    if (!(theme_ == theme)) {
        update(); // the shadows' colour
    }
    specs_ = std::move(specs);
    window_ = window;
    theme_ = theme;
    stored_ = std::move(stored);

    // Cards whose chart went away; a drag of one of them ends at once.
    const std::vector<std::string> present = presentIds();
    // erase() hands back the next entry, so only a card that stays advances the iterator itself.
    for (auto it = cards_.begin(); it != cards_.end();) {
        if (std::find(present.begin(), present.end(), it->first) != present.end()) {
            ++it;
            continue;
        }
        if (drag_.held() == it->first) {
            if (dragging_) {
                // This starts the copy's flight to a slot. The lines below cancel it, because no
                // card will be left to uncover at its end.
                endDrag();
            }
            settling_ = false;
            drag_.settled(it->first);
            updateOverlay();
        }
        // A card goes shrinking a little about its centre while it fades.
        if (it->second->isVisible()) {
            transitionOut(it->second, PresenceTransition::scaleFade(cardPresenceScale),
                          MotionTiming::standardSpring());
        }
        it->second->hide();
        // Deleted only when control is back in the event loop, so an event the card is still
        // handling can finish.
        it->second->deleteLater();
        it = cards_.erase(it);
        // The list holds plain pointers. Cleared, it cannot match a new card made at a deleted
        // one's address, and the next relayout chains the stops again.
        tabStops_.clear();
        update(); // its shadow
    }
    // The first cell of a repeated id wins.
    std::map<std::string, bool> seen;
    std::vector<HistoryChartCard*> arrived;
    for (ChartSpec& spec : specs_) {
        if (seen[spec.id]) {
            continue;
        }
        seen[spec.id] = true;
        HistoryChartCard* c = card(spec.id);
        if (c == nullptr) {
            c = new HistoryChartCard(this);
            // The callback keeps its own copy of the id, as specs_ is replaced by the next call.
            const std::string id = spec.id;
            c->moveBy = [this, id](int by) { moveCard(id, by); };
            c->installEventFilter(this);
            cards_[id] = c;
            tabStops_.clear(); // a card made now stands at the end of the window's chain
            c->show();
            update(); // its shadow
            // On the first fill there is nothing to arrive beside, so the cards simply appear.
            if (!before.empty()) {
                arrived.push_back(c);
            }
        }
        c->setChart(spec, window_, theme_);
    }
    tile_->setTheme(theme_);
    tile_->setPassive(chartLimitReached);
    // A card made above is stacked on top of its siblings, so the overlay has to be raised again.
    overlay_->raise();
    // The cards' number or heights may have changed, so the parent's layout must ask for the size
    // again.
    updateGeometry();
    relayout(!before.empty() && before != arrangedIds());
    // Started after the relayout, so that each new card appears on its slot.
    for (HistoryChartCard* c : arrived) {
        transitionIn(c, PresenceTransition::scaleFade(cardPresenceScale), MotionTiming::standardSpring());
    }
}

void HistoryCardGrid::updateOverlay() {
    // Shown only while a card is held: over the cards, a layer that is not opaque would be painted again
    // with every repaint of a chart beneath it.
    const bool held = drag_.held().has_value();
    if (overlay_->isVisibleTo(this) != held) {
        overlay_->setVisible(held);
    }
    if (held) {
        overlay_->update();
    }
}

// The overlay paints its own copy of the held card, which would lag behind unless it is repainted
// too.
void HistoryCardGrid::setNow(double now) {
    for (auto& [id, c] : cards_) {
        c->setNow(now);
    }
    if (drag_.held()) {
        updateOverlay();
    }
}

// In arranged order, because the two heights that share a row decide its height.
std::vector<double> HistoryCardGrid::cardHeights() const {
    std::vector<double> heights;
    for (const std::string& id : arrangedIds()) {
        if (HistoryChartCard* c = card(id)) {
            heights.push_back(c->heightForWidth(width()));
        }
    }
    return heights;
}

int HistoryCardGrid::heightForWidth(int width) const {
    return saturatingInt(CardGridLayout::height(width, cardHeights(), NewChartTile::minimumHeight),
                         Rounding::up);
}

QSize HistoryCardGrid::sizeHint() const {
    const int w = std::max(width(), 700);
    return {w, heightForWidth(w)};
}

QSize HistoryCardGrid::minimumSizeHint() const {
    return {300, heightForWidth(std::max(width(), 300))};
}

// Computes the target slots and sets the cards moving towards them, or puts them there at once
// when not animated. An animation cut short goes on from where the cards are drawn.
void HistoryCardGrid::relayout(bool animated) {
    const std::vector<std::string> ids = arrangedIds();
    std::vector<HistoryChartCard*> ordered;
    std::vector<double> heights;
    for (const std::string& id : ids) {
        if (HistoryChartCard* c = card(id)) {
            ordered.push_back(c);
            heights.push_back(c->heightForWidth(width()));
        }
    }
    const auto frames = CardGridLayout::frames(width(), heights, NewChartTile::minimumHeight);
    std::map<std::string, QRectF> next;
    std::size_t i = 0;
    for (const std::string& id : ids) {
        if (card(id) != nullptr) {
            // i advances only for ids with a card, the same test that filled heights, so frame and
            // card stay paired.
            next[id] = frames[i++];
        }
    }
    tileFrame_ = frames.back();
    fromFrames_.clear();
    for (const auto& [id, frame] : next) {
        HistoryChartCard* c = card(id);
        // A new card starts on its slot; the others move from where they are drawn now.
        fromFrames_[id] = toFrames_.count(id) != 0 ? QRectF(c->geometry()) : frame;
    }
    toFrames_ = std::move(next);
    // The drag works with the target slots, not with places passed through during an animation.
    drag_.setFrames(toFrames_);
    // Tab goes through the cards as they stand, then the tile: the order changes, a card made later
    // joins the end of the window's chain. Ordered again only when the cards or their order change.
    std::vector<QWidget*> stops(ordered.begin(), ordered.end());
    stops.push_back(tile_);
    if (stops != tabStops_) {
        chainTabStops(stops);
        tabStops_ = std::move(stops);
    }
    if (animated) {
        layoutSpring_->jumpTo(0);
        layoutSpring_->setTarget(1);
    } else {
        layoutSpring_->jumpTo(1);
    }
    // Called directly as well, so that the new frames apply even if the spring has no change to
    // report.
    applyPositions();
}

// Runs at every step of the layout spring, from fromFrames_ at 0 to toFrames_ at 1. relayout()
// fills toFrames_ only with ids that have a card, so c is used untested.
void HistoryCardGrid::applyPositions() {
    const double t = layoutSpring_->value();
    bool moved = false;
    for (const auto& [id, to] : toFrames_) {
        auto from = fromFrames_.find(id);
        const QRectF r = from != fromFrames_.end() ? mixedRect(from->second, to, t) : to;
        HistoryChartCard* c = card(id);
        // Compared before the geometry is set, as afterwards the two would be equal.
        moved = moved || c->geometry() != rounded(r);
        c->setGeometry(rounded(r));
    }
    moved = moved || tile_->geometry() != rounded(tileFrame_);
    tile_->setGeometry(rounded(tileFrame_));
    overlay_->setGeometry(rect());
    // The shadows beneath the cards follow them; a relayout that moved nothing repaints nothing (each card
    // repaints itself when its chart changes).
    if (moved) {
        update();
    }
}

void HistoryCardGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Not animated: the cards keep up with the edge while the window is being resized.
    relayout(false);
}

// The grid paints the shadows because a child widget cannot paint outside its own rectangle. A
// concealed card gets none, as the overlay draws one under the copy.
void HistoryCardGrid::paintEvent(QPaintEvent* /*event*/) {
    QPainter p(this);
    for (const auto& [id, c] : cards_) {
        if (!c->concealed() && c->isVisible()) {
            CardChrome::paintShadow(p, QRectF(c->geometry()), CardChrome::radius, theme_.cardShadow,
                                    CardChrome::shadowRadius, QPointF(0, CardChrome::shadowOffsetY));
        }
    }
}

std::optional<HistoryCardGrid::Lifted> HistoryCardGrid::lifted() const {
    if (!drag_.held() || drag_.heldSize().width() <= 0 || card(*drag_.held()) == nullptr) {
        return std::nullopt;
    }
    const double lift = liftSpring_->value();
    // With reduced motion the copy keeps its size, while the shadow still grows with the lift.
    const double raisedScale = reduceMotion() ? 1.0 : liftScale;
    Lifted out;
    // The springs hold the pointer's place and the grab is where in the card it was taken: pointer
    // (300, 200) less grab (40, 30) gives a corner at (260, 170).
    out.origin = QPointF(atX_->value() - drag_.grab().width(), atY_->value() - drag_.grab().height());
    out.scale = 1 + (raisedScale - 1) * lift;
    out.shadowRadius = liftShadowRadius * lift;
    return out;
}

// The id must have a card, since it is used without a test.
void HistoryCardGrid::pickedUp(const std::string& id) {
    card(id)->setConcealed(true);
    update(); // its shadow, which reaches past the card, goes with it
    liftSpring_->jumpTo(0);
    liftSpring_->setTarget(1);
    overlay_->raise();
    updateOverlay();
}

// Ends a press or a drag for whatever reason: release, a new press, hiding or a lost window. A
// second call does nothing, as pressed_ is empty by then.
void HistoryCardGrid::endDrag() {
    if (!pressed_) {
        return;
    }
    // A copy, because the reset on the next line destroys the original.
    const std::string id = *pressed_;
    pressed_.reset();
    const bool wasDragging = dragging_;
    dragging_ = false;
    if (watchedWindow_) {
        watchedWindow_->removeEventFilter(this);
        watchedWindow_.clear();
    }
    // The pointer never went far enough to lift the card, so there is nothing to put down.
    if (!wasDragging) {
        return;
    }
    const std::vector<std::string> before = arrangedIds();
    const auto down = drag_.putDown(id, stored_, presentIds());
    if (!down) {
        return;
    }
    if (down->store) {
        stored_ = *down->store;
    }
    relayout(before != arrangedIds());
    // Set before the targets, so that a spring step caused by them already counts as settling.
    settling_ = true;
    liftSpring_->setTarget(0);
    atX_->setTarget(down->target.x());
    atY_->setTarget(down->target.y());
    // If the copy is already at its slot, the springs may report nothing more, and this call
    // finishes the job.
    settleStep();
    // Reported last, when the state here is complete, so a callback that calls back into the grid
    // finds nothing half done.
    if (down->store && storeOrder) {
        storeOrder(*down->store);
    }
}

// Waits for both axes to rest, then releases the hold, shows the real card and hides the overlay.
// The lift spring is not waited for.
void HistoryCardGrid::settleStep() {
    if (!settling_ || !atX_->isSettled() || !atY_->isSettled()) {
        return;
    }
    settling_ = false;
    // A copy of the held id: settled() clears the original.
    if (const std::optional<std::string> held = drag_.held()) {
        const std::string& id = *held;
        drag_.settled(id);
        if (HistoryChartCard* c = card(id)) {
            c->setConcealed(false);
        }
    }
    updateOverlay();
    update();
}

// Moves a card by a number of places, negative for earlier. No order comes back when the move
// cannot be made, and then nothing changes.
void HistoryCardGrid::moveCard(const std::string& id, int by) {
    const auto moved = CardDrag::moved(arrangedIds(), id, by);
    if (!moved) {
        return;
    }
    // A copy, since relayout() replaces toFrames_ and the old slots are needed for the comparison.
    const std::map<std::string, QRectF> before = toFrames_;
    stored_ = *moved;
    relayout(true);
    // A card moved from its menu leaves the still pointer behind, and no leave event comes: its hover
    // readout and marker would stay on it at its new place.
    for (const auto& [movedId, frame] : toFrames_) {
        auto was = before.find(movedId);
        if (was != before.end() && was->second.topLeft() != frame.topLeft()) {
            card(movedId)->pointerLeft();
        }
    }
    if (storeOrder) {
        storeOrder(*moved);
    }
}

void HistoryCardGrid::showContextMenu(const std::string& id, QPoint globalPos, bool fromKeys) {
    const std::vector<std::string> ids = arrangedIds();
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* earlier = menu->addAction(toQString(L("Move earlier")));
    earlier->setEnabled(CardDrag::canMove(ids, id, -1));
    // popup() returns at once, so the actions hold copies of the id that outlast this call.
    connect(earlier, &QAction::triggered, this, [this, id] { moveCard(id, -1); });
    QAction* later = menu->addAction(toQString(L("Move later")));
    later->setEnabled(CardDrag::canMove(ids, id, 1));
    connect(later, &QAction::triggered, this, [this, id] { moveCard(id, 1); });
    menu->popup(globalPos);
    if (fromKeys) {
        // For the first card "Move earlier" is disabled, so "Move later" becomes the active entry.
        menu->setActiveAction(earlier->isEnabled() ? earlier : later);
    }
    menu_ = menu;
}

void HistoryCardGrid::hideEvent(QHideEvent* event) {
    // A hidden grid may never see the button's release, so the drag ends here.
    endDrag();
    QWidget::hideEvent(event);
}

// Watches two kinds of object: the cards, for drags and menus, and during a drag the window.
// Returning true keeps an event from the card.
bool HistoryCardGrid::eventFilter(QObject* watched, QEvent* event) {
    if (watched == watchedWindow_) {
        const auto type = event->type();
        if (type == QEvent::WindowDeactivate || type == QEvent::Hide ||
            (type == QEvent::WindowStateChange && watchedWindow_->isMinimized())) {
            // The release may go elsewhere once the window is inactive, hidden or minimised, and
            // the card would stay lifted.
            endDrag();
        }
        return false;
    }
    auto* c = qobject_cast<HistoryChartCard*>(watched);
    if (c == nullptr) {
        return false;
    }
    std::string id;
    for (const auto& [cardId, cardWidget] : cards_) {
        if (cardWidget == c) {
            id = cardId;
        }
    }
    // A card already taken out of cards_ can still receive events until it is deleted; they are
    // left to it.
    if (id.empty()) {
        return false;
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            // Closes an earlier press whose release never came.
            endDrag();
            pressed_ = id;
            // mapTo() is given a whole point here, so the fraction is added back: 10.7 is mapped
            // as 11, then corrected by -0.3.
            pressStart_ = c->mapTo(this, mouse->position().toPoint()) +
                          (mouse->position() - mouse->position().toPoint());
            dragging_ = false;
        }
        return false;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (pressed_ != id || !(mouse->buttons() & Qt::LeftButton)) {
            return false;
        }
        // Worked out anew for each event, because the card itself may move to another slot during
        // the drag.
        const QPointF at = QPointF(c->mapTo(this, QPoint(0, 0))) + mouse->position();
        if (!dragging_) {
            const QPointF d = at - pressStart_;
            // Short movements stay with the card, so an unsteady click is not taken for a drag.
            if (std::hypot(d.x(), d.y()) < CardDrag::minimumDistance) {
                return false;
            }
            dragging_ = true;
            if (QWidget* w = window(); w != nullptr && w != this) {
                watchedWindow_ = w;
                w->installEventFilter(this);
            }
        }
        // Both are copies from before the change below, which may alter the held id and the order.
        const std::optional<std::string> heldBefore = drag_.held();
        const std::vector<std::string> before = arrangedIds();
        drag_.change(id, pressStart_, at, stored_, presentIds());
        if (heldBefore != drag_.held()) {
            if (heldBefore) {
                // Another card was still flying to its slot. It is uncovered at once, since the
                // overlay draws only one copy.
                settling_ = false;
                if (HistoryChartCard* previous = card(*heldBefore)) {
                    previous->setConcealed(false);
                }
            }
            pickedUp(id);
        }
        // Jumps, so that the copy stays under the pointer instead of trailing it.
        atX_->jumpTo(at.x());
        atY_->jumpTo(at.y());
        if (before != arrangedIds()) {
            // The pointer has changed the order, so the other cards glide aside.
            relayout(true);
        }
        updateOverlay();
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton || pressed_ != id) {
            return false;
        }
        // Read first, as endDrag() clears it. The release is kept from the card only after a drag;
        // a plain click still reaches it.
        const bool wasDragging = dragging_;
        endDrag();
        return wasDragging;
    }
    case QEvent::Hide:
        if (pressed_ == id) {
            endDrag();
        }
        return false;
    case QEvent::ContextMenu: {
        auto* menu = static_cast<QContextMenuEvent*>(event);
        const bool fromKeys = menu->reason() == QContextMenuEvent::Keyboard;
        // From the keyboard the menu opens at the card, wherever the pointer is, with its first entry
        // ready for Return.
        showContextMenu(
            id, fromKeys ? c->mapToGlobal(QPoint(c->width() / 4, c->height() / 4)) : menu->globalPos(),
            fromKeys);
        return true;
    }
    default:
        return false;
    }
}

} // namespace norlo
