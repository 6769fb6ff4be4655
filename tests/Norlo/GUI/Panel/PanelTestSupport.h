#pragma once
// A controller over a test model: fake screens, its own settings, and delayed steps the test runs by hand.

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "Norlo/GUI/Kit/ScreenInfo.h"
#include "Norlo/GUI/Panel/NotchPanelController.h"
#include "Norlo/GUI/Panel/TrayHost.h"
#include "Norlo/GUI/Window/MainWindow.h"
#include "tests/Norlo/AppCore/Model/ModelHarness.h"

namespace norlo::test {

// Steps queued "after n ms", run when the test lets time pass.
struct ManualSteps {
    struct Step {
        int due;
        std::function<void()> run;
    };
    int now = 0;
    std::vector<Step> queue;

    void add(int ms, std::function<void()> step) { queue.push_back({now + ms, std::move(step)}); }
    // Runs every step due within `ms` from now, in due order, including steps they queue.
    void pass(int ms = 0) {
        const int until = now + ms;
        while (true) {
            auto next = std::min_element(queue.begin(), queue.end(),
                                         [](const Step& a, const Step& b) { return a.due < b.due; });
            if (next == queue.end() || next->due > until) {
                break;
            }
            Step step = std::move(*next);
            queue.erase(next);
            now = std::max(now, step.due);
            step.run();
        }
        now = until;
    }
    size_t pending() const { return queue.size(); }
};

// A tray the test puts up and takes away.
struct FakeTrayHost final : TrayHost {
    bool present = false;
    bool answered = true;
    bool available() const override { return present; }
    bool known() const override { return answered; }
    void set(bool now) {
        present = now;
        answered = true;
        emit changed();
    }
};

struct PanelHarness {
    ModelHarness models;
    std::unique_ptr<SheetModel> model;
    FakeScreenInfo screens;
    ManualSteps steps;
    FakeTrayHost tray;
    TrayHost* trayHost = nullptr; // none: `tray`
    bool composited = true;
    bool placesWindows = true;
    bool windowManager = true; // whether a window manager runs to minimise the main window
    std::map<std::string, std::string> variables;
    std::unique_ptr<NotchPanelController> controller;

    explicit PanelHarness(std::vector<ScreenDescription> displays = {FakeScreenInfo::notchedLaptop()},
                          std::shared_ptr<FakeFanService> service = std::make_shared<FakeFanService>())
        : models(std::move(service)), screens(std::move(displays)) {
        model = models.make();
    }

    NotchPanelController& make() {
        NotchPanelController::Environment env;
        env.screens = &screens;
        env.settings = models.settings.get();
        env.trayHost = trayHost ? trayHost : &tray;
        env.composited = [this] { return composited; };
        env.placesWindows = placesWindows;
        env.variable = [this](const char* name) -> std::optional<std::string> {
            auto it = variables.find(name);
            return it == variables.end() ? std::nullopt : std::optional<std::string>(it->second);
        };
        env.after = [this](int ms, std::function<void()> step) { steps.add(ms, std::move(step)); };
        env.events = &models.events;
        env.mainWindow = [this](SheetModel& model, const std::function<void()>& quit, QWidget* notice,
                                const std::function<bool()>& withoutTray) {
            return makeMainWindow(model, quit, notice, withoutTray, [this] { return windowManager; });
        };
        env.systemPresenceWatch = false;
        controller = std::make_unique<NotchPanelController>(*model, nullptr, env);
        return *controller;
    }
    AppSettings& settings() { return *models.settings; }
};

// Whether a window of the application is on screen now (shown, whatever it covers).
inline bool showsNow(const QWidget* window) {
    return window != nullptr && window->isVisible();
}

} // namespace norlo::test
