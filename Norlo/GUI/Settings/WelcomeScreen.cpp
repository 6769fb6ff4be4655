/*
 * Builds and drives the first-run screen from two models and one installation job. Discovery
 * changes go through `refreshRows()`, which matches the sensor rows to the readings and lights
 * them; availability changes and the job's progress go through `refreshControl()`, which rewrites
 * the fan-control block from `WelcomeRules`, `busy_` and `failure_`. Pressing the primary button
 * either starts the job, whose outcome comes back through `finishInstall()`, or calls the caller's
 * done callback. Widgets keep a pointer to the theme, not a copy, so a theme must outlive its use
 * here, and `setTheme()` has to reach each painted part.
 */
#include "Norlo/GUI/Settings/WelcomeScreen.h"
#include "Norlo/GUI/Kit/QtText.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "Norlo/AppCore/Model/DiscoveryModel.h"
#include "Norlo/AppCore/Model/SheetModel.h"
#include "Norlo/AppCore/Settings/AppSettings.h"
#include "Norlo/GUI/Identity/MarkShape.h"
#include "Norlo/GUI/Identity/Wordmark.h"
#include "Norlo/GUI/Kit/FocusRing.h"
#include "Norlo/GUI/Kit/Fonts.h"
#include "Norlo/GUI/Kit/Motion.h"
#include "Norlo/GUI/Kit/PlainButtons.h"
#include "Norlo/GUI/Kit/Shapes.h"
#include "Norlo/GUI/Settings/CopyButton.h"
#include "Norlo/GUI/Settings/WelcomeRules.h"
#include "NorloCore/Localization.h"
#include "NorloCore/SensorNaming.h"
#include "NorloCore/TemperatureUnit.h"
#include "NorloCore/ThermalRamp.h"
#include "NorloSMC/SystemInfo.h"

namespace norlo {

namespace {

constexpr int welcomePadding = 32;
constexpr int blockSpacing = 20;
constexpr int lockupSpacing = 14;
constexpr double markSide = 38;
constexpr double wordmarkSize = 30;
// Both the row's size hint and its painting reserve this fixed width, so temperatures form one
// column whatever the length of the names.
constexpr double temperatureWidth = 72;

QColor color(const RGB& rgb) {
    return QColor::fromRgbF(float(rgb.r), float(rgb.g), float(rgb.b));
}

// The dot has the same colour in each theme; `WelcomeLockup::setTheme()` therefore changes only
// the wordmark's ink.
QColor dotColor() {
    return {228, 179, 99};
}

// Works on a copy of the label's present palette, so roles other than the two for text keep their
// colours.
void setInk(QLabel* label, const QColor& ink) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, ink);
    palette.setColor(QPalette::Text, ink);
    label->setPalette(palette);
}

QLabel* textLabel(const QFont& font, const QColor& ink, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setFont(font);
    setInk(label, ink);
    // Wrapping ties a label's height to its width, which is why `makeRoom()` asks the layout for a
    // height at the current width. The Minimum policy below makes the size hint the least height
    // the layout may give.
    label->setWordWrap(true);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    return label;
}

// Small capitals over a block: the number face at 10, semibold, spaced 1.2.
QLabel* sectionHeading(const std::string& key, const Theme& theme, QWidget* parent) {
    QFont font = Fonts::number(10, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    QLabel* label = textLabel(font, theme.textSecondary, parent);
    label->setWordWrap(false);
    // The key is translated first and capitalised after, because capitals in the key itself would
    // change what is looked up.
    label->setText(toQString(L(key)).toUpper());
    return label;
}

// The colour mark beside the wordmark and this machine's name.
class WelcomeLockup : public QWidget {
public:
    WelcomeLockup(const Theme& theme, QString machine, QWidget* parent)
        : QWidget(parent), theme_(&theme), machine_(std::move(machine)) {
        wordmark_.size = wordmarkSize;
        wordmark_.ink = theme.textPrimary;
        wordmark_.dot = dotColor();
        // Mark, wordmark and machine are painted: one element speaks them, the name said once.
        setAccessibleName(wordmark_.spokenName() + QStringLiteral(", ") + machine_);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    // Colours do not alter the measured size, so a repaint is enough and the layout is left alone.
    void setTheme(const Theme& theme) {
        theme_ = &theme;
        wordmark_.ink = theme.textPrimary;
        update();
    }

    // The text column starts at 38 + 14 = 52 and is as wide as the wider of wordmark and machine
    // name. The height is the larger of the mark and the two stacked lines with 1 between them.
    // `paintEvent()` uses the same figures, so change both together; rounding up keeps fractions
    // from being cut.
    QSize sizeHint() const override {
        QSizeF text = wordmark_.extent();
        QFontMetricsF label(labelFont());
        double width = markSide + lockupSpacing + std::max(text.width(), label.horizontalAdvance(machine_));
        double height = std::max(markSide, text.height() + 1 + label.height());
        return {int(std::ceil(width)), int(std::ceil(height))};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Mark and text stack are each centred on this line, so whichever is shorter sits in the
        // middle of the other.
        double middle = height() / 2.0;
        ColorMark{}.paint(painter, QRectF(0, middle - markSide / 2, markSide, markSide));
        QSizeF text = wordmark_.extent();
        QFontMetricsF label(labelFont());
        double stack = text.height() + 1 + label.height();
        double x = markSide + lockupSpacing;
        double top = middle - stack / 2;
        wordmark_.paint(painter, QPointF(x, top));
        painter.setFont(labelFont());
        painter.setPen(theme_->textSecondary);
        // `drawText()` at a point places the baseline, so the font's ascent is added to the top of
        // the second line.
        painter.drawText(QPointF(x, top + text.height() + 1 + label.ascent()), machine_);
    }

private:
    // Measuring and painting both take the font from here, so the letter spacing counts in the
    // width that `sizeHint()` asks for.
    static QFont labelFont() {
        QFont font = Fonts::number(11, QFont::Medium);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
        return font;
    }

    const Theme* theme_;
    QString machine_;
    Wordmark wordmark_;
};

} // namespace

// ----- WelcomeSensorRow -----

WelcomeSensorRow::WelcomeSensorRow(const Theme& theme, QWidget* parent)
    : QWidget(parent), theme_(&theme),
      animation_(new EasedAnimation(this, WelcomeRules::riseSeconds, EasedAnimation::Curve::easeOut)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Each animation step only repaints; the row's geometry stays fixed while it rises, so its
    // neighbours do not move.
    connect(animation_, &EasedAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void WelcomeSensorRow::setReading(const SensorReading& reading) {
    reading_ = reading;
    setAccessibleName(toQString(SensorNaming::display(reading.name)));
    update();
}

void WelcomeSensorRow::setTheme(const Theme& theme) {
    theme_ = &theme;
    update();
}

// `refreshRows()` calls this for each row at every discovery change, and the early return keeps an
// unchanged row from starting its animation again. The spoken temperature is made from `reading_`
// here, so `setReading()` has to come first when both change.
void WelcomeSensorRow::setLit(bool lit) {
    if (lit == lit_) {
        return;
    }
    lit_ = lit;
    animation_->animateTo(lit ? 1 : 0);
    setAccessibleDescription(lit ? temperatureText() : QString());
    update();
}

double WelcomeSensorRow::reveal() const {
    return animation_->value();
}

// The unit is read from the settings at each call rather than stored, so a repaint shows the
// temperature in the unit chosen by then.
QString WelcomeSensorRow::temperatureText() const {
    return toQString(formatTemperature(AppSettings::shared().temperatureUnit(), reading_.temp, 1));
}

QSize WelcomeSensorRow::sizeHint() const {
    QFontMetricsF name(Fonts::system(13));
    QFontMetricsF number(Fonts::number(13, QFont::Medium));
    // Mirrors the boxes in `paintEvent()`: 20 is the two side insets of 10, 12 the gap before the
    // temperature. A name 100 wide asks for 20 + 100 + 12 + 72 = 204. In the height, 12 is the
    // insets of 6 above and below.
    return {int(std::ceil(20 + name.horizontalAdvance(toQString(SensorNaming::display(reading_.name))) + 12 +
                          temperatureWidth)),
            int(std::ceil(12 + std::max(name.height(), number.height())))};
}

void WelcomeSensorRow::paintEvent(QPaintEvent*) {
    double shown = animation_->value();
    // An unrevealed row paints nothing but still holds its place in the layout, so lighting it
    // shifts nothing.
    if (shown <= 0) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(shown);
    // Only the painting moves, not the widget: halfway through, the row is at half opacity and 6 *
    // 0.5 = 3 points low.
    painter.translate(0, WelcomeRules::riseDistance * (1 - shown));
    QRectF box(rect());
    if (lit_) {
        painter.fillPath(continuousRoundedRect(box, 8), theme_->well);
    }
    QRectF inner = box.adjusted(10, 6, -10, -6);
    QRectF tempBox(inner.right() - temperatureWidth, inner.top(), temperatureWidth, inner.height());
    // In a row 320 wide, the inner box runs from 10 to 310, the temperature from 238 to 310 and
    // the name from 10 to 226, leaving 216 for the name. The lower bound of 0 stops a very narrow
    // row from giving the name a negative width.
    QRectF nameBox(inner.left(), inner.top(), std::max(0.0, tempBox.left() - 12 - inner.left()),
                   inner.height());
    QFont nameFont = Fonts::system(13);
    painter.setFont(nameFont);
    painter.setPen(theme_->textPrimary);
    QString name = QFontMetricsF(nameFont).elidedText(toQString(SensorNaming::display(reading_.name)),
                                                      Qt::ElideRight, nameBox.width());
    painter.drawText(nameBox, Qt::AlignLeft | Qt::AlignVCenter, name);
    painter.setFont(Fonts::number(13, QFont::Medium));
    if (lit_) {
        painter.setPen(color(ThermalRamp::color(reading_.temp)));
        painter.drawText(tempBox, Qt::AlignRight | Qt::AlignVCenter, temperatureText());
    } else {
        painter.setPen(theme_->textSecondary);
        painter.drawText(tempBox, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("\u2014"));
    }
}

// ----- buttons -----

WelcomePrimaryButton::WelcomePrimaryButton(const Theme& theme, QWidget* parent)
    : QAbstractButton(parent), theme_(&theme) {
    setFont(Fonts::system(13, QFont::DemiBold));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void WelcomePrimaryButton::setTheme(const Theme& theme) {
    theme_ = &theme;
    update();
}

QSize WelcomePrimaryButton::sizeHint() const {
    // 36 leaves 18 on each side of the centred title. Under the Fixed policy this hint is the
    // button's real size, so a longer title widens it.
    return {int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text()) + 36)), 34};
}

void WelcomePrimaryButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(continuousRoundedRect(QRectF(rect()), 9), theme_->accent);
    painter.setPen(theme_->canvas);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
    if (hasKeyboardFocus(this)) {
        // The ring is in the canvas colour because it lies on the accent face, where an accent
        // ring would not show.
        drawFocusRingOnAccent(painter, QRectF(rect()), 9, theme_->canvas);
    }
}

WelcomeTextButton::WelcomeTextButton(const Theme& theme, QWidget* parent)
    : QAbstractButton(parent), theme_(&theme) {
    setFont(Fonts::system(13, QFont::Medium));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void WelcomeTextButton::setTheme(const Theme& theme) {
    theme_ = &theme;
    update();
}

QSize WelcomeTextButton::sizeHint() const {
    QFontMetricsF metrics(font());
    return {int(std::ceil(metrics.horizontalAdvance(text()) + 4)), 34};
}

void WelcomeTextButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(theme_->textSecondary);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
    if (hasKeyboardFocus(this)) {
        painter.setRenderHint(QPainter::Antialiasing);
        // The ring is drawn 4 in from top and bottom, so on the 34-high button it is 26 high and
        // hugs the text more closely.
        drawFocusRing(painter, QRectF(rect()).adjusted(0, 4, 0, -4), 6, theme_->accent);
    }
}

// ----- WelcomeScreen -----

std::string WelcomeScreen::systemMachineLabel() {
    // Passes false, so this reads the system's values even when the running model is simulated;
    // the constructor instead passes the model's own answer.
    return WelcomeRules::machineLabel(
        false, [] { return SystemInfo::cpuBrand(); }, [] { return SystemInfo::model(); });
}

WelcomeScreen::WelcomeScreen(SheetModel& model, DiscoveryModel& discovery, const Theme& theme,
                             std::function<void()> onDone, InstallStarter installer, QWidget* parent)
    : QWidget(parent), model_(&model), discovery_(&discovery), theme_(&theme), onDone_(std::move(onDone)),
      installer_(std::move(installer)) {
    // An empty `installer` means the real job for the current environment. A caller that passes
    // its own decides what a press on the install button starts.
    if (!installer_) {
        installer_ = [](std::function<void(const HelperJob::Outcome&)> done) {
            return std::make_unique<HelperJob>(HelperJob::Kind::install,
                                               HelperInstaller::Environment::current(), std::move(done));
        };
    }
    setObjectName(QStringLiteral("welcome")); // the window makes room for all of it by this name
    machineLabel_ = toQString(WelcomeRules::machineLabel(
        model.service().isSimulated(), [] { return SystemInfo::cpuBrand(); },
        [] { return SystemInfo::model(); }));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(welcomePadding, welcomePadding, welcomePadding, welcomePadding);
    // Equal stretches above and below keep the column vertically centred while there is height to
    // spare.
    outer->addStretch(1);
    auto* column = new QVBoxLayout;
    column->setSpacing(blockSpacing);
    outer->addLayout(column);
    outer->addStretch(1);

    lockup_ = new WelcomeLockup(theme, machineLabel_, this);
    column->addWidget(lockup_, 0, Qt::AlignLeft);
    // What the machine itself lacks (on a PC: the readings below are a simulation's) is said here, in the
    // first thing the user reads, not in a box of its own.
    machineNote_ = textLabel(Fonts::system(12), theme.textSecondary, this);
    if (const auto note = model.service().machineNote()) {
        machineNote_->setText(toQString(L(*note)));
    } else {
        machineNote_->hide();
    }
    column->addWidget(machineNote_);

    auto* working = new QVBoxLayout;
    working->setSpacing(10);
    workingHeading_ = sectionHeading(Lkey("Working already"), theme, this);
    working->addWidget(workingHeading_);
    rowsLayout_ = new QVBoxLayout;
    rowsLayout_->setSpacing(2);
    working->addLayout(rowsLayout_);
    column->addLayout(working);

    auto* control = new QVBoxLayout;
    control->setSpacing(10);
    // This first text is a placeholder: `refreshControl()`, called at the end of the constructor,
    // replaces it with the heading for the actual availability.
    controlHeading_ = sectionHeading(Lkey("Fan control is ready"), theme, this);
    sentence_ = textLabel(Fonts::system(13), theme.textSecondary, this);
    note_ = textLabel(Fonts::system(12), theme.textSecondary, this);
    failureLabel_ = textLabel(Fonts::system(11), theme.hot, this);
    failureLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    for (QLabel* label : {controlHeading_, sentence_, note_, failureLabel_}) {
        control->addWidget(label);
    }
    // The command a failure asks for, whole and apart: selectable, and copied in one press.
    commandRow_ = new QWidget(this);
    auto* commandLine = new QHBoxLayout(commandRow_);
    commandLine->setContentsMargins(0, 0, 0, 0);
    commandLine->setSpacing(10);
    command_ = textLabel(Fonts::number(11, QFont::Medium), theme.textPrimary, commandRow_);
    command_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    copy_ = new CopyButton(QString(), toQString(L("Copy")), commandRow_);
    copy_->setTheme(theme);
    commandLine->addWidget(command_, 1);
    commandLine->addWidget(copy_, 0, Qt::AlignTop);
    commandRow_->hide();
    control->addWidget(commandRow_);
    column->addLayout(control);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(14);
    primary_ = new WelcomePrimaryButton(theme, this);
    notNow_ = new WelcomeTextButton(theme, this);
    notNow_->setText(toQString(L("Not now")));
    actions->addWidget(primary_);
    actions->addWidget(notNow_);
    actions->addStretch(1);
    column->addLayout(actions);

    connect(primary_, &QAbstractButton::clicked, this, [this] {
        // The rules are asked again at the moment of the press, so the button acts on the
        // availability of that moment and not on the one its title was made from.
        if (model_ && WelcomeRules::control(model_->controlAvailability(), busy_).primaryInstalls) {
            install();
        } else if (onDone_) {
            onDone_();
        }
    });
    connect(notNow_, &QAbstractButton::clicked, this, [this] {
        if (onDone_) {
            onDone_();
        }
    });
    connect(&model, &SheetModel::controlAvailabilityChanged, this, &WelcomeScreen::refreshControl);
    connect(&discovery, &DiscoveryModel::changed, this, &WelcomeScreen::refreshRows);
    // The signals connected above tell only of later changes, so these two calls fill the screen
    // from the state the models already have.
    refreshRows();
    refreshControl();
}

WelcomeScreen::~WelcomeScreen() = default;

void WelcomeScreen::setTheme(const Theme& theme) {
    theme_ = &theme;
    // `lockup_` is declared as a plain QWidget because its class is local to this source. The cast
    // holds as long as the constructor puts nothing but a `WelcomeLockup` there.
    static_cast<WelcomeLockup*>(lockup_)->setTheme(theme);
    for (QLabel* label : {workingHeading_, controlHeading_, sentence_, note_, machineNote_}) {
        setInk(label, theme.textSecondary);
    }
    setInk(failureLabel_, theme.hot);
    setInk(command_, theme.textPrimary);
    copy_->setTheme(theme);
    // Covers the rows that exist now; rows made later by `refreshRows()` start with `theme_`,
    // which is already the new one.
    for (WelcomeSensorRow* row : rows_) {
        row->setTheme(theme);
    }
    primary_->setTheme(theme);
    notNow_->setTheme(theme);
    update();
}

QString WelcomeScreen::headingText() const {
    return controlHeading_->text();
}

QString WelcomeScreen::sentenceText() const {
    return sentence_->text();
}

QString WelcomeScreen::noteText() const {
    // `isHidden()` tells of this label's own hiding, not of its parents', so the text is reported
    // even before the window is shown. The getters below rely on the same difference.
    return note_->isHidden() ? QString() : note_->text();
}

QString WelcomeScreen::failureText() const {
    return failureLabel_->isHidden() ? QString() : failureLabel_->text();
}

QString WelcomeScreen::commandText() const {
    // The row is what gets hidden, never the label inside it, so the row has to be asked.
    return commandRow_->isHidden() ? QString() : command_->text();
}

QString WelcomeScreen::machineNoteText() const {
    return machineNote_->isHidden() ? QString() : machineNote_->text();
}

void WelcomeScreen::makeRoom() {
    // A failure and its command take room the welcome's size did not plan for: its window grows to hold
    // them rather than cut them (the window's size after the welcome is the window's own business).
    QLayout* column = layout();
    // Before the screen is shown its size is not the one the user will see, so nothing is
    // measured; `showEvent()` calls this again once it is visible.
    if (!isVisible() || column == nullptr) {
        return;
    }
    const int need = column->hasHeightForWidth() ? column->totalHeightForWidth(width())
                                                 : column->totalMinimumSize().height();
    if (need <= height()) {
        return;
    }
    QWidget* host = window();
    // The window grows by just what the screen lacks. With the screen 470 high, a need of 520 and
    // a window of 500, it becomes 500 + 520 - 470 = 550.
    const int grown = host->height() + need - height();
    // The raised minimum keeps the window from being shrunk below the text again, and a larger
    // minimum already set is kept. Nothing here lowers it when the failure goes away.
    host->setMinimumHeight(std::max(host->minimumHeight(), grown));
    host->resize(host->width(), grown);
}

void WelcomeScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Texts set while the screen was hidden, the constructor's included, get their room here,
    // since `makeRoom()` did nothing for them then.
    makeRoom();
    if (discovery_) {
        discovery_->start();
    }
}

void WelcomeScreen::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), theme_->canvas);
}

// Keeps one row per sensor up to `maxRows`. With 6 sensors and 2 found there are four rows, the
// first two lit and the others unlit.
void WelcomeScreen::refreshRows() {
    if (!discovery_) {
        return;
    }
    const std::vector<SensorReading>& sensors = discovery_->sensors();
    std::size_t count = WelcomeRules::rowCount(sensors.size());
    while (rows_.size() > count) {
        // Rows leave from the end, so the remaining ones keep their index and with it their
        // sensor. Deleting the widget also takes it out of the layout, while the pointer in
        // `rows_` has to be removed by hand.
        delete rows_.back();
        rows_.pop_back();
    }
    while (rows_.size() < count) {
        auto* row = new WelcomeSensorRow(*theme_, this);
        rowsLayout_->addWidget(row);
        rows_.push_back(row);
    }
    for (std::size_t i = 0; i < count; ++i) {
        // The comparison saves an unchanged row a repaint. The reading goes in before the row is
        // lit because `setLit()` makes the spoken temperature from it.
        if (rows_[i]->reading() != sensors[i]) {
            rows_[i]->setReading(sensors[i]);
        }
        rows_[i]->setLit(WelcomeRules::isLit(i, discovery_->found()));
    }
}

void WelcomeScreen::refreshControl() {
    if (!model_) {
        return;
    }
    // Fan control that works now (the helper installed from a terminal meanwhile) makes an earlier
    // failure moot: it would stand in red under "Fan control is on."
    if (model_->controlAvailability() == ControlAvailability::available) {
        failure_.reset();
    }
    WelcomeRules::Control c = WelcomeRules::control(model_->controlAvailability(), busy_);
    controlHeading_->setText(toQString(c.heading).toUpper());
    sentence_->setText(toQString(c.sentence));
    note_->setText(c.note ? toQString(*c.note) : QString());
    note_->setVisible(c.note.has_value());
    // Runs without a failure too: an empty string comes back as empty text with no command, which
    // clears what an earlier failure left. A failure is split only if it ends with exactly the
    // command built here; otherwise it stays whole in the red label.
    const WelcomeRules::FailureParts parts =
        WelcomeRules::failureParts(failure_.value_or(std::string()),
                                   HelperInstaller::asRootCommand(HelperInstaller::Task::install,
                                                                  HelperInstaller::Environment::current()));
    failureLabel_->setText(toQString(parts.text));
    failureLabel_->setVisible(failure_.has_value());
    command_->setText(parts.command ? toQString(*parts.command) : QString());
    copy_->setTextToCopy(command_->text());
    commandRow_->setVisible(failure_.has_value() && parts.command.has_value());
    // Placed after the changes that can alter the column's height. The buttons set below share one
    // row of fixed height, 34, so their titles and visibility cannot change the need.
    makeRoom();
    primary_->setText(toQString(c.primaryTitle));
    primary_->setAccessibleName(toQString(c.primaryTitle));
    primary_->setEnabled(c.primaryEnabled);
    primary_->updateGeometry();
    notNow_->setVisible(c.showsNotNow);
}

void WelcomeScreen::install() {
    // `busy_` stays set from the press until `finishInstall()`, so a second request in between
    // starts no second job.
    if (busy_) {
        return;
    }
    failure_.reset();
    busy_ = true;
    // Shows the waiting title and disables the button before the job starts, with the earlier
    // failure already gone.
    refreshControl();
    // A finished job from an earlier attempt is dropped here, never inside its own callback.
    job_ = installer_([guard = QPointer<WelcomeScreen>(this)](const HelperJob::Outcome& outcome) {
        if (guard) {
            guard->finishInstall(outcome);
        }
    });
}

// Success asks the model to check fan control again, and a real failure keeps its text for the red
// label. A cancelled prompt does neither, so the screen simply returns to offering the
// installation.
void WelcomeScreen::finishInstall(const HelperJob::Outcome& outcome) {
    if (!outcome.failure) {
        if (model_) {
            model_->recheckControl();
        }
    } else if (!std::holds_alternative<HelperInstaller::Failure::Cancelled>(outcome.failure->kind)) {
        failure_ = outcome.failureText;
    }
    // Cleared on each of the three paths and before the refresh, which reads it to choose the
    // button's title and to enable it again.
    busy_ = false;
    refreshControl();
}

} // namespace norlo
