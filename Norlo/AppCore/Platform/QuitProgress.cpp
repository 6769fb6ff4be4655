/*
 * Compares each look with the one before it. A finished step, a save, used processor time or a
 * runnable thread restarts the quiet count.
 */
#include "Norlo/AppCore/Platform/QuitProgress.h"

namespace norlo {

void QuitProgress::lifeAt(const Look& look) {
    quietLooks_ = 0;
    quietSince_ = look.now;
}

bool QuitProgress::stuck(const Look& look) {
    if (!last_) {
        last_ = look;
        lifeAt(look);
        cpuAtStep_ = look.cpuSeconds;
        return false;
    }
    const Look before = *last_;
    last_ = look;
    if (look.saving || look.steps != before.steps) {
        lifeAt(look);
        cpuAtStep_ = look.cpuSeconds;
        return false;
    }
    // Unlike a step or a save, this leaves cpuAtStep_ alone, so spinning adds up: from 2 s, it
    // counts as stuck at 62 s.
    if (look.cpuSeconds != before.cpuSeconds) {
        lifeAt(look);
        return look.cpuSeconds - cpuAtStep_ >= spinningCpuSeconds;
    }
    if (look.runnable) {
        lifeAt(look);
        return false;
    }
    ++quietLooks_;
    return quietLooks_ >= stuckLooks && look.now - quietSince_ >= stuckSeconds;
}

} // namespace norlo
