#include "Norlo/GUI/Kit/ChoiceKeys.h"

#include <algorithm>

#include <QAbstractButton>
#include <QKeyEvent>

#include "Norlo/GUI/Kit/AccessibleButtons.h"
#include "Norlo/GUI/Kit/PlainButtons.h"

namespace norlo {

ChoiceKeys::ChoiceKeys(QObject* owner, std::vector<QAbstractButton*> choices)
    : QObject(owner), choices_(std::move(choices)) {
    AccessibleButtons::install();
    if (!choices_.empty()) {
        // The stop takes the focus as its choices did (a click too, where they took one).
        stopPolicy_ =
            choices_.front()->focusPolicy() == Qt::NoFocus ? Qt::TabFocus : choices_.front()->focusPolicy();
    }
    for (QAbstractButton* choice : choices_) {
        choice->setFocusPolicy(Qt::NoFocus);
        choice->installEventFilter(this);
    }
    follow();
}

int ChoiceKeys::chosen() const {
    for (std::size_t i = 0; i < choices_.size(); ++i) {
        const auto* choice = dynamic_cast<const AccessibleChoice*>(choices_[i]);
        if (choice != nullptr && choice->isChosenChoice()) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

QAbstractButton* ChoiceKeys::tabStop() const {
    return tabStop_ >= 0 ? choices_[static_cast<std::size_t>(tabStop_)] : nullptr;
}

void ChoiceKeys::follow() {
    if (choices_.empty()) {
        return;
    }
    const int stop = std::max(chosen(), 0);
    if (stop == tabStop_) {
        return;
    }
    QAbstractButton* next = choices_[static_cast<std::size_t>(stop)];
    next->setFocusPolicy(stopPolicy_);
    if (QAbstractButton* before = tabStop()) {
        // The new stop takes the old one's place in the window's Tab order, wherever a view has put it.
        QWidget::setTabOrder(before, next);
        if (before->hasFocus()) {
            passFocus(before, next); // the focus follows the choice
        }
        before->setFocusPolicy(Qt::NoFocus);
    }
    tabStop_ = stop;
}

bool ChoiceKeys::step(int from, int key) {
    const int last = static_cast<int>(choices_.size()) - 1;
    if (last < 0) {
        return false;
    }
    int to = from;
    switch (key) {
    case Qt::Key_Left:
        to = std::max(0, from - 1);
        break;
    case Qt::Key_Right:
        to = std::min(last, from + 1);
        break;
    case Qt::Key_Home:
        to = 0;
        break;
    case Qt::Key_End:
        to = last;
        break;
    default:
        return false;
    }
    if (to != chosen()) {
        choices_[static_cast<std::size_t>(to)]->click();
    }
    return true;
}

bool ChoiceKeys::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) {
        return false;
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    const auto modifiers = key->modifiers() & ~Qt::KeypadModifier;
    const auto at = std::find(choices_.begin(), choices_.end(), watched);
    if (at == choices_.end()) {
        return false;
    }
    if (modifiers == Qt::NoModifier && step(static_cast<int>(at - choices_.begin()), key->key())) {
        return true;
    }
    switch (key->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        // A button would move the focus to a neighbour: the row is one stop, and what holds it (a
        // scroller) gets the arrows the row does not take.
        event->ignore();
        return true;
    default:
        return false;
    }
}

} // namespace norlo
