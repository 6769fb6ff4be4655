#pragma once
// The plain-style buttons of the fan controls and the panel: only the drawn face shows, never system chrome.
// Each is a real QAbstractButton, so it takes focus, clicks with the keyboard and carries an accessible name.

#include <QAbstractButton>
#include <QColor>
#include <QFont>

#include "Norlo/GUI/Kit/AccessibleButtons.h"

namespace norlo {

class EasedAnimation;

struct Theme;

// Whether the widget has focus that came from the keyboard (Tab, Backtab, a shortcut): focus rings show
// only then, not on a widget that merely got focus first or from a click.
bool hasKeyboardFocus(const QWidget* widget);
// Whether the keyboard gave `widget` the focus it has or had last, its window since closed or left: the
// ring it would show again with that focus.
bool hadKeyboardFocus(const QWidget* widget);
// The keyboard moved on inside `widget`, which keeps the focus (Tab between a control's own stops): it
// shows the keyboard's ring from now on, as if Tab had just brought the focus to it.
void markKeyboardFocus(QWidget* widget);
// Gives the focus back to `widget` (the control that opened a sheet, once the sheet closes): as the
// keyboard's, ring and all, when the keyboard opened the sheet; else as the pointer's, without one.
void restoreFocus(QWidget* widget, bool byKeys);
// Makes `button` the one Return presses inside `sheet` when the key lands on no button and nothing there
// takes it (focus in a text field, on a choice row). Return and Enter press a focused button everywhere.
void setDefaultButton(QWidget* sheet, QAbstractButton* button);
// Moves the focus on from `from` to `to` (a choice the focus follows): with the keyboard's ring when
// `from` had it, else without.
void passFocus(const QWidget* from, QWidget* to);

// A filled accent face with the label in the on-accent colour ("Take control", "Apply").
class AccentButton : public QAbstractButton {
    Q_OBJECT
public:
    AccentButton(const QString& text, const Theme& theme, double horizontalPadding, double height,
                 double radius = 9, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const Theme& theme_;
    double padding_;
    double height_;
    double radius_;
};

// A text on a face that is filled while `selected` (segments, tabs); or no fill at all when the host
// draws its own sliding highlight. One choice of its row: spoken as a radio button, checked while selected.
class SegmentButton : public QAbstractButton, public AccessibleChoice {
    Q_OBJECT
public:
    struct Look {
        double fontSize = 13;
        double height = 32;
        double horizontalPadding = 0;
        double radius = 8;
        bool fillsWhenSelected = true;
        bool expands = true; // takes an equal share of the row
    };
    // A change of selection cross-fades the label's weight and colour (and the fill) linearly.
    static constexpr double selectionSeconds = 0.2;

    SegmentButton(const QString& text, const Theme& theme, Look look, QWidget* parent = nullptr);
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    bool isChosenChoice() const override { return selected_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont font(bool selected) const;

    const Theme& theme_;
    Look look_;
    bool selected_ = false;
    EasedAnimation* selection_; // 0 not selected … 1 selected
};

// A quiet text button with no fill ("Return to Auto").
class QuietButton : public QAbstractButton {
    Q_OBJECT
public:
    QuietButton(const QString& text, const Theme& theme, double horizontalPadding, double height,
                QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const Theme& theme_;
    double padding_;
    double height_;
};

} // namespace norlo
