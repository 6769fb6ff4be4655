#include "Norlo/GUI/Onboarding/OnboardingWindow.h"

#include <QPainter>
#include <QVBoxLayout>

#include "Norlo/AppCore/Model/DiscoveryModel.h"
#include "Norlo/AppCore/Settings/AppSettings.h"
#include "Norlo/GUI/Kit/DiscoveryPane.h"
#include "Norlo/GUI/Kit/LanguageRoot.h"
#include "Norlo/GUI/Kit/Theme.h"

namespace norlo {

OnboardingWindow::OnboardingWindow(std::shared_ptr<FanService> service, AppSettings& settings,
                                   QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      discovery_(new DiscoveryModel(std::move(service), false, this)), settings_(settings) {
    setWindowTitle("Norlo"); // the product's name, never translated
    // The discovery model outlives each card: a card built in another language shows the rows lit so far.
    root_ = new LanguageRoot(
        settings,
        [this, &settings]() -> QWidget* {
            return new DiscoveryPane(*discovery_, Theme::current(settings), &settings);
        },
        this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->addWidget(root_);
    // Titled and closable only: the card decides the size.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

DiscoveryPane* OnboardingWindow::pane() const {
    return qobject_cast<DiscoveryPane*>(root_->content());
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
