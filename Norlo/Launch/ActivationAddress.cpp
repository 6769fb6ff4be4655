#include "Norlo/Launch/ActivationAddress.h"

#include <algorithm>

#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include "NorloSMC/ControlListener.h"

namespace norlo {

std::string ActivationAddress::defaultPath() {
    std::string control = ControlListener::defaultSocketPath().value_or("");
    if (control.empty()) {
        return {};
    }
    auto slash = control.rfind('/');
    return (slash == std::string::npos ? std::string(".") : control.substr(0, slash)) + "/" + socketName;
}

bool ActivationAddress::fill(sockaddr_un& addr, const std::string& path) {
    if (path.empty() || path.size() >= sizeof addr.sun_path) {
        return false;
    }
    addr = {};
    addr.sun_family = AF_UNIX;
    std::copy(path.begin(), path.end(), addr.sun_path);
    return true;
}

bool ActivationAddress::send(const std::string& path, const std::string& line) {
    sockaddr_un addr{};
    if (!fill(addr, path) || line.size() + 1 > size_t(maxLine)) {
        return false;
    }
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    timeval tv{2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    if (ok) {
        std::string text = line + "\n";
        ok = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL) == ssize_t(text.size());
    }
    ::close(fd);
    return ok;
}

} // namespace norlo
