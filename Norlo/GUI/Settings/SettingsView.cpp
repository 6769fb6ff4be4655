/*
 * Lays out the settings sections in one column and keeps their controls in step with the store.
 * toggleRow(), segRow() and copyRow() each build a control and leave a closure in refreshers_ that
 * updates it later. refresh() hands the theme to the kit widgets and then runs those closures;
 * construction, store changes, helper changes and palette changes all lead to it. User input
 * travels the other way, through the callbacks given to the rows.
 */
#include "Norlo/GUI/Settings/SettingsView.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "Norlo/AppCore/Settings/AppSettings.h"
#include "Norlo/GUI/Kit/Fonts.h"
#include "Norlo/GUI/Kit/SegmentedRow.h"
#include "Norlo/GUI/Kit/Theme.h"
#include "Norlo/GUI/Settings/CopyButton.h"
#include "Norlo/GUI/Settings/HelperActions.h"
#include "Norlo/GUI/Settings/SettingsRow.h"
#include "Norlo/GUI/Settings/SettingsSection.h"
#include "Norlo/GUI/Settings/ThemedSwitch.h"
#include "Norlo/Launch/RunningExecutable.h"
#include "NorloCore/Localization.h"

namespace norlo {

// Fills in only what must be read from the running process. The helper, theme and simulatedFans
// keep their defaults, so a caller wanting other values sets them on the result.
SettingsView::Environment SettingsView::Environment::current() {
    Environment env;
    env.executablePath = runningExecutable();
    env.snapshotMode = qEnvironmentVariableIsSet("NORLO_SNAPSHOT");
    return env;
}

SettingsView::SettingsView(bool standalone, AppSettings* settings,
                           const std::optional<QString>& helperFailure, int fanCount, QWidget* parent)
    : SettingsView(standalone, settings, helperFailure, fanCount, Environment::current(), parent) {}

// The parameter is moved into environment_ first, so helper_ must read the member and not the
// moved-from parameter. Initialization follows declaration order, which means environment_ has to
// stay declared ahead of helper_.
SettingsView::SettingsView(bool standalone, AppSettings* settings,
                           const std::optional<QString>& helperFailure, int fanCount, Environment environment,
                           QWidget* parent)
    : QWidget(parent), standalone_(standalone), settings_(settings ? settings : &AppSettings::shared()),
      fanCount_(fanCount), environment_(std::move(environment)),
      helper_(environment_.helper ? environment_.helper : &HelperActions::shared()),
      initialFailure_(helperFailure) {
    auto* outer = new QVBoxLayout(this);
    const int pad = standalone_ ? standalonePadding : 0;
    outer->setContentsMargins(pad, pad, pad, pad);
    column_ = new QWidget(this);
    if (standalone_) {
        column_->setMaximumWidth(standaloneMaxWidth);
    }
    auto* sections = new QVBoxLayout(column_);
    sections->setContentsMargins(0, 0, 0, 0);
    sections->setSpacing(sectionSpacing);
    // No alignment: the column takes the width offered up to its maximum, from the leading edge; the
    // stretch keeps it at the top.
    outer->addWidget(column_);
    outer->addStretch(1);

    // group() appends to the column, so the order of these calls sets the order of the sections
    // made through it.
    buildGeneral();
    buildControl();
    buildStats();
    buildStyle();
    buildFanControl();
    buildOtherApps();

    connect(settings_, &AppSettings::changed, this, &SettingsView::refresh);
    connect(helper_, &HelperActions::changed, this, [this] {
        // Once the helper starts working, the failure passed in at construction is outdated. It is
        // dropped before refresh() so that the redraw no longer finds it.
        if (helper_->busy()) {
            initialFailure_.reset();
        }
        refresh();
    });
    // Runs last because it finds widgets by searching the children; anything built after it would
    // stay unthemed until the next change.
    refresh();
}

SettingsView::~SettingsView() = default;

const Theme& SettingsView::theme() const {
    return environment_.theme ? environment_.theme() : Theme::current(*settings_);
}

// Walks the layout rather than the child list, so the result follows screen order. Items without a
// widget and widgets of another type fail the cast and are skipped.
std::vector<SettingsSection*> SettingsView::sections() const {
    std::vector<SettingsSection*> out;
    for (int i = 0; i < column_->layout()->count(); ++i) {
        if (auto* section = qobject_cast<SettingsSection*>(column_->layout()->itemAt(i)->widget())) {
            out.push_back(section);
        }
    }
    return out;
}

SettingsRow* SettingsView::row(const QString& title) const {
    for (auto* r : findChildren<SettingsRow*>()) {
        // isVisibleTo() ignores whether the view itself is on screen, so rows can be found before
        // the first show, while rows hidden inside it are passed over. With equal titles the first
        // match wins.
        if (r->title() == title && r->isVisibleTo(const_cast<SettingsView*>(this))) {
            return r;
        }
    }
    return nullptr;
}

// The searches are recursive, so controls nested in rows are reached without being registered. The
// closures cover what a type search can't: current values and the colours of plain labels.
void SettingsView::refresh() {
    const Theme& t = theme();
    for (auto* w : findChildren<SettingsSection*>()) {
        w->setTheme(t);
    }
    for (auto* w : findChildren<SettingsRow*>()) {
        w->setTheme(t);
    }
    for (auto* w : findChildren<SegmentedRow*>()) {
        w->setTheme(t);
    }
    for (auto* w : findChildren<ThemedSwitch*>()) {
        w->setTheme(t);
    }
    for (auto* w : findChildren<CopyButton*>()) {
        w->setTheme(t);
    }
    for (const auto& refresher : refreshers_) {
        refresher(t);
    }
    update();
}

QSize SettingsView::sizeHint() const {
    // Standalone asks for 760 + 2 * 20 = 800, which leaves the column exactly its maximum width
    // inside the padding.
    const int width = standalone_ ? standaloneMaxWidth + 2 * standalonePadding : 720;
    return {width, heightForWidth(width)};
}

int SettingsView::heightForWidth(int width) const {
    return layout()->totalHeightForWidth(width);
}

// A parent paints before its children, so shadows drawn here end up beneath the cards. A card
// could not draw its own, being clipped to its rectangle.
void SettingsView::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    if (standalone_) {
        p.fillRect(rect(), theme().canvas);
    }
    // The cards' shadows lie under the column, reaching past each card's own rectangle.
    for (auto* section : sections()) {
        SettingsCard* card = section->card();
        const QRectF cardRect(card->mapTo(this, QPoint(0, 0)), QSizeF(card->size()));
        // The card's area is widened by 20 at the top and sides and 30 at the bottom before the
        // test, so a repaint that touches only the shadow still redraws it. A card spanning y 100
        // to 200 is tested from 80 to 230.
        if (card->isVisible() &&
            event->rect().intersects(cardRect.adjusted(-20, -20, 20, 30).toAlignedRect())) {
            card->paintShadow(p, cardRect, devicePixelRatioF());
        }
    }
}

void SettingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The helper's status is read whenever the screen appears, never on a timer.
    if (!environment_.snapshotMode) {
        helper_->refreshStatus();
    }
}

void SettingsView::changeEvent(QEvent* event) {
    // The theme may follow the desktop's colours, so a palette change has to pass through
    // refresh() and not just a repaint.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) {
        refresh();
    }
    QWidget::changeEvent(event);
}

// --- row kit ---

SettingsSection* SettingsView::group(const QString& title) {
    auto* section = new SettingsSection(title, column_);
    column_->layout()->addWidget(section);
    return section;
}

SettingsRow* SettingsView::rowShell(const QString& title, const std::optional<QString>& note, bool divided,
                                    QWidget* control) {
    return new SettingsRow(title, note, divided, control);
}

SettingsRow* SettingsView::toggleRow(const QString& title, const std::optional<QString>& note,
                                     const std::function<bool()>& isOn, const std::function<void(bool)>& set,
                                     bool divided) {
    auto* toggle = new ThemedSwitch(isOn());
    // clicked comes from the user and not from setChecked(), so the refresher below can update the
    // switch without writing the value back to the store.
    connect(toggle, &QAbstractButton::clicked, this, [set](bool on) { set(on); });
    // Captures a bare pointer, as the other refreshers do: the control must live as long as the
    // view can still refresh.
    refreshers_.push_back([toggle, isOn](const Theme&) {
        if (toggle->isChecked() != isOn()) {
            toggle->setChecked(isOn());
        }
    });
    return rowShell(title, note, divided, toggle);
}

// selectedIndex is called once for the starting segment and again on every refresh, so it must
// read the live value. select is handed to the control and runs on the user's choice.
SettingsRow* SettingsView::segRow(const QString& title, const std::optional<QString>& note,
                                  const QStringList& options, double minWidth,
                                  const std::function<int()>& selectedIndex, bool divided,
                                  std::function<void(int)> select) {
    auto* segments = new SegmentedRow(options, minWidth, selectedIndex(), std::move(select));
    refreshers_.push_back(
        [segments, selectedIndex](const Theme&) { segments->setSelectedIndex(selectedIndex()); });
    return rowShell(title, note, divided, segments);
}

SettingsRow* SettingsView::copyRow(const QString& title, const QString& command) {
    auto* control = new QWidget;
    auto* line = new QHBoxLayout(control);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    auto* text = new QLabel(command, control);
    // Keeps a command containing < or & from being taken for rich text.
    text->setTextFormat(Qt::PlainText);
    text->setFont(Fonts::mono(11));
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    line->addWidget(text, 0, Qt::AlignVCenter);
    auto* copy = new CopyButton(command, QString::fromStdString(L("Copy")), control);
    // The button's text is just "Copy", so the description tells a screen reader which command it
    // copies.
    copy->setAccessibleDescription(command);
    line->addWidget(copy, 0, Qt::AlignVCenter);
    // Only the label needs a closure; refresh() finds the copy button by its type.
    refreshers_.push_back([text](const Theme& t) { setLabelColor(text, t.textSecondary); });
    return rowShell(title, std::nullopt, true, control);
}

} // namespace norlo
