#pragma once
// The main window: six screens chosen from a sidebar. Until the screens themselves exist, each shows the
// model's live state in plain text so the window is useful from the start.

#include <QMainWindow>
#include <QPointer>

#include "Norlo/AppCore/Model/SheetModel.h"

class QLabel;
class QListWidget;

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
    void refresh();
    void retranslate();

    QPointer<SheetModel> model_;
    QListWidget* sidebar_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* body_ = nullptr;
};

// Builds (without showing) the main window over the model, centred on the primary screen; it is not
// deleted when closed.
MainWindow* makeMainWindow(SheetModel& model);

} // namespace norlo
