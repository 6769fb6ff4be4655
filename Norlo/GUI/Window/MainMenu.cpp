/*
 * Builds the menu bar and connects each item to the window itself, to a callback from
 * MainMenuCommands or, for the Edit menu, to EditCommands. makeMainMenu copies the callbacks into
 * its actions, so the caller's struct may go once it returns; the window is captured by reference
 * instead and is also the receiver of the actions, so their connections end with it. The Edit
 * items are enabled or disabled as their menu opens and all enabled again as it closes.
 */
#include "Norlo/GUI/Window/MainMenu.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

#include "Norlo/GUI/Kit/QtText.h"
#include "Norlo/GUI/Window/EditCommands.h"
#include "NorloCore/Localization.h"

namespace norlo {

namespace {

// Calling an empty std::function throws std::bad_function_call, so a command left unset makes its
// item do nothing.
void call(const std::function<void()>& command) {
    if (command) {
        command();
    }
}

void addEditItems(QMenu& edit, QMainWindow& window) {
    struct Item {
        const char* title;
        const char* keys;
        EditCommand command;
    };
    const Item undo[] = {{Lkey("Undo"), "Ctrl+Z", EditCommand::undo},
                         {Lkey("Redo"), "Ctrl+Shift+Z", EditCommand::redo}};
    const Item clipboard[] = {{Lkey("Cut"), "Ctrl+X", EditCommand::cut},
                              {Lkey("Copy"), "Ctrl+C", EditCommand::copy},
                              {Lkey("Paste"), "Ctrl+V", EditCommand::paste},
                              {Lkey("Select All"), "Ctrl+A", EditCommand::selectAll}};
    QList<std::pair<QAction*, EditCommand>> items;
    const auto add = [&](const Item& item) {
        // The command is captured by value: `item` refers to a table local to addEditItems, which
        // is gone by the time the action runs.
        QAction* action =
            edit.addAction(toQString(L(item.title)), QKeySequence(QString::fromLatin1(item.keys)), &window,
                           [&window, command = item.command] { EditCommands::perform(&window, command); });
        items.append({action, item.command});
    };
    for (const Item& item : undo) {
        add(item);
    }
    edit.addSeparator();
    for (const Item& item : clipboard) {
        add(item);
    }
    // As the menu opens, each item says whether the focused control can carry it out. A shortcut reaches a
    // text field before the menu (the field takes its own editing keys), so the keys need no such check.
    QObject::connect(&edit, &QMenu::aboutToShow, &edit, [&window, items] {
        // The lambda holds its own copy of the list, since the local one ends with addEditItems;
        // the actions belong to the menu, which is also the context of the connection.
        for (const auto& [action, command] : items) {
            action->setEnabled(EditCommands::canPerform(&window, command));
        }
    });
    // A disabled QAction ignores its shortcut too. Without this, "Paste" greyed out while a label
    // had the focus would keep Ctrl+V dead after the focus moved on.
    QObject::connect(&edit, &QMenu::aboutToHide, &edit, [items] {
        for (const auto& [action, command] : items) {
            action->setEnabled(true);
        }
    });
}

} // namespace

QMenuBar* makeMainMenu(QMainWindow& window, const MainMenuCommands& commands) {
    auto* bar = new QMenuBar(&window);
    QMenu* app = bar->addMenu(QStringLiteral("Norlo"));
    app->addAction(toQString(L("About Norlo")), &window, [&window] {
        QMessageBox::about(&window, QStringLiteral("Norlo"),
                           "Norlo " + QString::fromStdString(NORLO_VERSION));
    });
    app->addSeparator();
    app->addAction(toQString(L("Settings\xE2\x80\xA6")), QKeySequence(QStringLiteral("Ctrl+,")), &window,
                   [open = commands.openSettings] { call(open); });
    app->addAction(toQString(L("Open Norlo")), QKeySequence(QStringLiteral("Ctrl+0")), &window,
                   [open = commands.openWindow] { call(open); });
    app->addSeparator();
    // The callback takes the place of the plain hide rather than running before it.
    app->addAction(toQString(L("Hide Norlo")), QKeySequence(QStringLiteral("Ctrl+H")), &window,
                   [&window, hide = commands.hide] { hide ? hide() : window.hide(); });
    app->addSeparator();
    app->addAction(toQString(L("Quit Norlo")), QKeySequence(QStringLiteral("Ctrl+Q")), &window,
                   [quit = commands.quit] { call(quit); });

    QMenu* file = bar->addMenu(toQString(L("File")));
    file->addAction(toQString(L("Close")), QKeySequence(QStringLiteral("Ctrl+W")), &window, &QWidget::close);

    QMenu* edit = bar->addMenu(toQString(L("Edit")));
    addEditItems(*edit, window);

    QMenu* windows = bar->addMenu(toQString(L("Window")));
    windows->addAction(
        toQString(L("Minimize")), QKeySequence(QStringLiteral("Ctrl+M")), &window,
        [&window, minimize = commands.minimize] { minimize ? minimize() : window.showMinimized(); });
    // A toggle: the state is read at the click, so a window maximised by other means is restored
    // as well.
    windows->addAction(toQString(L("Zoom")), &window,
                       [&window] { window.isMaximized() ? window.showNormal() : window.showMaximized(); });
    return bar;
}

} // namespace norlo
