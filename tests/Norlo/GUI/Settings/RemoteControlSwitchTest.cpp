// The "Control from other apps" switch, tapped on the settings screen, decides whether the real `norlo`
// command reaches the application: the screen, the model, the remote-command executor and the control
// socket are the application's own, and the command is the built executable run as a child process.
#include <filesystem>

#include <sys/stat.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <gtest/gtest.h>

#include "Norlo/AppCore/Services/RemoteControl.h"
#include "Norlo/GUI/Settings/HelperActions.h"
#include "Norlo/GUI/Settings/SettingsRow.h"
#include "Norlo/GUI/Settings/SettingsView.h"
#include "Norlo/GUI/Settings/ThemedSwitch.h"
#include "NorloCore/Localization.h"
#include "NorloSMC/ControlListener.h"
#include "support/LanguageGuard.h"
#include "support/Sanitizers.h"
#include "support/TempDir.h"
#include "tests/Norlo/AppCore/Model/ModelHarness.h"

using namespace norlo;

namespace {

// Runs `norlo status` once while this thread keeps serving the application's main loop.
int statusOnce(const std::string& runtimeDir, QString* out) {
    QProcess cli;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtimeDir));
    env.insert("LANGUAGE", "en");
    cli.setProcessEnvironment(env);
    cli.start(NORLO_EXECUTABLE, {"status"});
    if (!cli.waitForStarted(120000) ||
        !QTest::qWaitFor([&] { return cli.state() == QProcess::NotRunning; }, 120000)) {
        return -1;
    }
    if (out) {
        *out = QString::fromUtf8(cli.readAllStandardError() + cli.readAllStandardOutput());
    }
    return cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1;
}

// The command line waits 2 s for the answer; on a heavily loaded machine the exchange can miss that, which
// the tool reports as "did not answer in time" (5). That says nothing about the switch: ask again.
int status(const std::string& runtimeDir, QString* out = nullptr) {
    constexpr int didNotAnswer = 5;
    int code = -1;
    for (int attempt = 0; attempt < 4; ++attempt) {
        code = statusOnce(runtimeDir, out);
        if (code != didNotAnswer) {
            break;
        }
    }
    return code;
}

} // namespace

TEST(RemoteControlSwitchTest, TheSwitchGatesTheCommandLine) {
    if (NORLO_UNDER_TSAN) {
        GTEST_SKIP() << "the thread sanitizer cannot follow the command-line process that Qt starts";
    }
    test::LanguageGuard english("en");
    test::TempDir runtime;
    ::chmod(runtime.path().c_str(), 0700);

    test::ModelHarness harness;
    auto model = harness.make();
    AppSettings& settings = *harness.settings;
    settings.setRemoteControl(false);
    RemoteControl remote(*model, &settings);
    ControlListener listener(runtime.file(std::string(ControlListener::socketName)),
                             [&remote](const RemoteCommand& c) { return remote.handle(c); });
    listener.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return listener.listening(); }, 20000));

    HelperActions::Backend quiet;
    quiet.status = [] { return HelperStatus::current; };
    HelperActions helper(quiet);
    SettingsView::Environment env;
    env.helper = &helper;
    SettingsView view(true, &settings, std::nullopt, 2, env);
    view.resize(900, view.heightForWidth(900));
    view.show();
    // Let the first layout and paint happen before the command line is waiting on this thread.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QCoreApplication::processEvents();
    auto* toggle = qobject_cast<ThemedSwitch*>(view.row("Control from other apps")->control());
    ASSERT_NE(toggle, nullptr);

    QString said;
    EXPECT_EQ(status(runtime.path(), &said), 3) << said.toStdString();
    EXPECT_TRUE(said.contains("Control from other apps is turned off")) << said.toStdString();

    QTest::mouseClick(toggle, Qt::LeftButton);
    ASSERT_TRUE(settings.remoteControl());
    EXPECT_EQ(status(runtime.path(), &said), 0) << said.toStdString();

    QTest::mouseClick(toggle, Qt::LeftButton);
    ASSERT_FALSE(settings.remoteControl());
    EXPECT_EQ(status(runtime.path()), 3);
    listener.stop();
}
