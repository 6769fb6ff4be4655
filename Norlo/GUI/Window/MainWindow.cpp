#include "Norlo/GUI/Window/MainWindow.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QScreen>
#include <QVBoxLayout>

#include "Norlo/AppCore/Model/SheetModel.h"
#include "Norlo/AppCore/Platform/AppEvents.h"
#include "Norlo/AppCore/Settings/AppSettings.h"
#include "Norlo/GUI/Kit/ShowsDisplayValues.h"
#include "Norlo/GUI/Window/ScreenFactory.h"
#include "NorloCore/Localization.h"

namespace norlo {

MainWindow::MainWindow(SheetModel& model, QWidget* parent) : QMainWindow(parent), model_(&model) {
    setWindowTitle("Norlo");
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(contentWidth, contentHeight);
    setMinimumSize(minimumWidth, minimumHeight);
    environment_.setTheme(Theme::current(AppSettings::shared()));

    auto* central = new QWidget(this);
    auto* row = new QHBoxLayout(central);
    sidebar_ = new QListWidget(central);
    sidebar_->setFixedWidth(200);
    row->addWidget(sidebar_);
    column_ = new QVBoxLayout();
    row->addLayout(column_, 1);
    setCentralWidget(central);

    retranslate();
    connect(sidebar_, &QListWidget::currentRowChanged, this, [this](int r) {
        if (model_ && r >= 0) {
            model_->setWindowNav(SheetModel::WindowScreen(r));
        }
    });
    connect(&model, &SheetModel::windowNavChanged, this, [this] {
        if (model_) {
            sidebar_->setCurrentRow(int(model_->windowNav()));
        }
        showScreen();
    });
    new ShowsDisplayValues(this, model);
    connect(&AppEvents::shared(), &AppEvents::norloLanguageChanged, this, &MainWindow::retranslate);
    sidebar_->setCurrentRow(int(model.windowNav()));
    showScreen();
}

void MainWindow::retranslate() {
    int current = sidebar_->currentRow();
    sidebar_->clear();
    for (auto s : allWindowScreens()) {
        sidebar_->addItem(QString::fromStdString(label(s)));
    }
    sidebar_->setCurrentRow(current < 0 ? 0 : current);
    showScreen();
}

void MainWindow::showScreen() {
    if (!model_) {
        return;
    }
    delete screen_;
    ScreenContext context{*model_, AppSettings::shared(), environment_};
    screen_ = makeScreen(model_->windowNav(), context, centralWidget());
    column_->addWidget(screen_, 0, Qt::AlignTop);
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
}

MainWindow* makeMainWindow(SheetModel& model) {
    auto* w = new MainWindow(model);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect area = screen->availableGeometry();
        w->move(area.center() - QPoint(w->width() / 2, w->height() / 2));
    }
    return w;
}

} // namespace norlo
