#pragma once
// How many times the calling thread has given up the processor to wait (for a lock, a semaphore, a
// descriptor, a page read from disk) since it started: the kernel's count of its voluntary context
// switches. Two counts tell whether what the thread did between them waited for anything.

namespace norlo {

long threadSleeps();

} // namespace norlo
