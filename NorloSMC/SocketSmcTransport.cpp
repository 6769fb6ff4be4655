/*
 * Carries SMC calls over one Unix socket, which serves as both the service and the connection, so
 * both share a single handle. matchingService connects and shakes hands, openService marks the
 * connection as open, and only then does callStructMethod exchange frames. After a failed exchange
 * the caller has to start again from matchingService. control() stands apart, with a socket of its
 * own for one line of text.
 */
#include "NorloSMC/SocketSmcTransport.h"

#include "NorloSMC/UnixSocket.h"

namespace norlo {

SocketSmcTransport::~SocketSmcTransport() {
    UnixSocket::close(fd_);
}

uint32_t SocketSmcTransport::matchingService(std::string_view className) {
    UnixSocket::close(fd_);
    opened_ = false;
    // A name of 32 bytes or more is refused, so at least one zero byte always follows it in its
    // field.
    if (className.size() >= SmcSocketFraming::classNameBytes)
        return 0;
    fd_ = UnixSocket::connect(path_);
    if (fd_ < 0 || !UnixSocket::setTimeouts(fd_, SmcSocketFraming::timeoutSeconds)) {
        UnixSocket::close(fd_);
        return 0;
    }
    // Zeroed at the start, so the bytes after the class name are already its padding.
    std::array<uint8_t, SmcSocketFraming::helloBytes> hello{};
    std::copy(SmcSocketFraming::callMagic.begin(), SmcSocketFraming::callMagic.end(), hello.begin());
    SmcSocketFraming::putU32(hello.data() + 4, SmcSocketFraming::version);
    std::copy(className.begin(), className.end(), hello.begin() + 8);
    uint8_t status[4];
    if (!UnixSocket::sendAll(fd_, hello.data(), hello.size()) || !UnixSocket::receiveExact(fd_, status, 4) ||
        SmcSocketFraming::getU32(status) != 0) {
        UnixSocket::close(fd_);
        return 0;
    }
    return handle;
}

int32_t SocketSmcTransport::openService(uint32_t service, uint32_t type, uint32_t& connection) {
    if (service != handle || fd_ < 0 || type != 0)
        return IOKitReturn::badArgument;
    // Nothing is sent to the device here. The flag makes releaseObject leave the socket alone, so
    // the service can be released while its connection stays in use.
    opened_ = true;
    connection = handle;
    return IOKitReturn::success;
}

void SocketSmcTransport::releaseObject(uint32_t object) {
    // A service looked up but never opened gives its socket back.
    if (object == handle && !opened_)
        UnixSocket::close(fd_);
}

int32_t SocketSmcTransport::callStructMethod(uint32_t connection, uint32_t selector,
                                             const SMCParamStruct& input, SMCParamStruct& output) {
    if (connection != handle || !opened_ || fd_ < 0)
        return IOKitReturn::badArgument;
    // One 84-byte buffer serves both ways: the selector's four bytes hold the return code in the
    // reply. The output block is written only after a whole reply has arrived.
    std::array<uint8_t, 4 + SMCParamStruct::size> frame{};
    SmcSocketFraming::putU32(frame.data(), selector);
    std::copy(input.raw.begin(), input.raw.end(), frame.begin() + 4);
    if (!UnixSocket::sendAll(fd_, frame.data(), frame.size()) ||
        !UnixSocket::receiveExact(fd_, frame.data(), frame.size())) {
        // A device that went away or hangs answers nothing more on this connection.
        UnixSocket::close(fd_);
        return IOKitReturn::notResponding;
    }
    std::copy(frame.begin() + 4, frame.end(), output.raw.begin());
    return int32_t(SmcSocketFraming::getU32(frame.data()));
}

void SocketSmcTransport::closeService(uint32_t connection) {
    if (connection == handle) {
        UnixSocket::close(fd_);
        opened_ = false;
    }
}

std::optional<std::string> SocketSmcTransport::control(const std::string& socketPath,
                                                       const std::string& line) {
    int fd = UnixSocket::connect(socketPath);
    if (fd < 0)
        return std::nullopt;
    UnixSocket::setTimeouts(fd, SmcSocketFraming::timeoutSeconds);
    std::string request(SmcSocketFraming::controlMagic.begin(), SmcSocketFraming::controlMagic.end());
    // Makes room for the version after the four magic bytes, since putU32 writes straight into the
    // string's storage.
    request.resize(8);
    SmcSocketFraming::putU32(reinterpret_cast<uint8_t*>(request.data() + 4), SmcSocketFraming::version);
    request += line + "\n";
    std::optional<std::string> reply;
    if (UnixSocket::sendAll(fd, request)) {
        std::string received;
        char c = 0;
        while (received.size() < 1024 && UnixSocket::receiveExact(fd, &c, 1) && c != '\n')
            received += c;
        // Only a line feed marks a whole reply. A timeout, a closed socket or 1024 bytes without
        // one leaves the result absent, while an empty line gives an empty string.
        if (c == '\n')
            reply = received;
    }
    UnixSocket::close(fd);
    return reply;
}

} // namespace norlo
