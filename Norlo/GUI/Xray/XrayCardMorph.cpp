/*
 * Grows an inspection card out of a fan's plate and shrinks it back, driven by one spring value
 * from 0 (plate) to 1 (card). show() and hide() set the spring's target, and value changes go
 * through presenceMoved(), which on settling either lets the live card draw itself or deletes it.
 * In between, the card is there but undrawn, and paint() crossfades the plate with the picture
 * that snap() took of the card. drawn_ tells which of the two is on screen, so it has to change
 * together with the card's opacity effect, in setCardDrawn().
 */
#include "Norlo/GUI/Xray/XrayCardMorph.h"

#include <algorithm>
#include <utility>

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QWidget>

#include "Norlo/GUI/Kit/Motion.h"
#include "Norlo/GUI/Xray/FanInspectionCard.h"
#include "Norlo/GUI/Xray/FanInspectionChrome.h"
#include "Norlo/GUI/Xray/XrayFlight.h"

namespace norlo {

namespace {

// A layer over the X-ray (and its GPU air) that paints the chrome and the card's morph; clicks pass
// through it.
class MorphOverlay : public QWidget {
public:
    MorphOverlay(QWidget* parent, std::function<void(QPainter&)> paint)
        : QWidget(parent), paint_(std::move(paint)) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Qt fills no background first, so the view beneath shows wherever paint_ leaves pixels
        // alone.
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        paint_(p);
    }

private:
    std::function<void(QPainter&)> paint_;
};

} // namespace

double CardMorphRules::presence(double value) {
    // A value that is not a number counts as gone rather than spreading into every frame.
    return value > 0 ? std::min(value, 1.0) : 0.0;
}

// Position and size move linearly and together: a plate's left edge at 100 and a card's at 300
// give 150 at presence 0.25.
QRectF CardMorphRules::frame(const QRectF& plate, const QRectF& card, double presence) {
    const double t = CardMorphRules::presence(presence);
    auto mix = [t](double a, double b) { return a + (b - a) * t; };
    return {mix(plate.left(), card.left()), mix(plate.top(), card.top()), mix(plate.width(), card.width()),
            mix(plate.height(), card.height())};
}

double CardMorphRules::chromeOpacity(double presence) {
    return CardMorphRules::presence(presence);
}

double CardMorphRules::chromeScale(double presence) {
    return chromeStartScale + (1 - chromeStartScale) * CardMorphRules::presence(presence);
}

// Runs from the plate's own scale to 1: a plate at 0.6 is painted at 0.8 halfway.
double CardMorphRules::plateScale(double scale, double presence) {
    const double t = CardMorphRules::presence(presence);
    return scale + (1 - scale) * t;
}

// The point `fixed` stays where it is. This is the same mapping as the translate, scale, translate
// in paint(), so covered() reports the chrome where it is painted.
QRectF CardMorphRules::scaledAbout(const QRectF& rect, QPointF fixed, double scale) {
    return {fixed + (rect.topLeft() - fixed) * scale, rect.size() * scale};
}

XrayCardMorph::XrayCardMorph(QWidget* view, Scene scene, bool light)
    : QObject(view), view_(view), scene_(std::move(scene)), light_(light) {
    presence_ = new SpringAnimation(view, XrayFlight::response, XrayFlight::damping);
    connect(presence_, &SpringAnimation::valueChanged, this, [this] { presenceMoved(); });
    overlay_ = new MorphOverlay(view, [this](QPainter& p) { paint(p); });
    overlay_->setGeometry(view->rect());
}

double XrayCardMorph::presence() const {
    return CardMorphRules::presence(presence_->value());
}

void XrayCardMorph::show(int index) {
    // Another fan's card starts from its own plate, so the spring goes back to 0 instead of
    // carrying on from the old card's value.
    if (card_ != nullptr && card_->index() != index) {
        card_->deleteLater();
        card_ = nullptr;
        presence_->jumpTo(0);
    }
    // A card of the same fan that is still shrinking is kept, and grows again from where it is.
    if (card_ == nullptr) {
        card_ = scene_.makeCard(index);
        card_->installEventFilter(this);
        // A press goes first to the child under the pointer, so the filter sits on the card's
        // descendants too; children added later are not watched.
        for (QWidget* part : card_->findChildren<QWidget*>()) {
            part->installEventFilter(this);
        }
    }
    shown_ = index;
    // Made undrawn before it is shown, so the full-sized card does not flash up over the small
    // picture.
    setCardDrawn(false);
    snap();
    // In its place and taking input at once, though the overlay draws it until it has grown.
    card_->show();
    card_->raise();
    presence_->setTarget(1);
    // Needed when the card was already fully grown: it was just made undrawn, and with the spring
    // at rest at 1 this call draws it again.
    presenceMoved();
}

void XrayCardMorph::hide() {
    if (card_ != nullptr) {
        // The live card goes at once and takes no more input; its picture shrinks in its place,
        // and shown_ stays set until the spring settles.
        card_->hide();
    }
    setCardDrawn(false);
    snap();
    presence_->setTarget(0);
    presenceMoved();
}

void XrayCardMorph::setLightScheme(bool light) {
    light_ = light;
    if (card_ != nullptr) {
        card_->setLightScheme(light);
        snap();
    }
    overlay_->update();
}

void XrayCardMorph::refresh() {
    if (card_ == nullptr) {
        return;
    }
    card_->refresh();
    // Once the card draws itself, the picture is not painted and need not be taken again.
    if (!drawn_) {
        snap();
        overlay_->update();
    }
}

void XrayCardMorph::raise() {
    overlay_->setGeometry(view_->rect());
    // The order matters: the card has to end up above the overlay.
    overlay_->raise();
    if (card_ != nullptr) {
        card_->raise();
    }
}

QRectF XrayCardMorph::frame() const {
    if (!shown_ || card_ == nullptr) {
        return {};
    }
    return CardMorphRules::frame(scene_.plateFrame(*shown_), QRectF(card_->geometry()), presence());
}

std::vector<QRectF> XrayCardMorph::covered() const {
    std::vector<QRectF> out;
    const double p = presence();
    if (!shown_ || p <= 0) {
        return out;
    }
    if (card_ != nullptr) {
        // The live card fills its whole geometry, while a growing or shrinking one covers just the
        // moving frame.
        out.push_back(drawn_ ? QRectF(card_->geometry()) : frame());
    }
    const QRectF row = FanInspectionChrome::row(view_->size());
    const auto [pill, hint] = FanInspectionChrome::parts(view_->size(), scene_.chromeTitle(*shown_));
    for (const QRectF& r : {pill, hint}) {
        out.push_back(CardMorphRules::scaledAbout(r, row.topLeft(), chromeScale()));
    }
    return out;
}

void XrayCardMorph::snap() {
    // Only what the card paints: the corners outside its rounded shape stay clear.
    if (card_ == nullptr) {
        picture_ = QImage();
        return;
    }
    const double dpr = view_->devicePixelRatioF();
    // Device pixels: a card of 300 × 200 points at a ratio of 2 gets 600 × 400, and the ratio set
    // on the image lets render() go on working in points.
    picture_ = QImage((QSizeF(card_->size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    picture_.setDevicePixelRatio(dpr);
    picture_.fill(Qt::transparent);
    // The picture is the card as it looks when drawn, not as its undrawn self.
    QGraphicsEffect* effect = card_->graphicsEffect();
    if (effect != nullptr) {
        effect->setEnabled(false);
    }
    card_->render(&picture_, QPoint(), QRegion(), QWidget::DrawChildren);
    if (effect != nullptr) {
        effect->setEnabled(true);
    }
}

void XrayCardMorph::setCardDrawn(bool drawn) {
    drawn_ = drawn;
    if (card_ == nullptr) {
        return;
    }
    if (drawn) {
        // Setting no effect deletes the old one, so the next undrawn phase makes a new one.
        card_->setGraphicsEffect(nullptr);
    } else if (card_->graphicsEffect() == nullptr) {
        // Live but not drawn: the morph's picture stands in for it while it grows.
        auto* undrawn = new QGraphicsOpacityEffect(card_);
        undrawn->setOpacity(0);
        card_->setGraphicsEffect(undrawn);
    }
}

bool XrayCardMorph::eventFilter(QObject* watched, QEvent* event) {
    // A press on the growing card is meant for the card: it arrives grown, and the press goes on to it.
    if (event->type() == QEvent::MouseButtonPress && !drawn_ && card_ != nullptr &&
        presence_->target() >= 1) {
        presence_->jumpTo(1);
        presenceMoved();
    }
    // The base filter returns false, so the press is not swallowed.
    return QObject::eventFilter(watched, event);
}

void XrayCardMorph::presenceMoved() {
    const bool settled = presence_->isSettled();
    if (settled && presence_->target() >= 1 && card_ != nullptr) {
        setCardDrawn(true);
        card_->raise();
    } else if (settled && presence_->target() <= 0) {
        if (card_ != nullptr) {
            // Deleted later, not here, as this can run inside one of the card's own event
            // handlers.
            card_->deleteLater();
            card_ = nullptr;
        }
        // With no index left, the repaint below comes out empty.
        shown_.reset();
        picture_ = QImage();
    }
    overlay_->update();
    emit moved();
}

void XrayCardMorph::paint(QPainter& p) const {
    if (!shown_) {
        return;
    }
    const double t = presence();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    if (card_ != nullptr && !drawn_) {
        // The plate and the card share the moving frame, the plate fading out as the card fades in.
        const QRectF f = frame();
        // At t = 0.25 the plate is painted at opacity 0.75 and the card's picture over it at 0.25.
        if (t < 1) {
            p.setOpacity(1 - t);
            scene_.paintPlate(p, *shown_, f.center(), CardMorphRules::plateScale(scene_.plateScale(), t));
        }
        if (t > 0 && !picture_.isNull()) {
            p.setOpacity(t);
            p.drawImage(f, picture_);
        }
        p.setOpacity(1);
    }
    if (t > 0) {
        p.save();
        p.setOpacity(chromeOpacity());
        const QPointF corner = FanInspectionChrome::row(view_->size()).topLeft();
        // Scales about the row's top left corner, which therefore stays in place as the chrome
        // grows.
        p.translate(corner);
        p.scale(chromeScale(), chromeScale());
        p.translate(-corner);
        FanInspectionChrome::paint(p, view_->size(), scene_.chromeTitle(*shown_), XrayInk::of(light_),
                                   light_);
        p.restore();
    }
}

} // namespace norlo
