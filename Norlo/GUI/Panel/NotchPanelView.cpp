/*
 * Shows the panel in one of two forms, chosen once in the constructor by notch_.wrap: a card that
 * slides down from above the view's top, or a band around the notch that grows into a card.
 * PanelState::revealedChanged sets the target of that form's spring, and each new spring value
 * runs layoutCard() or morphChanged(), which place the children, renew the window mask and ask for
 * a repaint. Presses and buttons leave through the callbacks; the view reads the revealed state
 * but does not set it. Heights and widths are measured from the live content and stored, so
 * geometry follows the readings, the tab and the status slot.
 */
#include "Norlo/GUI/Panel/NotchPanelView.h"

#include <cmath>

#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>

#include "Norlo/AppCore/Model/SheetModel.h"
#include "Norlo/AppCore/Platform/AppEvents.h"
#include "Norlo/AppCore/Settings/AppSettings.h"
#include "Norlo/GUI/Kit/CardShadow.h"
#include "Norlo/GUI/Kit/Motion.h"
#include "Norlo/GUI/Panel/NotchBand.h"
#include "Norlo/GUI/Panel/NotchMorph.h"
#include "Norlo/GUI/Panel/PanelCard.h"
#include "Norlo/GUI/Panel/PanelState.h"
#include "Norlo/GUI/Panel/PanelStatusSlot.h"
#include "Norlo/GUI/Panel/RevertBanner.h"
#include "NorloCore/Localization.h"
#include "NorloCore/NotchLayout.h"
#include "NorloCore/SaturatingInt.h"

namespace norlo {

namespace {

// The wrap surface: square at the top under the menu bar, rounded below.
QPainterPath bottomRoundedShape(const QRectF& surface, double radius) {
    // Each lower corner is the control point of its curve, so a surface 100 by 50 with radius 10
    // leaves the right edge at y 40 and meets the bottom at x 90. The radius is used as given; 0
    // yields a plain rectangle.
    QPainterPath shape;
    shape.moveTo(surface.topLeft());
    shape.lineTo(surface.topRight());
    shape.lineTo(surface.right(), surface.bottom() - radius);
    shape.quadTo(surface.bottomRight(), QPointF(surface.right() - radius, surface.bottom()));
    shape.lineTo(surface.left() + radius, surface.bottom());
    shape.quadTo(surface.bottomLeft(), QPointF(surface.left(), surface.bottom() - radius));
    shape.closeSubpath();
    return shape;
}

} // namespace

// Wrap mode returns early, so card_, shadow_ and slide_ are not created there and code shared by
// both forms must test for them. The view refers to the state after construction, so the state has
// to outlive it.
NotchPanelView::NotchPanelView(SheetModel& model, PanelState& state, AppSettings* settings,
                               PanelFrames::NotchMetrics notch, Callbacks callbacks, PanelTab initialTab,
                               QWidget* parent)
    : QWidget(parent), model_(&model), state_(state), settings_(settings ? *settings : AppSettings::shared()),
      notch_(notch), callbacks_(std::move(callbacks)), panelTab_(initialTab) {
    setAttribute(Qt::WA_TranslucentBackground);
    connect(&state, &PanelState::revealedChanged, this, &NotchPanelView::revealedChanged);
    if (notch_.wrap) {
        buildWrap();
        return;
    }
    card_ = new PanelCard(
        model, settings_, Theme::current(settings_), notch_.wrap, initialTab, [this] { openNorlo(); },
        [this] { dismiss(); }, [this] { postShowSettings(); }, this);
    connect(card_->body(), &PanelBody::tabChanged, this, [this](PanelTab tab) { panelTab_ = tab; });
    connect(card_, &PanelCard::heightChanged, this, &NotchPanelView::cardHeightChanged);
    shadow_ =
        new CardShadow(QColor(0, 0, 0, 89), dropdownShadowRadius, QPointF(0, dropdownShadowDrop), cardRadius);
    slide_ = new SpringAnimation(this);
    // The card's height is not known yet, so the closed offset starts from the wrap window's
    // height; cardHeightChanged() below replaces it with the measured one. The jump comes before
    // the connection, so it does not run layoutCard().
    slide_->jumpTo(slideOffset(state.revealed(), std::nullopt));
    connect(slide_, &SpringAnimation::valueChanged, this, [this] { layoutCard(); });
    resize(QSizeF(dropdownWindowSize).toSize());
    card_->adjustSize();
    // Called by hand so that the height is recorded even if adjustSize() emitted nothing; if it
    // did, this second call finds the same height and returns.
    cardHeightChanged();
}

NotchPanelView::~NotchPanelView() {
    // The shadow has no Qt parent, unlike the card and the spring, so it is released here.
    delete shadow_;
}

// The order of the tests matters: having no fans outranks the mode, and automatic outranks a
// configuration name. In constant mode a configuration named Quiet reads "Quiet · held speed"; in
// the remaining case, with neither name nor rule summary, the result is "Custom · curve".
std::string NotchPanelView::panelHeadline(const SheetModel& model) {
    if (model.service().fans().empty()) {
        return L("Monitoring only");
    }
    if (model.mode() == SheetModel::Mode::automatic) {
        return L("The system in control");
    }
    const auto name = model.configurationName();
    if (model.mode() == SheetModel::Mode::constant && !name) {
        return L("Holding a set speed");
    }
    std::string detail;
    if (model.mode() == SheetModel::Mode::constant) {
        detail = L("held speed");
    } else {
        detail = model.activeRuleSummary().value_or(L("curve"));
    }
    return name.value_or(L("Custom")) + " \xC2\xB7 " + detail;
}

void NotchPanelView::dismiss() {
    if (callbacks_.onDismiss) {
        callbacks_.onDismiss();
    }
}

void NotchPanelView::openNorlo() {
    if (callbacks_.onOpenNorlo) {
        callbacks_.onOpenNorlo();
    }
}

// Unlike the other two requests, which do nothing without a callback, this one falls back to a
// notification through AppEvents.
void NotchPanelView::postShowSettings() {
    if (callbacks_.postShowSettings) {
        callbacks_.postShowSettings();
    } else {
        AppEvents::shared().post(AppEvents::showSettingsName);
    }
}

// The offset is added to the card's resting top. With a card 400 high and a gap of, say, 8, closed
// is -408; layoutCard() adds the gap back when composited, so the card lies from -400 to 0, just
// out of sight.
double NotchPanelView::slideOffset(bool revealed, std::optional<double> cardHeight) {
    if (revealed) {
        return 0;
    }
    return -(cardHeight.value_or(wrapWindowSize.height()) + dropdownGap);
}

double NotchPanelView::currentOffset() const {
    return slide_ ? slide_->value() : 0;
}

// Empty until the first measurement. After that it is the spring's current value, which may still
// be on its way to panelBodyHeight_.
std::optional<double> NotchPanelView::shownBodyHeight() const {
    if (!panelBodyHeight_ || !bodyHeight_) {
        return panelBodyHeight_;
    }
    return bodyHeight_->value();
}

double NotchPanelView::morphProgress() const {
    return morph_ ? morph_->value() : (state_.revealed() ? 1 : 0);
}

void NotchPanelView::setPanelTab(PanelTab tab) {
    if (card_) {
        card_->body()->setTab(tab);
    } else if (wrapBody_) {
        wrapBody_->setTab(tab);
    }
    // Stored even when no body exists yet: a closed band builds its body later, in morphChanged(),
    // and opens it on this tab.
    panelTab_ = tab;
}

QSize NotchPanelView::bandFittingSize() const {
    // Without a notch to wrap there is no band: the closed panel takes no room.
    if (!notch_.wrap) {
        return {0, 0};
    }
    const double w = bandRestWidth_.value_or(NotchBand::bandWidth(
        NotchLayout::ordered(settings_.notchAssignment()), notch_.gap, *model_, settings_));
    // Rounded up so that a fractional band is not cut off: 200.2 becomes 201.
    return {int(std::ceil(w)), int(std::ceil(notch_.height))};
}

void NotchPanelView::revealedChanged(bool revealed, bool animated) {
    if (notch_.wrap) {
        const double target = revealed ? 1 : 0;
        if (animated && !reduceMotion()) {
            morph_->setTarget(target);
        } else {
            morph_->jumpTo(target);
        }
        // The banner's condition reads the revealed state, so it has to be asked again whenever
        // that state changes.
        if (wrapBanner_) {
            wrapBanner_->sync(animated && !reduceMotion());
        }
        // Run directly so that the layout is brought up to date without depending on a signal from
        // the spring.
        morphChanged();
        return;
    }
    const double target = slideOffset(revealed, cardHeight_);
    if (animated && !reduceMotion()) {
        slide_->setTarget(target);
    } else {
        slide_->jumpTo(target);
    }
    layoutCard();
}

void NotchPanelView::cardHeightChanged() {
    const double h = card_->height();
    if (cardHeight_ && *cardHeight_ == h) {
        return;
    }
    // Stored before the slide and the window are touched, so a nested call with the same height
    // stops at the test above. An open card needs no new offset, since its resting offset is 0 at
    // any height.
    cardHeight_ = h;
    // A closed card follows its new height so it stays wholly above the window's top.
    if (!state_.revealed()) {
        slide_->jumpTo(slideOffset(false, cardHeight_));
    }
    // The opaque window keeps the card's size (its top stays where it is).
    if (!composited_ && window() != this) {
        window()->resize(card_->size());
    }
    layoutCard();
}

void NotchPanelView::setComposited(bool composited) {
    if (composited == composited_) {
        return;
    }
    // Changed before the relayout, because layoutCard(), opaqueShape() and updateMask() read it.
    // In wrap mode just the mask depends on it.
    composited_ = composited;
    setAttribute(Qt::WA_TranslucentBackground, composited_);
    if (card_) {
        layoutCard();
    } else {
        updateMask();
    }
}

void NotchPanelView::layoutCard() {
    if (!card_) {
        return;
    }
    // Without a compositor the window is the card: the card fills it and slides within it.
    const double x = composited_ ? (width() - card_->width()) / 2.0 : 0;
    const double top = composited_ ? dropdownGap : 0;
    // The move comes before updateMask() and update(), since both the mask and the shadow are
    // taken from the card's geometry.
    card_->move(int(std::round(x)), int(std::round(top + slide_->value())));
    updateMask();
    update();
}

QRegion NotchPanelView::opaqueShape() const {
    if (composited_) {
        return {};
    }
    if (!card_) {
        const QRect visible = surfaceRect().toAlignedRect().intersected(rect());
        // Qt treats an empty mask as no mask, which would show the whole window, so a surface with
        // nothing visible is given a single pixel instead. The aligned rectangle rounds outwards:
        // edges at 10.4 and 209.6 become 10 and 210.
        return visible.isEmpty() ? QRegion(0, 0, 1, 1) : QRegion(visible);
    }
    // The card's rounded outline where it is in the window (it slides in from above), stepped to whole
    // pixels: outside it the window would show black.
    QPainterPath outline;
    outline.addRoundedRect(QRectF(card_->geometry()), cardRadius, cardRadius);
    QPainterPath window;
    window.addRect(QRectF(rect()));
    const QRegion shape(outline.intersected(window).toFillPolygon().toPolygon());
    return shape.isEmpty() ? QRegion(0, 0, 1, 1) : shape;
}

void NotchPanelView::updateMask() {
    if (composited_) {
        return;
    }
    QWidget* top = window();
    // The shape is in the view's coordinates and fits the window only when both have the same
    // size. While a resize is under way they can differ; the view's own resizeEvent() then leads
    // back here.
    if (top == this || top->width() != width() || top->height() != height()) {
        return;
    }
    top->setMask(opaqueShape());
}

void NotchPanelView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (notch_.wrap) {
        morphChanged();
    } else {
        layoutCard();
    }
}

void NotchPanelView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (notch_.wrap) {
        paintWrap(p);
        return;
    }
    // QRect::bottom() is top plus height minus 1, so a closed card 400 high at -400 gives -1 and
    // its shadow is skipped.
    if (card_->geometry().bottom() < 0 || !composited_) {
        return; // an opaque window has no room for a shadow
    }
    shadow_->paint(p, QRectF(card_->geometry()), devicePixelRatioF());
}

void NotchPanelView::mousePressEvent(QMouseEvent* event) {
    // Accepted so that the press does not travel on to the parent widget.
    event->accept();
    // Tested before the revealed state because the band reacts in both states. With no measured
    // width the rectangle is empty and contains nothing.
    if (notch_.wrap && bandRect().contains(event->position())) {
        // The band: closes the open panel, opens the closed one.
        if (state_.revealed()) {
            if (callbacks_.onDismiss) {
                callbacks_.onDismiss();
            }
        } else if (callbacks_.onTapBand) {
            callbacks_.onTapBand();
        }
        return;
    }
    // The layer behind the card: a press on it closes the open panel.
    if (state_.revealed() && callbacks_.onDismiss) {
        callbacks_.onDismiss();
    }
}

// --- wrap mode ---

void NotchPanelView::buildWrap() {
    const Theme& theme = Theme::current(settings_);
    morph_ = new SpringAnimation(this);
    // Set before the signal is connected: morphChanged() uses growing_ and growingOpacity_, which
    // do not exist until further down.
    morph_->jumpTo(state_.revealed() ? 1 : 0);
    connect(morph_, &SpringAnimation::valueChanged, this, [this] { morphChanged(); });
    bodyHeight_ = new SpringAnimation(this);
    connect(bodyHeight_, &SpringAnimation::valueChanged, this, [this] { morphChanged(); });
    // Common parent of the body and the status slot, so one opacity effect fades both and one
    // geometry clips both.
    growing_ = new QWidget(this);
    growing_->setAttribute(Qt::WA_NoSystemBackground);
    growingOpacity_ = new QGraphicsOpacityEffect(growing_);
    growing_->setGraphicsEffect(growingOpacity_);
    growing_->hide();
    wrapBanner_ = installRevertBanner(this, *model_, panelWidth - 32, notch_.height + NotchMorph::bannerGap,
                                      true, &theme);
    wrapBanner_->setCondition([this] { return state_.revealed(); });
    wrapBanner_->sync(false);
    connect(model_, &SheetModel::changed, this, [this] {
        // Measured before the repaint, because new readings can change the band's width.
        measureBand();
        update();
    });
    connect(model_, &SheetModel::displayChanged, this, [this] {
        measureBand();
        setAccessibleName(QString::fromStdString(NotchMorph::accessibilityLabel(model_->displayTemp())));
        update();
    });
    setAccessibleName(QString::fromStdString(NotchMorph::accessibilityLabel(model_->displayTemp())));
    measureBand();
    resize(QSizeF(wrapWindowSize).toSize());
    // Qt holds back the resize event of a hidden widget until it is shown, so the first layout is
    // run by hand.
    morphChanged();
}

void NotchPanelView::measureBand() {
    if (!model_) {
        return;
    }
    const double w = NotchBand::bandWidth(NotchLayout::ordered(settings_.notchAssignment()), notch_.gap,
                                          *model_, settings_);
    // takesMeasurement() weighs the new width against the stored one. A refused width changes
    // nothing and emits nothing, so listeners hear of accepted widths only.
    if (NotchMorph::takesMeasurement(bandRestWidth_, w)) {
        bandRestWidth_ = w;
        emit bandRestWidthChanged();
    }
}

QRectF NotchPanelView::surfaceRect() const {
    const double p = morphProgress();
    const double w = NotchMorph::surfaceWidth(bandRestWidth_, panelWidth, p).value_or(panelWidth);
    // Up to the build threshold the surface is just the band's height; past it the content's
    // height at this progress is added below.
    const double h = notch_.height +
                     (p > NotchMorph::buildThreshold ? NotchMorph::contentHeight(shownBodyHeight(), p) : 0);
    return {(width() - w) / 2.0, 0, w, h};
}

QRectF NotchPanelView::bandRect() const {
    // Uses the resting width rather than the surface's, so in an open panel the area that closes
    // it does not widen with the card.
    const double w = bandRestWidth_.value_or(0);
    return {(width() - w) / 2.0, 0, w, notch_.height};
}

// The single layout pass of wrap mode, reached from both springs, resizes, tab changes and the
// status slot. It can be re-entered while it runs, so stored values are updated before anything
// that may signal.
void NotchPanelView::morphChanged() {
    if (!notch_.wrap) {
        return;
    }
    const double p = morphProgress();
    if (p > NotchMorph::buildThreshold && !wrapBody_) {
        // The growing content is built once the morph starts.
        const Theme& theme = Theme::current(settings_);
        // Starts on panelTab_, which may have been set before the body existed. Closing hides
        // growing_ but keeps the body and the status slot for the next opening.
        wrapBody_ = new PanelBody(
            *model_, settings_, theme, true, panelTab_, [this] { openNorlo(); }, [this] { dismiss(); },
            [this] { postShowSettings(); }, growing_);
        connect(wrapBody_, &PanelBody::tabChanged, this, [this](PanelTab tab) {
            panelTab_ = tab;
            morphChanged();
        });
        wrapBody_->move(0, 0);
        wrapStatus_ = new PanelStatusSlot(*model_, theme, int(panelWidth), growing_);
        connect(wrapStatus_, &PanelStatusSlot::heightChanged, this, [this] { morphChanged(); });
    }
    if (wrapBody_) {
        wrapBody_->adjustSize();
        const int bodyHeight = wrapBody_->sizeHint().height();
        // Body and status slot are measured as one height. A body of 300 with a slot of 40 gives
        // 340; when the slot drops to 0 the target becomes 300 and the spring closes the
        // difference.
        const double h = bodyHeight + wrapStatus_->height();
        if (NotchMorph::takesMeasurement(panelBodyHeight_, h)) {
            // The first measurement is taken as it is; later ones (a tab, the status band) spring. Stored
            // first: the spring may call back here at once.
            const bool measured = panelBodyHeight_.has_value();
            panelBodyHeight_ = h;
            if (measured) {
                bodyHeight_->setTarget(h);
            } else {
                bodyHeight_->jumpTo(h);
            }
        }
        // Both get their full size and place at once, whatever the spring shows; growing_, sized
        // below from the spring, cuts off the part not yet uncovered.
        wrapBody_->resize(wrapBody_->width(), bodyHeight);
        wrapStatus_->move(0, bodyHeight);
    }
    const bool grown = p > NotchMorph::buildThreshold && wrapBody_;
    growing_->setVisible(grown);
    if (grown) {
        const double h = NotchMorph::contentHeight(shownBodyHeight(), p);
        growing_->setGeometry(int(std::round((width() - panelWidth) / 2)), int(std::round(notch_.height)),
                              int(panelWidth), std::max(0, saturatingInt(h, Rounding::toNearest)));
        const double opacity = std::clamp(NotchMorph::contentOpacity(p), 0.0, 1.0);
        growingOpacity_->setOpacity(opacity);
        // At full opacity the effect is switched off, so the children paint directly instead of
        // through it.
        growingOpacity_->setEnabled(opacity < 1);
        // The band at the bottom follows the surface's rounded lower corners, cut a little inside them so
        // its stepped edge falls on the surface's own fill.
        constexpr double inset = 2;
        // The surface in growing_'s coordinates, which begin one band height below the surface's
        // top. With a band of 32 and growing_ 340 high, the shape starts at -32, is 370 high and
        // ends at 338, 2 inside the lower edge.
        const QRectF local(inset, -notch_.height, panelWidth - 2 * inset,
                           notch_.height + growing_->height() - inset);
        wrapStatus_->setClipShape(
            bottomRoundedShape(local, std::max(0.0, NotchMorph::bottomRadius(p) - inset)));
    }
    updateMask();
    update();
}

void NotchPanelView::paintWrap(QPainter& painter) {
    if (!model_) {
        return;
    }
    const double p = morphProgress();
    const bool dark = Theme::isDarkScheme(settings_);
    const Theme& theme = Theme::of(dark);
    const NotchLayout::Shoulders sides = NotchLayout::ordered(settings_.notchAssignment());
    const QRectF surface = surfaceRect();
    const QPainterPath shape = bottomRoundedShape(surface, NotchMorph::bottomRadius(p));
    painter.setRenderHint(QPainter::Antialiasing);
    // A soft shadow under the card: the shape repeated a little lower and wider in faint layers.
    if (p > NotchMorph::buildThreshold) {
        QColor shade = theme.cardShadow;
        // Scaled by the progress, so the shadow fades in as the card grows.
        const double baseAlpha = shade.alphaF() * std::clamp(p, 0.0, 1.0);
        constexpr int layers = 4;
        for (int i = 1; i <= layers; ++i) {
            // For a shadow radius of 16 the four layers reach 2, 4, 6 and 8 further out on each
            // side. Each has a quarter of the alpha, so the shade is densest near the card, where
            // they overlap.
            const double grow = NotchMorph::shadowRadius * i / layers / 2;
            shade.setAlphaF(float(baseAlpha / layers));
            // QTransform applies the last call first: the shape's top centre moves to the origin,
            // is scaled there and is then put back a little lower. It therefore widens evenly to
            // both sides but gains height only downwards. The floor of 1 avoids dividing by zero.
            QTransform t;
            t.translate(surface.center().x(), surface.top() + NotchMorph::shadowDrop * i / layers);
            t.scale((surface.width() + 2 * grow) / std::max(1.0, surface.width()),
                    (surface.height() + grow) / std::max(1.0, surface.height()));
            t.translate(-surface.center().x(), -surface.top());
            painter.fillPath(t.map(shape), shade);
        }
    }
    painter.save();
    // The clip gives both plain rectangles below their rounded corners. It is lifted again before
    // the shoulders are drawn.
    painter.setClipPath(shape);
    QColor strip = NotchMorph::bandColor(p, dark);
    strip.setAlphaF(float(std::clamp(NotchMorph::stripOpacity(p, NotchBand::isEmpty(sides)), 0.0, 1.0)));
    painter.fillRect(QRectF(surface.left(), 0, surface.width(), notch_.height), strip);
    painter.fillRect(QRectF(surface.left(), notch_.height, surface.width(), surface.height() - notch_.height),
                     theme.card);
    painter.restore();
    // The shoulders, each as wide as the wider side, against the notch.
    const double side = (bandRestWidth_.value_or(notch_.gap) - notch_.gap) / 2;
    const double cx = width() / 2.0;
    const QRectF left(cx - notch_.gap / 2 - side, 0, side, notch_.height);
    const QRectF right(cx + notch_.gap / 2, 0, side, notch_.height);
    NotchBand::paintShoulder(painter, left, true, sides.left, *model_, settings_, p, dark);
    NotchBand::paintShoulder(painter, right, false, sides.right, *model_, settings_, p, dark);
}

} // namespace norlo
