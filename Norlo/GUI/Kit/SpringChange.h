#pragma once
// A change inside the spring: a widget whose content changes (a fold, a removed row, another tab) keeps
// the height it had, then follows the interface spring to the height the new content asks for, so what
// sits below it glides instead of jumping. While it moves the widget's height is held fixed; at rest its
// own limits come back. Under reduce motion, or off screen, the new height applies at once.

#include <functional>

#include <QObject>
#include <QPointer>
#include <QWidget>

#include "Norlo/GUI/Kit/Motion.h"

namespace norlo {

class HeightSpring : public QObject {
    Q_OBJECT
public:
    // The widget's height spring, made on first use and owned by the widget.
    static HeightSpring* of(QWidget* widget, double response = Motion::standardResponse,
                            double dampingFraction = Motion::standardDamping);

    // Runs `change`, then eases the height from what it was to the new content's height.
    void change(const std::function<void()>& change);
    bool isMoving() const { return held_; }
    SpringAnimation& spring() { return *spring_; }

signals:
    // Each new height while it moves, and once at rest.
    void heightChanged(int height);

private:
    HeightSpring(QWidget* widget, double response, double dampingFraction);
    int naturalHeight() const;
    void aim();
    void hold(double height);
    void release();

    QPointer<QWidget> widget_;
    SpringAnimation* spring_;
    bool held_ = false;
    bool measuring_ = false; // between a change and the measure of its new height
    int minimum_ = 0;
    int maximum_ = QWIDGETSIZE_MAX;
};

// Runs `change` inside `widget`'s height spring.
void changeInsideSpring(QWidget* widget, const std::function<void()>& change);

} // namespace norlo
