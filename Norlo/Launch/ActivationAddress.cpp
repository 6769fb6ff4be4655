#include "Norlo/Launch/ActivationAddress.h"

#include "NorloSMC/ControlListener.h"
#include "NorloSMC/UnixSocket.h"

namespace norlo {

std::string ActivationAddress::defaultPath() {
    std::string control = ControlListener::defaultSocketPath().value_or("");
    if (control.empty()) {
        return {};
    }
    auto slash = control.rfind('/');
    return (slash == std::string::npos ? std::string(".") : control.substr(0, slash)) + "/" + socketName;
}

bool ActivationAddress::send(const std::string& path, const std::string& line) {
    if (line.size() + 1 > size_t(maxLine)) {
        return false;
    }
    int fd = UnixSocket::connect(path, sendTimeoutSeconds);
    if (fd < 0) {
        return false;
    }
    bool ok = UnixSocket::sendAll(fd, line + "\n");
    UnixSocket::close(fd);
    return ok;
}

} // namespace norlo
