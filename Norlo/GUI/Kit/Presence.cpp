/*
 * Animates widgets coming into and going out of view by turning one number, presence (0 absent, 1
 * in place), into opacity, offset and scale. A PresenceRun drives that number with a spring or an
 * eased curve and signals each new look. On the way in, a graphics effect on the live widget draws
 * the look; on the way out, a grabbed picture draws it, so the widget itself can go at once. Lists
 * that change order reuse the way in, with an opaque slide from each widget's old position.
 */
#include "Norlo/GUI/Kit/Presence.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <QPainter>
#include <QPointer>
#include <QVariant>

namespace norlo {

PresenceLook PresenceTransition::at(double presence) const {
    // A presence that is not finite counts as in place, so a bad value leaves the widget fully
    // visible.
    const double p = std::isfinite(presence) ? presence : 1.0;
    const double absent = 1 - p;
    // With offset (0, 8) and scale 0.9, presence 0.25 gives opacity 0.25, offset (0, 6) and scale
    // 0.925. An overshoot to 1.05 gives offset (0, -0.4) and scale 1.005, with opacity held at 1.
    return {fades ? std::clamp(p, 0.0, 1.0) : 1.0, offset * absent, 1 + (scale - 1) * absent};
}

// ----- PresenceEffect -----

void PresenceEffect::setLook(const PresenceLook& look) {
    if (look == look_) {
        return;
    }
    look_ = look;
    // boundingRectFor reads look_, so the new look must be stored before Qt is told that the
    // bounds changed.
    updateBoundingRect();
    update();
}

// Covers both the place at rest and the moved one, then adds half the growth on each side. A 100
// by 40 rect at the origin with offset (0, 10) and scale 1.1 becomes 100 by 50, then gains 5 left
// and right and 2 above and below. A scale below 1 adds nothing.
QRectF PresenceEffect::boundingRectFor(const QRectF& rect) const {
    const double grow = std::max(0.0, look_.scale - 1);
    return rect.united(rect.translated(look_.offset))
        .adjusted(-grow * rect.width() / 2, -grow * rect.height() / 2, grow * rect.width() / 2,
                  grow * rect.height() / 2);
}

void PresenceEffect::draw(QPainter* painter) {
    if (look_ == PresenceLook{}) {
        drawSource(painter);
        return;
    }
    QPoint offset;
    const QPixmap picture = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    if (picture.isNull()) {
        return;
    }
    const QPointF centre = sourceBoundingRect(Qt::LogicalCoordinates).center();
    painter->save();
    painter->setOpacity(painter->opacity() * look_.opacity);
    // Read from the last call back: the centre goes to the origin, is scaled there, then returns
    // with the offset added. The offset itself is therefore not scaled.
    painter->translate(look_.offset + centre);
    painter->scale(look_.scale, look_.scale);
    painter->translate(-centre);
    painter->drawPixmap(offset, picture);
    painter->restore();
}

// ----- PresenceRun -----

PresenceRun::PresenceRun(QWidget* owner, const PresenceTransition& transition, const MotionTiming& timing)
    : QObject(owner), transition_(transition) {
    if (timing.spring) {
        spring_ = new SpringAnimation(owner, timing.seconds, timing.dampingFraction);
        // The run becomes the parent, so the animation is deleted together with it.
        spring_->setParent(this);
        connect(spring_, &SpringAnimation::valueChanged, this, &PresenceRun::report);
    } else {
        eased_ = new EasedAnimation(owner, timing.seconds, timing.curve);
        eased_->setParent(this);
        connect(eased_, &EasedAnimation::valueChanged, this, &PresenceRun::report);
        // Both signals lead to report(), which checks isRunning() itself; ended_ keeps the second
        // one from ending the run twice.
        connect(eased_, &EasedAnimation::finished, this, &PresenceRun::report);
    }
}

void PresenceRun::start(double from, double to) {
    ended_ = false;
    // Moving to the start is no end: only what is left once the run is under way counts.
    starting_ = true;
    if (spring_ != nullptr) {
        spring_->jumpTo(from);
        spring_->setTarget(to);
    } else {
        eased_->start(from, to);
    }
    starting_ = false;
    // Sends the first look, and ends the run right here if the animation has nothing left to do.
    // Listeners must therefore be connected before start().
    report();
}

double PresenceRun::presence() const {
    return spring_ != nullptr ? spring_->value() : eased_->value();
}

bool PresenceRun::isRunning() const {
    return spring_ != nullptr ? !spring_->isSettled() : eased_->isRunning();
}

void PresenceRun::advance(double dt) {
    if (spring_ != nullptr) {
        spring_->advance(dt);
    } else {
        eased_->advance(dt);
    }
}

void PresenceRun::report() {
    if (ended_) {
        return;
    }
    emit changed(look());
    if (!starting_ && !isRunning()) {
        // Set before the signal, so a slot that leads back into report() finds the run already
        // over.
        ended_ = true;
        emit finished();
    }
}

namespace {
// Set on a child only while a transition holds its opaque painting back; the value is what the
// child gets back at the end.
constexpr const char* opaqueWhenInPlace = "norloOpaqueWhenInPlace";
} // namespace

PresenceRun* transitionIn(QWidget* widget, const PresenceTransition& transition, const MotionTiming& timing) {
    if (widget == nullptr || reduceMotion() || !isOnScreen(widget)) {
        return nullptr;
    }
    // A widget with an effect of its own keeps it and simply appears.
    if (widget->graphicsEffect() != nullptr &&
        qobject_cast<PresenceEffect*>(widget->graphicsEffect()) == nullptr) {
        return nullptr;
    }
    for (auto* old : widget->findChildren<PresenceRun*>(Qt::FindDirectChildrenOnly)) {
        // Silenced at once because deletion comes later: its finished handler would otherwise give
        // the children their opaque painting back in the middle of the new run.
        old->blockSignals(true);
        old->deleteLater();
    }
    auto* effect = new PresenceEffect(widget);
    // The absent look is set before the effect is installed, so the widget is not painted in place
    // first. Installing it deletes the effect of an earlier run.
    effect->setLook(transition.at(0));
    widget->setGraphicsEffect(effect);
    // Qt leaves the window's pixels beneath an opaque child alone, but through the effect that child is
    // drawn faded and moved, over what the window showed there before: until the widget is in place its
    // opaque children are painted over a fresh background like the rest.
    // (A run that took over from one cut short gives back what that one took as well.)
    // A child that changed its mind meanwhile (setOpaquePaint) keeps what it asked for last.
    std::vector<QPointer<QWidget>> opaque;
    for (QWidget* child : widget->findChildren<QWidget*>()) {
        const QVariant held = child->property(opaqueWhenInPlace);
        if (child->testAttribute(Qt::WA_OpaquePaintEvent) || held.isValid()) {
            child->setProperty(opaqueWhenInPlace, held.isValid() ? held.toBool() : true);
            child->setAttribute(Qt::WA_OpaquePaintEvent, false);
            opaque.emplace_back(child);
        }
    }
    auto* run = new PresenceRun(widget, transition, timing);
    QPointer<PresenceEffect> guard(effect);
    QObject::connect(run, &PresenceRun::changed, effect, &PresenceEffect::setLook);
    QObject::connect(run, &PresenceRun::finished, widget, [widget, guard, run, opaque] {
        for (const QPointer<QWidget>& child : opaque) {
            if (child) {
                child->setAttribute(Qt::WA_OpaquePaintEvent, child->property(opaqueWhenInPlace).toBool());
                child->setProperty(opaqueWhenInPlace, QVariant());
            }
        }
        // Removes the effect only if it is still the one this run installed; a later replacement
        // stays.
        if (guard && widget->graphicsEffect() == guard) {
            widget->setGraphicsEffect(nullptr);
        }
        // The run is still emitting finished() here, so it can't be deleted directly.
        run->deleteLater();
    });
    run->start(0, 1);
    return run;
}

// ----- LeavingPicture -----

void setOpaquePaint(QWidget* widget, bool opaque) {
    // A valid property means a transition is holding the attribute off, so the wish is stored for
    // its end instead of applied now.
    if (widget->property(opaqueWhenInPlace).isValid()) {
        widget->setProperty(opaqueWhenInPlace, opaque);
    } else {
        widget->setAttribute(Qt::WA_OpaquePaintEvent, opaque);
    }
}

bool opaquePaint(const QWidget* widget) {
    const QVariant held = widget->property(opaqueWhenInPlace);
    return held.isValid() ? held.toBool() : widget->testAttribute(Qt::WA_OpaquePaintEvent);
}

// The picture is grabbed first, while the leaving widget still exists. The inset leaves room for
// the offset in either direction, plus one pixel for rounding.
LeavingPicture::LeavingPicture(QWidget* leaving, QWidget* host, const PresenceTransition& transition,
                               const MotionTiming& timing)
    : QWidget(host), picture_(leaving->grab()), inset_(std::ceil(std::fabs(transition.offset.x())) + 1,
                                                       std::ceil(std::fabs(transition.offset.y())) + 1),
      run_(new PresenceRun(this, transition, timing)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    const QRect place(leaving->mapTo(host, QPoint(0, 0)), leaving->size());
    // A 100 by 30 widget at (10, 20) leaving by (0, -8) has inset (1, 9), so this widget lies at
    // (9, 11) and measures 102 by 48.
    setGeometry(place.adjusted(-int(inset_.x()), -int(inset_.y()), int(inset_.x()), int(inset_.y())));
    connect(run_, &PresenceRun::changed, this, [this] { update(); });
    connect(run_, &PresenceRun::finished, this, &QObject::deleteLater);
    show();
    raise();
    run_->start(1, 0);
}

void LeavingPicture::paintEvent(QPaintEvent*) {
    const PresenceLook look = run_->look();
    if (look.opacity <= 0) {
        return;
    }
    QPainter p(this);
    p.setOpacity(look.opacity);
    // The picture may hold more pixels than points: 200 by 60 at a device ratio of 2 takes up 100
    // by 30 here.
    const QRectF place(inset_, QSizeF(picture_.deviceIndependentSize()));
    p.translate(look.offset + place.center());
    p.scale(look.scale, look.scale);
    p.translate(-place.center());
    p.drawPixmap(place.topLeft(), picture_);
}

LeavingPicture* transitionOut(QWidget* widget, const PresenceTransition& transition,
                              const MotionTiming& timing, QWidget* host) {
    if (widget == nullptr || reduceMotion() || !isOnScreen(widget)) {
        return nullptr;
    }
    if (host == nullptr) {
        host = widget->parentWidget();
    }
    // mapTo() in LeavingPicture needs the host to be an ancestor of the widget.
    if (host == nullptr || !host->isAncestorOf(widget)) {
        return nullptr;
    }
    return new LeavingPicture(widget, host, transition, timing);
}

// Spacers, nested layouts and unnamed widgets are left out. If two widgets share a name, the later
// one's position is kept, and a null layout gives an empty map.
std::map<QString, QPoint> placesByName(const QLayout* layout) {
    std::map<QString, QPoint> places;
    for (int i = 0; layout != nullptr && i < layout->count(); ++i) {
        if (QWidget* w = layout->itemAt(i)->widget(); w != nullptr && !w->objectName().isEmpty()) {
            places[w->objectName()] = w->pos();
        }
    }
    return places;
}

void showPendingWidgets(QLayout* layout) {
    for (int i = 0; layout != nullptr && i < layout->count(); ++i) {
        QWidget* w = layout->itemAt(i)->widget();
        // Qt sets this attribute once show() or hide() has been called, so a hidden widget without
        // it is merely waiting to be shown.
        if (w != nullptr && w->isHidden() && !w->testAttribute(Qt::WA_WState_ExplicitShowHide)) {
            w->show();
        }
    }
}

void slideFromPlaces(QLayout* layout, const std::map<QString, QPoint>& before, const MotionTiming& timing) {
    QWidget* host = layout != nullptr ? layout->parentWidget() : nullptr;
    if (before.empty() || host == nullptr || reduceMotion() || !isOnScreen(host)) {
        return;
    }
    showPendingWidgets(layout);
    // Forces the layout to run now; otherwise pos() below could still be the position from before
    // the rebuild.
    layout->activate();
    for (int i = 0; i < layout->count(); ++i) {
        QWidget* w = layout->itemAt(i)->widget();
        if (w == nullptr) {
            continue;
        }
        auto was = before.find(w->objectName());
        // New widgets have no old place and don't glide. Unnamed ones don't either, since
        // placesByName stores no empty name.
        if (was != before.end() && was->second != w->pos()) {
            w->show();
            // A widget that went from y 80 to y 20 starts at offset (0, 60); at presence 0.5 it is
            // drawn at y 50.
            transitionIn(w, PresenceTransition::slide(QPointF(was->second - w->pos())), timing);
        }
    }
}

} // namespace norlo
