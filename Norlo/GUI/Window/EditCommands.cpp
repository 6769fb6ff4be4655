/*
 * Answers whether an edit command such as copy or undo can act on the text control that has a
 * window's focus, and carries it out on request. Both public methods run the same path, dispatch()
 * to onControl() to the helper for that kind of control, and differ only in the perform flag. With
 * the flag off, a helper evaluates its conditions and changes nothing; with it on, it tests the
 * same conditions first, so what is offered and what is done cannot drift apart. No state is kept
 * between calls.
 */
#include "Norlo/GUI/Window/EditCommands.h"

#include <optional>

#include <QAbstractSpinBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace norlo {

namespace {

bool clipboardHasText() {
    // mimeData() may return null, so the pointer is tested before it is asked for text.
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data != nullptr && data->hasText();
}

// A password field shows no text to copy away.
bool showsItsText(const QLineEdit& field) {
    // Every other echo mode, not just Password, rules out cut and copy; paste and select all don't
    // ask this.
    return field.echoMode() == QLineEdit::Normal;
}

bool lineEdit(QLineEdit& field, EditCommand command, bool perform) {
    switch (command) {
    case EditCommand::undo:
        // The pattern of all these cases: the conditions come first, then !perform ends a query
        // with true. Otherwise the comma expression runs the slot, which returns nothing, and
        // yields true.
        return field.isUndoAvailable() && (!perform || (field.undo(), true));
    case EditCommand::redo:
        return field.isRedoAvailable() && (!perform || (field.redo(), true));
    case EditCommand::cut:
        return field.hasSelectedText() && !field.isReadOnly() && showsItsText(field) &&
               (!perform || (field.cut(), true));
    case EditCommand::copy:
        return field.hasSelectedText() && showsItsText(field) && (!perform || (field.copy(), true));
    case EditCommand::paste:
        return !field.isReadOnly() && clipboardHasText() && (!perform || (field.paste(), true));
    case EditCommand::selectAll:
        return !field.text().isEmpty() && (!perform || (field.selectAll(), true));
    }
    return false;
}

// QTextEdit and QPlainTextEdit share these slots and queries without a common base that has them.
template <typename Area> bool textArea(Area& area, EditCommand command, bool perform) {
    const bool selection = area.textCursor().hasSelection();
    switch (command) {
    case EditCommand::undo:
        return !area.isReadOnly() && area.document()->isUndoAvailable() && (!perform || (area.undo(), true));
    case EditCommand::redo:
        return !area.isReadOnly() && area.document()->isRedoAvailable() && (!perform || (area.redo(), true));
    case EditCommand::cut:
        return selection && !area.isReadOnly() && (!perform || (area.cut(), true));
    case EditCommand::copy:
        return selection && (!perform || (area.copy(), true));
    case EditCommand::paste:
        // canPaste() covers both the read-only state and the clipboard's content, so neither is
        // tested here.
        return area.canPaste() && (!perform || (area.paste(), true));
    case EditCommand::selectAll:
        return !area.document()->isEmpty() && (!perform || (area.selectAll(), true));
    }
    return false;
}

bool label(QLabel& text, EditCommand command, bool perform) {
    // Either flag is enough: text selectable only by keyboard can still be copied.
    if (!(text.textInteractionFlags() & Qt::TextSelectableByMouse) &&
        !(text.textInteractionFlags() & Qt::TextSelectableByKeyboard)) {
        return false;
    }
    switch (command) {
    case EditCommand::copy:
        if (!text.hasSelectedText()) {
            return false;
        }
        if (perform) {
            // QLabel has no public copy slot, so the selection is put on the clipboard by hand.
            QGuiApplication::clipboard()->setText(text.selectedText());
        }
        return true;
    case EditCommand::selectAll:
        if (text.text().isEmpty()) {
            return false;
        }
        if (perform) {
            text.setSelection(0, int(text.text().size()));
        }
        return true;
    default:
        return false;
    }
}

// The command on `control` when it edits or shows selectable text; nullopt when it is no such control.
std::optional<bool> onControl(QWidget* control, EditCommand command, bool perform) {
    if (auto* field = qobject_cast<QLineEdit*>(control)) {
        return lineEdit(*field, command, perform);
    }
    if (auto* area = qobject_cast<QTextEdit*>(control)) {
        return textArea(*area, command, perform);
    }
    if (auto* area = qobject_cast<QPlainTextEdit*>(control)) {
        return textArea(*area, command, perform);
    }
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(control)) {
        // QAbstractSpinBox keeps its lineEdit() accessor protected, so the field is looked up
        // among the direct children.
        if (auto* field = spin->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly)) {
            return lineEdit(*field, command, perform);
        }
    }
    // A combo box that isn't editable has no line edit and falls through to nullopt, leaving the
    // command to its parents.
    if (auto* box = qobject_cast<QComboBox*>(control); box != nullptr && box->lineEdit() != nullptr) {
        return lineEdit(*box->lineEdit(), command, perform);
    }
    if (auto* text = qobject_cast<QLabel*>(control)) {
        return label(*text, command, perform);
    }
    return std::nullopt;
}

// Walks from the focused control up to the window, as a key press does; the first control that edits
// text answers, whether or not it can carry the command out now.
bool dispatch(const QWidget* window, EditCommand command, bool perform) {
    if (window == nullptr) {
        return false;
    }
    for (QWidget* w = window->focusWidget(); w != nullptr; w = w->parentWidget()) {
        // This tests whether there is an answer, not whether it is true. Paste on a focused
        // read-only QLineEdit gives false, and that ends the walk without asking its parents.
        if (auto answer = onControl(w, command, perform)) {
            return *answer;
        }
        // The window itself has been asked by now; stopping here keeps the walk from going on into
        // the window's own parent.
        if (w == window) {
            break;
        }
    }
    return false;
}

} // namespace

bool EditCommands::canPerform(const QWidget* window, EditCommand command) {
    return dispatch(window, command, false);
}

bool EditCommands::perform(QWidget* window, EditCommand command) {
    return dispatch(window, command, true);
}

} // namespace norlo
