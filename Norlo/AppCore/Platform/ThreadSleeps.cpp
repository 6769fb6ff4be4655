/*
 * Reads the calling thread's voluntary context switches through getrusage; a failure gives 0.
 */
#include "Norlo/AppCore/Platform/ThreadSleeps.h"

#include <sys/resource.h>

namespace norlo {

long threadSleeps() {
    rusage usage{};
    if (getrusage(RUSAGE_THREAD, &usage) != 0) {
        return 0;
    }
    return usage.ru_nvcsw;
}

} // namespace norlo
