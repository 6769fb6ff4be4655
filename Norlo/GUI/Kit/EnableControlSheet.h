#pragma once
// The sheet through which the user installs, updates, reinstalls or removes the privileged helper: the
// helper's condition, the install and remove buttons, what went wrong, and a do-it-yourself terminal
// command. Installs and removals run off the main thread; the sheet stays responsive meanwhile and
// ignores an outcome that arrives after it closed.

#include <functional>
#include <memory>
#include <optional>

#include <QAbstractButton>
#include <QDialog>

#include "Norlo/AppCore/Services/HelperJob.h"
#include "NorloSMC/ControlAvailability.h"

class QLabel;
class QVBoxLayout;

namespace norlo {

class EasedAnimation;

class SheetModel;
struct Theme;

// A rounded-rectangle button of the sheet: filled with the accent, on a well, or bare text.
class SheetButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Look { accent, well, plain };
    SheetButton(Look look, double height, double fontSize, QWidget* parent = nullptr);
    void setSymbol(std::string_view symbol);
    // Degrees the symbol is turned about its centre (the disclosure chevron).
    void setSymbolRotation(double degrees);
    void setTheme(const Theme& theme);
    void setTextColor(QColor Theme::*role) { textRole_ = role; }
    // The title's weight and the room left and right of the label, where a host's button differs from
    // the look's own (medium for plain, semibold otherwise; the look's padding).
    void setWeight(QFont::Weight weight);
    void setHorizontalPadding(double padding);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look look_;
    double height_;
    double fontSize_;
    std::string symbol_;
    double symbolRotation_ = 0;
    const Theme* theme_;
    QColor Theme::*textRole_;
    std::optional<QFont::Weight> weight_;
    std::optional<double> padding_;

    QFont titleFont() const;
};

// What the helper sheet does to the world; tests replace any of it.
struct EnableControlSheetServices {
    std::function<HelperInstaller::Environment()> environment = [] {
        return HelperInstaller::Environment::current();
    };
    HelperJob::Work work = &HelperJob::installerWork;
    HelperJob::PasswordPrompt askPassword;
    std::function<void(const QString&)> copy;
    std::function<void()> openTerminal;
};

class EnableControlSheet : public QDialog {
    Q_OBJECT
public:
    static constexpr int width = 470;
    // A new status fades in; the command folds over a shorter ease-out.
    static constexpr double statusSeconds = 0.2;
    static constexpr double fallbackSeconds = 0.18;

    using Services = EnableControlSheetServices;

    EnableControlSheet(SheetModel& model, const Theme& theme, HelperStatus status,
                       std::function<void()> onClose, QWidget* parent = nullptr, Services services = {});
    ~EnableControlSheet() override;

    HelperStatus status() const { return status_; }
    bool isBusy() const { return busy_; }
    bool isCopied() const { return copied_; }
    bool isShowingCommand() const { return showingCommand_; }
    const std::optional<QString>& failure() const { return failure_; }
    QString command() const;

    SheetButton* installButton() const { return install_; }
    SheetButton* removeButton() const { return remove_; }
    SheetButton* closeButton() const { return close_; }
    SheetButton* disclosureButton() const { return disclosure_; }
    SheetButton* copyButton() const { return copy_; }
    SheetButton* terminalButton() const { return terminal_; }
    QLabel* headlineLabel() const { return headline_; }
    QLabel* noteLabel() const { return note_; }

    void install();
    void remove();
    void copyCommand();
    void toggleCommand();
    // A helper whose status could not be read in time is taken as the band showed it.
    static HelperStatus statusFor(ControlAvailability availability);

    // Escape or the window's close button: like the closing button, but never while an action runs.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void start(HelperJob::Kind kind);
    void finished(const HelperJob::Outcome& outcome);
    void refresh();

    SheetModel& model_;
    const Theme& theme_;
    HelperStatus status_;
    std::function<void()> onClose_;
    Services services_;
    bool copied_ = false;
    bool showingCommand_ = false;
    bool busy_ = false;
    bool installFailed_ = false;
    std::optional<QString> failure_;
    std::unique_ptr<HelperJob> job_;
    std::unique_ptr<HelperJob> statusJob_;
    std::optional<std::string> executable_;

    QLabel* headline_;
    QLabel* paragraph_;
    SheetButton* install_;
    SheetButton* remove_;
    QLabel* note_;
    QWidget* failureBlock_;
    QLabel* failureText_;
    QLabel* logText_;
    SheetButton* disclosure_;
    QWidget* commandBlock_;
    QLabel* commandText_;
    SheetButton* copy_;
    SheetButton* terminal_;
    SheetButton* close_;
    EasedAnimation* chevron_ = nullptr; // the disclosure chevron's turn, in degrees
};

} // namespace norlo
