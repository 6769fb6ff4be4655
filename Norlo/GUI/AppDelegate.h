#pragma once
// Finishes start-up of the desktop application and answers its application-level events: the menu
// commands, norlo:// URLs, a second launch (reopen), and quitting.

#include <memory>
#include <optional>

#include <QObject>
#include <QPointer>

#include <QWidget>

#include "Norlo/AppCore/Model/SheetModel.h"
#include "Norlo/AppCore/Platform/ActivationChannel.h"
#include "Norlo/AppCore/Services/RemoteControl.h"
#include "Norlo/GUI/Panel/NotchPanelController.h"
#include <QStringList>

#include "Norlo/GUI/Kit/GuiPlatformShell.h"
#include "NorloSMC/FanService.h"

class QSocketNotifier;
class QWidget;

namespace norlo {

class ControlListener;

class AppDelegate : public QObject {
    Q_OBJECT
public:
    explicit AppDelegate(QObject* parent = nullptr);
    ~AppDelegate() override;

    // Start-up, in order: root trace, language, menu, appearance, icon, service, model, remote control,
    // control listener, observers, window or tray.
    void didFinishLaunching();
    // norlo:// URLs, each performed as a remote command; a refused one brings the application forward.
    void openURLs(const QStringList& urls);
    // A second launch asked this copy to come forward.
    void reopen();
    // Every user quit path (menu, tray, shortcut) comes here; it may ask first.
    void requestQuit();
    // Logout, shut-down or Ctrl-C (SIGTERM, SIGHUP, SIGINT): quit without asking.
    void terminateForLogout();

    // The per-user socket a second launch uses to reach this copy.
    static std::string activationSocketPath();
    // Sends one line ("activate", "url <text>") to the running copy; false when none answers.
    static bool sendToRunningCopy(const std::string& line);

    static std::shared_ptr<FanService> makeService();

    SheetModel* model() const { return model_; }

private:
    void menuOpenWindow();
    bool shouldTerminate();
    bool removeHelperThenQuit();
    void applicationWillTerminate();
    void listenForActivation();
    void catchTerminationSignals();
    // On a machine whose readings are simulated for lack of an SMC driver, the first start says so once.
    void explainSimulationOnFirstStart();
    void showOnboardingWindow(std::shared_ptr<FanService> service);

    GuiPlatformShell shell_;
    QPointer<NotchPanelController> controller_;
    QPointer<QWidget> window_;
    QPointer<SheetModel> model_;
    QPointer<RemoteControl> remote_;
    std::unique_ptr<ControlListener> listener_;
    ActivationChannel* activation_ = nullptr;
    QSocketNotifier* signalNotifier_ = nullptr;
    bool terminatingForLogout_ = false;
    bool quitting_ = false;
};

} // namespace norlo
