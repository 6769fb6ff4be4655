#include "Norlo/GUI/Window/AppWindowView.h"

#include <cstdlib>

#include <QApplication>
#include <QHideEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "Norlo/AppCore/Model/SheetModel.h"
#include "Norlo/AppCore/Platform/AppEvents.h"
#include "Norlo/AppCore/Settings/AppSettings.h"
#include "Norlo/GUI/Control/CurvePlotFrame.h"
#include "Norlo/GUI/Kit/BoostButton.h"
#include "Norlo/GUI/Kit/FocusOrder.h"
#include "Norlo/GUI/Kit/FocusRing.h"
#include "Norlo/GUI/Kit/MemoryRelease.h"
#include "Norlo/GUI/Kit/Motion.h"
#include "Norlo/GUI/Kit/PlainButtons.h"
#include "Norlo/GUI/Kit/Presence.h"
#include "Norlo/GUI/Kit/Shapes.h"
#include "Norlo/GUI/Kit/WindLines.h"
#include "Norlo/GUI/Window/ScreenFactory.h"
#include "Norlo/GUI/Window/Sidebar.h"
#include "Norlo/GUI/Window/StatsRail.h"

namespace norlo {

namespace {

constexpr double shadowOffset = 8;
constexpr int shadowLayers = 6;
constexpr double shadowSpread = 14; // the widest layer reaches this much beyond the rail, in all
constexpr double scrollerRingInset = 2;
constexpr double scrollerRingRadius = 10;

// The screen's scroller. It is a Tab stop (the keyboard scrolls a long screen, a screen reader names the
// screen), so it draws the keyboard's ring round its edge while it has the focus, as every control does.
class ScreenScroller : public QScrollArea {
public:
    ScreenScroller(const ScreenEnvironment& environment, QWidget* parent)
        : QScrollArea(parent), environment_(environment) {}

protected:
    void paintEvent(QPaintEvent* event) override {
        QScrollArea::paintEvent(event);
        if (!showsFocusRing(this)) {
            return;
        }
        QPainter p(viewport());
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(environment_.theme().accent, 1.5));
        const double in = scrollerRingInset;
        p.drawPath(
            continuousRoundedRect(QRectF(viewport()->rect()).adjusted(in, in, -in, -in), scrollerRingRadius));
    }
    void focusInEvent(QFocusEvent* event) override {
        QScrollArea::focusInEvent(event);
        viewport()->update();
    }
    void focusOutEvent(QFocusEvent* event) override {
        QScrollArea::focusOutEvent(event);
        viewport()->update();
    }

private:
    const ScreenEnvironment& environment_;
};

} // namespace

// --- content pane ---

ContentPane::ContentPane(SheetModel& model, AppSettings& settings, ScreenEnvironment& environment,
                         QWidget* parent)
    : QWidget(parent), model_(model), settings_(settings), environment_(environment),
      rail_(new StatsRail(model, settings, environment.theme(), environment.compactWindowLayout(), this)),
      host_(new QWidget), hostLayout_(new QVBoxLayout(host_)),
      bannerMotion_(new EasedAnimation(this, bannerSeconds, EasedAnimation::Curve::easeOut)),
      hiddenTimer_(new QTimer(this)) {
    hiddenTimer_->setSingleShot(true);
    hiddenTimer_->setInterval(hiddenLetGoMilliseconds);
    connect(hiddenTimer_, &QTimer::timeout, this, &ContentPane::letGoOfScreen);
    hostLayout_->setSpacing(0);
    if (environment_.snapshotMode()) {
        host_->setParent(this);
    } else {
        scroll_ = new ScreenScroller(environment_, this);
        scroll_->setFrameShape(QFrame::NoFrame);
        scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll_->setWidgetResizable(true);
        scroll_->setWidget(host_);
        scroll_->viewport()->setAutoFillBackground(false);
        scroll_->setAutoFillBackground(false);
    }
    host_->setAutoFillBackground(false);
    applyCompact(environment_.compactWindowLayout());

    connect(&model_, &SheetModel::windowNavChanged, this, &ContentPane::showScreen);
    // A change of the X-ray's airflow mode lets go of the air's pictures (or the GPU layer).
    connect(&model_, &SheetModel::airflowModeChanged, this,
            [] { MemoryRelease::releaseSoon(MemoryRelease::Scope::freedMemory); });
    connect(&model_, &SheetModel::controlAvailabilityChanged, this, &ContentPane::refreshBand);
    connect(&model_, &SheetModel::revertBannerVisibleChanged, this, &ContentPane::refreshBanner);
    connect(&environment_, &ScreenEnvironment::compactWindowLayoutChanged, this, &ContentPane::applyCompact);
    connect(&environment_, &ScreenEnvironment::themeChanged, this, [this] {
        rail_->setTheme(environment_.theme());
        update();
    });
    connect(bannerMotion_, &EasedAnimation::valueChanged, this, &ContentPane::relayout);
    connect(bannerMotion_, &EasedAnimation::finished, this, [this] {
        if (!model_.revertBannerVisible() && banner_) {
            banner_->deleteLater();
            banner_ = nullptr;
        }
    });
    showScreen();
    refreshBand();
    refreshBanner();
}

void ContentPane::applyCompact(bool compact) {
    rail_->setCompact(compact);
    double p = WindowLayout::horizontalPadding(compact);
    hostLayout_->setContentsMargins(int(p), int(screenVertical), int(p), int(screenVertical));
    relayout();
}

void ContentPane::showScreen() {
    // Each change of screen builds a fresh one, so its transient state starts over; the same screen set
    // again keeps what is shown.
    if (screen_ && screenNav_ == model_.windowNav()) {
        return;
    }
    buildScreen(true);
}

void ContentPane::buildScreen(bool animated) {
    screenNav_ = model_.windowNav();
    while (QLayoutItem* item = hostLayout_->takeAt(0)) {
        delete item;
    }
    // The old screen fades out over the new one, which rises 10 points into place while it fades in, both
    // in the sidebar's spring.
    if (screen_ && animated) {
        transitionOut(screen_, PresenceTransition::fade(), MotionTiming::standardSpring());
    }
    if (screen_) {
        delete screen_;
        // The old screen's pictures are freed; hand their pages back once its fade has gone too.
        MemoryRelease::releaseSoon(MemoryRelease::Scope::freedMemory);
    }
    ScreenContext context{model_, settings_, environment_};
    screen_ = makeScreen(model_.windowNav(), context, host_);
    if (scroll_) {
        // The scroller is a Tab stop (the keyboard scrolls a long screen): a screen reader names it after
        // the screen.
        scroll_->setAccessibleName(QString::fromStdString(label(screenNav_)));
    }
    // The screen at the top of the column, the rest of the height left empty.
    hostLayout_->addWidget(screen_);
    hostLayout_->addStretch(1);
    screen_->show();
    orderTabStops();
    if (animated) {
        transitionIn(screen_, PresenceTransition::offsetFade({0, screenRise}),
                     MotionTiming::standardSpring());
    }
}

void ContentPane::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    hiddenTimer_->stop();
    if (screen_) {
        return;
    }
    // Shown again after letting go: the same screen, as it was left, without the rise of a change.
    buildScreen(false);
    setScrollOffset(lettingGoScroll_);
    if (QWidget* again = tabStopAt(screen_, lettingGoFocus_)) {
        // A control the keyboard reached keeps its ring on the screen built again.
        if (lettingGoByKeys_) {
            restoreFocus(again, true);
        } else {
            again->setFocus(Qt::OtherFocusReason);
        }
    }
    lettingGoFocus_ = -1;
    lettingGoByKeys_ = false;
}

void ContentPane::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Hidden by the window's own hiding (closed), not minimised: a minimised window's hide comes from
    // the window system. The catalogue's pictures of the window keep theirs.
    if (!event->spontaneous() && !environment_.snapshotMode()) {
        // Whether the keyboard had put the focus where the window keeps it, as it was closed.
        hiddenByKeys_ = hadKeyboardFocus(window()->focusWidget());
        hiddenTimer_->start();
    }
}

void ContentPane::letGoOfScreen() {
    if (!screen_ || isVisible()) {
        return;
    }
    for (const QWidget* child : screen_->findChildren<QWidget*>()) {
        if (child->isWindow() && child->isVisible()) {
            return; // a sheet is open on the screen
        }
    }
    lettingGoScroll_ = scrollOffset();
    // The window keeps its focus widget while it is closed.
    const QWidget* focused = window()->focusWidget();
    lettingGoFocus_ =
        focused != nullptr && screen_->isAncestorOf(focused) ? tabStopIndex(screen_, focused) : -1;
    lettingGoByKeys_ = lettingGoFocus_ >= 0 && hiddenByKeys_;
    while (QLayoutItem* item = hostLayout_->takeAt(0)) {
        delete item;
    }
    delete screen_;
    MemoryRelease::releaseSoon(MemoryRelease::Scope::freedMemory);
}

void ContentPane::refreshBand() {
    bool wanted =
        WindowLayout::showsControlBand(model_.controlAvailability(), model_.controlNote().has_value());
    // The band fades in and out over 0.2 s, as the panel's does.
    const auto fade = PresenceTransition::fade();
    const auto timing = MotionTiming::eased(bandSeconds);
    bool arrived = false;
    if (wanted && !band_) {
        ScreenContext context{model_, settings_, environment_};
        band_ = makeControlStatusBand(context, this);
        band_->show();
        arrived = true;
    } else if (!wanted && band_) {
        transitionOut(band_, fade, timing);
        delete band_;
    }
    relayout();
    if (arrived) {
        orderTabStops();
        transitionIn(band_, fade, timing);
    }
}

void ContentPane::refreshBanner() {
    bool wanted = model_.revertBannerVisible();
    if (wanted) {
        if (!banner_) {
            ScreenContext context{model_, settings_, environment_};
            banner_ = makeRevertBanner(context, this);
            banner_->setGraphicsEffect(new QGraphicsOpacityEffect(banner_));
            banner_->show();
            banner_->raise();
            orderTabStops();
            bannerMotion_->jumpTo(0);
        }
        bannerMotion_->animateTo(1);
    } else if (banner_) {
        bannerMotion_->animateTo(0);
    }
    relayout();
}

void ContentPane::orderTabStops() {
    QWidget* last = lastTabStopIn(rail_);
    auto follow = [&last](QWidget* part) {
        if (part == nullptr) {
            return;
        }
        if (last != nullptr) {
            placeTabStopsAfter(last, part);
        }
        if (QWidget* end = lastTabStopIn(part)) {
            last = end;
        }
    };
    follow(banner_);
    if (scroll_ != nullptr && (scroll_->focusPolicy() & Qt::TabFocus) != 0) {
        if (last != nullptr) {
            setTabOrder(last, scroll_);
        }
        last = scroll_;
    }
    follow(screen_);
    follow(band_);
}

int ContentPane::scrollOffset() const {
    return scroll_ ? scroll_->verticalScrollBar()->value() : 0;
}

void ContentPane::setScrollOffset(int offset) {
    if (!scroll_) {
        return;
    }
    // The new screen has its height once the layout has run.
    QTimer::singleShot(0, this, [this, offset] { scroll_->verticalScrollBar()->setValue(offset); });
}

QRectF ContentPane::bannerRect() const {
    bool compact = environment_.compactWindowLayout();
    double p = WindowLayout::horizontalPadding(compact);
    double w = std::min(WindowLayout::bannerWidth, width() - 2 * p);
    double h = banner_ ? banner_->sizeHint().height() : 0;
    return {(width() - w) / 2, WindowLayout::bannerOffset(compact), w, h};
}

void ContentPane::placeSnapshotScreen(QRect area) {
    // Nothing scrolls in a snapshot: the screen keeps its own height (rows and notes whole) and the pane
    // cuts what runs past the window's bottom, as the scroll area's first page would.
    const auto place = [this, &area] {
        const int own =
            host_->hasHeightForWidth() ? host_->heightForWidth(area.width()) : host_->sizeHint().height();
        host_->setGeometry(area.x(), area.y(), area.width(), std::max(area.height(), own));
    };
    place();
    if (fittingSnapshot_) {
        return;
    }
    // A curve plot is fitted inside the offered height: it gives up what the screen needs to end within the
    // window (the fans screen's footer and buttons), down to its smallest. Its new bound reaches the
    // layouts above it through their requests: each round lets them settle before it measures again.
    fittingSnapshot_ = true;
    for (int round = 0; round < maxFittingRounds; ++round) {
        // Each layout's request posts its parent's: one delivery per level of the screen's nesting.
        for (int level = 0; level < layoutDepth; ++level) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        }
        place();
        CurvePlotFrame* frame = nullptr;
        for (CurvePlotFrame* candidate : host_->findChildren<CurvePlotFrame*>()) {
            if (candidate->isVisibleTo(host_) && candidate->height() > 0) {
                frame = candidate;
            }
        }
        if (frame == nullptr) {
            break;
        }
        // Where the lowest part ends (a card, its controls), leaving out what stretches to the host's bottom.
        int bottom = 0;
        for (const QWidget* part : host_->findChildren<QWidget*>()) {
            const int end = part->mapTo(host_, QPoint(0, part->height())).y();
            if (part->isVisibleTo(host_) && end < host_->height()) {
                bottom = std::max(bottom, end);
            }
        }
        const int overflow = bottom - (area.height() - int(screenVertical));
        if (overflow <= 0 && frame->maximumHeight() == QWIDGETSIZE_MAX) {
            break; // it fits as it is
        }
        // A bound that overshot (the layouts had not settled) is given back, up to the plot's own height.
        const int bound = std::clamp(frame->height() - overflow, frame->minimumSizeHint().height(),
                                     frame->heightForWidth(frame->width()));
        if (bound == frame->maximumHeight() || bound == frame->height()) {
            break;
        }
        frame->setMaximumHeight(bound);
    }
    fittingSnapshot_ = false;
}

void ContentPane::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

bool ContentPane::event(QEvent* event) {
    if (event->type() == QEvent::LayoutRequest) {
        relayout();
    }
    return QWidget::event(event);
}

void ContentPane::relayout() {
    bool compact = environment_.compactWindowLayout();
    double p = WindowLayout::horizontalPadding(compact);
    double railH = compact ? StatsRailRules::compactHeight : StatsRailRules::wideHeight;
    rail_->setGeometry(int(p), int(WindowLayout::railTop), int(width() - 2 * p), int(railH));
    double top = WindowLayout::railTop + railH;
    double bandH = band_ ? band_->sizeHint().height() : 0;
    QRect area(0, int(top), width(), int(std::max(0.0, height() - top - bandH)));
    if (scroll_) {
        scroll_->setGeometry(area);
    } else {
        placeSnapshotScreen(area);
    }
    if (band_) {
        band_->setGeometry(0, height() - int(bandH), width(), int(bandH));
    }
    if (banner_) {
        double v = bannerMotion_->value();
        QRectF r = bannerRect().translated(0, -bannerSlide * (1 - v));
        banner_->setGeometry(r.toRect());
        if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(banner_->graphicsEffect())) {
            effect->setOpacity(v);
        }
        banner_->raise();
    }
}

// --- root view ---

AppWindowView::AppWindowView(SheetModel& model, AppSettings& settings, QWidget* parent)
    : QWidget(parent), model_(model), settings_(settings), sidebarWidth_(new SpringAnimation(this)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
    environment_.setDemo(WindowSwitches::demo(std::getenv("NORLO_DEMO")));
    environment_.setSnapshotMode(WindowSwitches::snapshotMode(std::getenv("NORLO_SNAPSHOT")));
    environment_.setTheme(Theme::current(settings_));
    layout_ = WindowLayout::forWidth(WindowLayout::openWidth, false);
    environment_.setCompactWindowLayout(layout_.compact);
    sidebar_ = new Sidebar(
        model_, settings_, environment_, [this] { toggleSidebar(); }, this);
    pane_ = new ContentPane(model_, settings_, environment_, this);
    sidebarWidth_->jumpTo(layout_.sidebarWidth);
    connect(sidebar_, &Sidebar::quitRequested, this, &AppWindowView::quitRequested);
    connect(sidebarWidth_, &SpringAnimation::valueChanged, this, [this] { relayout(); });
    connect(&model_, &SheetModel::showingWelcomeChanged, this, &AppWindowView::refreshWelcome);
    connect(&settings_, &AppSettings::languageGenerationChanged, this, &AppWindowView::retranslate);
    connect(&settings_, &AppSettings::appearanceChanged, this, [this] {
        refreshTheme();
        // The platform applies the new palette after the setting is stored.
        QTimer::singleShot(0, this, &AppWindowView::refreshTheme);
    });
    refreshWelcome();
}

void AppWindowView::setForcedTheme(const Theme& theme) {
    themeForced_ = true;
    environment_.setTheme(theme);
    update();
}

void AppWindowView::refreshTheme() {
    if (themeForced_) {
        return;
    }
    environment_.setTheme(Theme::current(settings_));
    update();
}

void AppWindowView::retranslate() {
    // Texts are looked up when a view is built: build the sidebar, the pane and the welcome anew, on the
    // same screen and scrolled as far. The change comes from a control inside the old pane (the language
    // menu): hide the old parts now and delete them once that control's signal has returned.
    const int scrolled = pane_->scrollOffset();
    // The keyboard keeps its place: the same control of the part built again takes the focus.
    QWidget* focused = QApplication::focusWidget();
    const bool inSidebar = focused != nullptr && sidebar_->isAncestorOf(focused);
    const bool inPane = focused != nullptr && pane_->isAncestorOf(focused);
    const int focusedStop = inSidebar ? tabStopIndex(sidebar_, focused)
                            : inPane  ? tabStopIndex(pane_, focused)
                                      : -1;
    // A control the keyboard reached keeps its ring on the new part.
    const bool byKeys = focusedStop >= 0 && hasKeyboardFocus(focused);
    for (QWidget* old : {static_cast<QWidget*>(sidebar_), static_cast<QWidget*>(pane_), welcome_.data()}) {
        if (old) {
            old->hide();
            old->deleteLater();
        }
    }
    welcome_ = nullptr;
    sidebar_ = new Sidebar(
        model_, settings_, environment_, [this] { toggleSidebar(); }, this);
    connect(sidebar_, &Sidebar::quitRequested, this, &AppWindowView::quitRequested);
    pane_ = new ContentPane(model_, settings_, environment_, this);
    refreshWelcome();
    pane_->setScrollOffset(scrolled);
    if (QWidget* again = tabStopAt(inSidebar ? static_cast<QWidget*>(sidebar_) : pane_, focusedStop)) {
        again->setFocus(byKeys ? Qt::TabFocusReason : Qt::OtherFocusReason);
    }
}

// The parts, which hold the environment, go before it: QWidget's own destructor closes the window, and the
// hide it sends the parts would otherwise reach them after the environment is gone.
AppWindowView::~AppWindowView() {
    qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    pane_ = nullptr;
    sidebar_ = nullptr;
}

void AppWindowView::toggleSidebar() {
    sidebarCollapsed_ = !sidebarCollapsed_;
    relayout();
}

void AppWindowView::welcomeDone() {
    model_.setShowingWelcome(false);
    AppEvents::shared().post(AppEvents::welcomeVisibilityChangedName);
}

void AppWindowView::refreshWelcome() {
    bool welcome = model_.showingWelcome();
    // Each layout enters and leaves with an opacity transition in the interface spring.
    const auto fade = PresenceTransition::fade();
    const auto spring = MotionTiming::standardSpring();
    if (welcome && !welcome_) {
        for (QWidget* part : {static_cast<QWidget*>(sidebar_), static_cast<QWidget*>(pane_)}) {
            transitionOut(part, fade, spring);
        }
        ScreenContext context{model_, settings_, environment_};
        welcome_ = makeWelcomeScreen(
            context, [this] { welcomeDone(); }, this);
        welcome_->show();
    } else if (!welcome && welcome_) {
        transitionOut(welcome_, fade, spring);
        delete welcome_;
    }
    const bool appearing = !welcome && !sidebar_->isVisible();
    sidebar_->setVisible(!welcome);
    pane_->setVisible(!welcome);
    relayout();
    if (welcome) {
        transitionIn(welcome_, fade, spring);
    } else if (appearing) {
        transitionIn(sidebar_, fade, spring);
        transitionIn(pane_, fade, spring);
    }
}

void AppWindowView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Keep the window's own focus until the user tabs into a control, so no focus ring shows at first.
    if (!window()->focusWidget()) {
        setFocus(Qt::OtherFocusReason);
    }
    // Starting twice is harmless: the model starts once.
    model_.start();
}

void AppWindowView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

void AppWindowView::relayout() {
    WindowLayout next = WindowLayout::forWidth(width(), sidebarCollapsed_);
    if (next != layout_) {
        layout_ = next;
        sidebarWidth_->setTarget(layout_.sidebarWidth);
    }
    sidebar_->setCompact(layout_.sidebarCollapsed, layout_.canExpand);
    environment_.setCompactWindowLayout(layout_.compact);
    int sw = int(std::lround(sidebarWidth_->value()));
    sidebar_->setGeometry(0, 0, sw, height());
    pane_->setGeometry(sw + 1, 0, std::max(0, width() - sw - 1), height());
    if (welcome_) {
        welcome_->setGeometry(rect());
    }
    update();
}

void AppWindowView::paintEvent(QPaintEvent*) {
    const Theme& t = environment_.theme();
    QPainter p(this);
    p.fillRect(rect(), t.canvas);
    if (welcome_) {
        return;
    }
    int sw = sidebar_->width();
    p.fillRect(QRect(sw, 0, 1, height()), t.divider);
    // The rail's shadow, falling 8 points below it: six layers, drawn once per rail size and colour.
    const QRectF rail = pane_->statsRail()->geometry().translated(pane_->pos());
    const double reach = shadowSpread / 2;
    const QRect area =
        rail.adjusted(-reach, shadowOffset - reach + 2, reach, shadowOffset + reach - 2).toAlignedRect();
    const QColor shade = t.cardShadow;
    PaintKey key;
    key << rail.size() << area.topLeft() - rail.topLeft() << shade;
    shadow_.paint(p, area.topLeft(), area.size(), key.bytes(), [&](QPainter& q) {
        q.setRenderHint(QPainter::Antialiasing);
        const QRectF local = rail.translated(-QPointF(area.topLeft()));
        for (int i = shadowLayers; i >= 1; --i) {
            QColor c = shade;
            c.setAlphaF(shade.alphaF() / shadowLayers);
            double spread = i * shadowSpread / shadowLayers;
            q.fillPath(continuousRoundedRect(local.adjusted(-spread / 2, shadowOffset - spread / 2 + 2,
                                                            spread / 2, shadowOffset + spread / 2 - 2),
                                             StatsRail::radius + spread / 2),
                       c);
        }
    });
}

} // namespace norlo
