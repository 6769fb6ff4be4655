#include "Norlo/GUI/Kit/PooledJob.h"

#include <atomic>

#include <QThreadPool>

namespace norlo {

namespace {

std::atomic<unsigned> jobsHandedOver{0};

} // namespace

void startPooled(std::function<void()> job) {
    // Everything the pool thread reads is written before the release: the wrapper (and the job moved into
    // it) is made first; handing it to the pool then moves only its pointer.
    std::function<void()> handed = [job = std::move(job)] {
        jobsHandedOver.load(std::memory_order_acquire);
        job();
    };
    jobsHandedOver.fetch_add(1, std::memory_order_release);
    QThreadPool::globalInstance()->start(std::move(handed));
}

} // namespace norlo
