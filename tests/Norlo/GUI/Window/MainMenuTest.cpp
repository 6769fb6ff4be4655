// The main window's menu bar: there in every window the application opens, its shortcuts acting in that
// window, its Edit items acting on the focused control, its titles in the chosen language.
#include <algorithm>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "Norlo/AppCore/Platform/AppEvents.h"
#include "Norlo/AppCore/Settings/AppSettings.h"
#include "Norlo/GUI/Kit/Motion.h"
#include "Norlo/GUI/Window/AppWindowView.h"
#include "Norlo/GUI/Window/MainMenu.h"
#include "Norlo/GUI/Window/MainWindow.h"
#include "tests/Norlo/GUI/Panel/PanelTestSupport.h"
#include "tests/Norlo/GUI/Window/WindowFixture.h"

using namespace norlo;

namespace {

QStringList menuTitles(const QMenuBar& bar) {
    QStringList out;
    for (QAction* a : bar.actions()) {
        out << a->text();
    }
    return out;
}

QMenu* menuNamed(const QMenuBar& bar, const QString& title) {
    for (QAction* a : bar.actions()) {
        if (a->text() == title) {
            return a->menu();
        }
    }
    return nullptr;
}

QAction* menuAction(QMenu& menu, const QString& title) {
    for (QAction* a : menu.actions()) {
        if (a->text() == title) {
            return a;
        }
    }
    return nullptr;
}

} // namespace

// The window the panel's "Open Norlo" opens has the menu, and the shortcuts act in it: Ctrl+Q asks the
// application to quit (through its quit rules), Ctrl+, asks for the settings, Ctrl+W closes the window and
// Ctrl+0 brings it back. The content keeps its 1200 × 820 under the bar.
TEST(MainMenuTest, TheWindowThePanelOpensHasTheMenuAndItsShortcuts) {
    test::LanguageGuard english("en");
    ReduceMotionOverride still(true);
    test::PanelHarness h;
    h.tray.present = true; // the window opened from the panel, with no notice of a missing tray
    NotchPanelController& controller = h.make();
    int quits = 0;
    controller.requestQuit = [&quits] {
        ++quits;
        return false;
    };
    int settingsAsked = 0;
    const auto watch = QObject::connect(&AppEvents::shared(), &AppEvents::norloShowSettings,
                                        [&settingsAsked] { ++settingsAsked; });
    controller.openMainWindow();
    auto* window = qobject_cast<MainWindow*>(controller.mainWindow());
    ASSERT_NE(window, nullptr);
    auto* bar = qobject_cast<QMenuBar*>(window->menuWidget());
    ASSERT_NE(bar, nullptr) << "the window has no menu";
    EXPECT_EQ(menuTitles(*bar), (QStringList{"Norlo", "File", "Edit", "Window"}));
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    test::deliverPending();
    EXPECT_EQ(window->rootView()->size(), QSize(MainWindow::contentWidth, MainWindow::contentHeight));

    QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quits, 1);
    QTest::keyClick(window, Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_EQ(settingsAsked, 1);
    QTest::keyClick(window, Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(window->isVisible());
    QObject::disconnect(watch);

    // Closed, it is opened again from the panel; minimised, "Open Norlo" (Ctrl+0) brings it forward.
    controller.openMainWindow();
    ASSERT_EQ(controller.mainWindow(), window);
    QMenu* app = menuNamed(*bar, "Norlo");
    ASSERT_NE(app, nullptr);
    QAction* open = menuAction(*app, "Open Norlo");
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_0));
    window->showMinimized();
    test::deliverPending();
    open->trigger();
    test::deliverPending();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isMinimized());
}

// A language change builds the menu again in the new language; the content keeps its size.
TEST(MainMenuTest, TheMenuFollowsTheLanguage) {
    test::WindowFixture f;
    MainWindow window(*f.model, *f.harness.settings);
    window.installMainMenu({});
    auto bar = [&window] { return qobject_cast<QMenuBar*>(window.menuWidget()); };
    ASSERT_NE(bar(), nullptr);
    EXPECT_EQ(menuTitles(*bar()), (QStringList{"Norlo", "File", "Edit", "Window"}));
    f.harness.settings->setLanguage(std::string("de"));
    test::WindowFixture::settle();
    ASSERT_NE(bar(), nullptr);
    EXPECT_EQ(menuTitles(*bar()), (QStringList{"Norlo", "Datei", "Bearbeiten", "Fenster"}));
    QMenu* app = menuNamed(*bar(), "Norlo");
    ASSERT_NE(app, nullptr);
    EXPECT_NE(menuAction(*app, "Norlo beenden"), nullptr);
    window.show();
    test::WindowFixture::settle();
    EXPECT_EQ(window.rootView()->size(), QSize(MainWindow::contentWidth, MainWindow::contentHeight));
}

// "Undo", "Redo", "Cut", "Copy", "Paste" and "Select All" act on the control with the keyboard focus, and
// the menu shows which of them it can do now.
TEST(MainMenuTest, TheEditItemsActOnTheFocusedControl) {
    test::LanguageGuard english("en");
    QMainWindow window;
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    auto* field = new QLineEdit("fan curve");
    auto* note = new QLabel("The script failed (exit 1).");
    note->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    auto* other = new QWidget;
    other->setFocusPolicy(Qt::StrongFocus);
    column->addWidget(field);
    column->addWidget(note);
    column->addWidget(other);
    window.setCentralWidget(content);
    window.setMenuBar(makeMainMenu(window, {}));
    ASSERT_TRUE(test::WindowFixture::showActive(window));
    auto* bar = qobject_cast<QMenuBar*>(window.menuWidget());
    ASSERT_NE(bar, nullptr);
    QMenu* edit = menuNamed(*bar, "Edit");
    ASSERT_NE(edit, nullptr);
    const auto enabled = [edit] {
        emit edit->aboutToShow();
        QStringList out;
        for (QAction* a : edit->actions()) {
            if (!a->isSeparator() && a->isEnabled()) {
                out << a->text();
            }
        }
        emit edit->aboutToHide();
        return out;
    };
    const auto choose = [edit](const char* title) {
        QAction* a = menuAction(*edit, title);
        ASSERT_NE(a, nullptr) << title;
        a->trigger();
    };
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText("boost");

    field->setFocus();
    field->deselect();
    EXPECT_EQ(enabled(), (QStringList{"Paste", "Select All"}));
    choose("Select All");
    EXPECT_EQ(field->selectedText(), "fan curve");
    EXPECT_EQ(enabled(), (QStringList{"Cut", "Copy", "Paste", "Select All"}));
    choose("Cut");
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(clipboard->text(), "fan curve");
    choose("Undo");
    EXPECT_EQ(field->text(), "fan curve");
    choose("Redo");
    EXPECT_EQ(field->text(), "");
    clipboard->setText("boost");
    choose("Paste");
    EXPECT_EQ(field->text(), "boost");
    choose("Select All");
    choose("Copy");
    EXPECT_EQ(clipboard->text(), "boost");

    // A selectable text only copies.
    note->setFocus();
    note->setSelection(4, 6);
    EXPECT_EQ(enabled(), (QStringList{"Copy", "Select All"}));
    choose("Copy");
    EXPECT_EQ(clipboard->text(), "script");

    // A control that edits no text: nothing to do, and the field keeps its text.
    other->setFocus();
    EXPECT_EQ(enabled(), QStringList{});
    choose("Paste");
    EXPECT_EQ(field->text(), "boost");
    EXPECT_TRUE(std::ranges::all_of(edit->actions(), [](QAction* a) { return a->isEnabled(); }))
        << "the shortcuts stay on while the menu is closed";
}
