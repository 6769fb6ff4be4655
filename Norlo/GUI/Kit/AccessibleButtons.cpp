/*
 * Gives the application's buttons, and the widgets that hold them, their accessible interfaces.
 * install() registers a factory that Qt asks when an object's interface is first needed; it picks
 * the interface from the object's type and mix-in classes, and returns null to leave other objects
 * to Qt. State is read from the button at each query, and the announceChoice() calls tell
 * listeners to query again.
 */
#include "Norlo/GUI/Kit/AccessibleButtons.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>

#include "Norlo/GUI/Kit/AccessibleElements.h"

namespace norlo {

namespace {

// The application's own buttons: declared in its namespace, or plain subclasses without a class name of
// their own. Qt's stock buttons keep their stock interfaces.
bool isOwnButton(QObject* object) {
    if (qobject_cast<QAbstractButton*>(object) == nullptr) {
        return false;
    }
    // A subclass without Q_OBJECT reports its nearest base that has it. A direct subclass of
    // QAbstractButton therefore passes, while one of QPushButton reports "QPushButton" and keeps
    // the stock interface.
    const QByteArray name(object->metaObject()->className());
    return name == "QAbstractButton" || name.startsWith("norlo::");
}

// A cross-cast: the mix-in is not a QObject, so qobject_cast cannot find it. Null when the object
// lacks it.
const AccessibleListEntry* entryOf(const QObject* object) {
    return dynamic_cast<const AccessibleListEntry*>(object);
}

const AccessibleChoice* choiceOf(const QObject* object) {
    return dynamic_cast<const AccessibleChoice*>(object);
}

// The mix-ins win over the checkable flag, and a list entry over a choice. The role is passed on
// once, at construction, so a later setCheckable() changes the state reported but not the role.
QAccessible::Role roleOf(const QAbstractButton* button) {
    if (entryOf(button) != nullptr) {
        return QAccessible::ListItem;
    }
    if (choiceOf(button) != nullptr) {
        return QAccessible::RadioButton;
    }
    if (!button->isCheckable()) {
        return QAccessible::Button;
    }
    return button->autoExclusive() ? QAccessible::RadioButton : QAccessible::CheckBox;
}

class OwnButtonInterface : public QAccessibleWidget {
public:
    explicit OwnButtonInterface(QAbstractButton* button) : QAccessibleWidget(button, roleOf(button)) {}

    QString text(QAccessible::Text t) const override {
        QString s = QAccessibleWidget::text(t);
        // Falls back to the button's caption only when the base finds no name, so an explicit
        // accessible name wins.
        if (t == QAccessible::Name && s.isEmpty()) {
            s = button()->text();
        }
        return s;
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = button()->isCheckable();
        s.checked = button()->isChecked();
        s.pressed = button()->isDown();
        if (const AccessibleListEntry* entry = entryOf(button())) {
            s.selectable = true;
            s.selected = entry->isChosenEntry();
        }
        if (const AccessibleChoice* choice = choiceOf(button())) {
            // Checked, as a radio button is; choosing it again is allowed, so it stays pressable.
            s.checkable = true;
            // Replaces the button's own checked flag, which need not follow the choice.
            s.checked = choice->isChosenChoice();
        }
        return s;
    }
    QStringList actionNames() const override {
        QStringList names;
        if (widget()->isEnabled()) {
            // Follows the real button, not the state above: a choice on a button that is not
            // checkable offers press.
            names << (button()->isCheckable() ? toggleAction() : pressAction());
        }
        return names + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override {
        // Either name is accepted, whichever was offered. A disabled button swallows the action
        // instead of passing it to the base.
        if (name == toggleAction() || name == pressAction()) {
            if (widget()->isEnabled()) {
                button()->click();
            }
            return;
        }
        QAccessibleWidget::doAction(name);
    }

private:
    // The cast holds because the constructor accepts nothing but a QAbstractButton.
    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
};

// The class name goes unused, since the object itself settles the answer. Buttons are tested
// first, so a button is never taken for a holder.
QAccessibleInterface* makeOwnButtonInterface(const QString& /*className*/, QObject* object) {
    if (isOwnButton(object)) {
        return new OwnButtonInterface(static_cast<QAbstractButton*>(object));
    }
    // A plain holder of list entries: spoken as the list, its entries as its children.
    if (object != nullptr && object->isWidgetType() &&
        dynamic_cast<AccessibleEntryList*>(object) != nullptr) {
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::List);
    }
    if (object != nullptr && object->isWidgetType() &&
        dynamic_cast<AccessibleChoiceGroup*>(object) != nullptr) {
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Grouping);
    }
    return nullptr;
}

} // namespace

void AccessibleButtons::install() {
    installAccessibleFactory<makeOwnButtonInterface>();
}

void AccessibleListEntry::announceChoice(QWidget* entry) {
    if (entry == nullptr || !QAccessible::isActive()) {
        return;
    }
    QAccessible::State changed;
    // The event's state marks which flag changed, not its new value, so this is also right for an
    // entry that has just lost its selection.
    changed.selected = true;
    QAccessibleStateChangeEvent event(entry, changed);
    QAccessible::updateAccessibility(&event);
}

void AccessibleChoice::announceChoice(QWidget* choice) {
    if (choice == nullptr || !QAccessible::isActive()) {
        return;
    }
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent event(choice, changed);
    QAccessible::updateAccessibility(&event);
}

} // namespace norlo
