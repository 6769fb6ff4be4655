// Curve editing driven by arbitrary numbers: no operation may read outside the list, and a curve keeps
// between two and six points once edited.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "NorloCore/FanCurve.h"

namespace {

// Takes values off the front of the input, moving data and size together. Once the bytes run out,
// each read gives 0 rather than failing.
struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    double number() {
        double d = 0;
        if (size >= sizeof d) {
            // Copied because data may be unaligned; any bit pattern can arrive, NaN and infinities
            // included.
            std::memcpy(&d, data, sizeof d);
            data += sizeof d;
            size -= sizeof d;
        } else {
            // A tail too short for a double is dropped whole, so later reads give 0 and the
            // caller's loop ends.
            size = 0;
        }
        return d;
    }
    int byte() {
        if (size == 0) {
            return 0;
        }
        --size;
        return *data++;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader in{data, size};
    norlo::FanGrid grid{in.number(), in.number(), in.number(), in.number()};
    std::vector<norlo::CurvePoint> points;
    // 0 to 7 points, so the constructor also meets lists outside the two-to-six range.
    int count = in.byte() % 8;
    for (int i = 0; i < count; ++i) {
        points.emplace_back(in.number(), in.number());
    }
    norlo::FanCurve curve(points, grid);
    while (in.size > 0) {
        int op = in.byte() % 4;
        // From -2 to 253: byte 1 gives -1, so moves and removals meet indices on both sides of the
        // list.
        int index = in.byte() - 2;
        std::size_t before = curve.points.size();
        switch (op) {
        case 0:
            (void)curve.rpm(in.number());
            break;
        case 1:
            curve.movePoint(index, in.number(), in.number());
            if (curve.points.size() != before) {
                std::abort();
            }
            break;
        case 2:
            // A refusal is fine at any size; only an addition that succeeds on a list already full
            // breaks the limit.
            if (curve.addPoint(in.number()) && before >= norlo::FanCurve::maxPoints) {
                std::abort();
            }
            break;
        default:
            if (curve.removePoint(index) && before <= norlo::FanCurve::minPoints) {
                std::abort();
            }
            break;
        }
    }
    return 0;
}
