#pragma once
// How much a Unix stream socket has sent that its peer has not read yet. A test that writes a message in
// pieces waits for this to reach 0 before the next piece, so the peer has surely read each piece alone.

#include <linux/sockios.h>
#include <sys/ioctl.h>

namespace norlo::test {

// Bytes written on the connection that the peer has not read; -1 when they cannot be told.
inline int unreadBytes(int fd) {
    int bytes = -1;
    return ::ioctl(fd, SIOCOUTQ, &bytes) == 0 ? bytes : -1;
}

} // namespace norlo::test
