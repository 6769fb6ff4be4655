// Return and Enter press the button the keyboard is on, as Space does; inside a sheet, a Return that no
// control there takes presses the sheet's default button.
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "Norlo/GUI/Kit/PlainButtons.h"
#include "Norlo/GUI/Kit/Theme.h"

using namespace norlo;

namespace {

// Sends both halves of a key stroke, since Qt's buttons click on the release of Space. The events
// are built by hand to carry the auto-repeat flag, and sendEvent returns only once they are
// handled, so clicks can be counted right after.
void press(QWidget* to, int key, Qt::KeyboardModifiers modifiers, bool autoRepeat) {
    QKeyEvent down(QEvent::KeyPress, key, modifiers, QString(), autoRepeat);
    QApplication::sendEvent(to, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers, QString(), autoRepeat);
    QApplication::sendEvent(to, &up);
}

// A widget receives keyboard focus only in an active window, so the tests stop here if activation
// does not arrive in time.
bool showActive(QWidget& window) {
    window.show();
    QApplication::setActiveWindow(&window);
    return QTest::qWaitForWindowActive(&window);
}

} // namespace

TEST(ReturnKeyTest, ReturnAndEnterPressTheFocusedButton) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    const Theme& theme = Theme::dark();
    // The application's own faces, and a stock push button outside any dialog (which Qt leaves to Space).
    const std::vector<QAbstractButton*> buttons{
        new AccentButton("Apply", theme, 20, 34, 9), new QuietButton("Return to Auto", theme, 14, 34),
        new SegmentButton("Auto", theme, {}), new QPushButton("Simulate")};
    for (QAbstractButton* b : buttons) {
        // The layout hands each button to the window, which deletes it.
        layout->addWidget(b);
    }
    ASSERT_TRUE(showActive(window));
    struct Case {
        const char* what;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool autoRepeat;
        int clicks;
    };
    // The zero cases matter as much as the others: Return with Shift is not a press, and a
    // repeated key event must not click again while the key is held.
    const Case cases[] = {
        {"Return", Qt::Key_Return, Qt::NoModifier, false, 1},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, false, 1},
        {"Space, as before", Qt::Key_Space, Qt::NoModifier, false, 1},
        {"Shift+Return is not a press", Qt::Key_Return, Qt::ShiftModifier, false, 0},
        {"a held key presses once", Qt::Key_Return, Qt::NoModifier, true, 0},
    };
    for (QAbstractButton* b : buttons) {
        for (const Case& c : cases) {
            SCOPED_TRACE(b->text().toStdString() + ": " + c.what);
            b->setFocus(Qt::TabFocusReason);
            // A new spy for each case starts the count at zero. The button itself is reused, so a
            // case that left it pressed down could disturb the next one.
            QSignalSpy clicked(b, &QAbstractButton::clicked);
            press(b, c.key, c.modifiers, c.autoRepeat);
            EXPECT_EQ(clicked.count(), c.clicks);
        }
    }
}

TEST(ReturnKeyTest, ASheetsDefaultButtonTakesTheReturnNoControlTakes) {
    QDialog sheet;
    auto* layout = new QVBoxLayout(&sheet);
    const Theme& theme = Theme::dark();
    auto* name = new QLineEdit;
    auto* notes = new QPlainTextEdit;
    auto* cancel = new QuietButton("Cancel", theme, 14, 34);
    auto* save = new AccentButton("Save", theme, 20, 34, 9);
    for (QWidget* w : std::vector<QWidget*>{name, notes, cancel, save}) {
        layout->addWidget(w);
    }
    setDefaultButton(&sheet, save);
    ASSERT_TRUE(showActive(sheet));
    struct Case {
        const char* what;
        QWidget* focus;
        bool saveEnabled;
        int saves;
        int cancels;
    };
    const Case cases[] = {
        {"a text field passes Return on", name, true, 1, 0},
        {"a text of many lines keeps it", notes, true, 0, 0},
        {"a focused button is pressed itself", cancel, true, 0, 1},
        {"a disabled default is not pressed", name, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set in every case because the sheet and its widgets are shared; a state left by an
        // earlier row would otherwise change the outcome.
        save->setEnabled(c.saveEnabled);
        c.focus->setFocus(Qt::TabFocusReason);
        QSignalSpy saved(save, &QAbstractButton::clicked);
        QSignalSpy cancelled(cancel, &QAbstractButton::clicked);
        // The key goes to the focused widget first and climbs to the sheet only if that widget
        // ignores it. So the line edit's Return reaches the default button, while the notes field
        // and the Cancel button use theirs up.
        QTest::keyClick(c.focus, Qt::Key_Return);
        EXPECT_EQ(saved.count(), c.saves);
        EXPECT_EQ(cancelled.count(), c.cancels);
        // The later cases need the sheet open too, as a hidden one could not take focus.
        EXPECT_TRUE(sheet.isVisible()) << "the dialog's own Return does not close it";
    }
    // The field began empty and had the focus in one case, so exactly one line break shows that
    // its Return was typed once and that no other case's Return landed there.
    EXPECT_EQ(notes->toPlainText(), "\n");
}
