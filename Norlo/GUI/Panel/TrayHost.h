#pragma once
// Whether the desktop has a tray for the status icon, as the panel's controller reads it: a yes or no once
// known, and word whenever it changes.

#include <QObject>

namespace norlo {

class TrayHost : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Whether a tray exists now. Before the first answer (`known()` false) there is none.
    virtual bool available() const = 0;
    // Whether the first answer has come.
    virtual bool known() const = 0;

signals:
    // The answer, or whether there is one, changed.
    void changed();
};

} // namespace norlo
