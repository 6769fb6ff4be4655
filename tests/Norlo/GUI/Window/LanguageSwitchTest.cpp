// Choosing a language on the settings screen of a shown window: every text on screen changes at once.
#include <set>

#include <QAbstractButton>
#include <QAccessible>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "Norlo/AppCore/Settings/AppSettings.h"
#include "Norlo/GUI/Kit/PlainButtons.h"
#include "Norlo/GUI/Window/AppWindowView.h"
#include "Norlo/GUI/Window/Sidebar.h"
#include "tests/Norlo/GUI/Window/WindowFixture.h"

using namespace norlo;

namespace {

// What the window shows and says: the texts of its visible labels and buttons and the accessible names
// and descriptions of its visible widgets.
std::set<QString> shownTexts(QWidget& root) {
    std::set<QString> out;
    for (QWidget* w : root.findChildren<QWidget*>()) {
        // Visibility is asked relative to root, so a widget counts when it would show along with
        // root, and hidden ones add no texts.
        if (!w->isVisibleTo(&root)) {
            continue;
        }
        if (auto* label = qobject_cast<QLabel*>(w)) {
            out.insert(label->text());
        }
        if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            out.insert(button->text());
        }
        // The accessible texts add wording a control need not draw: the collapse button is checked
        // by its accessible name below.
        if (QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w)) {
            out.insert(a->text(QAccessible::Name));
            out.insert(a->text(QAccessible::Description));
        }
    }
    return out;
}

// Matches the accessible name in either language, so the same lookup works before and after the
// switch. Returns the first visible button that has a menu, or null. Look it up again after a
// change of language, because the rebuild replaces the button.
QToolButton* languageMenu(QWidget& root) {
    for (auto* button : root.findChildren<QToolButton*>()) {
        if (button->isVisibleTo(&root) && button->menu() &&
            (button->accessibleName() == "Language" || button->accessibleName() == "Sprache")) {
            return button;
        }
    }
    return nullptr;
}

// Triggers the first item whose trimmed text ends in the name, so "Deutsch" matches even with
// something in front of it. A missing item fails the test but ends only this helper; the caller
// runs on.
void choose(QToolButton& menuButton, const QString& name) {
    for (QAction* action : menuButton.menu()->actions()) {
        if (action->text().trimmed().endsWith(name)) {
            // The loop ends right after the trigger, since the change of language can replace the
            // menu being walked.
            action->trigger();
            return;
        }
    }
    FAIL() << "no menu item " << name.toStdString();
}

TEST(LanguageSwitchTest, ChoosingALanguageRetitlesTheOpenWindowAtOnce) {
    test::WindowFixture f;
    AppSettings& settings = *f.harness.settings;
    f.model->setWindowNav(SheetModel::WindowScreen::settings);
    AppWindowView view(*f.model, settings);
    view.resize(1200, 820);
    view.show();
    test::WindowFixture::settle();

    // English before: the sidebar, the settings screen and the accessible names.
    const std::set<QString> english = {"Overview", "Fans",       "Settings", "Collapse sidebar",
                                       "GENERAL",  "Appearance", "Language", "Show in taskbar"};
    const std::set<QString> german = {
        "Übersicht", "Lüfter",           "Einstellungen", "Seitenleiste einklappen",
        "ALLGEMEIN", "Erscheinungsbild", "Sprache",       "In der Taskleiste zeigen"};
    auto before = shownTexts(view);
    for (const QString& text : english) {
        EXPECT_TRUE(before.contains(text)) << "missing before: " << text.toStdString();
    }

    QToolButton* menu = languageMenu(view);
    ASSERT_NE(menu, nullptr);
    choose(*menu, "Deutsch");
    // Pending events run first, so the window is in German when its texts are read. From here on
    // menu may point to a deleted button.
    test::WindowFixture::settle();
    EXPECT_EQ(f.model->windowNav(), SheetModel::WindowScreen::settings) << "the screen stays";
    auto after = shownTexts(view);
    for (const QString& text : german) {
        EXPECT_TRUE(after.contains(text)) << "missing in German: " << text.toStdString();
    }
    // Finding the German words is not enough: English left beside them would pass the loop above.
    // None of the eight English texts is spelt like a German one, so each must be gone.
    for (const QString& text : english) {
        EXPECT_FALSE(after.contains(text)) << "still English: " << text.toStdString();
    }
    EXPECT_EQ(view.sidebar()->collapseButton()->accessibleName(), "Seitenleiste einklappen");
    ASSERT_NE(languageMenu(view), nullptr);
    EXPECT_EQ(languageMenu(view)->text(), "Deutsch");

    // And back to following the system, which the fixture keeps English.
    settings.setLanguage(std::string("en"));
    test::WindowFixture::settle();
    auto back = shownTexts(view);
    for (const QString& text : english) {
        EXPECT_TRUE(back.contains(text)) << "missing after switching back: " << text.toStdString();
    }
}

// Choosing a language from the keyboard rebuilds the window around the menu: the keyboard stays on it.
TEST(LanguageSwitchTest, TheKeyboardStaysOnTheLanguageMenu) {
    test::WindowFixture f;
    f.model->setWindowNav(SheetModel::WindowScreen::settings);
    AppWindowView view(*f.model, *f.harness.settings);
    ASSERT_TRUE(test::WindowFixture::showActive(view));
    QToolButton* menu = languageMenu(view);
    ASSERT_NE(menu, nullptr);
    menu->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(hasKeyboardFocus(menu));
    // A QPointer turns null when its object is destroyed, so it can prove the old button is gone
    // where the raw pointer would only dangle.
    const QPointer<QToolButton> old = menu;
    choose(*menu, "Deutsch");
    test::WindowFixture::settle();
    // An object released with deleteLater goes only when its DeferredDelete event is delivered,
    // which processing events outside a running loop can leave queued. Sending it here makes the
    // null check below dependable.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(old.isNull()); // built again in German
    // Two nulls would compare equal here, so the next line also asks that the menu exists.
    EXPECT_EQ(QApplication::focusWidget(), languageMenu(view));
    EXPECT_TRUE(languageMenu(view) != nullptr && hasKeyboardFocus(languageMenu(view))) << "with its ring";
}

} // namespace
