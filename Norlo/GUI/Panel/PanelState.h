#pragma once
// Whether the panel is open. The controller writes it; the panel's view animates from it.

#include <QObject>

namespace norlo {

class PanelState : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool revealed() const { return revealed_; }
    // `animated` false: the view jumps to the new state.
    void setRevealed(bool revealed, bool animated) {
        if (revealed == revealed_) {
            return;
        }
        revealed_ = revealed;
        emit revealedChanged(revealed, animated);
    }

signals:
    void revealedChanged(bool revealed, bool animated);

private:
    bool revealed_ = false;
};

} // namespace norlo
