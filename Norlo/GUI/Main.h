#pragma once
// The process entry: picks one of the executable's roles from the arguments and the environment.

namespace norlo {

struct Main {
    // The exit status of the process.
    static int main(int argc, char** argv);
};

} // namespace norlo
