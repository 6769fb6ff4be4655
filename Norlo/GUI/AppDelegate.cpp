#include "Norlo/GUI/AppDelegate.h"
#include "Norlo/GUI/Kit/QtText.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "Norlo/AppCore/Model/SheetModel.h"
#include "Norlo/AppCore/Platform/AppEvents.h"
#include "Norlo/AppCore/Platform/DesktopEntry.h"
#include "Norlo/AppCore/Platform/ElevatedSession.h"
#include "Norlo/AppCore/Platform/LatestAnswer.h"
#include "Norlo/AppCore/Platform/SleepWatch.h"
#include "Norlo/AppCore/Services/HelperInstaller.h"
#include "Norlo/AppCore/Services/QuitDecision.h"
#include "Norlo/AppCore/Services/QuitRemoval.h"
#include "Norlo/AppCore/Services/RemoteControl.h"
#include "Norlo/AppCore/Services/ServiceChoice.h"
#include "Norlo/AppCore/Services/UrlCommand.h"
#include "Norlo/AppCore/Settings/AppSettings.h"
#include "Norlo/AppCore/Settings/DefaultsFileWatcher.h"
#include "Norlo/GUI/Identity/IconRenderer.h"
#include "Norlo/GUI/Identity/IconTheme.h"
#include "Norlo/GUI/Kit/FramePulse.h"
#include "Norlo/GUI/Kit/Motion.h"
#include "Norlo/GUI/Kit/QuitOnClose.h"
#include "Norlo/GUI/Onboarding/OnboardingWindow.h"
#include "Norlo/GUI/Panel/NotchPanelController.h"
#include "Norlo/GUI/Window/MainWindow.h"
#include "Norlo/Launch/ActivationAddress.h"
#include "Norlo/Launch/RunningExecutable.h"
#include "NorloCore/ChassisSelection.h"
#include "NorloCore/Localization.h"
#include "NorloCore/NumberFormat.h"
#include "NorloCore/RemoteWire.h"
#include "NorloCore/TemperatureUnit.h"
#include "NorloSMC/ControlListener.h"
#include "NorloSMC/HelperInstall.h"
#include "NorloSMC/RealFanService.h"
#include "NorloSMC/UserFolders.h"

namespace norlo {

namespace {

// Written to by the signal handler; read by the main loop through a socket notifier.
int signalPipe[2] = {-1, -1};
// Written to by the signal handler too: it starts the quit watchdog's looks.
int watchdogArm = -1;
// How long a poll may already be reading at quit before its thread is left behind.
constexpr double hangingReadSeconds = 0.5;

void onTerminationSignal(int) {
    char c = 1;
    ssize_t n = ::write(signalPipe[1], &c, 1);
    if (watchdogArm >= 0) {
        n = ::write(watchdogArm, &c, 1);
    }
    (void)n;
}

std::optional<std::string> environment(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
}

} // namespace

AppDelegate::AppDelegate(QObject* parent)
    : QObject(parent), shell_([](AppIconStyle style) { return IconRenderer::applicationIcon(style); }) {}

AppDelegate::~AppDelegate() = default;

std::string AppDelegate::activationSocketPath() {
    return ActivationAddress::defaultPath();
}

bool AppDelegate::sendToRunningCopy(const std::string& line) {
    return ActivationAddress::send(activationSocketPath(), line);
}

std::shared_ptr<FanService> AppDelegate::makeService() {
    return ServiceChoice::make(
        environment, [] { return ServiceChoice::realService(); },
        [] { return ChassisSelection::hardwareIdentifier(); });
}

void AppDelegate::didFinishLaunching() {
    ElevatedSession::announceIfElevated(ElevatedSession::Stage::gui);
    AppSettings& settings = AppSettings::shared();
    settings.setPlatformShell(&shell_);
    Localization::apply(settings.language());
    // NORLO_APPEARANCE forces a scheme; otherwise the setting does, and "system" leaves it alone.
    auto forced = environment("NORLO_APPEARANCE");
    if (forced == "dark" || forced == "light") {
        shell_.setAppearance(*forced == "dark" ? Appearance::dark : Appearance::light);
    } else if (settings.appearance() != Appearance::system) {
        shell_.setAppearance(settings.appearance());
    }
    shell_.setApplicationIcon(settings.effectiveAppIcon());
    catchTerminationSignals();
    new DefaultsFileWatcher(settings, this);
    installLauncherEntry();
    connect(qApp, &QCoreApplication::aboutToQuit, this, &AppDelegate::applicationWillTerminate);

    if (environment("NORLO_ONBOARD") == "1") {
        shell_.setActivationPolicy(ActivationPolicy::regular);
        showOnboardingWindow(makeService());
        return;
    }

    SheetModel::Environment modelEnvironment;
    std::shared_ptr<FanService> service = makeService();
    if (service->isSimulated()) {
        modelEnvironment.helperStatus = HelperInstaller::Environment::current().status;
    } else {
        // The main thread never waits on the hardware nor on the helper: writes are bounded, and the
        // questions of control are answered from the last look, taken on threads of their own.
        controlWake_ = std::make_shared<ThreadWake>([this] {
            if (model_) {
                model_->refreshControlAvailability();
            }
        });
        auto wake = [wake = controlWake_] { wake->notify(); };
        guarded_ = std::make_shared<GuardedFanService>(service, wake);
        service = guarded_;
        auto status = std::make_shared<LatestAnswer<HelperStatus>>(
            HelperInstaller::Environment::current().status, HelperStatus::silent, "app.norlo.helper-status",
            "norlo-helper-st", GuardedFanService::firstLookWait, wake);
        modelEnvironment.helperStatus = [status] { return (*status)(); };
    }
    // Under reduce motion the figures take each reading at once, as every other change does.
    modelEnvironment.easeDisplay = !reduceMotion();
    // While something on screen moves, the display frame comes in the interface's frame passes.
    modelEnvironment.frameCarrier = &FramePulse::shared();
    model_ = new SheetModel(service, modelEnvironment, this);
    model_->start();
    // Neither kernel driver keeps a held fan across a suspend: the fans under command are put back.
    connect(new SleepWatch(QDBusConnection::systemBus(), this), &SleepWatch::resumed, model_,
            &SheetModel::systemResumed);
    remote_ = new RemoteControl(*model_, nullptr, this);
    if (auto path = ControlListener::defaultSocketPath()) {
        // Connection threads hold the hand-over, never the objects behind it: it refuses once closed.
        listener_ = std::make_unique<ControlListener>(
            *path, [handOver = remote_->handOver()](const RemoteCommand& c) { return handOver->submit(c); });
        listener_->start();
    } else {
        std::fprintf(stderr,
                     "norlo: no private folder for the control socket; other apps cannot reach Norlo\n");
    }
    listenForActivation();

    connect(&AppEvents::shared(), &AppEvents::norloShowOnboarding, this, [this] {
        if (model_) {
            showOnboardingWindow(model_->sharedService());
        }
    });
    connect(&AppEvents::shared(), &AppEvents::norloShowSettings, this, [this] {
        if (!model_) {
            return;
        }
        model_->setWindowNav(SheetModel::WindowScreen::settings);
        if (controller_) {
            controller_->openMainWindow();
        } else if (window_) {
            shell_.makeKeyAndOrderFront(window_);
        }
    });

    if (environment("NORLO_WINDOW") == "1") {
        shell_.setActivationPolicy(ActivationPolicy::regular);
        menuOpenWindow();
        return;
    }
    settings.applyDockPolicy();
    NotchPanelController::Environment panelEnvironment;
    panelEnvironment.mainWindow = [](SheetModel& model, const std::function<void()>& quit, QWidget* notice,
                                     const std::function<bool()>& withoutTray) {
        return makeMainWindow(model, quit, notice, withoutTray);
    };
    controller_ = new NotchPanelController(*model_, this, std::move(panelEnvironment));
    controller_->requestQuit = [this] {
        requestQuit();
        return quitting_;
    };
    controller_->launch();
}

void AppDelegate::installLauncherEntry() {
    // Lets launchers list Norlo and hand it norlo:// URLs, with the entry's icon in the user's icon theme
    // in the chosen style; an installed Norlo brings its own entry and icons, and then the per-user ones go.
    const std::string dataHome = IconTheme::dataHome();
    auto exe = runningExecutable();
    if (dataHome.empty() || !exe) {
        return;
    }
    auto entry = DesktopEntry::reconcile(DesktopEntry::standardPath(), UserFolders::dataDirs(), *exe);
    if (entry.ownTakenBack) {
        IconTheme::remove(dataHome);
    }
    if (!entry.ownInPlace) {
        return;
    }
    AppSettings& settings = AppSettings::shared();
    IconTheme::install(dataHome, settings.appIcon());
    connect(&settings, &AppSettings::appIconChanged, this,
            [&settings, dataHome] { IconTheme::install(dataHome, settings.appIcon()); });
}

void AppDelegate::showOnboardingWindow(std::shared_ptr<FanService> service) {
    auto* window = new OnboardingWindow(std::move(service), AppSettings::shared());
    window->show();
    if (QScreen* screen = window->screen()) {
        QRect frame = window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
    window_ = window;
    shell_.activateIgnoringOtherApps();
}

void AppDelegate::menuOpenWindow() {
    if (controller_) {
        controller_->openMainWindow();
        return;
    }
    if (!model_) {
        return;
    }
    // The window carries its own menu bar, built again after each language change. Without the panel's
    // controller there is no tray icon: the window is all Norlo shows, "Hide Norlo" minimises it, and
    // closing it quits (the quit rules decide; a quit that does not happen brings it back).
    QWidget* w = makeMainWindow(
        *model_,
        [self = QPointer<AppDelegate>(this)] {
            if (self) {
                self->requestQuit();
            }
        },
        nullptr, [] { return true; });
    new QuitOnClose(
        w, [w] { return !QuitOnClose::anotherWindowShows(w); },
        [this] {
            requestQuit();
            return quitting_;
        },
        [this, w = QPointer<QWidget>(w)] {
            if (w && w == window_) {
                shell_.makeKeyAndOrderFront(w);
            }
        });
    if (window_) {
        window_->deleteLater();
    }
    window_ = w;
    shell_.makeKeyAndOrderFront(w);
    shell_.activateIgnoringOtherApps();
}

RemoteReply AppDelegate::openURL(const std::string& text) {
    UrlCommand::Perform perform;
    if (remote_) {
        perform = [remote = remote_](const RemoteCommand& command) { return remote->perform(command); };
    }
    return UrlCommand::perform(text, perform, [this] {
        if (controller_) {
            controller_->present();
        }
    });
}

void AppDelegate::reopen() {
    if (controller_) {
        controller_->reopen();
        return;
    }
    if (model_ && !(window_ && window_->isVisible())) {
        menuOpenWindow();
    } else if (window_) {
        shell_.makeKeyAndOrderFront(window_);
    }
}

void AppDelegate::listenForActivation() {
    std::string path = activationSocketPath();
    if (path.empty()) {
        return;
    }
    activation_ = new ActivationChannel(
        path,
        [this](const std::string& line) {
            if (line == "activate") {
                reopen();
            } else if (line.rfind("url ", 0) == 0) {
                // The launch that handed the URL over prints the answer, as the command line does.
                try {
                    return RemoteWire::encode(openURL(line.substr(4)));
                } catch (const std::exception&) {
                    return std::string(); // a reply no JSON can carry: the launch says no answer came
                }
            }
            return std::string();
        },
        this);
    if (!activation_->listening()) {
        std::fprintf(stderr, "norlo: cannot listen for a second launch at %s\n", path.c_str());
    }
}

void AppDelegate::catchTerminationSignals() {
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    // Whatever holds the main thread, a termination signal ends the process: the quit goes on as long as
    // it makes progress, saves included, and the watchdog ends it once the main thread is stuck.
    watchdog_ = std::make_unique<QuitWatchdog>();
    watchdogArm = watchdog_->armDescriptor();
    struct sigaction sa {};
    sa.sa_handler = onTerminationSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGHUP, &sa, nullptr);
    // Ctrl-C in the terminal that started Norlo: the same clean quit (history and settings saved,
    // sockets removed).
    ::sigaction(SIGINT, &sa, nullptr);
    signalNotifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(signalNotifier_, &QSocketNotifier::activated, this, [this] {
        char buf[16];
        while (::read(signalPipe[0], buf, sizeof buf) > 0) {
        }
        quitStep();
        terminateForLogout();
    });
}

void AppDelegate::terminateForLogout() {
    terminatingForLogout_ = true;
    requestQuit();
}

void AppDelegate::requestQuit() {
    if (quitting_) {
        return;
    }
    if (shouldTerminate()) {
        quitting_ = true;
        QApplication::quit();
    }
}

bool AppDelegate::shouldTerminate() {
    bool helperInstalled = HelperInstall::isInstalled();
    bool commanding = model_ && QuitDecision::commanding(model_->appliedMode().has_value(),
                                                         model_->appliedMode() == SheetModel::Mode::automatic,
                                                         model_->boostActive());
    if (!QuitDecision::mustAsk(helperInstalled, commanding, terminatingForLogout_)) {
        return true;
    }
    QMessageBox box;
    box.setText(toQString(L("Quit Norlo?")));
    box.setInformativeText(toQString(QuitDecision::explanation(helperInstalled, commanding)));
    QPushButton* quit = box.addButton(toQString(L("Quit")), QMessageBox::AcceptRole);
    QPushButton* remove =
        helperInstalled ? box.addButton(toQString(L("Quit and Remove Helper")), QMessageBox::DestructiveRole)
                        : nullptr;
    box.addButton(toQString(L("Cancel")), QMessageBox::RejectRole);
    shell_.activateIgnoringOtherApps();
    box.exec();
    if (box.clickedButton() == quit) {
        return true;
    }
    if (remove && box.clickedButton() == remove) {
        return removeHelperThenQuit();
    }
    return false;
}

bool AppDelegate::removeHelperThenQuit() {
    auto env = HelperInstaller::Environment::current();
    env.askPassword = []() -> std::optional<std::string> {
        bool ok = false;
        QString password = QInputDialog::getText(
            nullptr, "Norlo", toQString(L("Norlo needs your password to remove its helper.")),
            QLineEdit::Password, QString(), &ok);
        return ok ? std::optional<std::string>(password.toStdString()) : std::nullopt;
    };
    const QuitRemoval::Outcome outcome = QuitRemoval::run(
        model_, [&env] { return HelperInstaller::remove(env); },
        [&env](const HelperInstaller::Failure& failure) { return failure.description(env.layout); });
    if (outcome.alert) {
        QMessageBox box;
        box.setText(toQString(L("The helper could not be removed")));
        box.setInformativeText(toQString(*outcome.alert));
        box.addButton(toQString(L("OK")), QMessageBox::AcceptRole);
        box.exec();
    }
    return outcome.quit;
}

void AppDelegate::applicationWillTerminate() {
    // Commands from the control socket end here: waiting ones are refused, their threads joined.
    quitStep();
    if (remote_) {
        remote_->close();
    }
    quitStep();
    if (listener_) {
        listener_->stop();
    }
    quitStep();
    if (model_) {
        QuitWatchdog::Saving saving(watchdog_.get());
        model_->saveHistory(true);
    }
    quitStep();
    // Changes still gathering for the writer thread go to disk now (quit, SIGTERM and SIGHUP all end here).
    UserDefaults& defaults = AppSettings::shared().defaults();
    bool flushed = false;
    {
        QuitWatchdog::Saving saving(watchdog_.get());
        flushed = defaults.flush();
    }
    quitStep();
    if (!flushed) {
        std::fprintf(stderr, "norlo: settings not saved: %s\n", defaults.lastError().c_str());
    }
    // A thread stuck in a driver that hangs is never waited for: everything is saved, so the process
    // ends here instead of joining it.
    if (hardwareHangs()) {
        std::fprintf(stderr, "norlo: the SMC does not answer; quitting without waiting for it\n");
        std::fflush(nullptr);
        ::_exit(0);
    }
}

void AppDelegate::quitStep() {
    if (watchdog_) {
        watchdog_->step();
    }
}

bool AppDelegate::hardwareHangs() const {
    return (model_ && model_->readingHangs(hangingReadSeconds)) || (guarded_ && guarded_->isStuck());
}

} // namespace norlo
