#pragma once
// Whether the window a view sits in is actually visible, so animations can pause while it is hidden,
// minimised or covered. Absent until a probe has a window to report on.

#include <optional>

#include <QObject>

namespace norlo {

class WindowPresence : public QObject {
    Q_OBJECT
public:
    explicit WindowPresence(QObject* parent = nullptr) : QObject(parent) {}

    std::optional<bool> onScreen() const { return onScreen_; }

    // Stores a new value and publishes only when it differs (absent differs from both true and false).
    // Called by the presence probe of the view layer.
    void report(std::optional<bool> value) {
        if (value == onScreen_) {
            return;
        }
        onScreen_ = value;
        emit onScreenChanged();
    }

signals:
    void onScreenChanged();

private:
    std::optional<bool> onScreen_;
};

} // namespace norlo
