#pragma once
// The Edit menu's commands, carried out by the control that has the keyboard focus in a window: a text
// field, a text area, the field of a spin box or an editable pull-down, or a label whose text can be
// selected. A control that cannot carry a command out leaves it to its ancestors; none at all, and
// nothing happens.

class QWidget;

namespace norlo {

enum class EditCommand { undo, redo, cut, copy, paste, selectAll };

namespace EditCommands {

// Whether the focused control of `window` (or the nearest ancestor that edits text) can carry out
// `command` now: what the menu item's enabled state shows.
bool canPerform(const QWidget* window, EditCommand command);
// Carries `command` out on that control; false when none could.
bool perform(QWidget* window, EditCommand command);

} // namespace EditCommands

} // namespace norlo
