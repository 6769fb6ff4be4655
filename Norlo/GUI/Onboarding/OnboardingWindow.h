#pragma once
// The stand-alone onboarding window: the discovery card on the scheme's canvas, in a titled window that
// can only be closed. It starts the reveal when it is shown, and builds the card again in the new language
// after a language change (the reveal carries on where it was).

#include <memory>

#include <QWidget>

namespace norlo {

class AppSettings;
class DiscoveryModel;
class DiscoveryPane;
class FanService;
class LanguageRoot;

class OnboardingWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int padding = 24;

    // Discovers the readings of `service` (revealed one by one, never all at once).
    OnboardingWindow(std::shared_ptr<FanService> service, AppSettings& settings, QWidget* parent = nullptr);
    DiscoveryModel& discovery() const { return *discovery_; }
    // The card now shown (a new one after each language change).
    DiscoveryPane* pane() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    DiscoveryModel* discovery_;
    const AppSettings& settings_;
    LanguageRoot* root_ = nullptr;
};

} // namespace norlo
