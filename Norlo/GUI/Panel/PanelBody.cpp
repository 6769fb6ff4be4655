/*
 * Builds the panel below its header as a column of tab row, tab content and footer, and swaps the
 * content when the tab changes. A press on a tab travels as a signal from the row to the body,
 * which replaces the middle widget, marks the tab in the row, puts the footer last in the focus
 * order and then announces the change. The tab row and footer live as long as the body, while the
 * content is made anew for each switch. Focus rings of the footer's text buttons reach outside the
 * buttons, so the body paints them and the buttons ask it to repaint.
 */
#include "Norlo/GUI/Panel/PanelBody.h"
#include "Norlo/GUI/Kit/QtText.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "Norlo/AppCore/Model/SheetModel.h"
#include "Norlo/GUI/Kit/BoostButton.h"
#include "Norlo/GUI/Kit/FocusOrder.h"
#include "Norlo/GUI/Kit/FocusRing.h"
#include "Norlo/GUI/Kit/Fonts.h"
#include "Norlo/GUI/Kit/Motion.h"
#include "Norlo/GUI/Kit/PlainButtons.h"
#include "Norlo/GUI/Kit/Presence.h"
#include "Norlo/GUI/Kit/Shapes.h"
#include "Norlo/GUI/Kit/SpringChange.h"
#include "Norlo/GUI/Kit/StateBlend.h"
#include "Norlo/GUI/Kit/TextFit.h"
#include "Norlo/GUI/Panel/PanelTabs.h"
#include "NorloCore/Localization.h"

namespace norlo {

// These names stay the same in every interface language, unlike label(): parsePanelTab compares
// against them and showTab uses them as object names.
std::string_view toString(PanelTab tab) {
    switch (tab) {
    case PanelTab::fans:
        return "fans";
    case PanelTab::sensors:
        return "sensors";
    case PanelTab::overview:
        return "overview";
    }
    return "fans";
}

// Matches the exact spelling of toString, so "fans" is found, while "Fans" or an empty string
// gives no value and leaves the fallback to the caller.
std::optional<PanelTab> parsePanelTab(std::string_view raw) {
    for (PanelTab t : allPanelTabs) {
        if (toString(t) == raw) {
            return t;
        }
    }
    return std::nullopt;
}

std::string label(PanelTab tab) {
    switch (tab) {
    case PanelTab::fans:
        return L("Fans");
    case PanelTab::sensors:
        return L("Sensors");
    case PanelTab::overview:
        return L("Overview");
    }
    return {};
}

// --- plain text button ---

PlainTextButton::PlainTextButton(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
    : QAbstractButton(parent), font_(font), color_(color) {
    setText(text);
    setAccessibleName(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// Rounded up, so that a fraction of a pixel does not make the label shrink or lose its end at its
// natural width.
QSize PlainTextButton::sizeHint() const {
    return {int(std::ceil(textWidth(text(), font_))), int(std::ceil(QFontMetricsF(font_).height()))};
}

// Lets a layout squeeze the button to 0.8 * 0.5 = 0.4 of its full text width: a label 100 wide may
// go down to 40. Shrinking the font covers the range down to about 80; below that the text is cut.
QSize PlainTextButton::minimumSizeHint() const {
    return {int(std::ceil(textWidth(text(), font_) * minimumScale * 0.5)), sizeHint().height()};
}

void PlainTextButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QFont f = fittedFont(font_, text(), width(), minimumScale);
    p.setFont(f);
    QColor c = color_;
    if (isDown()) {
        c.setAlphaF(c.alphaF() * 0.6f);
    }
    p.setPen(c);
    // The cut is measured in the fitted font, so text is dropped only when shrinking was not
    // enough.
    p.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft, elidedRight(text(), f, width()));
}

// The holder must be an ancestor, as mapTo requires. A 60 by 15 button at (16, 300) in the holder
// gives a ring of 72 by 21 at (10, 297).
QRectF PlainTextButton::ringRect(const QWidget* holder) const {
    return QRectF(QRect(mapTo(holder, QPoint(0, 0)), size()))
        .adjusted(-ringPadX, -ringPadY, ringPadX, ringPadY);
}

// Repainting the button alone would leave the ring untouched, as it lies outside. The grandparent
// is the widget that draws it: button, footer, body. Another level of nesting would send the
// update to the wrong widget. The extra pixel on each side covers the ring's smoothed edge.
void PlainTextButton::refreshRing() {
    QWidget* holder = parentWidget() != nullptr ? parentWidget()->parentWidget() : nullptr;
    if (holder != nullptr) {
        holder->update(ringRect(holder).toAlignedRect().adjusted(-1, -1, 1, 1));
    }
}

void PlainTextButton::focusInEvent(QFocusEvent* event) {
    QAbstractButton::focusInEvent(event);
    refreshRing();
}

void PlainTextButton::focusOutEvent(QFocusEvent* event) {
    QAbstractButton::focusOutEvent(event);
    refreshRing();
}

void PlainTextButton::mousePressEvent(QMouseEvent* event) {
    QAbstractButton::mousePressEvent(event);
    refreshRing(); // a click keeps the focus but ends the keyboard's ring
}

// --- tab row ---

PanelTabButton::PanelTabButton(PanelTab tab, const Theme& theme, QWidget* parent)
    : QAbstractButton(parent), tab_(tab), theme_(theme), selection_(new SpringAnimation(this)) {
    // The chosen tab changes in the panel's spring.
    connect(selection_, &SpringAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::toggled, this, [this](bool on) { selection_->setTarget(on ? 1 : 0); });
    setText(toQString(label(tab)));
    setAccessibleName(text());
    setCheckable(true);
    // Buttons under the same parent exclude each other, so checking one unchecks the rest, and the
    // release after a press cannot uncheck the chosen tab.
    setAutoExclusive(true);
    // A click takes the focus too, so a ring never stays on a tab the pointer has left.
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(height);
}

// Measured in the DemiBold of the chosen state, so the hint is the same whether or not the tab is
// chosen.
QSize PanelTabButton::sizeHint() const {
    return {int(textWidth(text(), Fonts::plain(11, QFont::DemiBold))) + 12, height};
}

void PanelTabButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A spring may run past its target, while the blends below need a share from 0 to 1.
    const double s = std::clamp(selection_->value(), 0.0, 1.0);
    if (s > 0) {
        p.fillPath(continuousRoundedRect(QRectF(rect()), radius),
                   blendColour(Qt::transparent, theme_.accentSoft, s));
    }
    const QColor ink = blendColour(theme_.textSecondary, theme_.textPrimary, s);
    crossFade(p, s, [&](bool bold) {
        const QFont f = Fonts::plain(11, bold ? QFont::DemiBold : QFont::Normal);
        p.setFont(f);
        p.setPen(ink);
        p.drawText(rect(), Qt::AlignCenter, elidedRight(text(), f, width() - 4));
    });
    // The outline marks keyboard focus only: the panel's activation gives the first tab focus, which must
    // not look like a second selected tab.
    if (hasKeyboardFocus(this)) {
        drawFocusRing(p, QRectF(rect()), radius, theme_.accent);
    }
}

PanelTabRow::PanelTabRow(PanelTab selected, const Theme& theme, QWidget* parent)
    : QWidget(parent), selected_(selected), theme_(theme) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(inset, inset, inset, inset);
    row->setSpacing(spacing);
    for (PanelTab t : allPanelTabs) {
        auto* b = new PanelTabButton(t, theme, this);
        b->setChecked(t == selected);
        // Reacts to the press, not the click, so the tab switches before the button is released,
        // even if the pointer is then dragged away.
        connect(b, &QAbstractButton::pressed, this, [this, t] { emit tabPressed(t); });
        row->addWidget(b, 1);
        // The enumerator's value is the index. A further tab needs a larger array in the header as
        // well as an entry in allPanelTabs.
        buttons_[size_t(t)] = b;
    }
    setAccessibleName(toQString(L("Panel tabs")));
}

// Checking a button in code does not emit pressed, so the body can call this while handling
// tabPressed without starting another round.
void PanelTabRow::setSelected(PanelTab tab) {
    selected_ = tab;
    buttons_[size_t(tab)]->setChecked(true);
    update();
}

void PanelTabRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(continuousRoundedRect(QRectF(rect()), radius), theme_.well);
}

// --- footer ---

BoostControlFactory& boostControlFactory() {
    static BoostControlFactory factory = [](SheetModel& model, const Theme& theme, QWidget* parent) {
        return static_cast<QWidget*>(new BoostButton(model, theme, parent));
    };
    return factory;
}

PanelFooter::PanelFooter(SheetModel& model, const Theme& theme, std::function<void()> onOpenNorlo,
                         std::function<void()> onDismiss, std::function<void()> postShowSettings,
                         QWidget* parent)
    : QWidget(parent), theme_(theme) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, topInset, 0, 0);
    row->setSpacing(spacing);
    open_ =
        new PlainTextButton(toQString(L("Open Norlo")), Fonts::plain(12, QFont::Medium), theme.accent, this);
    settings_ = new PlainTextButton(toQString(L("Settings")), Fonts::plain(12, QFont::Normal),
                                    theme.textSecondary, this);
    connect(open_, &QAbstractButton::clicked, this, [onOpenNorlo = std::move(onOpenNorlo)] {
        if (onOpenNorlo) {
            onOpenNorlo();
        }
    });
    connect(settings_, &QAbstractButton::clicked, this,
            [onDismiss = std::move(onDismiss), postShowSettings = std::move(postShowSettings)] {
                // The panel is dismissed before the settings are asked for. Either callback may be
                // empty.
                if (onDismiss) {
                    onDismiss();
                }
                if (postShowSettings) {
                    postShowSettings();
                }
            });
    row->addWidget(open_, 0, Qt::AlignVCenter);
    row->addWidget(settings_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    // Decided once, at construction: the footer does not swap this widget if the list of fans
    // changes later.
    if (!model.service().fans().empty() && boostControlFactory()) {
        trailing_ = boostControlFactory()(model, theme, this);
    } else {
        auto* monitoring = new QLabel(toQString(L("Monitoring only")), this);
        monitoring->setFont(Fonts::mono(10));
        QPalette pal = monitoring->palette();
        pal.setColor(QPalette::WindowText, theme.textSecondary);
        monitoring->setPalette(pal);
        trailing_ = monitoring;
        if (!model.service().fans().empty()) {
            monitoring->hide(); // fans but no boost control registered: leave the edge empty
        }
    }
    row->addWidget(trailing_, 0, Qt::AlignVCenter);
}

void PanelFooter::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(QRect(0, 0, width(), 1), theme_.hairline);
}

// --- body ---

int PanelBody::widthFor(bool wrapMode) {
    return wrapMode ? 460 : 352;
}

PanelBody::PanelBody(SheetModel& model, AppSettings& settings, const Theme& theme, bool wrapMode,
                     PanelTab tab, std::function<void()> onOpenNorlo, std::function<void()> onDismiss,
                     std::function<void()> postShowSettings, QWidget* parent)
    : QWidget(parent), model_(&model), settings_(settings), theme_(theme), wrap_(wrapMode), tab_(tab) {
    setFixedWidth(widthFor(wrapMode));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(insetSide, insetTop, insetSide, insetBottom);
    layout_->setSpacing(spacing);
    tabRow_ = new PanelTabRow(tab, theme, this);
    connect(tabRow_, &PanelTabRow::tabPressed, this, &PanelBody::setTab);
    footer_ = new PanelFooter(model, theme, std::move(onOpenNorlo), std::move(onDismiss),
                              std::move(postShowSettings), this);
    layout_->addWidget(tabRow_);
    layout_->addWidget(footer_);
    tab_ = tab;
    // With no content yet, this takes the direct path in setTab, so the first tab appears without
    // a spring or fade. The row and footer must already exist, as showTab uses both.
    setTab(tab);
}

void PanelBody::paintEvent(QPaintEvent*) {
    // Only the keyboard's ring round a footer text button; the card beneath paints the rest.
    for (const PlainTextButton* button : {footer_->openButton(), footer_->settingsButton()}) {
        if (hasKeyboardFocus(button)) {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            drawFocusRing(p, button->ringRect(this), PlainTextButton::ringRadius, theme_.accent);
        }
    }
}

void PanelBody::placeFooterLastForTab() {
    // The keyboard follows what is seen: the tabs, the tab's own controls, then the footer (made
    // before the content, so first in the focus chain until moved).
    QWidget* last = lastTabStopIn(content_);
    // A tab without anything to focus puts the footer straight after the tab row.
    if (last == nullptr) {
        last = lastTabStopIn(tabRow_);
    }
    if (last != nullptr) {
        placeTabStopsAfter(last, footer_);
    }
}

// Choosing the tab already shown does nothing, so its content and the state of its controls
// survive a repeated press.
void PanelBody::setTab(PanelTab tab) {
    if (content_ && tab == tab_) {
        return;
    }
    if (!content_) {
        showTab(tab);
        return;
    }
    // The body, and with it the card and its shape, takes the new tab's height in the spring while the
    // new content fades in.
    changeInsideSpring(this, [this, tab] { showTab(tab); });
    // Has to come after the change, since showTab replaces content_ and the fade belongs to the
    // new widget.
    transitionIn(content_, PresenceTransition::fade(), MotionTiming::standardSpring());
}

void PanelBody::showTab(PanelTab tab) {
    tab_ = tab;
    tabRow_->setSelected(tab);
    if (content_) {
        // Leaving the layout at once frees the old content's space for the new, though the widget
        // itself lives until the event loop deletes it.
        layout_->removeWidget(content_);
        content_->deleteLater();
        content_ = nullptr;
    }
    // The side insets come off both edges: 460 - 32 = 428 in wrap mode, 352 - 32 = 320 in the
    // dropdown.
    const double contentWidth = widthFor(wrap_) - 2 * insetSide;
    if (model_) {
        content_ = makePanelTab(tab, *model_, settings_, theme_, contentWidth, this);
    } else {
        // The model is held weakly and may be gone. An empty widget of no height keeps content_
        // set, so the steps below need no special case.
        content_ = new QWidget(this);
        content_->setFixedHeight(0);
    }
    content_->setObjectName(QString::fromUtf8(toString(tab).data(), int(toString(tab).size())));
    // Index 1 lies between the tab row at 0 and the footer, which moved up to 1 when the old
    // content was removed.
    layout_->insertWidget(1, content_);
    // A child added to a parent that is already visible stays hidden until it is shown.
    content_->show();
    placeFooterLastForTab();
    // Sent last, so that receivers find the new content in place and the focus order settled.
    emit tabChanged(tab);
}

} // namespace norlo
