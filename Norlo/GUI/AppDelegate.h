#pragma once
// Finishes start-up of the desktop application and answers its application-level events: the menu
// commands, norlo:// URLs, a second launch (reopen), and quitting.

#include <memory>
#include <optional>

#include <QObject>
#include <QPointer>

#include <QWidget>

#include "Norlo/AppCore/Model/GuardedFanService.h"
#include "Norlo/AppCore/Model/SheetModel.h"
#include "Norlo/AppCore/Platform/ActivationChannel.h"
#include "Norlo/AppCore/Platform/QuitWatchdog.h"
#include "Norlo/AppCore/Platform/ThreadWake.h"
#include "Norlo/AppCore/Services/RemoteControl.h"
#include "Norlo/GUI/Panel/NotchPanelController.h"

#include "Norlo/GUI/Kit/GuiPlatformShell.h"
#include "NorloCore/RemoteReply.h"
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
    // A norlo:// URL performed as a remote command, and its reply; one that cannot be carried out applies
    // nothing and brings the panel forward.
    RemoteReply openURL(const std::string& text);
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
    void showOnboardingWindow(std::shared_ptr<FanService> service);
    // Whether a hardware read or write hangs now, so that quitting must not wait for its thread.
    bool hardwareHangs() const;
    // A step of the quit has finished: the watchdog sees the main thread move.
    void quitStep();
    void installLauncherEntry();

    GuiPlatformShell shell_;
    QPointer<NotchPanelController> controller_;
    QPointer<QWidget> window_;
    QPointer<SheetModel> model_;
    QPointer<RemoteControl> remote_;
    std::unique_ptr<ControlListener> listener_;
    ActivationChannel* activation_ = nullptr;
    QSocketNotifier* signalNotifier_ = nullptr;
    // The real machine's service, as the model uses it: its writes and checks never hold this thread.
    std::shared_ptr<GuardedFanService> guarded_;
    // What a look at control or at the helper found changed: the model judges control again.
    std::shared_ptr<ThreadWake> controlWake_;
    // Watches a quit that a termination signal started; it never ends one that makes progress.
    std::unique_ptr<QuitWatchdog> watchdog_;
    bool terminatingForLogout_ = false;
    bool quitting_ = false;
};

} // namespace norlo
