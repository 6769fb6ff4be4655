#pragma once
// The sheets over the window, opened as a person opens them, for the keyboard tests.

#include <functional>

#include <QAbstractButton>
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include "Norlo/GUI/Control/PresetEditor.h"
#include "Norlo/GUI/Control/PresetsScreen.h"
#include "Norlo/GUI/History/HistoryCardGrid.h"
#include "Norlo/GUI/History/HistoryScreen.h"
#include "Norlo/GUI/Window/AppWindowView.h"
#include "tests/Norlo/GUI/Window/WindowFixture.h"

namespace norlo::test {

// Opens the preset editor (switched to a curve of its own, so its plot shows) from the presets screen's new
// tile, then the chart editor from the history grid's tile, and hands `check` each sheet's window once it
// is the active one. The preset editor is cancelled afterwards.
inline void withEachSheet(AppWindowView& view, SheetModel& model,
                          const std::function<void(QWidget*)>& check) {
    using WS = SheetModel::WindowScreen;
    const auto checkSheet = [&](QWidget* sheet) {
        ASSERT_NE(sheet, nullptr);
        QWidget* window = sheet->window();
        QApplication::setActiveWindow(window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        WindowFixture::settle();
        check(window);
    };
    {
        SCOPED_TRACE("preset editor");
        model.setWindowNav(WS::presets);
        WindowFixture::settle();
        auto* presets = view.findChild<PresetsScreen*>();
        ASSERT_NE(presets, nullptr);
        presets->newPresetTile()->click();
        WindowFixture::settle();
        PresetEditor* editor = presets->editor();
        ASSERT_NE(editor, nullptr);
        editor->modeButton()->click();
        WindowFixture::settle();
        checkSheet(editor);
        editor->cancelButton()->click();
        WindowFixture::settle();
    }
    {
        SCOPED_TRACE("chart editor");
        model.setWindowNav(WS::history);
        WindowFixture::settle();
        auto* history = view.findChild<HistoryScreen*>();
        ASSERT_NE(history, nullptr);
        history->grid()->tile()->click();
        WindowFixture::settle();
        checkSheet(history->editorSheet());
    }
}

} // namespace norlo::test
