#include <cstdlib>
#include <sys/stat.h>

#include "NorloSMC/SocketSmcTransport.h"
#include "NorloSMC/SysfsRoot.h"
#include "NorloSMC/SysfsSmcTransport.h"

namespace norlo {

std::unique_ptr<SmcTransport> makeDefaultSmcTransport() {
    const char* named = std::getenv(SmcSocketFraming::socketVariable);
    if (named && *named)
        return std::make_unique<SocketSmcTransport>(named);
    // Only a root-owned socket is trusted at the shared default path: anyone could plant one otherwise.
    struct stat st;
    if (::lstat(SmcSocketFraming::defaultSocketPath, &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == 0)
        return std::make_unique<SocketSmcTransport>(SmcSocketFraming::defaultSocketPath);
    if (auto device = SysfsSmcDevice::find(SysfsRoot::current()))
        return std::make_unique<SysfsSmcTransport>(std::move(*device));
    return nullptr;
}

} // namespace norlo
