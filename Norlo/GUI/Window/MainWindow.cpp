#include "Norlo/GUI/Window/MainWindow.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QVBoxLayout>

#include "Norlo/AppCore/Platform/AppEvents.h"
#include "Norlo/AppCore/Settings/AppSettings.h"
#include "Norlo/AppCore/Model/SheetModel.h"
#include "NorloCore/Localization.h"
#include "NorloCore/NumberFormat.h"
#include "NorloCore/TemperatureUnit.h"

namespace norlo {

namespace {

const char* screenTitles[] = {"Overview", "Fans", "Presets", "Sensors", "History", "Settings"};

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

} // namespace

MainWindow::MainWindow(SheetModel& model, QWidget* parent) : QMainWindow(parent), model_(&model) {
    setWindowTitle("Norlo");
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(contentWidth, contentHeight);
    setMinimumSize(minimumWidth, minimumHeight);

    auto* central = new QWidget(this);
    auto* row = new QHBoxLayout(central);
    sidebar_ = new QListWidget(central);
    sidebar_->setFixedWidth(200);
    row->addWidget(sidebar_);
    auto* column = new QVBoxLayout();
    title_ = new QLabel(central);
    QFont f = title_->font();
    f.setPixelSize(22);
    f.setBold(true);
    title_->setFont(f);
    body_ = new QLabel(central);
    body_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    body_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    body_->setWordWrap(true);
    column->addWidget(title_);
    column->addWidget(body_, 1);
    row->addLayout(column, 1);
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
        refresh();
    });
    connect(&model, &SheetModel::changed, this, &MainWindow::refresh);
    connect(&model, &SheetModel::displayChanged, this, &MainWindow::refresh);
    connect(&AppEvents::shared(), &AppEvents::norloLanguageChanged, this, &MainWindow::retranslate);
    sidebar_->setCurrentRow(int(model.windowNav()));
    refresh();
}

void MainWindow::retranslate() {
    int current = sidebar_->currentRow();
    sidebar_->clear();
    for (const char* t : screenTitles) {
        sidebar_->addItem(q(L(t)));
    }
    sidebar_->setCurrentRow(current < 0 ? 0 : current);
    refresh();
}

void MainWindow::refresh() {
    // The model moves ten times a second; a hidden or minimised window has nothing to show.
    if (!model_ || !isVisible() || isMinimized()) {
        return;
    }
    const SheetModel& m = *model_;
    title_->setText(q(L(screenTitles[int(m.windowNav())])));
    TemperatureUnit unit = AppSettings::shared().temperatureUnit();
    QString text = q(m.summary()) + "\n\n";
    text += q(L("Temperature")) + ": " + q(formatTemperature(unit, m.displayTemp(), 1)) + "\n";
    auto fans = m.service().fans();
    for (size_t i = 0; i < fans.size(); ++i) {
        double rpm = i < m.fanDisplayRpms().size() ? m.fanDisplayRpms()[i] : 0;
        text += q(fans[i].displayName()) + ": " + q(formatRPM(rpm)) + " RPM\n";
    }
    if (auto label = m.leaseLabel()) {
        text += "\n" + q(*label) + "\n";
    }
    if (m.windowNav() == SheetModel::WindowScreen::sensors ||
        m.windowNav() == SheetModel::WindowScreen::overview) {
        text += "\n";
        for (const auto& s : m.sensorsList()) {
            text += q(s.displayName()) + "  " + q(formatTemperature(unit, s.temp, 1)) + "\n";
        }
    }
    if (text != body_->text()) {
        body_->setText(text);
    }
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    refresh();
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        refresh();
    }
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
