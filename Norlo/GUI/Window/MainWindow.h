#pragma once
// The main window: six screens chosen from a sidebar, each built by the screen factory.

#include <QMainWindow>
#include <QPointer>

#include "Norlo/AppCore/Model/SheetModel.h"
#include "Norlo/GUI/Window/WindowEnvironment.h"

class QListWidget;
class QVBoxLayout;

namespace norlo {

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int contentWidth = 1200;
    static constexpr int contentHeight = 820;
    static constexpr int minimumWidth = 720;
    static constexpr int minimumHeight = 620;

    explicit MainWindow(SheetModel& model, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void showScreen();
    void retranslate();

    QPointer<SheetModel> model_;
    WindowEnvironment environment_;
    QListWidget* sidebar_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    QPointer<QWidget> screen_;
};

// Builds (without showing) the main window over the model, centred on the primary screen; it is not
// deleted when closed.
MainWindow* makeMainWindow(SheetModel& model);

} // namespace norlo
