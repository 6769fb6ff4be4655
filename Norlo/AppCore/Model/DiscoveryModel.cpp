/*
 * Takes a sorted snapshot of readings and raises found_ by one per timer tick until it covers the
 * list. Construction takes the first snapshot, start runs the timer, and rediscover begins again
 * with new readings. A non-null timer_ is what marks a reveal as running.
 */
#include "Norlo/AppCore/Model/DiscoveryModel.h"

#include <cmath>

#include <algorithm>

#include <QTimer>

namespace norlo {

DiscoveryModel::DiscoveryModel(std::shared_ptr<FanService> service, bool revealAll, QObject* parent)
    : DiscoveryModel(Readings([service = std::move(service)] {
                         return service ? service->sensors() : std::vector<SensorReading>{};
                     }),
                     revealAll, parent) {}

DiscoveryModel::DiscoveryModel(Readings readings, bool revealAll, QObject* parent)
    : QObject(parent), readings_(std::move(readings)) {
    snapshot();
    found_ = revealAll ? int(sensors_.size()) : 0;
}

void DiscoveryModel::snapshot() {
    auto readings = readings_ ? readings_() : std::vector<SensorReading>{};
    // Hottest first; readings that are not finite numbers after all the others (a plain ">" on NaN is no
    // strict weak ordering, which the sort needs).
    std::stable_sort(readings.begin(), readings.end(), [](const SensorReading& a, const SensorReading& b) {
        const bool fa = std::isfinite(a.temp);
        const bool fb = std::isfinite(b.temp);
        if (fa != fb) {
            return fa;
        }
        return fa && a.temp > b.temp;
    });
    if (readings.size() > size_t(keep)) {
        readings.resize(size_t(keep));
    }
    sensors_ = std::move(readings);
}

void DiscoveryModel::start() {
    if (timer_ || found_ >= int(sensors_.size())) {
        return;
    }
    timer_ = new QTimer(this);
    timer_->setInterval(intervalMs);
    connect(timer_, &QTimer::timeout, this, &DiscoveryModel::step);
    timer_->start();
}

void DiscoveryModel::step() {
    if (found_ < int(sensors_.size())) {
        ++found_;
        emit changed();
    } else {
        // With 8 readings to reveal, the ninth tick ends the run, and isRunning stays true until
        // then.
        stop();
    }
}

void DiscoveryModel::stop() {
    if (timer_) {
        timer_->stop();
        // A tick can reach this from the timer's own signal, so the timer must not be deleted on
        // the spot.
        timer_->deleteLater();
        timer_ = nullptr;
    }
}

void DiscoveryModel::rediscover() {
    stop();
    snapshot();
    // Reset before start, which returns at once while found_ still covers the list.
    found_ = 0;
    emit changed();
    start();
}

} // namespace norlo
