#include "Norlo/GUI/Kit/PlainButtons.h"

#include <cmath>

#include <QApplication>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>

#include "Norlo/GUI/Kit/FocusRing.h"
#include "Norlo/GUI/Kit/Fonts.h"
#include "Norlo/GUI/Kit/Motion.h"
#include "Norlo/GUI/Kit/Shapes.h"
#include "Norlo/GUI/Kit/StateBlend.h"
#include "Norlo/GUI/Kit/Theme.h"
#include "NorloCore/Localization.h"
#include "NorloCore/SaturatingInt.h"

namespace norlo {

namespace {

// How far outside a control its holder may draw the control's ring.
constexpr int ringReach = 16;

// Where a sheet keeps its default button.
constexpr const char* defaultButtonProperty = "norloDefaultButton";

bool isReturnKey(const QKeyEvent* event) {
    const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
    return (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && modifiers == Qt::NoModifier &&
           !event->isAutoRepeat();
}

// Return and Enter press what the keyboard is on, as Space does: the focused button; else, once no control
// inside a sheet has taken the key (a text field passes it on), the sheet's default button. A stock push
// button that Qt gives Return to itself (a dialog's) keeps Qt's rule. Holding the key presses once.
bool pressForReturn(QObject* watched, QKeyEvent* event) {
    if (!watched->isWidgetType() || !isReturnKey(event)) {
        return false;
    }
    auto* widget = static_cast<QWidget*>(watched);
    auto* button = qobject_cast<QAbstractButton*>(widget);
    const auto* push = qobject_cast<QPushButton*>(button);
    const bool qtTakesReturn = push != nullptr && (push->autoDefault() || push->isDefault());
    if (button != nullptr && !qtTakesReturn && button->hasFocus()) {
        if (button->isEnabled()) {
            button->click();
        }
        event->accept();
        return true;
    }
    auto* fallback =
        qobject_cast<QAbstractButton*>(widget->property(defaultButtonProperty).value<QObject*>());
    if (fallback != nullptr && fallback->isVisibleTo(widget) && fallback->isEnabled()) {
        fallback->click();
        event->accept();
        return true;
    }
    return false;
}

// Remembers which widget last took focus from the keyboard, and lets Return press buttons.
class KeyboardFocusWatch : public QObject {
public:
    static KeyboardFocusWatch& shared() {
        static auto* watch = [] {
            auto* w = new KeyboardFocusWatch;
            qApp->installEventFilter(w);
            return w;
        }();
        return *watch;
    }
    QPointer<QWidget> widget;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            return pressForReturn(watched, static_cast<QKeyEvent*>(event));
        }
        if (event->type() == QEvent::FocusIn && watched->isWidgetType()) {
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            auto* w = static_cast<QWidget*>(watched);
            // A dialog that is being shown tells its first control it has focus "by Tab" before its window
            // is active: that control does not hold the focus yet, and no key moved it.
            if (!w->hasFocus()) {
                return false;
            }
            // Activating a window, or closing a popup menu, gives the focus back where it was: the ringed
            // widget keeps its ring, and focus in another window (the menu's own) leaves it alone for when
            // the focus returns.
            const bool handedBack = reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
            if (handedBack && widget && (w == widget || w->window() != widget->window())) {
                return false;
            }
            const bool fromKeys = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                                  reason == Qt::ShortcutFocusReason;
            widget = fromKeys ? w : nullptr;
        } else if ((event->type() == QEvent::MouseButtonPress ||
                    event->type() == QEvent::MouseButtonDblClick) &&
                   widget && watched->isWidgetType() &&
                   static_cast<QWidget*>(watched)->window() == widget->window()) {
            // The pointer took over: a click on the ringed widget keeps its focus (it gets no new focus
            // event) but not the keyboard's ring, nor does a click anywhere else in its window.
            QWidget* ringed = widget;
            widget = nullptr;
            ringed->update();
            // A control may have its holder draw its ring round both (a chip's label): that part too.
            if (QWidget* holder = ringed->parentWidget(); holder != nullptr && !ringed->isWindow()) {
                holder->update(ringed->geometry().adjusted(-ringReach, -ringReach, ringReach, ringReach));
            }
        }
        return false;
    }
};

// The watch starts with the application: focus the keyboard gives before any control has asked (a view
// that moves the keyboard on before its first paint) is known too.
void startKeyboardFocusWatch() {
    KeyboardFocusWatch::shared();
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startKeyboardFocusWatch)

bool hasKeyboardFocus(const QWidget* widget) {
    const KeyboardFocusWatch& watch = KeyboardFocusWatch::shared();
    return widget->hasFocus() && watch.widget == widget;
}

bool hadKeyboardFocus(const QWidget* widget) {
    return widget != nullptr && KeyboardFocusWatch::shared().widget == widget;
}

void markKeyboardFocus(QWidget* widget) {
    if (widget != nullptr && widget->hasFocus()) {
        KeyboardFocusWatch::shared().widget = widget;
        widget->update();
    }
}

void restoreFocus(QWidget* widget, bool byKeys) {
    KeyboardFocusWatch& watch = KeyboardFocusWatch::shared();
    widget->window()->activateWindow();
    widget->setFocus(byKeys ? Qt::TabFocusReason : Qt::OtherFocusReason);
    // The window may become active only later, when the sheet's own window has gone: the focus then
    // arrives as the window's, and the widget keeps the ring it is given here.
    watch.widget = byKeys ? widget : nullptr;
    widget->update();
}

void setDefaultButton(QWidget* sheet, QAbstractButton* button) {
    KeyboardFocusWatch::shared(); // Return must work before any control has painted
    sheet->setProperty(defaultButtonProperty, QVariant::fromValue<QObject*>(button));
}

void passFocus(const QWidget* from, QWidget* to) {
    to->setFocus(from != nullptr && hasKeyboardFocus(from) ? Qt::TabFocusReason : Qt::OtherFocusReason);
}

AccentButton::AccentButton(const QString& text, const Theme& theme, double horizontalPadding, double height,
                           double radius, QWidget* parent)
    : QAbstractButton(parent), theme_(theme), padding_(horizontalPadding), height_(height), radius_(radius) {
    setText(text);
    setAccessibleName(text);
    setFont(Fonts::system(13, QFont::DemiBold));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize AccentButton::sizeHint() const {
    const QFontMetricsF fm(font());
    return {ceilInt(fm.horizontalAdvance(text()) + 2 * padding_), ceilInt(height_)};
}

void AccentButton::paintEvent(QPaintEvent* /*event*/) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    // A plain button: its label and fill alone, no pressed highlight.
    p.fillPath(continuousRoundedRect(r, radius_), theme_.accent);
    p.setFont(font());
    p.setPen(theme_.onAccent);
    p.drawText(r, Qt::AlignCenter, text());
    if (hasKeyboardFocus(this)) {
        drawFocusRingOnAccent(p, r, radius_, theme_.onAccent);
    }
}

SegmentButton::SegmentButton(const QString& text, const Theme& theme, Look look, QWidget* parent)
    : QAbstractButton(parent), theme_(theme), look_(look),
      selection_(new EasedAnimation(this, selectionSeconds, EasedAnimation::Curve::linear)) {
    // Before anything asks for the segment's accessible face, which Qt then keeps.
    AccessibleButtons::install();
    connect(selection_, &EasedAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    setText(text);
    setAccessibleName(text);
    setCheckable(false);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(look.expands ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SegmentButton::setSelected(bool selected) {
    if (selected == selected_) {
        return;
    }
    selected_ = selected;
    setAccessibleDescription(selected ? QString::fromStdString(L("selected")) : QString());
    AccessibleChoice::announceChoice(this);
    selection_->animateTo(selected ? 1 : 0);
    updateGeometry();
    update();
}

QFont SegmentButton::font(bool selected) const {
    return Fonts::system(look_.fontSize, selected ? QFont::DemiBold : QFont::Normal);
}

QSize SegmentButton::sizeHint() const {
    const QFontMetricsF fm(font(true));
    return {ceilInt(fm.horizontalAdvance(text()) + 2 * look_.horizontalPadding), ceilInt(look_.height)};
}

QSize SegmentButton::minimumSizeHint() const {
    return look_.expands ? QSize(0, ceilInt(look_.height)) : sizeHint();
}

void SegmentButton::paintEvent(QPaintEvent* /*event*/) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    const double s = selection_->value();
    if (s > 0 && look_.fillsWhenSelected) {
        p.fillPath(continuousRoundedRect(r, look_.radius),
                   blendColour(Qt::transparent, theme_.accentSoft, s));
    }
    const QColor ink = blendColour(theme_.textSecondary, theme_.textPrimary, s);
    crossFade(p, s, [&](bool bold) {
        p.setFont(font(bold));
        p.setPen(ink);
        p.drawText(r, Qt::AlignCenter, text());
    });
    if (hasKeyboardFocus(this)) {
        drawFocusRing(p, r, look_.radius, theme_.accent);
    }
}

QuietButton::QuietButton(const QString& text, const Theme& theme, double horizontalPadding, double height,
                         QWidget* parent)
    : QAbstractButton(parent), theme_(theme), padding_(horizontalPadding), height_(height) {
    setText(text);
    setAccessibleName(text);
    setFont(Fonts::system(13, QFont::Medium));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize QuietButton::sizeHint() const {
    const QFontMetricsF fm(font());
    return {ceilInt(fm.horizontalAdvance(text()) + 2 * padding_), ceilInt(height_)};
}

void QuietButton::paintEvent(QPaintEvent* /*event*/) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(font());
    p.setPen(theme_.textSecondary);
    p.drawText(rect(), Qt::AlignCenter, text());
    if (hasKeyboardFocus(this)) {
        drawFocusRing(p, rect(), 9, theme_.accent);
    }
}

} // namespace norlo
