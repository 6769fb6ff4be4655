#include "Norlo/GUI/Onboarding/OnboardingWindow.h"

#include <QPainter>
#include <QVBoxLayout>

#include "Norlo/AppCore/Model/DiscoveryModel.h"
#include "Norlo/AppCore/Settings/AppSettings.h"
#include "Norlo/GUI/Kit/DiscoveryPane.h"
#include "Norlo/GUI/Kit/Theme.h"

namespace norlo {

OnboardingWindow::OnboardingWindow(std::shared_ptr<FanService> service, const AppSettings& settings,
                                   QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      discovery_(new DiscoveryModel(std::move(service), false, this)), settings_(settings) {
    setWindowTitle("Norlo"); // the product's name, never translated
    pane_ = new DiscoveryPane(*discovery_, Theme::current(settings), &settings, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->addWidget(pane_);
    // Titled and closable only: the card decides the size.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void OnboardingWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Theme::current(settings_).canvas);
}

void OnboardingWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    discovery_->start(); // does nothing while running or when everything is already lit
}

} // namespace norlo
