#include "Norlo/GUI/Kit/ExposureTwins.h"

namespace norlo {

void ExposureTwins::ownHeard(bool covered) {
    if (owed_ > 0) {
        --owed_; // the twin of one already answered
        return;
    }
    ++(covered ? covered_ : open_);
}

bool ExposureTwins::qtHeardCovered() {
    if (open_ > 0) {
        --open_;
        return false;
    }
    if (covered_ > 0) {
        --covered_;
        return true;
    }
    ++owed_;
    return false; // its twin not heard yet: shown again, as it may be needed
}

void ExposureTwins::reset() {
    *this = {};
}

} // namespace norlo
