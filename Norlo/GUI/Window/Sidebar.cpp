/*
 * Draws the window's side rail and turns clicks and keys on it into navigation. Rows and small
 * buttons are child widgets that read their state from the Sidebar as they paint; the Sidebar
 * paints the background, identity, selection pill and footer beneath them. A click or arrow key
 * ends in navigate, which sets the model's screen; the model's signal then runs followSelection,
 * which moves the pill, the Tab stop and the focus. retranslate sets the texts and calls relayout,
 * which brings the rows up to date and stores the rectangles that painting uses.
 */
#include "Norlo/GUI/Window/Sidebar.h"
#include "Norlo/GUI/Kit/QtText.h"

#include <QApplication>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include "Norlo/AppCore/Settings/AppSettings.h"
#include "Norlo/GUI/Identity/IconRenderer.h"
#include "Norlo/GUI/Identity/Wordmark.h"
#include "Norlo/GUI/Kit/FocusRing.h"
#include "Norlo/GUI/Kit/Fonts.h"
#include "Norlo/GUI/Kit/Motion.h"
#include "Norlo/GUI/Kit/PlainButtons.h"
#include "Norlo/GUI/Kit/ScreenEnvironment.h"
#include "Norlo/GUI/Kit/Shapes.h"
#include "Norlo/GUI/Kit/Symbols.h"
#include "Norlo/GUI/Kit/TextFit.h"
#include "Norlo/GUI/Window/SidebarRules.h"
#include "NorloCore/Localization.h"

namespace norlo {

namespace {

constexpr double rowOuter(bool compact) {
    return compact ? 10 : 14;
}
constexpr double rowInner = 12;
constexpr double symbolBox = 18;
constexpr double symbolSize = 13;
// An expanded row's label starts 41 from the row's left edge: rowInner 12, symbolBox 18 and this
// gap.
constexpr double sidebarSymbolGap = 11;
constexpr double identityIcon(bool compact) {
    return compact ? 40 : 56;
}
constexpr double identityRadius(bool compact) {
    return compact ? 10 : 13;
}
constexpr double identitySide(bool compact) {
    return compact ? 10 : 26;
}
constexpr double footerSide(bool compact) {
    return compact ? 10 : 22;
}
constexpr double footerPad = 12;
constexpr double footerSpacing = 8;
constexpr double collapseSize = 24;
constexpr double ruleInset = 14;

} // namespace

// --- row ---

SidebarNavRow::SidebarNavRow(Sidebar& sidebar, SheetModel::WindowScreen screen, QWidget* parent)
    : QAbstractButton(parent), sidebar_(sidebar), screen_(screen) {
    setAttribute(Qt::WA_Hover);
    // The rail decides which row is the list's Tab stop; a click never takes the focus.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    QString name = toQString(label(screen));
    setText(name);
    setToolTip(name);
    setAccessibleName(name);
    // Only the model is told here; the row's new look comes back through windowNavChanged and
    // followSelection.
    connect(this, &QAbstractButton::clicked, this, [this] { sidebar_.navigate(screen_); });
}

// The selected row fills no background: the rail has painted the pill below it, and the pill
// slides between rows, which a row could not draw by itself. The row adds the hover fill, focus
// ring, symbol and label.
void SidebarNavRow::paintEvent(QPaintEvent*) {
    const Theme& t = sidebar_.environment().theme();
    bool selected = sidebar_.model().windowNav() == screen_;
    bool compact = sidebar_.isCompact();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QRectF r = rect();
    if (!selected && sidebar_.hovered() == screen_) {
        p.fillPath(continuousRoundedRect(r, Sidebar::pillRadius), t.well);
    }
    if (hasKeyboardFocus(this)) {
        drawFocusRing(p, r, Sidebar::pillRadius, t.accent);
    }
    QColor ink = selected ? t.textPrimary : t.textSecondary;
    double contentWidth = symbolBox;
    QFont f = Fonts::system(13, selected ? QFont::DemiBold : QFont::Normal);
    QString name = text();
    if (!compact) {
        contentWidth = r.width() - 2 * rowInner;
    }
    double x = compact ? (r.width() - symbolBox) / 2 : rowInner;
    QRectF symbol(x, (r.height() - symbolSize) / 2, symbolBox, symbolSize);
    // Narrows the 18-wide box by 2.5 on each side, which leaves a centred 13 by 13 square for the
    // symbol.
    Symbols::draw(p, SidebarRules::symbol(screen_),
                  symbol.adjusted((symbolBox - symbolSize) / 2, 0, -(symbolBox - symbolSize) / 2, 0), ink);
    if (!compact) {
        p.setFont(f);
        p.setPen(ink);
        // The label ends rowInner before the right edge: in a row 200 wide it starts at 41 and is
        // 200 - 24 - 18 - 11 = 147 wide, ending at 188.
        QRectF textRect(x + symbolBox + sidebarSymbolGap, 0, contentWidth - symbolBox - sidebarSymbolGap,
                        r.height());
        p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, elidedRight(name, f, textRect.width()));
    }
}

// Asks the model and not shownSelection_, which still holds the previous screen while
// followSelection announces the change.
bool SidebarNavRow::isChosenEntry() const {
    return sidebar_.model().windowNav() == screen_;
}

void SidebarNavRow::keyPressEvent(QKeyEvent* event) {
    // Qt adds KeypadModifier to keys of the numeric keypad, so it counts as no modifier; with
    // Shift, Ctrl or Alt the keys are not taken as navigation.
    const bool plain = event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
        if (plain) {
            // Steps from this row, not from the model's screen, which may have no row of its own.
            sidebar_.stepSelection(screen_, event->key());
            return;
        }
        // A button would move the focus to a sibling with any arrow, leaving the selection behind: the
        // rows take no other arrows.
        event->ignore();
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
        event->ignore();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The row reached with Tab may not be the selected one (its screen has no row): Enter shows it.
        if (plain) {
            // click() emits clicked, so Enter takes the same way to navigate as the mouse. Enter
            // with a modifier goes on to the base class.
            click();
            return;
        }
        break;
    default:
        break;
    }
    QAbstractButton::keyPressEvent(event);
}

void SidebarNavRow::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    // The rail holds the one hovered screen for all rows, so entering a row can also repaint the
    // row that had the hover before.
    sidebar_.rowEntered(screen_);
}

void SidebarNavRow::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    sidebar_.rowLeft(screen_);
}

// Limits clicks to the pill shape, so the corners outside its curve do not respond.
bool SidebarNavRow::hitButton(const QPoint& pos) const {
    return continuousRoundedRect(rect(), Sidebar::pillRadius).contains(pos);
}

// --- small buttons ---

SidebarButton::SidebarButton(Sidebar& sidebar, Face face)
    : QAbstractButton(&sidebar), sidebar_(sidebar), face_(face) {
    // Tab reaches the button, but a click leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
}

// The expanded appearance button is as wide as its text plus 24, rounded up so the text is not
// cut: 40.3 gives 65. Its size therefore changes with the language and the appearance, and
// relayout has to run after the text is set.
QSize SidebarButton::sizeHint() const {
    switch (face_) {
    case Face::collapse:
        return {int(collapseSize), int(collapseSize)};
    case Face::quit:
        return {int(Sidebar::footerButton), int(Sidebar::footerButton)};
    case Face::appearance:
        if (sidebar_.isCompact()) {
            return {int(Sidebar::footerButton), int(Sidebar::footerButton)};
        }
        QFontMetricsF m(Fonts::number(11));
        return {int(std::ceil(m.horizontalAdvance(text()) + 24)), int(Sidebar::footerButton)};
    }
    return {};
}

void SidebarButton::paintEvent(QPaintEvent*) {
    const Theme& t = sidebar_.environment().theme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QRectF r = rect();
    if (face_ == Face::collapse) {
        p.setPen(Qt::NoPen);
        p.setBrush(t.well);
        p.drawEllipse(r);
        Symbols::draw(p, "sidebar.left", QRectF(r.center() - QPointF(5.5, 5.5), QSizeF(11, 11)),
                      t.textSecondary);
        if (hasKeyboardFocus(this)) {
            // The keyboard's ring, as on every other control of the sidebar.
            p.setPen(QPen(t.accent, 1.5));
            p.setBrush(Qt::NoBrush);
            // The inset is half the 1.5 pen, which keeps the ring's outer edge inside the widget.
            p.drawEllipse(r.adjusted(0.75, 0.75, -0.75, -0.75));
        }
        return;
    }
    // The half-pixel inset puts the one-pixel outline on whole pixels. The fill, the outline and
    // the focus ring all use this shape.
    QPainterPath shape = continuousRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), Sidebar::footerRadius);
    p.fillPath(shape, t.well);
    p.setPen(QPen(t.hairline, 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    p.drawPath(shape);
    if (hasKeyboardFocus(this)) {
        p.setPen(QPen(t.accent, 1.5));
        // Drawn after the hairline on the same path, so the wider accent ring covers it.
        p.drawPath(shape);
    }
    if (face_ == Face::quit) {
        Symbols::draw(p, "power", QRectF(r.center() - QPointF(5.5, 5.5), QSizeF(11, 11)), t.textSecondary);
    } else if (sidebar_.isCompact()) {
        Symbols::draw(p, "circle.lefthalf.filled", QRectF(r.center() - QPointF(5.5, 5.5), QSizeF(11, 11)),
                      t.textSecondary);
    } else {
        p.setFont(Fonts::number(11));
        p.setPen(t.textSecondary);
        p.drawText(r, Qt::AlignCenter, text());
    }
}

// Matches the hit area to the painted shape. For the 24 by 24 collapse circle the squared distance
// from the centre may be at most 12 * 12 = 144; a corner, at 288, is outside.
bool SidebarButton::hitButton(const QPoint& pos) const {
    if (face_ == Face::collapse) {
        QPointF d = QPointF(pos) - QRectF(rect()).center();
        return QPointF::dotProduct(d, d) <= (width() / 2.0) * (height() / 2.0);
    }
    return continuousRoundedRect(rect(), Sidebar::footerRadius).contains(pos);
}

// --- rail ---

Sidebar::Sidebar(SheetModel& model, AppSettings& settings, const ScreenEnvironment& environment,
                 std::function<void()> toggleCompact, QWidget* parent)
    : QWidget(parent), model_(model), settings_(settings), environment_(environment),
      toggleCompact_(std::move(toggleCompact)) {
    // Qt no longer clears the widget before painting, so paintEvent has to fill the whole
    // rectangle itself, as it does first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    AccessibleButtons::install();
    collapse_ = new SidebarButton(*this, SidebarButton::Face::collapse);
    appearance_ = new SidebarButton(*this, SidebarButton::Face::appearance);
    quit_ = new SidebarButton(*this, SidebarButton::Face::quit);
    // The list has to exist before rebuildRows, which makes the rows its children.
    list_ = new SidebarNavList(this);
    connect(collapse_, &QAbstractButton::clicked, this, [this] {
        if (toggleCompact_) {
            toggleCompact_();
        }
    });
    // Only the setting changes here; appearanceChanged then runs retranslate, which gives the
    // button its new text and width.
    connect(appearance_, &QAbstractButton::clicked, this,
            [this] { settings_.setAppearance(SidebarRules::nextAppearance(settings_.appearance())); });
    connect(quit_, &QAbstractButton::clicked, this, &Sidebar::quitRequested);
    pillY_ = new SpringAnimation(this);
    // The rail paints the pill, so each step of the spring repaints the rail and not a row.
    connect(pillY_, &SpringAnimation::valueChanged, this, qOverload<>(&QWidget::update));

    connect(&model_, &SheetModel::windowNavChanged, this, &Sidebar::followSelection);
    connect(&settings_, &AppSettings::appearanceChanged, this, &Sidebar::retranslate);
    connect(&settings_, &AppSettings::appIconChanged, this, [this] {
        // An empty image makes the next paint render the icon again.
        icon_ = QImage();
        update();
    });
    connect(&environment_, &ScreenEnvironment::themeChanged, this, [this] {
        update();
        // The rows and buttons take their colours from the theme as they paint, so they need a
        // repaint of their own.
        for (auto* child : findChildren<QWidget*>()) {
            child->update();
        }
    });
    // Set before any change can arrive, so the first announcement is for a real change of screen
    // and not for the one shown at the start.
    shownSelection_ = model_.windowNav();
    // Makes the rows before the first layout; when relayout calls it again through retranslate, it
    // returns early unless the destinations have changed.
    rebuildRows();
    retranslate();
}

// Refreshes all texts, then the layout, because the appearance button's width follows its text.
// Rows that relayout creates afterwards take their names in their own constructor.
void Sidebar::retranslate() {
    machineLabel_ = toQString(SidebarRules::machineLabel(model_.service()));
    QString appearance = toQString(label(settings_.appearance()));
    appearance_->setText(appearance);
    appearance_->setToolTip(appearance);
    appearance_->setAccessibleName(appearance);
    quit_->setToolTip(toQString(L("Quit Norlo")));
    quit_->setAccessibleName(quit_->toolTip());
    // The text depends on compact_, which is why setCompact comes through here and not straight to
    // relayout.
    QString collapse = toQString(L(compact_ ? "Expand sidebar" : "Collapse sidebar"));
    collapse_->setToolTip(collapse);
    collapse_->setAccessibleName(collapse);
    for (auto& [screen, row] : rows_) {
        QString name = toQString(label(screen));
        row->setText(name);
        row->setToolTip(name);
        row->setAccessibleName(name);
    }
    list_->setAccessibleName(toQString(L("Sidebar")));
    relayout();
}

// Runs at every layout, so it returns early while the destinations are the same; otherwise it
// replaces all rows. The list depends on whether the service reports any fans, so a fan list that
// fills up later is picked up at the next layout.
void Sidebar::rebuildRows() {
    auto wanted = SidebarRules::destinations(!model_.service().fans().empty());
    if (wanted == destinations_) {
        return;
    }
    for (auto& [screen, row] : rows_) {
        delete row;
    }
    rows_.clear();
    destinations_ = wanted;
    // Tab goes down the rail as it is drawn: the collapse control, the list, the appearance button, quit.
    // Qt orders only widgets that take the focus: every row does until the list's stop is placed below.
    QWidget* previous = collapse_;
    for (auto s : destinations_) {
        auto* row = new SidebarNavRow(*this, s, list_);
        rows_[s] = row;
        row->setFocusPolicy(Qt::TabFocus);
        // A child added to a parent that is already visible stays hidden until it is shown.
        row->show();
        setTabOrder(previous, row);
        previous = row;
    }
    setTabOrder(previous, appearance_);
    setTabOrder(appearance_, quit_);
    // Drops a hover whose screen has lost its row; a screen that still has one keeps it on the new
    // widget.
    if (hovered_ && !rows_.contains(*hovered_)) {
        hovered_.reset();
    }
    // Undoes the TabFocus given to every row above, leaving one stop for the whole list.
    placeRowTabStop();
}

// Makes the selected screen's row the list's single Tab stop. When that screen has no row the
// first row stands in, so the list can still be reached; the arrow keys do the rest.
void Sidebar::placeRowTabStop() {
    std::optional<SheetModel::WindowScreen> stop;
    if (rows_.contains(model_.windowNav())) {
        stop = model_.windowNav();
    } else if (!destinations_.empty()) {
        stop = destinations_.front();
    }
    for (auto& [screen, row] : rows_) {
        row->setFocusPolicy(screen == stop ? Qt::TabFocus : Qt::NoFocus);
    }
}

// canExpand decides only whether the collapse control shows while compact, but a change of it
// alone still needs a new layout.
void Sidebar::setCompact(bool compact, bool canExpand) {
    if (compact == compact_ && canExpand == canExpand_) {
        return;
    }
    compact_ = compact;
    canExpand_ = canExpand;
    retranslate();
}

// Null for a screen without a row, which the model's current screen can be.
SidebarNavRow* Sidebar::navRow(SheetModel::WindowScreen screen) const {
    auto it = rows_.find(screen);
    return it == rows_.end() ? nullptr : it->second;
}

QRectF Sidebar::rowRect(SheetModel::WindowScreen screen) const {
    auto it = rowRects_.find(screen);
    return it == rowRects_.end() ? QRectF() : it->second;
}

// Takes its height and horizontal place from the selected row but its y from the spring, so it can
// be between two rows. It is null when the selected screen has no row.
QRectF Sidebar::pillRect() const {
    QRectF row = rowRect(model_.windowNav());
    if (row.isNull()) {
        return {};
    }
    return {row.x(), pillY_->value(), row.width(), row.height()};
}

QSize Sidebar::sizeHint() const {
    return {int(compact_ ? compactWidth : expandedWidth), 600};
}

void Sidebar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

// Places everything from the rail's current size: the identity row and the list from the top, the
// footer from the bottom. It also stores the rectangles that paintEvent draws into, so what
// changes sizes, texts or destinations has to end here before the next paint.
void Sidebar::relayout() {
    rebuildRows();
    const double w = width();
    const double iconSide = identityIcon(compact_);
    const double side = identitySide(compact_);
    QFontMetricsF labelMetrics(Fonts::number(11));
    QFontMetricsF wordMetrics(
        Wordmark{std::nullopt, std::nullopt, wordmarkSize, {}, {}, std::nullopt}.font());
    double rowH = iconSide;
    if (!compact_) {
        // The identity row is as tall as the taller of the icon and the two text lines. If the
        // lines and their gap came to 62, the 56 icon would sit 3 lower to stay centred.
        rowH = std::max(iconSide, wordMetrics.height() + 3 + labelMetrics.height());
    }
    double top = identityTop;
    if (compact_) {
        iconRect_ = QRectF((w - iconSide) / 2, top + (rowH - iconSide) / 2, iconSide, iconSide);
        // A null rectangle tells paintEvent to leave out the wordmark and the machine label.
        wordmarkRect_ = QRectF();
    } else {
        iconRect_ = QRectF(side, top + (rowH - iconSide) / 2, iconSide, iconSide);
        double textX = side + iconSide + 13;
        double textH = wordMetrics.height() + 3 + labelMetrics.height();
        wordmarkRect_ = QRectF(textX, top + (rowH - textH) / 2, w - side - textX, textH);
    }
    // The collapse control sits over the identity row's top-trailing corner, bottom-trailing when collapsed.
    bool showCollapse = !(compact_ && !canExpand_);
    collapse_->setVisible(showCollapse);
    double cx = w - side - collapseSize;
    // In the compact rail the row is 40 high and the control 24, so it starts 16 below the top and
    // covers the icon's lower corner.
    double cy = compact_ ? top + rowH - collapseSize : top;
    collapse_->setGeometry(int(cx), int(cy), int(collapseSize), int(collapseSize));

    double y = top + rowH + identityBottom;
    const double outer = rowOuter(compact_);
    const QPoint listAt(0, int(y));
    rowRects_.clear();
    for (auto s : destinations_) {
        QRectF r(outer, y, w - 2 * outer, rowHeight);
        // Kept in the rail's coordinates for the pill, while the widget is placed in those of its
        // parent, the list. A row at y 100 in a list that starts at 100 has its widget at 0.
        rowRects_[s] = r;
        rows_[s]->setGeometry(r.toRect().translated(-listAt));
        y += rowHeight + rowGap;
    }
    // QRect's second corner is inclusive, hence the two subtractions: a rail 200 wide gives a
    // right edge of 199 and a width of 200.
    list_->setGeometry(QRect(listAt, QPoint(int(w) - 1, int(y) - 1)));

    // Footer at the bottom.
    const double fside = footerSide(compact_);
    if (compact_) {
        // The compact footer stacks the two buttons, with padding above and below and one gap
        // between them.
        double footerH = footerPad * 2 + footerButton * 2 + footerSpacing;
        footerTop_ = height() - footerH;
        appearance_->setGeometry(int((w - footerButton) / 2), int(footerTop_ + footerPad), int(footerButton),
                                 int(footerButton));
        quit_->setGeometry(int((w - footerButton) / 2),
                           int(footerTop_ + footerPad + footerButton + footerSpacing), int(footerButton),
                           int(footerButton));
        versionRect_ = QRectF();
    } else {
        double footerH = footerPad * 2 + footerButton;
        footerTop_ = height() - footerH;
        // The hint reflects the text and compact_ as they are now, so both must be set before the
        // layout runs.
        QSize a = appearance_->sizeHint();
        appearance_->setGeometry(int(fside), int(footerTop_ + footerPad), a.width(), a.height());
        quit_->setGeometry(int(w - fside - footerButton), int(footerTop_ + footerPad), int(footerButton),
                           int(footerButton));
        // The version gets what is left between the two buttons, with footerSpacing on either side
        // of it.
        double vx = fside + a.width() + footerSpacing;
        versionRect_ =
            QRectF(vx, footerTop_ + footerPad, w - fside - footerButton - footerSpacing - vx, footerButton);
    }
    QRectF selected = rowRect(model_.windowNav());
    if (!selected.isNull()) {
        // Jumps instead of sliding: the row itself has moved at once, and a pill still travelling
        // would lag behind it.
        pillY_->jumpTo(selected.y());
    }
    update();
}

// The rail's answer to a change of screen, wherever it came from. The pill slides here, unlike in
// relayout; if the new screen has no row, its target stays and pillRect hides it.
void Sidebar::followSelection() {
    const SheetModel::WindowScreen nav = model_.windowNav();
    QRectF selected = rowRect(nav);
    if (!selected.isNull()) {
        pillY_->setTarget(selected.y());
    }
    update();
    // Ink and font weight depend on the selection, so at least the old and the new row have
    // changed.
    for (auto& [screen, row] : rows_) {
        row->update();
    }
    placeRowTabStop();
    // The keyboard stays on the selection: a row clicked (or a screen chosen elsewhere) while the list has
    // the focus takes it.
    SidebarNavRow* chosen = navRow(nav);
    QWidget* focused = QApplication::focusWidget();
    // Focus outside the list is left alone, so choosing a screen does not pull the keyboard out of
    // another control. With no focused widget at all, isAncestorOf is false.
    if (chosen != nullptr && list_->isAncestorOf(focused) && !chosen->hasFocus()) {
        passFocus(focused, chosen);
    }
    // Announces a change once, the entry left first and then the one chosen. Either row can be
    // missing when its screen has no entry in the list.
    if (shownSelection_ != nav) {
        if (shownSelection_) {
            AccessibleListEntry::announceChoice(navRow(*shownSelection_));
        }
        AccessibleListEntry::announceChoice(chosen);
        shownSelection_ = nav;
    }
}

void Sidebar::stepSelection(SheetModel::WindowScreen from, int key) {
    using Step = SidebarRules::RowStep;
    // Whatever is not Up, Down or Home counts as End, so callers must pass just these four keys.
    const Step step = key == Qt::Key_Up     ? Step::previous
                      : key == Qt::Key_Down ? Step::next
                      : key == Qt::Key_Home ? Step::first
                                            : Step::last;
    auto to = SidebarRules::stepRow(destinations_, from, step);
    if (!to || *to == model_.windowNav()) {
        return;
    }
    // The focus follows by itself: followSelection sees it inside the list and passes it to the
    // new row.
    navigate(*to);
}

void Sidebar::rowEntered(SheetModel::WindowScreen screen) {
    if (hovered_ != screen) {
        auto old = hovered_;
        hovered_ = screen;
        if (old && navRow(*old)) {
            navRow(*old)->update();
        }
        navRow(screen)->update();
    }
}

void Sidebar::rowLeft(SheetModel::WindowScreen screen) {
    // Clears the hover only if it is still this row's, so a late leave event cannot wipe out the
    // row entered since.
    if (hovered_ == screen) {
        hovered_.reset();
        if (auto* row = navRow(screen)) {
            row->update();
        }
    }
}

void Sidebar::navigate(SheetModel::WindowScreen screen) {
    // No repaint here: the rail reacts to the model's signal, as it does when a screen is chosen
    // elsewhere.
    model_.setWindowNav(screen);
}

void Sidebar::paintEvent(QPaintEvent*) {
    const Theme& t = environment_.theme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.fillRect(rect(), t.sidebar);

    // Identity: the icon, then the wordmark over the machine label.
    if (icon_.isNull() || iconStyle_ != settings_.appIcon()) {
        // The picture is kept between paints and rendered again only when it is empty or the
        // chosen style differs.
        iconStyle_ = settings_.appIcon();
        icon_ = IconRenderer::render(128, 2, iconStyle_);
    }
    // The clip applies to the icon alone; without the restore it would also cut off the text, pill
    // and footer drawn after it.
    p.save();
    p.setClipPath(continuousRoundedRect(iconRect_, identityRadius(compact_)));
    p.drawImage(iconRect_, icon_);
    p.restore();
    if (!wordmarkRect_.isNull()) {
        Wordmark word{std::nullopt,  std::nullopt,         wordmarkSize,
                      t.textPrimary, QColor(228, 179, 99), std::nullopt};
        word.paint(p, wordmarkRect_.topLeft());
        // The label hangs 3 below the wordmark's own extent and is shortened at the right to fit
        // the width.
        QRectF wr(wordmarkRect_.topLeft(), word.extent());
        QFont small = Fonts::number(11);
        p.setFont(small);
        p.setPen(t.textSecondary);
        QRectF lr(wordmarkRect_.x(), wr.bottom() + 3, wordmarkRect_.width(), QFontMetricsF(small).height());
        p.drawText(lr, Qt::AlignLeft | Qt::AlignVCenter, elidedRight(machineLabel_, small, lr.width()));
    }

    // The selection pill slides under the rows.
    QRectF pill = pillRect();
    // Painted after the background and before the child widgets, so the row's symbol and label
    // appear on top of it.
    if (!pill.isNull()) {
        p.fillPath(continuousRoundedRect(pill, pillRadius), t.accentSoft);
    }

    // Footer: a rule over it and, when expanded, the version.
    p.fillRect(QRectF(ruleInset, footerTop_, width() - 2 * ruleInset, 1), t.hairline);
    // relayout leaves this rectangle null in the compact rail, where the stacked buttons give the
    // version no place.
    if (!versionRect_.isNull()) {
        p.setFont(Fonts::number(10));
        p.setPen(t.textSecondary);
        p.drawText(versionRect_, Qt::AlignRight | Qt::AlignVCenter, toQString(SidebarRules::version()));
    }
}

} // namespace norlo
