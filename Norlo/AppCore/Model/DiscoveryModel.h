#pragma once
// First-run sensor discovery: one snapshot of the hottest readings, lit one after another.

#include <functional>
#include <memory>
#include <vector>

#include <QObject>

#include "NorloSMC/FanService.h"

class QTimer;

namespace norlo {

class DiscoveryModel : public QObject {
    Q_OBJECT
public:
    static constexpr int keep = 8;
    static constexpr int intervalMs = 150;

    // Where a snapshot's readings come from.
    using Readings = std::function<std::vector<SensorReading>()>;

    // Over a service of its own (the onboarding window, which has no model): each snapshot reads it.
    DiscoveryModel(std::shared_ptr<FanService> service, bool revealAll, QObject* parent = nullptr);
    // Over readings taken elsewhere (the model's last poll), so that a snapshot never waits on the hardware.
    DiscoveryModel(Readings readings, bool revealAll, QObject* parent = nullptr);

    int found() const { return found_; }
    const std::vector<SensorReading>& sensors() const { return sensors_; }
    bool isRunning() const { return timer_ != nullptr; }

    // Begins the reveal unless it runs or is complete.
    void start();
    // A fresh snapshot, revealed again from the first reading.
    void rediscover();
    // One reveal step (what each timer tick does).
    void step();

signals:
    void changed();

private:
    void snapshot();
    void stop();

    Readings readings_;
    std::vector<SensorReading> sensors_;
    int found_ = 0;
    QTimer* timer_ = nullptr;
};

} // namespace norlo
