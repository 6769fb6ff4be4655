/*
 * Derives the activation socket's path from the control socket's folder and carries one line per
 * connection to whoever listens there. Both send and request refuse an overlong line before
 * connecting, and close the descriptor on every path once connected; request also waits for an
 * answer.
 */
#include "Norlo/Launch/ActivationAddress.h"

#include <cerrno>

#include <sys/socket.h>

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
    // The extra one is the line feed added on sending, so a line may hold at most 4095 bytes.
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

ActivationAddress::Exchange ActivationAddress::request(const std::string& path, const std::string& line) {
    Exchange exchange;
    if (line.size() + 1 > size_t(maxLine)) {
        return exchange;
    }
    int fd = UnixSocket::connect(path, sendTimeoutSeconds);
    if (fd < 0) {
        return exchange;
    }
    exchange.delivered = UnixSocket::sendAll(fd, line + "\n");
    if (exchange.delivered && UnixSocket::setTimeouts(fd, answerTimeoutSeconds)) {
        std::string text;
        char buf[512];
        // An answer can arrive in pieces, so reading goes on until a line feed shows up or the
        // text reaches maxLine.
        while (text.find('\n') == std::string::npos && text.size() < size_t(maxLine)) {
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                break; // closed, or the answer did not come in time
            }
            text.append(buf, size_t(n));
        }
        // Text without a line feed is dropped as incomplete: delivered stays true while answer
        // stays absent.
        if (auto nl = text.find('\n'); nl != std::string::npos) {
            exchange.answer = text.substr(0, nl);
        }
    }
    UnixSocket::close(fd);
    return exchange;
}

} // namespace norlo
