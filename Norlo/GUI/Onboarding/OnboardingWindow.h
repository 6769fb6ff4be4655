#pragma once
// The stand-alone onboarding window: the discovery card on the scheme's canvas, in a titled window that
// can only be closed. It starts the reveal when it is shown.

#include <memory>

#include <QWidget>

namespace norlo {

class AppSettings;
class DiscoveryModel;
class DiscoveryPane;
class FanService;

class OnboardingWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int padding = 24;

    // Discovers the readings of `service` (revealed one by one, never all at once).
    OnboardingWindow(std::shared_ptr<FanService> service, const AppSettings& settings,
                     QWidget* parent = nullptr);
    DiscoveryModel& discovery() const { return *discovery_; }
    DiscoveryPane* pane() const { return pane_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    DiscoveryModel* discovery_;
    const AppSettings& settings_;
    DiscoveryPane* pane_ = nullptr;
};

} // namespace norlo
