// norlo-helper-unit FILE: writes the package's systemd unit of the helper to FILE.
#include <cstdio>
#include <fstream>

#include "NorloSMC/HelperInstall.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: norlo-helper-unit FILE\n", stderr);
        return 2;
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << norlo::HelperInstall::packageUnit();
    out.close();
    if (!out) {
        std::fprintf(stderr, "norlo-helper-unit: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
