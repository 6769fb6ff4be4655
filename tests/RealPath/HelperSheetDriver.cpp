// The helper sheet driven as a user drives it, inside the real-path namespace and as the unprivileged user:
// the window's control-status band over the real fan service (the emulated SMC), its button opening the
// sheet, the sheet's install button (pkexec is the test's stand-in, which has the command run as root),
// then a fan held through the new daemon, then the sheet's remove button. HelperSheetTest runs it and
// checks the machine between the steps.
//
// usage: norlo_realpath_sheet_driver --norlo PATH --pkexec PATH --go FILE
//   --norlo   the norlo executable the sheet installs as the helper
//   --pkexec  the pkexec the installer runs
//   --go      the file whose appearance allows the removal (the test creates it after its checks)
//
// Prints one line per step on standard output ("open <sentence>", "installed <sentence>",
// "held <fan> <rpm>", "removed"); exits 0 when every step went through, 1 with the reason on standard
// error otherwise.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <QApplication>
#include <QWidget>

#include "Norlo/AppCore/Model/SheetModel.h"
#include "Norlo/AppCore/Services/HelperInstaller.h"
#include "Norlo/GUI/Kit/ControlStatusBand.h"
#include "Norlo/GUI/Kit/ControlStatusRules.h"
#include "Norlo/GUI/Kit/EnableControlSheet.h"
#include "Norlo/GUI/Kit/Theme.h"
#include "NorloSMC/RealFanService.h"

using namespace norlo;

namespace {

// Generous: a loaded machine runs the install script, starts the daemon and answers slowly.
constexpr double stepSeconds = 90;

int fail(const std::string& why) {
    std::fprintf(stderr, "driver: %s\n", why.c_str());
    return 1;
}

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// Turns the event loop until the condition holds or the time is up.
bool waitFor(const std::function<bool()>& condition, double seconds = stepSeconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

std::string sheetState(const EnableControlSheet& sheet) {
    std::string s = "status " + std::string(toString(sheet.status())) + (sheet.isBusy() ? ", busy" : "");
    if (sheet.failure()) {
        s += ", failure: " + sheet.failure()->toStdString();
    }
    return s;
}

} // namespace

int main(int argc, char** argv) {
    std::string norloPath, pkexec, go;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string option = argv[i];
        if (option == "--norlo") {
            norloPath = argv[i + 1];
        } else if (option == "--pkexec") {
            pkexec = argv[i + 1];
        } else if (option == "--go") {
            go = argv[i + 1];
        }
    }
    if (norloPath.empty() || pkexec.empty() || go.empty()) {
        return fail("usage: norlo_realpath_sheet_driver --norlo PATH --pkexec PATH --go FILE");
    }
    QApplication app(argc, argv);

    // The installer copies norlo, not this driver, and compares the daemon with norlo.
    auto environment = [norloPath, pkexec] {
        HelperInstaller::Environment env = HelperInstaller::Environment::forExecutable(norloPath);
        env.pkexec = pkexec;
        return env;
    };
    std::shared_ptr<FanService> service = RealFanService::make();
    if (!service) {
        return fail("the SMC could not be opened");
    }
    SheetModel::Environment modelEnvironment;
    modelEnvironment.helperStatus = environment().status;
    SheetModel model(service, modelEnvironment);
    model.start();
    if (!waitFor([&] { return model.controlAvailability() == ControlAvailability::needsHelper; })) {
        return fail("fan control did not start out waiting for the helper: " +
                    std::string(toString(model.controlAvailability())));
    }

    EnableControlSheet::Services services;
    services.environment = environment;
    services.copy = [](const QString&) {};
    services.openTerminal = [] {};
    const Theme& theme = Theme::dark();
    QWidget window;
    window.resize(860, 200);
    auto* band = new ControlStatusBand(model, theme, false, &window, services);
    band->resize(860, band->sizeHint().height());
    window.show();

    band->actionButton()->click();
    EnableControlSheet* sheet = band->sheet();
    if (sheet == nullptr) {
        return fail("the band's button opened no sheet");
    }
    // The status read on appearing finds nothing installed.
    if (!waitFor([&] { return sheet->status() == HelperStatus::notInstalled && !sheet->isBusy(); })) {
        return fail("the sheet did not settle on a missing helper: " + sheetState(*sheet));
    }
    say("open " + band->text().sentence);

    sheet->installButton()->click();
    if (!sheet->isBusy()) {
        return fail("the install button started nothing: " + sheetState(*sheet));
    }
    const std::string on = ControlStatusRules::band(ControlAvailability::available).sentence;
    if (!waitFor([&] { return !sheet->isBusy(); })) {
        return fail("the install did not finish: " + sheetState(*sheet));
    }
    if (sheet->failure() || sheet->status() != HelperStatus::current) {
        return fail("the install failed: " + sheetState(*sheet));
    }
    if (!waitFor([&] { return band->text().sentence == on; })) {
        return fail("the band still says \"" + band->text().sentence + "\"");
    }
    say("installed " + band->text().sentence);

    // A fan write, through the daemon.
    constexpr int fan = 0;
    model.setFan(fan, 0.5, true);
    if (model.controlDenied() || model.fanTargets().size() <= std::size_t(fan)) {
        return fail("the fan write was refused");
    }
    say("held " + std::to_string(fan) + " " + std::to_string(int(model.fanTargets()[std::size_t(fan)])));

    if (!waitFor([&] { return std::filesystem::exists(go); })) {
        return fail("the test never allowed the removal");
    }
    if (band->sheet() != sheet || !sheet->removeButton()->isVisibleTo(sheet)) {
        return fail("the sheet offers no removal: " + sheetState(*sheet));
    }
    sheet->removeButton()->click();
    if (!waitFor([&] { return !sheet->isBusy(); })) {
        return fail("the removal did not finish: " + sheetState(*sheet));
    }
    if (sheet->failure() || sheet->status() != HelperStatus::notInstalled) {
        return fail("the removal failed: " + sheetState(*sheet));
    }
    say("removed");
    return 0;
}
