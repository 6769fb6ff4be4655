#pragma once
// A frame window that sends its frames through shared memory hears each exposure twice: on Qt's
// connection, which is polled and answers it, and on the window's own, whose copy tells whether the server
// sent it before the last frame's put (and so is covered by it). The server sends each client its copies in
// the same order, so the copies pair up in turn. A copy on Qt's connection may come first (a loaded
// machine): it is answered as open, and its twin, when it comes, must not pass for a later exposure's.

namespace norlo {

class ExposureTwins {
public:
    // A copy heard on the window's own connection; `covered`: sent before the last frame's put.
    void ownHeard(bool covered);
    // A copy heard on Qt's connection, once the own connection was read: whether the last put covers it.
    bool qtHeardCovered();
    // The window mapped again (or made anew): what was heard before says nothing of what comes.
    void reset();

private:
    int covered_ = 0;
    int open_ = 0;
    int owed_ = 0; // twins of copies Qt heard first, still to come on the own connection
};

} // namespace norlo
