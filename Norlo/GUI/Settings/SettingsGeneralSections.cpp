// The GENERAL and THE CONTROL sections, and the interface-language menu.
#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QToolButton>

#include "Norlo/AppCore/Settings/AppSettings.h"
#include "Norlo/GUI/Kit/FocusRing.h"
#include "Norlo/GUI/Kit/QtText.h"
#include "Norlo/GUI/Kit/Theme.h"
#include "Norlo/GUI/Settings/SettingsRow.h"
#include "Norlo/GUI/Settings/SettingsSection.h"
#include "Norlo/GUI/Settings/SettingsTexts.h"
#include "Norlo/GUI/Settings/SettingsView.h"
#include "NorloCore/LanguageChoice.h"
#include "NorloCore/Localization.h"

namespace norlo {

namespace {

// Gives the index of the first case equal to the value, or -1 when there is none. Together with
// caseAt it translates between a setting and its segment.
template <typename T> int positionOf(const std::vector<T>& cases, T value) {
    for (std::size_t i = 0; i < cases.size(); ++i) {
        if (cases[i] == value) {
            return int(i);
        }
    }
    return -1;
}

// Clamps instead of failing: with three cases, position 7 gives the last and -1 the first. So a
// value that positionOf could not find does not survive the way back, but turns into the first
// case. The list must not be empty, as std::clamp needs an upper bound no lower than 0.
template <typename T> T caseAt(const std::vector<T>& cases, int position) {
    return cases[std::size_t(std::clamp(position, 0, int(cases.size()) - 1))];
}

constexpr double languageMenuMinWidth = 108;
constexpr double languageFontSize = 12;
constexpr double languageRingRadius = 6;

// The language menu's button: the style's own face, but the application's keyboard ring in place of the
// style's focus rectangle, and none for focus the pointer gave. No Q_OBJECT on purpose: it keeps the
// stock tool button's class name, and with it the stock accessible interface (a button with a menu).
class LanguageMenuButton : public QToolButton {
public:
    using QToolButton::QToolButton;
    void setRing(const QColor& ring) {
        ring_ = ring;
        update();
    }
    // Asks for at least the width that paintEvent lays out. A label 50 wide with an arrow of 12
    // needs 50 + 12 + 4 + 12 = 78; the style's own hint wins when it is wider. The insets and gap
    // are shared constants, so a change to them reaches both methods.
    QSize sizeHint() const override {
        const QSize stock = QToolButton::sizeHint();
        QStyleOptionToolButton option;
        initStyleOption(&option);
        const int arrow = style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, this);
        const int needed = fontMetrics().horizontalAdvance(text()) + 2 * labelInset + arrowGap + arrow;
        return {std::max(stock.width(), needed), stock.height()};
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QStylePainter p(this);
        QStyleOptionToolButton option;
        initStyleOption(&option);
        // Without this flag the style does not know about the focus and draws no rectangle of its
        // own; the ring at the end of this method takes its place.
        option.state &= ~QStyle::State_HasFocus;
        // The style's face without its label or arrow: the style puts the arrow at the far end from the
        // label, and the label sits at the trailing edge here. Both are drawn together at that edge.
        QStyleOptionToolButton face = option;
        // Only the copy is stripped. The untouched option is still needed below, for the arrow's
        // size and state.
        face.text.clear();
        face.features &= ~QStyleOptionToolButton::HasMenu;
        p.drawComplexControl(QStyle::CC_ToolButton, face);
        const int arrow = style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, this);
        const QRect inside = rect().adjusted(labelInset, 0, -labelInset, 0);
        QStyleOption indicator = option;
        // QRect::right() is the last pixel inside, hence the + 1. In a button 108 wide, inside
        // runs from 6 to 101, so an arrow of 12 covers 90 to 101. The label's box then ends 16
        // further left, at 85, which leaves the gap of 4 between them.
        indicator.rect = QRect(inside.right() - arrow + 1, inside.top(), arrow, inside.height());
        p.drawPrimitive(QStyle::PE_IndicatorArrowDown, indicator);
        p.setPen(palette().color(QPalette::ButtonText));
        p.drawText(inside.adjusted(0, 0, -(arrow + arrowGap), 0), Qt::AlignRight | Qt::AlignVCenter, text());
        if (showsFocusRing(this)) {
            p.setRenderHint(QPainter::Antialiasing);
            drawFocusRing(p, QRectF(rect()), languageRingRadius, ring_);
        }
    }

private:
    static constexpr int labelInset = 6;
    static constexpr int arrowGap = 4;
    QColor ring_;
};

} // namespace

void SettingsView::buildGeneral() {
    // Each row gets a getter and a setter over this object instead of a copied value, so the
    // settings stay the one place where a choice is kept. The object must outlive the rows.
    AppSettings& s = *settings_;
    auto* section = group(toQString(L("GENERAL")));
    section->addRow(toggleRow(
        toQString(L("Show in taskbar")),
        toQString(L("The app icon appears in the taskbar and the app switcher.")),
        [&s] { return s.showDock(); }, [&s](bool on) { s.setShowDock(on); }, true));
    auto* menuBar = toggleRow(
        toQString(L("Show in the tray")), QString(), [&s] { return s.showMenuBar(); },
        [&s](bool on) { s.setShowMenuBar(on); }, true);
    // The note depends on three settings, two of them changed by other rows, so it is computed at
    // each refresh and not fixed when the row is made.
    refreshers_.push_back([menuBar, &s](const Theme&) {
        menuBar->setNote(
            toQString(SettingsTexts::menuBarNote(s.showDock(), s.showMenuBar(), s.notchWidget())));
    });
    section->addRow(menuBar);
    section->addRow(toggleRow(
        toQString(L("Launch at login")),
        toQString(L("Sensor history starts collecting the moment you log in.")),
        [&s] { return s.launchAtLogin(); }, [&s](bool on) { s.setLaunchAtLogin(on); }, true));

    // One list feeds the labels, the getter and the setter, so a segment's position means the same
    // appearance in all three. The lambdas take copies because they outlive this function.
    const auto appearances = allAppearances();
    QStringList appearanceLabels;
    for (auto a : appearances) {
        appearanceLabels << toQString(label(a));
    }
    section->addRow(segRow(
        toQString(L("Appearance")),
        toQString(L("System follows the system, including when it switches at sunset.")), appearanceLabels,
        58, [&s, appearances] { return positionOf(appearances, s.appearance()); }, true,
        [&s, appearances](int i) { s.setAppearance(caseAt(appearances, i)); }));

    section->addRow(rowShell(toQString(L("Language")),
                             toQString(L("Follows the system unless you pick one here.")), true,
                             languageControl()));

    // The unit symbols are the same in every language.
    section->addRow(segRow(
        toQString(L("Temperature unit")), toQString(L("Applies everywhere, including the tray and notch.")),
        {QStringLiteral("°C"), QStringLiteral("°F")}, 52,
        [&s] { return s.temperatureUnit() == TemperatureUnit::celsius ? 0 : 1; }, true,
        [&s](int i) {
            // The getter's mapping in reverse: position 0 is Celsius and any other is Fahrenheit.
            s.setTemperatureUnit(i == 0 ? TemperatureUnit::celsius : TemperatureUnit::fahrenheit);
        }));

    // These labels are written out by hand, so they must follow the order of allUpdateChecks(); a
    // case moved there without its label would store a different choice from the one shown.
    const auto checks = allUpdateChecks();
    section->addRow(segRow(
        toQString(L("Check for updates")), toQString(L("Norlo never updates itself without telling you.")),
        {toQString(L("Daily")), toQString(L("Weekly")), toQString(L("Never"))}, 58,
        [&s, checks] { return positionOf(checks, s.updateCheck()); }, false,
        [&s, checks](int i) { s.setUpdateCheck(caseAt(checks, i)); }));
}

// Returns the language row's control: a plain label in snapshot mode, otherwise a button with a
// menu. Both show the entry found by current() and are filled in by a refresher, so they start out
// empty.
QWidget* SettingsView::languageControl() {
    AppSettings& s = *settings_;
    const std::vector<LanguageChoice::Entry> entries =
        LanguageChoice::menu(AppSettings::shippedLanguages(), L("System"));
    // The lambda owns a copy of the entries and returns a reference into it, valid only while that
    // copy of the lambda lives. A stored tag that matches no entry falls back to the first one, so
    // the menu must hold at least one entry.
    auto current = [entries, &s]() -> const LanguageChoice::Entry& {
        for (const auto& e : entries) {
            if (e.tag == s.language()) {
                return e;
            }
        }
        return entries.front();
    };
    QFont font;
    font.setPixelSize(int(languageFontSize));
    font.setWeight(QFont::Medium);

    auto* control = new QWidget;
    auto* line = new QHBoxLayout(control);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    // Snapshot mode needs only the name, so it returns before any button or menu is made.
    if (environment_.snapshotMode) {
        auto* name = new QLabel(control);
        name->setFont(font);
        line->addWidget(name);
        refreshers_.push_back([name, current](const Theme& t) {
            name->setText(toQString(current().name));
            setLabelColor(name, t.textPrimary);
        });
        return control;
    }
    auto* button = new LanguageMenuButton(control);
    button->setFont(font);
    button->setAutoRaise(true);
    // A press opens the menu at once; the button has no action of its own to trigger.
    button->setPopupMode(QToolButton::InstantPopup);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setMinimumWidth(int(languageMenuMinWidth));
    // setMenu does not take ownership, so the button is made the menu's parent and deletes it
    // along with itself.
    auto* menu = new QMenu(button);
    button->setMenu(menu);
    line->addWidget(button, 0, Qt::AlignRight);
    auto rebuild = [menu, button, entries, current, &s](const Theme& t) {
        const LanguageChoice::Entry& chosen = current();
        button->setText(toQString(chosen.name));
        button->setAccessibleName(toQString(L("Language")));
        // The name is the row's: the language chosen, which the button shows, follows it.
        button->setAccessibleDescription(toQString(chosen.name));
        QPalette palette = button->palette();
        palette.setColor(QPalette::ButtonText, t.textPrimary);
        button->setPalette(palette);
        button->setRing(t.accent);
        // Each refresh fills the menu afresh. Clearing deletes the actions the menu owns, together
        // with their connections, so entries neither pile up nor keep an old check mark.
        menu->clear();
        for (const auto& entry : entries) {
            // The check mark and three spaces keep the names lined up.
            const QString prefix = entry == chosen ? QStringLiteral("\u2713 ") : QStringLiteral("   ");
            QAction* action = menu->addAction(prefix + toQString(entry.name));
            // The handler runs long after this loop, so it keeps its own copy of the tag.
            auto tag = entry.tag;
            QObject::connect(action, &QAction::triggered, button, [&s, tag] {
                // Picking the language already in use writes nothing to the settings.
                if (tag != s.language()) {
                    s.setLanguage(tag);
                }
            });
        }
    };
    refreshers_.push_back(rebuild);
    return control;
}

void SettingsView::buildControl() {
    AppSettings& s = *settings_;
    auto* section = group(toQString(L("THE CONTROL")));
    // Position 0 is the notch band and 1 the tray; the getter and setter must agree on that order,
    // and on the order of the labels.
    auto* place = segRow(
        toQString(L("Where it lives")), QString(), {toQString(L("Notch band")), toQString(L("Tray"))}, 92,
        [&s] { return s.notchWidget() ? 0 : 1; }, true, [&s](int i) { s.setNotchWidget(i == 0); });
    section->addRow(place);

    // As with the update checks, the two labels below have to match the order of this list.
    const auto placements = allPanelPlacements();
    auto* opens = segRow(
        toQString(L("Panel opens")),
        toQString(L("Sliding out of the notch is Norlo\u2019s own motion, wherever the control lives.")),
        {toQString(L("From the notch")), toQString(L("At the icon"))}, 108,
        [&s, placements] { return positionOf(placements, s.panelPlacement()); }, true,
        [&s, placements](int i) { s.setPanelPlacement(caseAt(placements, i)); });
    section->addRow(opens);

    auto* fullscreen = toggleRow(
        toQString(L("Keep the band in fullscreen")),
        toQString(L(
            "Off, the band leaves with the menu bar when an app takes the whole screen \u2014 it is menu bar "
            "furniture. On, it stays on the notch over fullscreen apps.")),
        [&s] { return s.bandInFullscreen(); }, [&s](bool on) { s.setBandInFullscreen(on); }, false);
    section->addRow(fullscreen);

    // These rows depend on whether the band is on, so one refresher adjusts them together. Hiding
    // the fullscreen row leaves its setting as it was, and the choice is there again when the band
    // returns.
    refreshers_.push_back([&s, place, opens, fullscreen](const Theme&) {
        place->setNote(toQString(SettingsTexts::placeNote(s.notchWidget())));
        // With the band off the section ends at "Panel opens".
        opens->setDivided(s.notchWidget());
        fullscreen->setVisible(s.notchWidget());
    });
}

} // namespace norlo
