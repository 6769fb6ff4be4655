#pragma once
// Starts a job on Qt's shared thread pool so that the thread checker sees the job's captures handed over.

#include <functional>

namespace norlo {

// Qt hands a job to a waiting pool thread under a lock of its own that the thread checker cannot see (Qt
// is not built with it), so a job reading what the starting thread wrote would be reported. The job's
// captures are handed over again through an atomic counter: released once the job is made, acquired before
// it runs. The counter carries no value and costs two atomic operations a job.
void startPooled(std::function<void()> job);

} // namespace norlo
