#pragma once
// The keyboard's way through a row of choices drawn side by side (segments, tabs, chips): the row is one
// Tab stop, the chosen choice (the first while none is chosen); Left, Right, Home and End choose the choice
// they reach, as a tap on it would, and the focus follows the choice. Up and Down are left to whatever holds
// the row. Each choice is an AccessibleChoice, so a screen reader hears a radio button of the row's group,
// checked while chosen.

#include <vector>

#include <QObject>

class QAbstractButton;

namespace norlo {

class ChoiceKeys : public QObject {
    Q_OBJECT
public:
    // `choices` in the order the arrows walk them; each must be an AccessibleChoice. Their owner tells the
    // keys when the choice changes (follow).
    ChoiceKeys(QObject* owner, std::vector<QAbstractButton*> choices);

    // The chosen choice may have changed: it becomes the row's Tab stop, and the focus goes with it.
    void follow();
    // A key on the choice at `from`: taps the choice it leads to. False for a key that is not the row's.
    // At either end the key stops; reaching the chosen choice again taps nothing.
    bool step(int from, int key);
    // The choice that is the row's Tab stop now.
    QAbstractButton* tabStop() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int chosen() const;

    std::vector<QAbstractButton*> choices_;
    Qt::FocusPolicy stopPolicy_ = Qt::TabFocus;
    int tabStop_ = -1;
};

} // namespace norlo
