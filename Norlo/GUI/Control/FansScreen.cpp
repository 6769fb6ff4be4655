/*
 * Shows the fans screen: a count line above one card that holds a header, mode segments, the
 * current mode's pane and a footer. build() makes the lasting parts once and shows the first pane.
 * After that the model's modeChanged signal leads through followMode(), which waits for the
 * current event to end, to showPane() and swapPane(), which exchange the pane with an animation.
 * paneMode_ records which mode the pane on show belongs to, and the requests are checked against
 * it.
 */
#include "Norlo/GUI/Control/FansScreen.h"

#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include "Norlo/AppCore/Settings/AppSettings.h"
#include "Norlo/GUI/Control/FansScreenParts.h"
#include "Norlo/GUI/Control/SchemedScreenHost.h"
#include "Norlo/GUI/Kit/FocusOrder.h"
#include "Norlo/GUI/Kit/Presence.h"
#include "Norlo/GUI/Kit/ScreenContext.h"
#include "Norlo/GUI/Kit/ScreenEnvironment.h"
#include "Norlo/GUI/Kit/Shapes.h"
#include "Norlo/GUI/Kit/SpringChange.h"
#include "Norlo/GUI/Kit/Theme.h"

namespace norlo {

namespace {

using Mode = SheetModel::Mode;

constexpr double cardRadius = 14;
constexpr double shadowRadius = 14;
constexpr double shadowOffsetY = 8;

// The control card's face: filled `card`, outlined `hairline`.
class ControlCard : public QWidget {
public:
    ControlCard(const Theme& theme, QWidget* parent) : QWidget(parent), theme_(theme) {}

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Insetting by half a unit keeps the 1-wide outline, which is centred on the path, inside
        // the widget.
        const QPainterPath face =
            continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cardRadius);
        p.fillPath(face, theme_.card);
        p.setPen(QPen(theme_.hairline, 1));
        p.drawPath(face);
    }

private:
    const Theme& theme_;
};

} // namespace

FansScreen::FansScreen(SheetModel& model, AppSettings& settings, const Theme& theme, QWidget* parent)
    : QWidget(parent), model_(model), settings_(settings), theme_(&theme) {
    build();
    connect(&model_, &SheetModel::modeChanged, this, &FansScreen::followMode);
}

void FansScreen::build() {
    const Theme& theme = *theme_;
    const bool dark = theme_ == &Theme::dark();
    auto* column = new QVBoxLayout(this);
    // Room below and beside the card for its shadow.
    column->setContentsMargins(0, 0, 0, static_cast<int>(shadowRadius + shadowOffsetY));
    column->setSpacing(14);
    column->addWidget(new FansCountLine(model_, theme, this));

    card_ = new ControlCard(theme, this);
    auto* inside = new QVBoxLayout(card_);
    inside->setContentsMargins(22, 20, 22, 16);
    inside->setSpacing(16);
    inside->addWidget(new FansHeader(model_, theme, card_));
    inside->addWidget(new ModeSegments(model_, theme, card_));
    paneHolder_ = new QWidget(card_);
    auto* holder = new QVBoxLayout(paneHolder_);
    holder->setContentsMargins(0, 0, 0, 0);
    inside->addWidget(paneHolder_);
    // The footer must exist before showPane() runs, because swapPane() places its tab stops after
    // the pane's.
    footer_ = new FansFooter(model_, settings_, theme, card_);
    inside->addWidget(footer_);
    column->addWidget(card_);
    column->addStretch(1);
    (void)dark;
    showPane();
}

void FansScreen::followMode() {
    if (model_.mode() == paneMode_ && pane_ != nullptr) {
        return;
    }
    // The mode can change inside a pane's own click or drag: swap panes after the current event, never
    // under the widget that is still handling it.
    if (!paneChangeQueued_) {
        paneChangeQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            paneChangeQueued_ = false;
            if (model_.mode() != paneMode_ || pane_ == nullptr) {
                showPane();
            }
        });
    }
}

void FansScreen::showPane() {
    // The card takes its new height in the screen spring while the panes pass each other.
    changeInsideSpring(paneHolder_, [this] { swapPane(); });
}

void FansScreen::swapPane() {
    const Theme& theme = *theme_;
    const bool dark = theme_ == &Theme::dark();
    const auto passage = PresenceTransition::offsetFade({0, paneShift});
    if (pane_ != nullptr) {
        transitionOut(pane_, passage, MotionTiming::standardSpring());
        // A hidden widget takes no space in a layout, so the holder is sized for the new pane
        // alone. deleteLater() leaves the old pane alive until control returns to the event loop.
        pane_->hide();
        pane_->deleteLater();
    }
    // Read from the model now, not when the change was signalled, so the latest mode wins.
    paneMode_ = model_.mode();
    switch (paneMode_) {
    case Mode::automatic:
        pane_ = new FansAutoPane(model_, theme, paneHolder_);
        break;
    case Mode::constant:
        pane_ = new FansConstantPane(model_, theme, paneHolder_);
        break;
    case Mode::sensor:
        pane_ = new FansSensorPane(model_, settings_, theme, dark, paneHolder_);
        break;
    }
    paneHolder_->layout()->addWidget(pane_);
    pane_->show();
    transitionIn(pane_, passage, MotionTiming::standardSpring());
    // The pane is made after the footer: Tab reaches the pane's controls before the footer's, as seen.
    if (QWidget* last = lastTabStopIn(paneHolder_)) {
        placeTabStopsAfter(last, footer_);
    }
}

void FansScreen::paintEvent(QPaintEvent* /*event*/) {
    if (card_ == nullptr) {
        return;
    }
    // A soft shadow under the card: layers of the shadow colour spreading out and down.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Painted by the screen because the card cannot draw outside itself; the card, a child, then
    // covers the middle. The widest layer reaches 7 past each side and, with the drop of 8, 15
    // below the card, within the bottom margin of 22.
    const QRectF base = QRectF(card_->geometry()).translated(0, shadowOffsetY);
    QColor shade = theme_->cardShadow;
    const double alpha = shade.alphaF();
    constexpr int layers = 7;
    for (int i = layers; i >= 1; --i) {
        const double spread = shadowRadius * i / layers;
        // Outer layers are fainter: of the theme's alpha, the widest (i = 7) gets 2/49, about 4%,
        // and the innermost (i = 1) 2/7, about 29%. They overlap, so the shade deepens towards the
        // card.
        shade.setAlphaF(static_cast<float>(alpha / layers * (1.0 - (i - 1.0) / layers) * 2));
        p.fillPath(continuousRoundedRect(base.adjusted(-spread / 2, -spread / 2, spread / 2, spread / 2),
                                         cardRadius + spread / 2),
                   shade);
    }
}

QWidget* makeFansScreen(const ScreenContext& context, QWidget* parent) {
    // The lambda keeps references to the model and settings, which must therefore outlive the
    // host. Each call makes a whole new FansScreen, since a screen keeps the theme it was built
    // with.
    return new SchemedScreenHost(
        context.environment,
        [&model = context.model, &settings = context.settings](const ScreenEnvironment& environment,
                                                               QWidget* host) {
            return new FansScreen(model, settings, environment.theme(), host);
        },
        parent);
}

} // namespace norlo
