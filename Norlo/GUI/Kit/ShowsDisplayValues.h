#pragma once
// Tells the model while a view that shows its display values is on screen, so that the display frame runs
// only then: registered while the widget is visible and its window in sight (`WindowSight`), released when
// it hides, its window goes out of sight, or it goes away. Parented to the widget; create one per such
// view:
//
//     new ShowsDisplayValues(this, model);

#include <QObject>
#include <QPointer>

class QWidget;

namespace norlo {

class SheetModel;
class WindowSight;

class ShowsDisplayValues : public QObject {
    Q_OBJECT
public:
    ShowsDisplayValues(QWidget* view, SheetModel& model);
    ~ShowsDisplayValues() override;

    bool registered() const { return registered_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void update();

    QPointer<QWidget> view_;
    QPointer<QWidget> window_;
    QPointer<WindowSight> sight_;
    QPointer<SheetModel> model_;
    bool registered_ = false;
};

} // namespace norlo
