/*
 * Shows the dialog that installs or removes the fan control helper, with a terminal command as the
 * fallback. The sheet's state sits in a few members such as status_, busy_, failure_ and
 * showingCommand_; handlers change them and call refresh(), which rewrites the texts, visibility
 * and height from them. Both actions go through start(), which runs a HelperJob that reports to
 * finished(), while showEvent() runs a separate job that only reads the status. busy_ spans the
 * whole action: it blocks a second one, keeps the sheet open and makes a late status reading go
 * unused.
 */
#include "Norlo/GUI/Kit/EnableControlSheet.h"
#include "Norlo/GUI/Kit/QtText.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QVBoxLayout>

#include "Norlo/AppCore/Model/SheetModel.h"
#include "Norlo/GUI/Kit/ControlStatusRules.h"
#include "Norlo/GUI/Kit/Fonts.h"
#include "Norlo/GUI/Kit/Motion.h"
#include "Norlo/GUI/Kit/PlainButtons.h"
#include "Norlo/GUI/Kit/Presence.h"
#include "Norlo/GUI/Kit/Shapes.h"
#include "Norlo/GUI/Kit/Symbols.h"
#include "Norlo/GUI/Kit/Theme.h"
#include "NorloCore/Localization.h"

namespace norlo {

namespace {

constexpr int sheetPadding = 22;
constexpr int sheetRowSpacing = 16;
constexpr double buttonPadding = 18;
constexpr double buttonRadius = 9;
constexpr double smallRadius = 8;
constexpr double symbolGap = 8;

// The ink goes in through the palette's WindowText role, which is what QLabel draws its text with.
QLabel* textLabel(QWidget* parent, const QFont& font, const QColor& color, bool wrap) {
    auto* l = new QLabel(parent);
    l->setFont(font);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, color);
    l->setPalette(p);
    l->setWordWrap(wrap);
    return l;
}

} // namespace

// --- button ---

SheetButton::SheetButton(Look look, double height, double fontSize, QWidget* parent)
    : QAbstractButton(parent), look_(look), height_(height), fontSize_(fontSize), theme_(&Theme::dark()),
      textRole_(look == Look::accent ? &Theme::onAccent : &Theme::textPrimary) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedHeight(int(height));
}

// Keeps its own copy, so the caller's view need not outlive the call. Gaining or losing a symbol
// changes the width, hence the new geometry.
void SheetButton::setSymbol(std::string_view symbol) {
    symbol_ = std::string(symbol);
    updateGeometry();
    update();
}

// Turning the symbol does not change the size hint, so a repaint is enough; this runs on each step
// of the chevron's animation.
void SheetButton::setSymbolRotation(double degrees) {
    symbolRotation_ = degrees;
    update();
}

// Only the address is kept, so the theme must outlive the button. Until this is called the button
// uses the dark theme set in the constructor.
void SheetButton::setTheme(const Theme& theme) {
    theme_ = &theme;
    update();
}

void SheetButton::setWeight(QFont::Weight weight) {
    weight_ = weight;
    updateGeometry();
    update();
}

void SheetButton::setHorizontalPadding(double padding) {
    padding_ = padding;
    updateGeometry();
    update();
}

// A weight set by setWeight() wins over the one that goes with the look.
QFont SheetButton::titleFont() const {
    return Fonts::system(fontSize_, weight_.value_or(look_ == Look::plain ? QFont::Medium : QFont::DemiBold));
}

QSize SheetButton::sizeHint() const {
    double w = QFontMetricsF(titleFont()).horizontalAdvance(text());
    if (!symbol_.empty()) {
        w += 12 + symbolGap;
    }
    // Unless padding was set, a plain button gets 4 a side, or 0 with a symbol; the others get 18
    // from a height of 36 and 14 below it. An accent button 36 high with a symbol and a title 100
    // wide is 100 + 20 + 36 = 156 wide.
    const double pad = padding_.value_or(look_ == Look::plain ? (symbol_.empty() ? 4 : 0)
                                                              : (height_ >= 36 ? buttonPadding : 14));
    return {int(std::ceil(w + 2 * pad)), int(height_)};
}

void SheetButton::paintEvent(QPaintEvent*) {
    const Theme& t = *theme_;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(isEnabled() ? 1.0 : 0.55);
    // The half-pixel inset centres the 1 wide outline on the pixel row, so it stays sharp and
    // inside the widget.
    QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    double radius = height_ >= 36 ? buttonRadius : smallRadius;
    QPainterPath shape = continuousRoundedRect(r, radius);
    if (look_ == Look::accent) {
        p.fillPath(shape, t.accent);
    } else if (look_ == Look::well) {
        p.fillPath(shape, t.well);
        p.setPen(QPen(t.hairline, 1));
        p.drawPath(shape);
    }
    // Keyboard focus only: the sheet's first button takes the focus as it opens, and a click takes it.
    if (hasKeyboardFocus(this)) {
        p.setPen(QPen(t.accent, 1.5));
        p.drawPath(shape);
    }
    // textRole_ points to a member of Theme, so the colour is looked up in the current theme at
    // each paint and follows setTheme().
    QColor ink = t.*textRole_;
    const QFont f = titleFont();
    QFontMetricsF m(f);
    double contentW = m.horizontalAdvance(text()) + (symbol_.empty() ? 0 : 12 + symbolGap);
    // Symbol and title are centred as one block: in a width of 140, a title of 100 plus 20 for the
    // symbol starts at 10, and the title itself at 30. The 12 and the gap must match sizeHint().
    double x = (width() - contentW) / 2;
    if (!symbol_.empty()) {
        QRectF box(x, (height() - 12) / 2.0, 12, 12);
        p.save();
        // Moves the origin to the middle of the box and back, so the symbol turns about its own
        // centre and not about the button's corner.
        p.translate(box.center());
        p.rotate(symbolRotation_);
        p.translate(-box.center());
        Symbols::draw(p, symbol_, box, ink);
        p.restore();
        x += 12 + symbolGap;
    }
    p.setFont(f);
    p.setPen(ink);
    p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

// --- sheet ---

HelperStatus EnableControlSheet::statusFor(ControlAvailability availability) {
    // Refused control still counts as a current helper. There is no default case, so the compiler
    // can warn when a new availability is not handled; the return after the switch covers values
    // outside the enum.
    switch (availability) {
    case ControlAvailability::needsHelper:
        return HelperStatus::notInstalled;
    case ControlAvailability::helperSilent:
        return HelperStatus::silent;
    case ControlAvailability::helperStale:
        return HelperStatus::stale;
    case ControlAvailability::available:
    case ControlAvailability::refused:
        return HelperStatus::current;
    }
    return HelperStatus::notInstalled;
}

EnableControlSheet::EnableControlSheet(SheetModel& model, const Theme& theme, HelperStatus status,
                                       std::function<void()> onClose, QWidget* parent, Services services)
    : QDialog(parent), model_(model), theme_(theme), status_(status), onClose_(std::move(onClose)),
      services_(std::move(services)) {
    setWindowModality(Qt::WindowModal);
    setFixedWidth(width);
    setWindowTitle(toQString(L("Fan control")));
    // Read once and kept for the text of the fallback command; each job asks for a fresh
    // environment of its own.
    executable_ = services_.environment ? services_.environment().executablePath : std::nullopt;

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(sheetPadding, sheetPadding, sheetPadding, sheetPadding);
    column->setSpacing(sheetRowSpacing);

    // The widgets are built without their texts here; refresh() at the end of the constructor
    // fills them in.
    headline_ = textLabel(this, Fonts::system(16, QFont::DemiBold), theme.textPrimary, true);
    paragraph_ = textLabel(this, Fonts::system(13), theme.textSecondary, true);
    column->addWidget(headline_);
    column->addWidget(paragraph_);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(10);
    install_ = new SheetButton(SheetButton::Look::accent, 36, 13, this);
    remove_ = new SheetButton(SheetButton::Look::well, 36, 13, this);
    setDefaultButton(this, install_);
    buttons->addWidget(install_);
    buttons->addWidget(remove_);
    buttons->addStretch(1);
    column->addLayout(buttons);

    note_ = textLabel(this, Fonts::system(12), theme.textSecondary, true);
    column->addWidget(note_);

    failureBlock_ = new QWidget(this);
    auto* failureColumn = new QVBoxLayout(failureBlock_);
    failureColumn->setContentsMargins(0, 0, 0, 0);
    failureColumn->setSpacing(6);
    failureText_ = textLabel(failureBlock_, Fonts::system(12), theme.hot, true);
    logText_ = textLabel(failureBlock_, Fonts::number(10), theme.textSecondary, false);
    // Lets the user select the log line and copy it.
    logText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    failureColumn->addWidget(failureText_);
    failureColumn->addWidget(logText_);
    column->addWidget(failureBlock_);

    auto* fallback = new QVBoxLayout();
    fallback->setSpacing(8);
    disclosure_ = new SheetButton(SheetButton::Look::plain, 20, 12, this);
    disclosure_->setTextColor(&Theme::textSecondary);
    auto* disclosureRow = new QHBoxLayout();
    disclosureRow->addWidget(disclosure_);
    disclosureRow->addStretch(1);
    fallback->addLayout(disclosureRow);
    commandBlock_ = new QWidget(this);
    auto* commandColumn = new QVBoxLayout(commandBlock_);
    commandColumn->setContentsMargins(0, 0, 0, 2);
    commandColumn->setSpacing(8);
    commandText_ = textLabel(commandBlock_, Fonts::number(12), theme.textPrimary, true);
    commandText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    commandText_->setMargin(10);
    commandText_->setAutoFillBackground(false);
    // The colours are written with their alpha, since a plain RGB name would make a translucent
    // well or hairline opaque.
    commandText_->setStyleSheet(
        QString("QLabel { background: %1; border: 1px solid %2; border-radius: 9px; }")
            .arg(theme.well.name(QColor::HexArgb), theme.hairline.name(QColor::HexArgb)));
    commandColumn->addWidget(commandText_);
    auto* commandButtons = new QHBoxLayout();
    commandButtons->setSpacing(10);
    copy_ = new SheetButton(SheetButton::Look::well, 28, 12, commandBlock_);
    terminal_ = new SheetButton(SheetButton::Look::plain, 28, 12, commandBlock_);
    terminal_->setTextColor(&Theme::textSecondary);
    commandButtons->addWidget(copy_);
    commandButtons->addWidget(terminal_);
    commandButtons->addStretch(1);
    commandColumn->addLayout(commandButtons);
    fallback->addWidget(commandBlock_);
    column->addLayout(fallback);

    auto* closing = new QHBoxLayout();
    closing->setSpacing(12);
    closing->addStretch(1);
    close_ = new SheetButton(SheetButton::Look::plain, 28, 13, this);
    close_->setTextColor(&Theme::textSecondary);
    closing->addWidget(close_);
    column->addLayout(closing);

    // Has to come after all six buttons exist; one left out would keep the dark theme.
    for (auto* b : {install_, remove_, disclosure_, copy_, terminal_, close_}) {
        b->setTheme(theme);
    }
    connect(install_, &QAbstractButton::clicked, this, &EnableControlSheet::install);
    connect(remove_, &QAbstractButton::clicked, this, &EnableControlSheet::remove);
    connect(disclosure_, &QAbstractButton::clicked, this, &EnableControlSheet::toggleCommand);
    connect(copy_, &QAbstractButton::clicked, this, &EnableControlSheet::copyCommand);
    connect(terminal_, &QAbstractButton::clicked, this, [this] {
        // A host that supplies openTerminal replaces the launch entirely. Otherwise the generic
        // terminal command of Debian-like systems is started detached, so the terminal does not
        // depend on this process.
        if (services_.openTerminal) {
            services_.openTerminal();
        } else {
            QProcess::startDetached("x-terminal-emulator", {});
        }
    });
    connect(close_, &QAbstractButton::clicked, this, [this] {
        if (onClose_) {
            onClose_();
        }
    });
    chevron_ = new EasedAnimation(this, fallbackSeconds, EasedAnimation::Curve::easeOut);
    // The angle is set before the signal is connected, so the next line hands it to the button
    // directly. 90 degrees turns the right-pointing chevron downwards.
    chevron_->jumpTo(showingCommand_ ? 90 : 0);
    disclosure_->setSymbolRotation(chevron_->value());
    connect(chevron_, &EasedAnimation::valueChanged, this, [this](double degrees) {
        disclosure_->setSymbolRotation(degrees);
        disclosure_->update();
    });
    // Comes last because it touches nearly every widget created above.
    refresh();
}

EnableControlSheet::~EnableControlSheet() = default;

QString EnableControlSheet::command() const {
    return toQString(ControlStatusRules::command(status_, installFailed_, executable_));
}

void EnableControlSheet::refresh() {
    // The texts come from the status and busy_ alone; a failure is shown separately in
    // failureBlock_.
    EnableSheetText t = ControlStatusRules::sheet(status_, busy_);
    // A new status fades its texts in over 0.2 s.
    if (headline_->text() != toQString(t.headline) && !headline_->text().isEmpty()) {
        // The comparison needs the old headline, so this must run before the texts are replaced.
        // An empty headline means the first refresh, which shows without a fade.
        for (QWidget* part : {static_cast<QWidget*>(headline_), static_cast<QWidget*>(paragraph_),
                              static_cast<QWidget*>(note_)}) {
            transitionIn(part, PresenceTransition::fade(), MotionTiming::eased(statusSeconds));
        }
    }
    headline_->setText(toQString(t.headline));
    paragraph_->setText(toQString(t.paragraph));
    install_->setText(toQString(t.installTitle));
    install_->setSymbol(t.installSymbol);
    install_->setAccessibleName(install_->text());
    remove_->setText(toQString(t.removeTitle));
    remove_->setSymbol(t.removeSymbol);
    remove_->setAccessibleName(remove_->text());
    remove_->setVisible(t.showsRemove);
    // Install, remove and close are all off during an action; reject() holds back Escape in the
    // same way.
    install_->setEnabled(!busy_);
    remove_->setEnabled(!busy_);
    close_->setEnabled(!busy_);
    note_->setText(toQString(t.note));
    failureBlock_->setVisible(failure_.has_value());
    failureText_->setText(failure_.value_or(QString()));
    logText_->setText(toQString(ControlStatusRules::logLine()));
    disclosure_->setText(toQString(L("Rather do it yourself in a terminal")));
    disclosure_->setSymbol("chevron.right");
    chevron_->animateTo(showingCommand_ ? 90 : 0);
    disclosure_->setAccessibleName(disclosure_->text());
    commandBlock_->setVisible(showingCommand_);
    // Built anew each time, because a changed status or a failed install can turn it from the
    // remove command into the install command.
    commandText_->setText(command());
    copy_->setText(toQString(copied_ ? L("Copied") : L("Copy command")));
    copy_->setAccessibleName(copy_->text());
    terminal_->setText(toQString(L("Open a terminal")));
    terminal_->setAccessibleName(terminal_->text());
    close_->setText(toQString(t.closeTitle));
    close_->setAccessibleName(close_->text());
    disclosure_->update();
    // Always 470 wide, whatever the texts; the height follows what the texts need at that width.
    layout()->activate();
    // Wrapped labels make the height depend on the width, so the layout is asked for its height at
    // the fixed width. The plain size hint serves only when nothing in the layout wraps.
    setFixedHeight(layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width)
                                                 : layout()->totalSizeHint().height());
}

void EnableControlSheet::start(HelperJob::Kind kind) {
    // A second request during an action is dropped, not queued.
    if (busy_) {
        return;
    }
    // The old message goes as a new attempt begins, but installFailed_ stays until the outcome is
    // known, so the offered command does not change while the job runs.
    failure_.reset();
    // Set and shown before the job exists, so an outcome that arrives early is not overwritten by
    // this.
    busy_ = true;
    refresh();
    HelperInstaller::Environment env =
        services_.environment ? services_.environment() : HelperInstaller::Environment{};
    // The sheet owns the job. Assigning destroys the previous one, which has already reported,
    // since only finished() clears busy_.
    job_ = std::make_unique<HelperJob>(
        kind, std::move(env), [this](const HelperJob::Outcome& o) { finished(o); }, services_.askPassword,
        services_.work);
}

void EnableControlSheet::install() {
    start(HelperJob::Kind::install);
}

void EnableControlSheet::remove() {
    // Nothing changes before the password is given: a cancelled prompt leaves the fans, the mode and
    // any boost as they were. Stopping the helper's service gives every fan back to the system first
    // (the helper does that itself as it stops).
    start(HelperJob::Kind::remove);
}

// Handles the four ends of an action: cancelled, failed, installed and removed. busy_ is cleared
// first, so the refresh on each path enables the buttons again.
void EnableControlSheet::finished(const HelperJob::Outcome& outcome) {
    busy_ = false;
    bool cancelled =
        outcome.failure && std::holds_alternative<HelperInstaller::Failure::Cancelled>(outcome.failure->kind);
    // A cancelled prompt is not treated as a failure: no message appears and status_ stays. A
    // cancelled install also closes the sheet, while a cancelled removal leaves it open.
    if (cancelled) {
        refresh();
        if (outcome.kind == HelperJob::Kind::install && onClose_) {
            // Called last, with no member used afterwards, because the host may destroy the sheet
            // in it.
            onClose_();
        }
        return;
    }
    if (outcome.failure) {
        failure_ = toQString(outcome.failureText);
        // A failed install also opens the fallback and makes command() offer the install command;
        // a failed removal only shows its message. In both cases status_ stays as it was.
        if (outcome.kind == HelperJob::Kind::install) {
            installFailed_ = true;
            showingCommand_ = true;
        }
    } else if (outcome.kind == HelperJob::Kind::install) {
        installFailed_ = false;
        // A successful install that brings no status counts as current.
        status_ = outcome.status.value_or(HelperStatus::current);
        model_.apply();
    } else if (outcome.kind == HelperJob::Kind::remove) {
        installFailed_ = false;
        status_ = HelperStatus::notInstalled;
        // The fans are the system's now: a running boost or hold ends without restoring what it
        // replaced, and the model stops holding or steering them.
        if (model_.leaseActive()) {
            model_.endLease(false);
        }
        // Runs whether or not a lease was active; an active one has been ended just before.
        model_.returnToAuto();
    }
    refresh();
}

void EnableControlSheet::copyCommand() {
    // The same text that refresh() puts in the command block, so what is copied matches what is
    // shown.
    QString text = command();
    // A copy service from the host takes the place of the system clipboard.
    if (services_.copy) {
        services_.copy(text);
    } else if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        clipboard->clear();
        clipboard->setText(text);
    }
    copied_ = true;
    refresh();
}

void EnableControlSheet::toggleCommand() {
    showingCommand_ = !showingCommand_;
    // The command unfolds and folds over 0.18 s, the chevron turning with it.
    const auto timing = MotionTiming::eased(fallbackSeconds);
    // The order around refresh() matters: the fade out has to begin while the block is still
    // visible, since refresh() hides it, and the fade in can begin only after refresh() has shown
    // it.
    if (!showingCommand_) {
        transitionOut(commandBlock_, PresenceTransition::fade(), timing);
    }
    refresh();
    if (showingCommand_) {
        transitionIn(commandBlock_, PresenceTransition::fade(), timing);
    }
}

void EnableControlSheet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A fresh status each time the sheet appears, read off the main thread; a helper repaired elsewhere
    // (from a terminal) takes the fans over at once.
    HelperInstaller::Environment env =
        services_.environment ? services_.environment() : HelperInstaller::Environment{};
    // Kept apart from job_, so an action started meanwhile does not replace this reading, nor the
    // reading the action. It is given an empty password prompt.
    statusJob_ = std::make_unique<HelperJob>(
        HelperJob::Kind::status, std::move(env),
        [this](const HelperJob::Outcome& o) {
            // An action that began after this reading makes it out of date, so finished() has the
            // say. Without a status the previous one stays.
            if (busy_ || !o.status) {
                return;
            }
            status_ = *o.status;
            refresh();
            // The model is applied only if it was being denied control, so opening the sheet over
            // a working helper does not trigger it.
            if (status_ == HelperStatus::current && model_.controlDenied()) {
                model_.apply();
            }
        },
        HelperJob::PasswordPrompt{}, services_.work);
}

void EnableControlSheet::reject() {
    // Escape or the window's close button: like "Not now", but never in the middle of an action.
    if (busy_) {
        return;
    }
    // With a callback the host decides how the sheet goes away; the base class closes it only when
    // there is none.
    if (onClose_) {
        onClose_();
    } else {
        QDialog::reject();
    }
}

// Fills the whole dialog with the card colour in place of the palette's window background.
void EnableControlSheet::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), theme_.card);
}

} // namespace norlo
