#pragma once
// The first-run screen: the brand lockup with this machine's name, the hottest sensors lit one after
// another as discovery reveals them, whether fan control works yet, and the way on (install the helper in
// place, or get started).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include "Norlo/AppCore/Services/HelperJob.h"
#include "Norlo/GUI/Kit/Theme.h"
#include "NorloSMC/FanService.h"

class QLabel;
class QVBoxLayout;

namespace norlo {

class CopyButton;
class DiscoveryModel;
class EasedAnimation;
class SheetModel;

// One discovered sensor: its name and, once lit, its temperature on a well; it rises into view as it lights.
class WelcomeSensorRow : public QWidget {
    Q_OBJECT
public:
    WelcomeSensorRow(const Theme& theme, QWidget* parent = nullptr);

    void setReading(const SensorReading& reading);
    void setTheme(const Theme& theme);
    // Lights or darkens the row: eased over 0.26 s, at once under reduce motion.
    void setLit(bool lit);
    bool isLit() const { return lit_; }
    // 0 (invisible, 6 points low) to 1 (in place).
    double reveal() const;
    const SensorReading& reading() const { return reading_; }
    QString temperatureText() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const Theme* theme_;
    SensorReading reading_;
    bool lit_ = false;
    EasedAnimation* animation_;
};

// The filled button that leads on: accent face, canvas-coloured title.
class WelcomePrimaryButton : public QAbstractButton {
    Q_OBJECT
public:
    WelcomePrimaryButton(const Theme& theme, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    void setTheme(const Theme& theme);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const Theme* theme_;
};

// A button that is only its text ("Not now").
class WelcomeTextButton : public QAbstractButton {
    Q_OBJECT
public:
    WelcomeTextButton(const Theme& theme, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    void setTheme(const Theme& theme);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const Theme* theme_;
};

class WelcomeScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize windowSize() { return {620, 470}; }

    // Starts the helper install; calls `done` on the main thread when it ends.
    using InstallStarter =
        std::function<std::unique_ptr<HelperJob>(std::function<void(const HelperJob::Outcome&)> done)>;

    WelcomeScreen(SheetModel& model, DiscoveryModel& discovery, const Theme& theme,
                  std::function<void()> onDone, InstallStarter installer = {}, QWidget* parent = nullptr);
    ~WelcomeScreen() override;

    // The colour set of the current scheme; everything redraws in it.
    void setTheme(const Theme& theme);

    const QString& machineLabel() const { return machineLabel_; }
    const std::vector<WelcomeSensorRow*>& rows() const { return rows_; }
    bool isBusy() const { return busy_; }
    const std::optional<std::string>& failure() const { return failure_; }
    WelcomePrimaryButton* primaryButton() const { return primary_; }
    WelcomeTextButton* notNowButton() const { return notNow_; }
    QString headingText() const;
    QString sentenceText() const;
    // The administrator note and the failure text as shown (empty when hidden).
    QString noteText() const;
    QString failureText() const;
    // The command a failure asks the user to type as root (empty when none), with its Copy button.
    QString commandText() const;
    CopyButton* copyButton() const { return copy_; }
    // What the machine lacks (on a PC: that the readings are simulated), under its label; empty for none.
    QString machineNoteText() const;

    // The label the system's values give (what a real machine shows).
    static std::string systemMachineLabel();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void install();
    void finishInstall(const HelperJob::Outcome& outcome);
    void refreshRows();
    void refreshControl();
    // Grows the window when what the welcome says no longer fits its size.
    void makeRoom();

    QPointer<SheetModel> model_;
    QPointer<DiscoveryModel> discovery_;
    const Theme* theme_;
    std::function<void()> onDone_;
    InstallStarter installer_;
    std::unique_ptr<HelperJob> job_;
    std::optional<std::string> failure_;
    bool busy_ = false;
    QString machineLabel_;

    QVBoxLayout* rowsLayout_ = nullptr;
    std::vector<WelcomeSensorRow*> rows_;
    QWidget* lockup_ = nullptr;
    QLabel* machineNote_ = nullptr;
    QWidget* commandRow_ = nullptr;
    QLabel* command_ = nullptr;
    CopyButton* copy_ = nullptr;
    QLabel* workingHeading_ = nullptr;
    QLabel* controlHeading_ = nullptr;
    QLabel* sentence_ = nullptr;
    QLabel* note_ = nullptr;
    QLabel* failureLabel_ = nullptr;
    WelcomePrimaryButton* primary_ = nullptr;
    WelcomeTextButton* notNow_ = nullptr;
};

} // namespace norlo
