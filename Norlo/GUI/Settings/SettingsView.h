#pragma once
// The settings screen: one column of titled sections whose controls read and write the settings store.
// It keeps no copy of a setting: every control shows what the store holds and writes it back at once,
// and the whole column follows each change the store announces.

#include <functional>
#include <optional>
#include <vector>

#include <QImage>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "Norlo/AppCore/Settings/IdentityStyles.h"
#include "Norlo/GUI/Settings/CommandLink.h"
#include "NorloCore/NotchLayout.h"

class QLabel;
class QHBoxLayout;

namespace norlo {

class AppSettings;
class HelperActions;
class SegmentedRow;
class SettingsRow;
class SettingsSection;
class ThemedSwitch;
struct Theme;

class SettingsView : public QWidget {
    Q_OBJECT
public:
    static constexpr int sectionSpacing = 14;
    static constexpr int standaloneMaxWidth = 760;
    static constexpr int standalonePadding = 20;

    // What the view reads of its surroundings; tests replace any of it.
    struct Environment {
        // Runs the helper actions; none: the process's shared runner.
        HelperActions* helper = nullptr;
        // Folders searched for the `norlo` command, and how to look at them.
        std::vector<std::string> commandFolders = CommandLink::standardCandidates();
        CommandLink::Probe probe = CommandLink::Probe::system();
        std::optional<std::string> executablePath;
        // NORLO_SNAPSHOT present: a still picture (plain-text language, no helper query).
        bool snapshotMode = false;
        // The fans are simulated: every command works without the helper.
        bool simulatedFans = false;
        // The colour set to draw with; none: the one the settings and the desktop choose.
        std::function<const Theme&()> theme;

        static Environment current();
    };

    // settings: none means the shared store.
    SettingsView(bool standalone, AppSettings* settings, const std::optional<QString>& helperFailure,
                 int fanCount, QWidget* parent = nullptr);
    SettingsView(bool standalone, AppSettings* settings, const std::optional<QString>& helperFailure,
                 int fanCount, Environment environment, QWidget* parent = nullptr);
    ~SettingsView() override;

    bool standalone() const { return standalone_; }
    int fanCount() const { return fanCount_; }
    AppSettings& settings() const { return *settings_; }

    // The sections in order and a row found by its title, for tests and the window.
    std::vector<SettingsSection*> sections() const;
    SettingsRow* row(const QString& title) const;

    // Redraws every control from the store.
    void refresh();

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    using Refresher = std::function<void(const Theme&)>;

    // Row kit.
    SettingsSection* group(const QString& title);
    SettingsRow* rowShell(const QString& title, const std::optional<QString>& note, bool divided,
                          QWidget* control);
    SettingsRow* toggleRow(const QString& title, const std::optional<QString>& note,
                           const std::function<bool()>& isOn, const std::function<void(bool)>& set,
                           bool divided);
    SettingsRow* segRow(const QString& title, const std::optional<QString>& note, const QStringList& options,
                        double minWidth, const std::function<int()>& selectedIndex, bool divided,
                        std::function<void(int)> select);
    SettingsRow* copyRow(const QString& title, const QString& command);

    // Sections.
    void buildGeneral();
    void buildControl();
    void buildStats();
    void buildStyle();
    void buildFanControl();
    void buildOtherApps();
    QWidget* languageControl();
    QWidget* orderChips();
    QWidget* appIconPicker();
    QWidget* helperButtons();
    void move(NotchStat stat, int by);

    const Theme& theme() const;

    bool standalone_;
    AppSettings* settings_;
    int fanCount_;
    Environment environment_;
    HelperActions* helper_;
    std::optional<QString> initialFailure_;
    QWidget* column_ = nullptr;
    std::vector<Refresher> refreshers_;
};

} // namespace norlo
