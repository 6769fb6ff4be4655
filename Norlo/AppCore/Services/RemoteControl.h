#pragma once
// Carries out commands from the command line and from norlo:// URLs on the central model.

#include <memory>

#include <QObject>
#include <QPointer>

#include "Norlo/AppCore/Model/SheetModel.h"
#include "Norlo/AppCore/Platform/ThreadWake.h"
#include "Norlo/AppCore/Services/CommandHandOver.h"

#include "NorloCore/RemoteCommand.h"
#include "NorloCore/RemoteReply.h"

namespace norlo {

class AppSettings;

class RemoteControl : public QObject {
    Q_OBJECT
public:
    explicit RemoteControl(SheetModel& model, AppSettings* settings = nullptr, QObject* parent = nullptr);
    // Closes the hand-over.
    ~RemoteControl() override;

    // Main thread only: checks that remote control is allowed and possible, runs the command, answers.
    RemoteReply perform(const RemoteCommand& command);
    // From any other thread: runs perform() on the main thread and waits for its reply, within the
    // hand-over's limit. Hold the hand-over itself (handOver()) on threads that may outlive this object.
    RemoteReply handle(const RemoteCommand& command);
    const std::shared_ptr<CommandHandOver>& handOver() const { return handOver_; }
    // At quit, before the model goes: refuses every waiting and later command from other threads.
    void close();

    // How long a command lasts, as a phrase ("for 1m", "until told otherwise").
    static std::string lasting(const RemoteCommand& command);

private:
    std::string humanStatus() const;
    // A fan by its index, as the fans screen names it.
    std::string fanName(int fanIndex) const;
    // The answer to a "set": which fans hold which speed, for how long.
    std::string heldSpeedReply(const RemoteCommand& command) const;
    // A running lease, by what it holds ("Holding 3,000 RPM", "Holding the preset Cool").
    std::string leaseStatus() const;
    RemoteStatus snapshot() const;
    // The refusal of a command some fan did not take, naming which fans took it and which did not.
    std::optional<RemoteReply> refusalOf(const std::vector<SheetModel::FanOutcome>& outcomes) const;
    // Refusals of values the command-line grammar never produces (hand-made clients).
    std::optional<RemoteReply> refuseOddValues(const RemoteCommand& command) const;

    QPointer<SheetModel> model_;
    AppSettings* settings_;
    std::unique_ptr<ThreadWake> wake_;
    std::shared_ptr<CommandHandOver> handOver_;
};

} // namespace norlo
