#include "Norlo/GUI/Kit/Blur.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include <emmintrin.h>
#include <immintrin.h>

#include <QPaintDevice>
#include <QPaintEngine>

#include "Norlo/GUI/Kit/Sanitizers.h"
#include "NorloCore/SaturatingInt.h"

namespace norlo {

namespace {

// Scratch rows and sums kept by each thread between blurs: a glow blurred 20 times a second would
// otherwise allocate and fault in megabytes each time. A blur of a still picture lets go of them (see
// Blur::Scratch).
struct BlurScratch {
    std::vector<float> pixels; // the image's channels as floats (QImage blurs)
    std::vector<float> other;  // the column pass's output, swapped in
    std::vector<float> row;
    std::vector<float> sums;
    // The coverage blur's whole sums (two buffers, swapped by the column passes) and a row's windows.
    std::vector<std::uint32_t> whole;
    std::vector<std::uint32_t> wholeOther;
    std::vector<std::uint32_t> windows;
    std::vector<std::uint32_t> rings;       // the fused column passes' sums and rows between passes
    std::vector<std::pair<int, int>> spans; // each row's covered columns
    std::vector<quint16> weighed;           // a scaled layer's two rows weighed into one
};

BlurScratch& scratchOfThisThread() {
    thread_local BlurScratch scratch;
    return scratch;
}

std::size_t bytesOf(const BlurScratch& scratch) {
    return ((scratch.pixels.capacity() + scratch.other.capacity() + scratch.row.capacity() +
             scratch.sums.capacity()) *
            sizeof(float)) +
           ((scratch.whole.capacity() + scratch.wholeOther.capacity() + scratch.windows.capacity() +
             scratch.rings.capacity()) *
            sizeof(std::uint32_t)) +
           (scratch.spans.capacity() * sizeof(std::pair<int, int>)) +
           (scratch.weighed.capacity() * sizeof(quint16));
}

// Four floats worked as one (GCC's and Clang's vector extension): the four channels of a pixel, or four
// neighbouring values of a row. The loops below are written in them because the optimiser at -O2 leaves
// such loops scalar.
using Float4 = float __attribute__((vector_size(16)));

inline Float4 load4(const float* p) {
    Float4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void store4(float* p, Float4 v) {
    std::memcpy(p, &v, sizeof v);
}

// Whether `count` floats are all +0: a clear row or column stays clear through a pass, so it is left
// as it is (its sums would add and take away zeros alone).
bool allClear(const float* p, std::size_t count) {
    std::uint32_t bits = 0;
    for (std::size_t k = 0; k < count; ++k) {
        std::uint32_t b = 0;
        std::memcpy(&b, p + k, sizeof b);
        bits |= b;
    }
    return bits == 0;
}

// One box pass of odd width along each row of four-channel pixels, zero outside.
void rowPass4(float* data, std::vector<float>& out, int width, int height, int box) {
    const int half = box / 2;
    const float scale = 1.0F / static_cast<float>(box);
    const Float4 scale4 = {scale, scale, scale, scale};
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    out.resize(row);
    for (int line = 0; line < height; ++line) {
        float* px = data + static_cast<std::size_t>(line) * row;
        if (allClear(px, row)) {
            continue;
        }
        Float4 sum = {0, 0, 0, 0};
        for (int i = 0; i <= std::min(half, width - 1); ++i) {
            sum += load4(px + static_cast<std::size_t>(i) * 4);
        }
        for (int i = 0; i < width; ++i) {
            store4(out.data() + static_cast<std::size_t>(i) * 4, sum * scale4);
            const int enter = i + half + 1;
            const int leave = i - half;
            if (enter < width) {
                sum += load4(px + static_cast<std::size_t>(enter) * 4);
            }
            if (leave >= 0) {
                sum -= load4(px + static_cast<std::size_t>(leave) * 4);
            }
        }
        std::copy(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(row), px);
    }
}

// Turns four vectors of four: row k of the block in, column k of it out.
inline void turn4(Float4& a, Float4& b, Float4& c, Float4& d) {
    const Float4 ab0 = __builtin_shufflevector(a, b, 0, 4, 1, 5);
    const Float4 ab1 = __builtin_shufflevector(a, b, 2, 6, 3, 7);
    const Float4 cd0 = __builtin_shufflevector(c, d, 0, 4, 1, 5);
    const Float4 cd1 = __builtin_shufflevector(c, d, 2, 6, 3, 7);
    a = __builtin_shufflevector(ab0, cd0, 0, 1, 4, 5);
    b = __builtin_shufflevector(ab0, cd0, 2, 3, 6, 7);
    c = __builtin_shufflevector(ab1, cd1, 0, 1, 4, 5);
    d = __builtin_shufflevector(ab1, cd1, 2, 3, 6, 7);
}

// Rows worked side by side in the one-channel row pass.
constexpr int sideBySide = 16;

// Lays `sideBySide` rows of `width` values (one after another) side by side: value x of row k goes to
// [x * sideBySide + k]; `back` lays them back. Worked four by four, turned in vectors.
void laySideBySide(const float* from, float* to, std::size_t width, bool back) {
    constexpr auto n = static_cast<std::size_t>(sideBySide);
    auto inRows = [&](std::size_t row, std::size_t x) { return (row * width) + x; };
    auto sideBySideAt = [&](std::size_t row, std::size_t x) { return (x * n) + row; };
    const std::size_t wide = width - width % 4;
    for (std::size_t group = 0; group < n; group += 4) {
        for (std::size_t x = 0; x < wide; x += 4) {
            // Four rows' values at four columns, or (laid back) four columns' values of four rows.
            std::array<Float4, 4> v;
            for (std::size_t j = 0; j < 4; ++j) {
                v[j] = load4(from + (back ? sideBySideAt(group, x + j) : inRows(group + j, x)));
            }
            turn4(v[0], v[1], v[2], v[3]);
            for (std::size_t j = 0; j < 4; ++j) {
                store4(to + (back ? inRows(group + j, x) : sideBySideAt(group, x + j)), v[j]);
            }
        }
        for (std::size_t x = wide; x < width; ++x) {
            for (std::size_t k = group; k < group + 4; ++k) {
                to[back ? inRows(k, x) : sideBySideAt(k, x)] = from[back ? sideBySideAt(k, x) : inRows(k, x)];
            }
        }
    }
}

// The same for one channel. A running sum along a row waits on each add before the next, so the rows are
// worked side by side: sixteen at a time as four vectors that do not wait on each other, then four at a time
// in one, then one by one. Each row's sums are the same adds in the same order whichever way it is worked.
void rowPass1(float* data, std::vector<float>& out, int width, int height, int box) {
    const int half = box / 2;
    const float scale = 1.0F / static_cast<float>(box);
    const Float4 scale4 = {scale, scale, scale, scale};
    const auto w = static_cast<std::size_t>(width);
    constexpr auto n = static_cast<std::size_t>(sideBySide);
    out.resize(std::max(w * n * 2, w * 4));
    int line = 0;
    for (; line + sideBySide <= height; line += sideBySide) {
        float* rows = data + static_cast<std::size_t>(line) * w;
        if (allClear(rows, w * n)) {
            continue;
        }
        float* in = out.data();
        float* averages = in + (w * n);
        laySideBySide(rows, in, w, false);
        std::array<Float4, n / 4> sum{};
        auto add = [&](int i, float sign) {
            const float* at = in + (static_cast<std::size_t>(i) * n);
            for (std::size_t g = 0; g < n / 4; ++g) {
                sum[g] = sign > 0 ? sum[g] + load4(at + (g * 4)) : sum[g] - load4(at + (g * 4));
            }
        };
        for (int i = 0; i <= std::min(half, width - 1); ++i) {
            add(i, 1);
        }
        for (int i = 0; i < width; ++i) {
            float* o = averages + (static_cast<std::size_t>(i) * n);
            for (std::size_t g = 0; g < n / 4; ++g) {
                store4(o + (g * 4), sum[g] * scale4);
            }
            const int enter = i + half + 1;
            const int leave = i - half;
            if (enter < width) {
                add(enter, 1);
            }
            if (leave >= 0) {
                add(leave, -1);
            }
        }
        laySideBySide(averages, rows, w, true);
    }
    for (; line + 4 <= height; line += 4) {
        float* r0 = data + static_cast<std::size_t>(line) * w;
        float* r1 = r0 + w;
        float* r2 = r1 + w;
        float* r3 = r2 + w;
        if (allClear(r0, w * 4)) {
            continue; // the four rows lie one after another
        }
        auto at = [&](int i) {
            const auto k = static_cast<std::size_t>(i);
            return Float4{r0[k], r1[k], r2[k], r3[k]};
        };
        Float4 sum = {0, 0, 0, 0};
        for (int i = 0; i <= std::min(half, width - 1); ++i) {
            sum += at(i);
        }
        for (int i = 0; i < width; ++i) {
            store4(out.data() + static_cast<std::size_t>(i) * 4, sum * scale4);
            const int enter = i + half + 1;
            const int leave = i - half;
            if (enter < width) {
                sum += at(enter);
            }
            if (leave >= 0) {
                sum -= at(leave);
            }
        }
        for (std::size_t k = 0; k < w; ++k) {
            r0[k] = out[k * 4];
            r1[k] = out[k * 4 + 1];
            r2[k] = out[k * 4 + 2];
            r3[k] = out[k * 4 + 3];
        }
    }
    for (; line < height; ++line) {
        float* px = data + static_cast<std::size_t>(line) * w;
        if (allClear(px, w)) {
            continue;
        }
        float sum = 0;
        for (int i = 0; i <= std::min(half, width - 1); ++i) {
            sum += px[i];
        }
        for (int i = 0; i < width; ++i) {
            out[static_cast<std::size_t>(i)] = sum * scale;
            const int enter = i + half + 1;
            const int leave = i - half;
            if (enter < width) {
                sum += px[enter];
            }
            if (leave >= 0) {
                sum -= px[leave];
            }
        }
        std::copy(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(w), px);
    }
}

// The same for any number of channels, one value at a time.
void rowPass(float* data, std::vector<float>& out, std::vector<float>& sums, int width, int height,
             int channels, int box) {
    const int half = box / 2;
    const float scale = 1.0F / static_cast<float>(box);
    const std::size_t row = static_cast<std::size_t>(width) * channels;
    out.resize(row);
    sums.assign(static_cast<std::size_t>(channels), 0.0F);
    for (int line = 0; line < height; ++line) {
        float* px = data + static_cast<std::size_t>(line) * row;
        std::fill(sums.begin(), sums.end(), 0.0F);
        for (int i = 0; i <= std::min(half, width - 1); ++i) {
            for (int ch = 0; ch < channels; ++ch) {
                sums[ch] += px[(static_cast<std::size_t>(i) * channels) + ch];
            }
        }
        for (int i = 0; i < width; ++i) {
            for (int ch = 0; ch < channels; ++ch) {
                out[(static_cast<std::size_t>(i) * channels) + ch] = sums[ch] * scale;
            }
            const int enter = i + half + 1;
            const int leave = i - half;
            for (int ch = 0; ch < channels; ++ch) {
                if (enter < width) {
                    sums[ch] += px[(static_cast<std::size_t>(enter) * channels) + ch];
                }
                if (leave >= 0) {
                    sums[ch] -= px[(static_cast<std::size_t>(leave) * channels) + ch];
                }
            }
        }
        std::copy(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(row), px);
    }
}

// The same down each column, worked a row at a time with one running sum per column and channel, so it
// reads memory in order and four values at a time. Writes into `out` (as large as the image).
void columnPass(const float* data, float* out, std::vector<float>& sums, int width, int height, int channels,
                int box) {
    const int half = box / 2;
    const std::size_t row = static_cast<std::size_t>(width) * channels;
    // Only the values between the first and the last column that is not clear are summed; the clear
    // columns on either side stay clear.
    std::size_t first = row;
    std::size_t last = 0; // one past
    for (int i = 0; i < height; ++i) {
        const float* in = data + static_cast<std::size_t>(i) * row;
        std::size_t k = 0;
        while (k < first && allClear(in + k, 1)) {
            ++k;
        }
        first = std::min(first, k);
        std::size_t end = row;
        while (end > std::max(last, first) && allClear(in + end - 1, 1)) {
            --end;
        }
        last = std::max(last, end);
    }
    if (last <= first) {
        std::fill(out, out + row * static_cast<std::size_t>(height), 0.0F);
        return;
    }
    const std::size_t count = last - first;
    const std::size_t wide = count - count % 4; // the part worked four at a time
    const float scale = 1.0F / static_cast<float>(box);
    const Float4 scale4 = {scale, scale, scale, scale};
    sums.assign(count, 0.0F);
    float* sum = sums.data();
    auto add = [&](const float* line, float sign) {
        const float* in = line + first;
        const Float4 sign4 = {sign, sign, sign, sign};
        for (std::size_t k = 0; k < wide; k += 4) {
            store4(sum + k, load4(sum + k) + sign4 * load4(in + k));
        }
        for (std::size_t k = wide; k < count; ++k) {
            sum[k] += sign * in[k];
        }
    };
    for (int i = 0; i <= std::min(half, height - 1); ++i) {
        add(data + static_cast<std::size_t>(i) * row, 1);
    }
    for (int i = 0; i < height; ++i) {
        float* line = out + static_cast<std::size_t>(i) * row;
        std::fill(line, line + first, 0.0F);
        std::fill(line + last, line + row, 0.0F);
        float* o = line + first;
        for (std::size_t k = 0; k < wide; k += 4) {
            store4(o + k, load4(sum + k) * scale4);
        }
        for (std::size_t k = wide; k < count; ++k) {
            o[k] = sum[k] * scale;
        }
        const int enter = i + half + 1;
        const int leave = i - half;
        if (enter < height) {
            add(data + static_cast<std::size_t>(enter) * row, 1);
        }
        if (leave >= 0) {
            add(data + static_cast<std::size_t>(leave) * row, -1);
        }
    }
}

// Blurs `count` floats at `data` in place; `other` is scratch as large.
void blurBuffer(float* data, std::vector<float>& other, int width, int height, int channels, double sigma) {
    BlurScratch& scratch = scratchOfThisThread();
    const std::size_t count = static_cast<std::size_t>(width) * height * channels;
    other.resize(count);
    float* current = data;
    float* spare = other.data();
    for (int box : Blur::boxWidths(sigma)) {
        if (box <= 1) {
            continue;
        }
        if (channels == 4) {
            rowPass4(current, scratch.row, width, height, box);
        } else if (channels == 1) {
            rowPass1(current, scratch.row, width, height, box);
        } else {
            rowPass(current, scratch.row, scratch.sums, width, height, channels, box);
        }
        columnPass(current, spare, scratch.sums, width, height, channels, box);
        std::swap(current, spare);
    }
    if (current != data) {
        std::copy(current, current + count, data);
    }
}

// Four whole sums worked as one. Their adds wrap at 32 bits, which leaves every sum exact as long as the
// true sum fits (blurCoverage makes sure): a box's difference from the last may pass through a wrapped value.
using Whole4 = std::uint32_t __attribute__((vector_size(16)));
using Signed4 = std::int32_t __attribute__((vector_size(16)));
using Bytes4 = std::uint8_t __attribute__((vector_size(4)));

inline Whole4 loadWhole4(const std::uint32_t* p) {
    Whole4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void storeWhole4(std::uint32_t* p, Whole4 v) {
    std::memcpy(p, &v, sizeof v);
}

// The first and one past the last byte of a row that are not clear; first == end when all are.
std::pair<int, int> coveredSpan(const uchar* row, int width) {
    int first = 0;
    for (std::uint64_t word = 0; first + 8 <= width; first += 8) {
        std::memcpy(&word, row + first, sizeof word);
        if (word != 0) {
            first += std::countr_zero(word) / 8;
            break;
        }
    }
    while (first < width && row[first] == 0) {
        ++first;
    }
    if (first == width) {
        return {width, width};
    }
    int end = width;
    while (end > first && end % 8 != 0 && row[end - 1] == 0) {
        --end;
    }
    for (std::uint64_t word = 0; end - 8 >= first && end % 8 == 0;) {
        std::memcpy(&word, row + end - 8, sizeof word);
        if (word != 0) {
            end -= std::countl_zero(word) / 8;
            break;
        }
        end -= 8;
    }
    while (end > first && row[end - 1] == 0) {
        --end;
    }
    return {first, end};
}

// One box pass of odd width along a row of whole sums, in place, over `count` values from `row`. Zeros
// stand in the row for at least `half` + 8 values before and after those (its own clear values, or the
// zeros around the row), and stay zeros. `windows` holds `count` + 2·`half` + 8 values. Whole sums come out
// the same in any order, so the row is worked four values at a time without laying rows side by side: a
// value's box differs from the box four values before it by the four values entering and the four leaving,
// and those fours' sums (`windows`) are made once for the row.
void wholeRowPass(std::uint32_t* row, std::uint32_t* windows, int count, int box) {
    const int half = box / 2;
    // windows[j + offset] = row[j − 3] + … + row[j], for j from −half − 1 to count + half + 2.
    const int offset = half + 1;
    const int last = count + half + 2;
    for (int j = -half - 1; j <= last; j += 4) {
        const Whole4 sum =
            loadWhole4(row + j) + loadWhole4(row + j - 1) + loadWhole4(row + j - 2) + loadWhole4(row + j - 3);
        storeWhole4(windows + j + offset, sum);
    }
    // The first four values' boxes: the first summed straight, each next one from it.
    Whole4 current{};
    std::uint32_t sum = 0;
    for (int j = -half; j <= half; ++j) {
        sum += row[j];
    }
    current[0] = sum;
    for (int i = 1; i < 4; ++i) {
        sum += row[i + half] - row[i - half - 1];
        current[i] = sum;
    }
    storeWhole4(row, current);
    for (int i = 4; i < count; i += 4) {
        current += loadWhole4(windows + i + half + offset) - loadWhole4(windows + i - half - 1 + offset);
        storeWhole4(row + i, current);
    }
    // The last four may have run past the values: what lies there stays zero.
    std::fill(row + count, row + count + 4, 0U);
}

// Eight whole sums worked as one: one AVX2 register where the processor has it, two SSE2 registers else.
using Whole8 = std::uint32_t __attribute__((vector_size(32)));

// Loaded into a vector the caller holds: a 256-bit vector returned by value is returned differently with
// and without AVX, which the compilers warn of.
inline void loadWhole8(Whole8& v, const std::uint32_t* p) {
    std::memcpy(&v, p, sizeof v);
}

inline void storeWhole8(std::uint32_t* p, const Whole8& v) {
    std::memcpy(p, &v, sizeof v);
}

// Built for AVX2 and for any x86-64, picked as the program loads (not under the thread checker: see
// XrayCoverage's row blend).
#if NORLO_THREAD_SANITIZER
#define NORLO_COLUMN_PASS_BUILDS
#else
#define NORLO_COLUMN_PASS_BUILDS __attribute__((target_clones("avx2", "default")))
#endif

constexpr int maxColumnPasses = 3;

// The rows a ring holds for a pass of width `box`: from the row leaving its box to the one entering, in a
// power of two.
std::size_t ringRows(int box) {
    const int span = ((box / 2) * 2) + 2;
    return std::bit_ceil(static_cast<std::size_t>(span));
}

// The values wholeColumnPasses needs beside its input and output, for `count` columns.
std::size_t wholeColumnRingValues(const std::vector<int>& boxes, std::size_t count) {
    std::size_t rows = 1 + boxes.size(); // the clear row and the passes' sums
    for (std::size_t k = 1; k < boxes.size(); ++k) {
        rows += ringRows(boxes[k]);
    }
    return rows * count;
}

// The column passes (`passes` of them, box widths `boxes`) in one sweep down the columns from `column`,
// `count` of them (a multiple of eight), of `height` rows `stride` apart, zero above and below, into the
// same columns of `out`. Each pass keeps its running sums in a row of its own: the row entering its box is
// added and the row leaving taken away, and it takes each row of the pass before as soon as that one is
// made. The rows between passes wait in rings of a few rows (`rings`: the sums, the rings and a clear row,
// sized by wholeColumnRingValues), so the passes' rows stay in the cache instead of going through a whole
// buffer each. A row's sums are the row before's, changed: a pass's own sums row stands in for those
// outside the height. The sums are whole, so they come out as the passes one after the other make them.
NORLO_COLUMN_PASS_BUILDS void wholeColumnPasses(const std::uint32_t* data, std::uint32_t* out,
                                                std::uint32_t* rings, std::size_t column, std::size_t count,
                                                std::size_t stride, int height, const int* boxes,
                                                int passes) {
    std::array<int, maxColumnPasses> half{};
    std::array<int, maxColumnPasses> lag{}; // how many rows a pass's entering row trails the sweep's
    std::array<std::size_t, maxColumnPasses> ringMask{};
    std::array<std::uint32_t*, maxColumnPasses> ring{};
    std::array<std::uint32_t*, maxColumnPasses> sums{};
    std::uint32_t* next = rings;
    const std::uint32_t* clear = next; // rows outside the columns' height count as this one
    next += count;
    std::fill(rings, next, 0U);
    for (int k = 0; k < passes; ++k) {
        half[k] = boxes[k] / 2;
        lag[k] = k == 0 ? 0 : lag[k - 1] + half[k - 1];
        sums[k] = next;
        next += count;
        std::fill(sums[k], sums[k] + count, 0U);
        if (k > 0) {
            // The pass before's rows, from the one leaving this pass's box to the one entering it.
            const std::size_t rows = ringRows(boxes[k]);
            ringMask[k - 1] = rows - 1;
            ring[k - 1] = next;
            next += rows * count;
        }
    }
    auto rowOf = [&](int k, int y) -> const std::uint32_t* {
        if (y < 0 || y >= height) {
            return clear;
        }
        if (k == 0) {
            return data + (static_cast<std::size_t>(y) * stride) + column;
        }
        return ring[k - 1] + ((static_cast<std::size_t>(y) & ringMask[k - 1]) * count);
    };
    // Where a pass's row `y` goes: the output, the next pass's ring, or (outside the height) its sums row.
    auto madeRow = [&](int k, int y) -> std::uint32_t* {
        if (y < 0 || y >= height) {
            return sums[k];
        }
        return k == passes - 1 ? out + (static_cast<std::size_t>(y) * stride) + column
                               : ring[k] + ((static_cast<std::size_t>(y) & ringMask[k]) * count);
    };
    const int steps = height + lag[passes - 1] + half[passes - 1];
    for (int step = 0; step < steps; ++step) {
        for (int k = 0; k < passes; ++k) {
            const int enter = step - lag[k];
            const int made = enter - half[k];
            const std::uint32_t* in = rowOf(k, enter);
            const std::uint32_t* gone = rowOf(k, made - half[k] - 1);
            const std::uint32_t* previous = madeRow(k, made - 1);
            std::uint32_t* to = madeRow(k, made);
            for (std::size_t v = 0; v < count; v += 8) {
                Whole8 s;
                Whole8 a;
                Whole8 b;
                loadWhole8(s, previous + v);
                loadWhole8(a, in + v);
                loadWhole8(b, gone + v);
                storeWhole8(to + v, s + a - b);
            }
        }
    }
}

} // namespace

bool Blur::blurCoverage(const uchar* bits, qsizetype stride, int width, int height, double sigma,
                        std::vector<float>& out) {
    return blurWhole(bits, stride, width, height, sigma, &out, nullptr);
}

bool Blur::blurCoverage(const uchar* bits, qsizetype stride, int width, int height, double sigma,
                        std::vector<uchar>& out) {
    return blurWhole(bits, stride, width, height, sigma, nullptr, &out);
}

bool Blur::blurWhole(const uchar* bits, qsizetype stride, int width, int height, double sigma,
                     std::vector<float>* floats, std::vector<uchar>* bytes) {
    if (width <= 0 || height <= 0) {
        if (floats != nullptr) {
            floats->clear();
        } else {
            bytes->clear();
        }
        return true;
    }
    std::vector<int> boxes;
    double divisor = 1;
    int spread = 0;
    for (const int box : boxWidths(sigma)) {
        if (box > 1) {
            boxes.push_back(box);
            divisor *= static_cast<double>(box) * box; // along the rows and down the columns
            spread += box / 2;
        }
    }
    // The sums reach 255 times the divisor; their last step to floats goes through a signed 32-bit value.
    if (255 * divisor >= 2147483648.0) {
        return false;
    }
    BlurScratch& scratch = scratchOfThisThread();
    const auto w = static_cast<std::size_t>(width);
    // Each row: zeros, its values, zeros, room to end in fours.
    const auto pad = static_cast<std::size_t>(spread) + 8;
    const std::size_t rowStride = pad + w + pad + 4;
    scratch.whole.resize(rowStride * static_cast<std::size_t>(height));
    scratch.wholeOther.resize(scratch.whole.size());
    scratch.windows.resize(rowStride + 2 * pad + 8);
    std::uint32_t* current = scratch.whole.data();
    std::uint32_t* spare = scratch.wholeOther.data();
    auto rowOf = [&](std::uint32_t* base, int y) {
        return base + (static_cast<std::size_t>(y) * rowStride) + pad;
    };

    // The rows' values, and the columns where any is not clear.
    std::vector<std::pair<int, int>>& spans = scratch.spans;
    spans.resize(static_cast<std::size_t>(height));
    int first = width;
    int end = 0;
    for (int y = 0; y < height; ++y) {
        const uchar* from = bits + (static_cast<qsizetype>(y) * stride);
        std::uint32_t* row = rowOf(current, y);
        std::fill(row - pad, row + w + pad + 4, 0U);
        const auto span = coveredSpan(from, width);
        spans[static_cast<std::size_t>(y)] = span;
        if (span.first < span.second) {
            first = std::min(first, span.first);
            end = std::max(end, span.second);
            int x = span.first;
            for (; x + 4 <= span.second; x += 4) {
                Bytes4 b;
                std::memcpy(&b, from + x, sizeof b);
                storeWhole4(row + x, __builtin_convertvector(b, Whole4));
            }
            for (; x < span.second; ++x) {
                row[x] = from[x];
            }
        }
    }
    const std::size_t values = w * static_cast<std::size_t>(height);
    if (floats != nullptr) {
        floats->resize(values);
    } else {
        bytes->resize(values);
    }
    if (end <= first) {
        if (floats != nullptr) {
            std::fill(floats->begin(), floats->end(), 0.0F);
        } else {
            std::fill(bytes->begin(), bytes->end(), uchar{0});
        }
        return true;
    }
    // Each row pass spreads a row's values by half its box, within the row.
    for (int y = 0; y < height; ++y) {
        auto [lo, hi] = spans[static_cast<std::size_t>(y)];
        if (lo >= hi) {
            continue; // a clear row stays clear
        }
        std::uint32_t* row = rowOf(current, y);
        for (const int box : boxes) {
            lo = std::max(0, lo - box / 2);
            hi = std::min(width, hi + box / 2);
            wholeRowPass(row + lo, scratch.windows.data(), hi - lo, box);
        }
    }
    // The column passes over the columns the row passes could reach, in eights (the zeros after a row's
    // values leave room: at least eight past its last column, and they stay zeros).
    const auto column = static_cast<std::size_t>(std::max(0, first - spread));
    const auto columnEnd = static_cast<std::size_t>(std::min(width, end + spread));
    const std::size_t count = (columnEnd - column + 7) / 8 * 8;
    if (!boxes.empty()) {
        scratch.rings.resize(wholeColumnRingValues(boxes, count));
        wholeColumnPasses(current + pad, spare + pad, scratch.rings.data(), column, count, rowStride, height,
                          boxes.data(), static_cast<int>(boxes.size()));
        std::swap(current, spare);
    }
    const float scale = static_cast<float>(1 / divisor);
    const Float4 scale4 = {scale, scale, scale, scale};
    if (bytes != nullptr) {
        // Each value as its float rounds half up to a byte, held at 255 (the sums are not negative).
        const Float4 half = {0.5F, 0.5F, 0.5F, 0.5F};
        for (int y = 0; y < height; ++y) {
            const std::uint32_t* row = rowOf(current, y);
            uchar* to = bytes->data() + (w * static_cast<std::size_t>(y));
            std::fill(to, to + column, uchar{0});
            std::size_t x = column;
            for (; x + 4 <= columnEnd; x += 4) {
                const Signed4 v = __builtin_convertvector(loadWhole4(row + x), Signed4);
                const Float4 f = __builtin_convertvector(v, Float4) * scale4;
                const Signed4 rounded = __builtin_convertvector(f + half, Signed4);
                // Narrowed with saturation (SSE2's packs): what passes 255 is 255.
                __m128i r;
                std::memcpy(&r, &rounded, sizeof r);
                r = _mm_packs_epi32(r, r);
                r = _mm_packus_epi16(r, r);
                const auto b = static_cast<std::uint32_t>(_mm_cvtsi128_si32(r));
                std::memcpy(to + x, &b, sizeof b);
            }
            for (; x < columnEnd; ++x) {
                const float f = static_cast<float>(static_cast<std::int32_t>(row[x])) * scale;
                // NOLINTNEXTLINE(bugprone-incorrect-roundings): not negative, so this rounds half up
                to[x] = static_cast<uchar>(std::clamp(f, 0.0F, 255.0F) + 0.5F);
            }
            std::fill(to + columnEnd, to + w, uchar{0});
        }
        return true;
    }
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* row = rowOf(current, y);
        float* to = floats->data() + (w * static_cast<std::size_t>(y));
        std::fill(to, to + column, 0.0F);
        std::size_t x = column;
        for (; x + 4 <= columnEnd; x += 4) {
            const Signed4 v = __builtin_convertvector(loadWhole4(row + x), Signed4);
            store4(to + x, __builtin_convertvector(v, Float4) * scale4);
        }
        for (; x < columnEnd; ++x) {
            to[x] = static_cast<float>(static_cast<std::int32_t>(row[x])) * scale;
        }
        std::fill(to + columnEnd, to + w, 0.0F);
    }
    return true;
}

std::vector<int> Blur::boxWidths(double sigma) {
    if (!(sigma > 0)) {
        return {};
    }
    // Three passes of width w have the variance of a Gaussian when 3·(w² − 1)/12 = σ².
    const double ideal = std::sqrt(4 * sigma * sigma + 1);
    int w = saturatingInt(std::floor(ideal), Rounding::down, 1);
    if (w % 2 == 0) {
        --w;
    }
    w = std::max(w, 1);
    const int upper = w + 2;
    // m passes of width w and 3 − m of width w + 2 meet the variance as closely as whole widths can.
    const double m = std::round((12 * sigma * sigma - 3.0 * w * w - 12.0 * w - 9) / (-4.0 * w - 4));
    std::vector<int> widths;
    for (int i = 0; i < 3; ++i) {
        widths.push_back(i < m ? w : upper);
    }
    return widths;
}

void Blur::blur(std::vector<float>& pixels, int width, int height, int channels, double sigma) {
    if (width <= 0 || height <= 0 || channels <= 0 ||
        pixels.size() < static_cast<std::size_t>(width) * height * channels) {
        return;
    }
    blurBuffer(pixels.data(), scratchOfThisThread().other, width, height, channels, sigma);
}

std::size_t Blur::scratchBytesOfThisThread() {
    return bytesOf(scratchOfThisThread());
}

void Blur::releaseScratchOfThisThread() {
    scratchOfThisThread() = BlurScratch();
}

void Blur::blur(QImage& image, double sigma, Scratch scratchUse) {
    if (image.isNull() || !(sigma > 0)) {
        return;
    }
    if (image.format() != QImage::Format_ARGB32_Premultiplied) {
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    const int w = image.width();
    const int h = image.height();
    BlurScratch& scratch = scratchOfThisThread();
    std::vector<float>& data = scratch.pixels;
    data.resize(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(
            y)); // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast): QImage rows are QRgb
        for (int x = 0; x < w; ++x) {
            const std::size_t i = (static_cast<std::size_t>(y) * w + x) * 4;
            data[i] = static_cast<float>(qAlpha(row[x]));
            data[i + 1] = static_cast<float>(qRed(row[x]));
            data[i + 2] = static_cast<float>(qGreen(row[x]));
            data[i + 3] = static_cast<float>(qBlue(row[x]));
        }
    }
    blurBuffer(data.data(), scratch.other, w, h, 4, sigma);
    // The clamp comes first, so the rounding (of a value that is not negative: half up) stays within a byte.
    auto byte = [](float v) {
        // Clamped to 0…255 first, where adding a half and truncating rounds as lround does, without a
        // library call for every channel of every pixel.
        return static_cast<int>(std::clamp(v, 0.0F, 255.0F) + 0.5F); // NOLINT(bugprone-incorrect-roundings)
    };
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(
            image.scanLine(y)); // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast): QImage rows are QRgb
        for (int x = 0; x < w; ++x) {
            const std::size_t i = (static_cast<std::size_t>(y) * w + x) * 4;
            const int a = byte(data[i]);
            row[x] = qRgba(std::min(byte(data[i + 1]), a), std::min(byte(data[i + 2]), a),
                           std::min(byte(data[i + 3]), a), a);
        }
    }
    if (scratchUse == Scratch::letGo && bytesOf(scratch) > keptScratchBytes) {
        scratch = BlurScratch();
    }
}

namespace {

// A layer scaled up a whole number of times and smoothed as Qt's raster engine smooths it: each pixel
// weighs the two nearest rows of the layer, then the two nearest columns, with 8-bit weights, truncated,
// the layer's edge pixels repeated beyond it; then it is multiplied by the opacity. Written by Qt's
// drawImage at an opacity, that is a quarter of the air's frame; onto a clear target the blend is the
// pixel itself, and a routine that knows the scale is whole does it in half the work. Within one level
// of Qt's own pixels (a test compares).

// Four pixels as sixteen 16-bit channels, and their bytes.
using Wide4 = quint16 __attribute__((vector_size(32)));
using PixelBytes4 = quint8 __attribute__((vector_size(16)));

// Where an output pixel of a given phase (its place within its source pixel's `scale` pixels) samples:
// between the source pixel before and its own, or between its own and the next, and the weight of the
// second of the two. Computed in 16.16 fixed point and moved back by a 65536th, as Qt places it.
struct Tap {
    int before = 0;
    quint16 weight = 0;
};

Tap tapOf(int phase, int scale) {
    if (scale == 1) {
        return {}; // not scaled, each pixel is its own
    }
    const int place = ((2 * phase + 1) * 65536 / (2 * scale)) - 32768 - 1;
    return place < 0 ? Tap{1, static_cast<quint16>(((place + 65536) & 0xffff) >> 8)}
                     : Tap{0, static_cast<quint16>((place & 0xffff) >> 8)};
}

// Built for AVX2 and for any x86-64, picked as the program loads (not under the thread checker: see
// XrayCoverage's row blend).
#if NORLO_THREAD_SANITIZER
#define NORLO_SCALE_BUILDS
#else
#define NORLO_SCALE_BUILDS __attribute__((target_clones("avx2", "default")))
#endif

// Rows `a` and `b` weighed into one, `n` pixels, as 16-bit channels.
void weighRowsPlain(quint16* out, const QRgb* a, const QRgb* b, quint16 weightB, int n) {
    const auto weightA = static_cast<quint16>(256 - weightB);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        PixelBytes4 fromA;
        PixelBytes4 fromB;
        std::memcpy(&fromA, a + i, sizeof fromA);
        std::memcpy(&fromB, b + i, sizeof fromB);
        const Wide4 r = ((__builtin_convertvector(fromA, Wide4) * weightA) +
                         (__builtin_convertvector(fromB, Wide4) * weightB)) >>
                        8;
        std::memcpy(out + (4 * i), &r, sizeof r);
    }
    for (; i < n; ++i) {
        for (int c = 0; c < 4; ++c) {
            const uint pa = (a[i] >> (8 * c)) & 0xff;
            const uint pb = (b[i] >> (8 * c)) & 0xff;
            out[(4 * i) + c] = static_cast<quint16>(((pa * weightA) + (pb * weightB)) >> 8);
        }
    }
}

#if !NORLO_THREAD_SANITIZER
// weighRowsPlain in AVX2 instructions: the same arithmetic, each widening one instruction where the
// compiler's vector conversion took four.
__attribute__((target("avx2"))) void weighRowsAvx2(quint16* out, const QRgb* a, const QRgb* b,
                                                   quint16 weightB, int n) {
    const __m256i wa = _mm256_set1_epi16(static_cast<short>(256 - weightB));
    const __m256i wb = _mm256_set1_epi16(static_cast<short>(weightB));
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m256i fromA = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i)));
        const __m256i fromB = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i)));
        const __m256i r = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_mullo_epi16(fromA, wa), _mm256_mullo_epi16(fromB, wb)), 8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + (4 * i)), r);
    }
    if (i < n) {
        weighRowsPlain(out + (4 * i), a + i, b + i, weightB, n - i);
    }
}
#endif

// The AVX2 build where the processor has it, asked once (not under the thread checker: see the row blend).
void weighRows(quint16* out, const QRgb* a, const QRgb* b, quint16 weightB, int n) {
#if !NORLO_THREAD_SANITIZER
    static const bool avx2 = __builtin_cpu_supports("avx2") != 0;
    if (avx2) {
        weighRowsAvx2(out, a, b, weightB, n);
        return;
    }
#endif
    weighRowsPlain(out, a, b, weightB, n);
}

// One phase of an output row: its pixels scale·m + phase for m in [from, to), from the weighed row `v`
// (source pixel i at 4·(i + 1): one pixel before the row), times `alpha` (of 255, rounded).
NORLO_SCALE_BUILDS void weighColumns(QRgb* out, const quint16* v, int scale, int phase, Tap tap, int from,
                                     int to, quint16 alpha) {
    const auto weightA = static_cast<quint16>(256 - tap.weight);
    const quint16 weightB = tap.weight;
    int m = from;
    for (; m + 4 <= to; m += 4) {
        Wide4 a;
        Wide4 b;
        std::memcpy(&a, v + (4 * (m + 1 - tap.before)), sizeof a);
        std::memcpy(&b, v + (4 * (m + 2 - tap.before)), sizeof b);
        const Wide4 t = (((a * weightA) + (b * weightB)) >> 8) * alpha;
        const PixelBytes4 bytes = __builtin_convertvector((t + (t >> 8) + 0x80) >> 8, PixelBytes4);
        QRgb* o = out + (scale * m) + phase;
        for (int j = 0; j < 4; ++j) {
            std::memcpy(o + (scale * j), reinterpret_cast<const uchar*>(&bytes) + (4 * j), 4);
        }
    }
    for (; m < to; ++m) {
        const quint16* a = v + (4 * (m + 1 - tap.before));
        const quint16* b = a + 4;
        QRgb pixel = 0;
        for (int c = 0; c < 4; ++c) {
            const uint t = (((a[c] * weightA) + (b[c] * weightB)) >> 8) * alpha;
            pixel |= ((t + (t >> 8) + 0x80) >> 8) << (8 * c);
        }
        out[(scale * m) + phase] = pixel;
    }
}

// Whether sixteen 16-bit channels are all zero. Taken by reference: a 256-bit vector passed by value is
// passed differently with and without AVX, which the compilers warn of.
inline bool allZero(const Wide4& v) {
    std::array<quint64, 4> words{};
    std::memcpy(words.data(), &v, sizeof v);
    return (words[0] | words[1] | words[2] | words[3]) == 0;
}

// The weighed row's four source pixels from m, with the four before and after them; false when all are
// clear (the output pixels they make are clear).
inline bool loadAround(const quint16* v, int m, Wide4& before, Wide4& at, Wide4& after) {
    std::memcpy(&before, v + (4 * m), sizeof before);
    std::memcpy(&at, v + (4 * (m + 1)), sizeof at);
    std::memcpy(&after, v + (4 * (m + 2)), sizeof after);
    return !allZero(before | at | after);
}

// Both phases of a layer scaled twice: eight output pixels in a row from four source pixels, pixels 2·m
// and 2·m + 1 for m in [from, to) (a multiple of four apart). `clear`: the target is clear there already
// (else eight clear pixels are written as zeros).
void weighColumnsTwicePlain(QRgb* out, const quint16* v, Tap first, Tap second, int from, int to,
                            quint16 alpha, bool clear) {
    const auto a0 = static_cast<quint16>(256 - first.weight);
    const quint16 b0 = first.weight;
    const auto a1 = static_cast<quint16>(256 - second.weight);
    const quint16 b1 = second.weight;
    for (int m = from; m < to; m += 4) {
        Wide4 before;
        Wide4 at;
        Wide4 after;
        // Clear around the glow.
        if (!loadAround(v, m, before, at, after)) {
            if (!clear) {
                std::memset(out + (2 * m), 0, 8 * sizeof(QRgb));
            }
            continue;
        }
        Wide4 t0 = (((before * a0) + (at * b0)) >> 8) * alpha;
        Wide4 t1 = (((at * a1) + (after * b1)) >> 8) * alpha;
        t0 = (t0 + (t0 >> 8) + 0x80) >> 8;
        t1 = (t1 + (t1 >> 8) + 0x80) >> 8;
        const PixelBytes4 low = __builtin_convertvector(
            __builtin_shufflevector(t0, t1, 0, 1, 2, 3, 16, 17, 18, 19, 4, 5, 6, 7, 20, 21, 22, 23),
            PixelBytes4);
        const PixelBytes4 high = __builtin_convertvector(
            __builtin_shufflevector(t0, t1, 8, 9, 10, 11, 24, 25, 26, 27, 12, 13, 14, 15, 28, 29, 30, 31),
            PixelBytes4);
        std::memcpy(out + (2 * m), &low, sizeof low);
        std::memcpy(out + (2 * m) + 4, &high, sizeof high);
    }
}

#if !NORLO_THREAD_SANITIZER
// weighColumnsTwicePlain in AVX2 instructions: the same arithmetic, the two phases' pixels interleaved and
// narrowed in three instructions where the compiler's shuffles and conversions took some twenty.
__attribute__((target("avx2"))) void weighColumnsTwiceAvx2(QRgb* out, const quint16* v, Tap first, Tap second,
                                                           int from, int to, quint16 alpha, bool clear) {
    const __m256i a0 = _mm256_set1_epi16(static_cast<short>(256 - first.weight));
    const __m256i b0 = _mm256_set1_epi16(static_cast<short>(first.weight));
    const __m256i a1 = _mm256_set1_epi16(static_cast<short>(256 - second.weight));
    const __m256i b1 = _mm256_set1_epi16(static_cast<short>(second.weight));
    const __m256i times = _mm256_set1_epi16(static_cast<short>(alpha));
    const __m256i half = _mm256_set1_epi16(0x80);
    for (int m = from; m < to; m += 4) {
        const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + (4 * m)));
        const __m256i at = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + (4 * (m + 1))));
        const __m256i after = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + (4 * (m + 2))));
        // Clear around the glow.
        const __m256i any = _mm256_or_si256(_mm256_or_si256(before, at), after);
        if (_mm256_testz_si256(any, any) != 0) {
            if (!clear) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + (2 * m)), _mm256_setzero_si256());
            }
            continue;
        }
        __m256i t0 = _mm256_mullo_epi16(
            _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(before, a0), _mm256_mullo_epi16(at, b0)),
                              8),
            times);
        __m256i t1 = _mm256_mullo_epi16(
            _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(at, a1), _mm256_mullo_epi16(after, b1)), 8),
            times);
        t0 = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(t0, _mm256_srli_epi16(t0, 8)), half), 8);
        t1 = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(t1, _mm256_srli_epi16(t1, 8)), half), 8);
        // Each lane holds two source pixels of each phase: pixel by pixel, the first phase's then the
        // second's. Every channel is at most 255, so the saturating pack is the plain narrowing.
        const __m256i pixels =
            _mm256_packus_epi16(_mm256_unpacklo_epi64(t0, t1), _mm256_unpackhi_epi64(t0, t1));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + (2 * m)), pixels);
    }
}
#endif

// Four pixels, eight and sixteen, as whole 32-bit values.
using Pixels4 = quint32 __attribute__((vector_size(16)));
using Pixels8 = quint32 __attribute__((vector_size(32)));
using Pixels16 = quint32 __attribute__((vector_size(64)));

// The first `count` phases' pixels of four source pixels (`before`, `at` and `after` as loadAround gives
// them), each phase weighed as weighColumns weighs it.
template <std::size_t count>
[[gnu::always_inline]] inline std::array<Pixels4, count> weighPhases(const std::array<Tap, 6>& taps,
                                                                     const Wide4& before, const Wide4& at,
                                                                     const Wide4& after, quint16 alpha) {
    std::array<Pixels4, count> phase{};
    for (std::size_t p = 0; p < count; ++p) {
        const Tap tap = taps[p];
        const Wide4& a = tap.before != 0 ? before : at;
        const Wide4& b = tap.before != 0 ? at : after;
        const Wide4 t = (((a * static_cast<quint16>(256 - tap.weight)) + (b * tap.weight)) >> 8) * alpha;
        const PixelBytes4 bytes = __builtin_convertvector((t + (t >> 8) + 0x80) >> 8, PixelBytes4);
        std::memcpy(&phase[p], &bytes, sizeof bytes);
    }
    return phase;
}

// Writes three phases' pixels of four source pixels side by side in order at `o`: pixel by pixel, each
// one's phases (twelve pixels, in one store of fixed length).
[[gnu::always_inline]] inline void layPhases(QRgb* o, const std::array<Pixels4, 3>& phase) {
    const Pixels8 firstTwo = __builtin_shufflevector(phase[0], phase[1], 0, 4, 1, 5, 2, 6, 3, 7);
    const Pixels8 third = __builtin_shufflevector(phase[2], phase[2], 0, 1, 2, 3, 0, 1, 2, 3);
    const Pixels16 laid =
        __builtin_shufflevector(firstTwo, third, 0, 1, 8, 2, 3, 9, 4, 5, 10, 6, 7, 11, 0, 0, 0, 0);
    std::memcpy(o, &laid, 12 * sizeof(QRgb));
}

// The same for four phases (sixteen pixels).
[[gnu::always_inline]] inline void layPhases(QRgb* o, const std::array<Pixels4, 4>& phase) {
    const Pixels8 firstTwo = __builtin_shufflevector(phase[0], phase[1], 0, 4, 1, 5, 2, 6, 3, 7);
    const Pixels8 lastTwo = __builtin_shufflevector(phase[2], phase[3], 0, 4, 1, 5, 2, 6, 3, 7);
    const Pixels16 laid =
        __builtin_shufflevector(firstTwo, lastTwo, 0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15);
    std::memcpy(o, &laid, sizeof laid);
}

// Every phase of a layer scaled `scale` (3 or 4) times: 4·scale output pixels in a row from four source
// pixels, pixels scale·m to scale·m + scale - 1 for m in [from, to) (a multiple of four apart), each phase
// weighed as weighColumns weighs it and the phases laid side by side in order. `clear`: as in
// weighColumnsTwice.
template <std::size_t scale>
[[gnu::always_inline]] inline void weighColumnsLaid(QRgb* out, const quint16* v,
                                                    const std::array<Tap, 6>& taps, int from, int to,
                                                    quint16 alpha, bool clear) {
    for (int m = from; m < to; m += 4) {
        Wide4 before;
        Wide4 at;
        Wide4 after;
        QRgb* o = out + (static_cast<int>(scale) * m);
        // Clear around the glow.
        if (!loadAround(v, m, before, at, after)) {
            if (!clear) {
                std::memset(o, 0, 4 * scale * sizeof(QRgb));
            }
            continue;
        }
        layPhases(o, weighPhases<scale>(taps, before, at, after, alpha));
    }
}

// The window filling a large screen scales the glow three times.
NORLO_SCALE_BUILDS void weighColumnsThrice(QRgb* out, const quint16* v, const std::array<Tap, 6>& taps,
                                           int from, int to, quint16 alpha, bool clear) {
    weighColumnsLaid<3>(out, v, taps, from, to, alpha, clear);
}

// The light scheme's glow at two device pixels a point is scaled four times.
NORLO_SCALE_BUILDS void weighColumnsFour(QRgb* out, const quint16* v, const std::array<Tap, 6>& taps,
                                         int from, int to, quint16 alpha, bool clear) {
    weighColumnsLaid<4>(out, v, taps, from, to, alpha, clear);
}

// The AVX2 build where the processor has it, asked once (not under the thread checker: see the row blend).
void weighColumnsTwice(QRgb* out, const quint16* v, Tap first, Tap second, int from, int to, quint16 alpha,
                       bool clear) {
#if !NORLO_THREAD_SANITIZER
    static const bool avx2 = __builtin_cpu_supports("avx2") != 0;
    if (avx2) {
        weighColumnsTwiceAvx2(out, v, first, second, from, to, alpha, clear);
        return;
    }
#endif
    weighColumnsTwicePlain(out, v, first, second, from, to, alpha, clear);
}

// A layer not scaled: each pixel times `alpha` (of 255, rounded), `n` pixels; what the scaled rows come to
// when every tap weighs its own pixel alone, in one pass rather than two. `clear`: the target is clear there
// already (else clear pixels are written as zeros).
void opacityRowPlain(QRgb* out, const QRgb* in, int n, quint16 alpha, bool clear) {
    for (int i = 0; i < n; ++i) {
        const QRgb pixel = in[i];
        if (pixel == 0 || alpha == 255) {
            if (pixel != 0 || !clear) {
                out[i] = pixel;
            }
            continue;
        }
        QRgb written = 0;
        for (int c = 0; c < 4; ++c) {
            const uint t = ((pixel >> (8 * c)) & 0xff) * alpha;
            written |= ((t + (t >> 8) + 0x80) >> 8) << (8 * c);
        }
        out[i] = written;
    }
}

#if !NORLO_THREAD_SANITIZER
// opacityRowPlain in AVX2 instructions, eight pixels at a time.
__attribute__((target("avx2"))) void opacityRowAvx2(QRgb* out, const QRgb* in, int n, quint16 alpha,
                                                    bool clear) {
    const __m256i times = _mm256_set1_epi16(static_cast<short>(alpha));
    const __m256i half = _mm256_set1_epi16(0x80);
    const __m256i zero = _mm256_setzero_si256();
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
        if (_mm256_testz_si256(pixels, pixels) != 0) {
            if (!clear) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), zero);
            }
            continue;
        }
        if (alpha == 255) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), pixels);
            continue;
        }
        // Widened and narrowed within each 128-bit lane alike, so the pixels keep their order.
        __m256i low = _mm256_mullo_epi16(_mm256_unpacklo_epi8(pixels, zero), times);
        __m256i high = _mm256_mullo_epi16(_mm256_unpackhi_epi8(pixels, zero), times);
        low = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(low, _mm256_srli_epi16(low, 8)), half), 8);
        high =
            _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(high, _mm256_srli_epi16(high, 8)), half), 8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_packus_epi16(low, high));
    }
    if (i < n) {
        opacityRowPlain(out + i, in + i, n - i, alpha, clear);
    }
}
#endif

// The AVX2 build where the processor has it, asked once (not under the thread checker: see the row blend).
void opacityRow(QRgb* out, const QRgb* in, int n, quint16 alpha, bool clear) {
#if !NORLO_THREAD_SANITIZER
    static const bool avx2 = __builtin_cpu_supports("avx2") != 0;
    if (avx2) {
        opacityRowAvx2(out, in, n, alpha, clear);
        return;
    }
#endif
    opacityRowPlain(out, in, n, alpha, clear);
}

} // namespace

void StalePixels::clearBut(QRect keep) {
    if (!pending()) {
        return;
    }
    const QRect all = rect & image->rect();
    rect = QRect();
    keep &= all;
    // The rows found from one pointer: scanLine checks the image's sharing at every call.
    uchar* bits = all.isEmpty() ? nullptr : image->bits();
    const qsizetype stride = image->bytesPerLine();
    auto clear = [&](int top, int bottom, int left, int right) { // inclusive rows, columns [left, right)
        if (right <= left || bits == nullptr) {
            return;
        }
        for (int y = top; y <= bottom; ++y) {
            std::memset(bits + (y * stride) + (left * 4), 0, static_cast<std::size_t>(right - left) * 4);
        }
    };
    if (keep.isEmpty()) {
        clear(all.top(), all.bottom(), all.left(), all.right() + 1);
        return;
    }
    clear(all.top(), keep.top() - 1, all.left(), all.right() + 1);
    clear(keep.top(), keep.bottom(), all.left(), keep.left());
    clear(keep.top(), keep.bottom(), keep.right() + 1, all.right() + 1);
    clear(keep.bottom() + 1, all.bottom(), all.left(), all.right() + 1);
}

void GlowLayer::scaleOntoClear(const QImage& layer, QImage& target, QPoint at, int scale, double opacity,
                               QRect painted, bool whole) {
    const int w = layer.width();
    const int h = layer.height();
    if (scale < 1 || scale > 6) {
        return;
    }
    // Where the scaled layer lands in the target, relative to `at`: cleared there but where written below.
    StalePixels rest;
    if (whole) {
        rest = {&target, QRect(at, QSize(w * scale, h * scale)) & target.rect()};
    }
    // The raster engine keeps an opacity in 256ths and blends with it in 255ths.
    const auto alpha =
        static_cast<quint16>((255 * std::clamp(static_cast<int>(std::lround(opacity * 256)), 0, 256)) >> 8);
    painted &= layer.rect();
    if (painted.isEmpty() || alpha == 0) {
        rest.clearBut();
        return;
    }
    // Output pixels that sample a painted pixel, clipped by the target, relative to `at`.
    int c0 = std::max(0, painted.left() - 1);
    int c1 = std::min(w, painted.right() + 2);
    // Widened to whole fours where the layer allows: the columns added sample only clear pixels and come
    // out as zeros, and every pixel is worked four at a time rather than one by one at the ends.
    const int pad = (4 - ((c1 - c0) % 4)) % 4;
    const int right = std::min(pad, w - c1);
    c1 += right;
    c0 -= std::min(pad - right, c0);
    const int r0 = std::max(0, painted.top() - 1);
    const int r1 = std::min(h, painted.bottom() + 2);
    const int xlo = std::max(c0 * scale, -at.x());
    const int xhi = std::min(c1 * scale, target.width() - at.x());
    const int ylo = std::max(r0 * scale, -at.y());
    const int yhi = std::min(r1 * scale, target.height() - at.y());
    if (xlo >= xhi || ylo >= yhi) {
        rest.clearBut();
        return;
    }
    // Each of these pixels is written below.
    rest.clearBut(QRect(QPoint(xlo, ylo), QPoint(xhi - 1, yhi - 1)).translated(at));
    if (scale == 1) {
        // Every output pixel samples its own layer pixel alone.
        for (int y = ylo; y < yhi; ++y) {
            opacityRow(reinterpret_cast<QRgb*>(target.scanLine(at.y() + y)) + at.x() + xlo,
                       reinterpret_cast<const QRgb*>(layer.constScanLine(y)) + xlo, xhi - xlo, alpha, !whole);
        }
        return;
    }
    // The columns weighed: those output pixels reach, and one more either side (clear, or the edge's own).
    const int v0 = std::max(0, c0 - 1);
    // Weighed in fours too (a few clear columns more), but at the layer's right edge.
    const int v1 = std::min(w, v0 + ((c1 + 1 - v0 + 3) / 4 * 4));
    std::vector<quint16>& weighed = scratchOfThisThread().weighed;
    weighed.assign(static_cast<std::size_t>(4) * static_cast<std::size_t>(w + 8), 0);
    quint16* v = weighed.data();
    std::array<Tap, 6> taps{};
    for (int p = 0; p < scale; ++p) {
        taps[static_cast<std::size_t>(p)] = tapOf(p, scale);
    }
    for (int y = ylo; y < yhi; ++y) {
        const Tap ty = taps[static_cast<std::size_t>(y % scale)];
        const int j = (y / scale) - ty.before;
        const auto* a = reinterpret_cast<const QRgb*>(layer.constScanLine(std::clamp(j, 0, h - 1)));
        const auto* b = reinterpret_cast<const QRgb*>(layer.constScanLine(std::clamp(j + 1, 0, h - 1)));
        weighRows(v + (4 * (v0 + 1)), a + v0, b + v0, ty.weight, v1 - v0);
        // Beyond the layer its edge pixels repeat; beyond the weighed columns it is clear.
        if (v0 == 0) {
            std::memcpy(v, v + 4, 4 * sizeof(quint16));
        }
        if (v1 == w) {
            std::memcpy(v + (4 * (w + 1)), v + (4 * w), 4 * sizeof(quint16));
        }
        auto* out = reinterpret_cast<QRgb*>(target.scanLine(at.y() + y)) + at.x();
        // Two to four times over, the source pixels whose every phase lands between xlo and xhi, in fours,
        // are worked all phases at once; the ends, and larger scales, a phase at a time.
        int middle0 = 0;
        int middle1 = 0;
        if (scale >= 2 && scale <= 4) {
            middle0 = (xlo + scale - 1) / scale;
            middle1 = middle0 + std::max(0, ((xhi / scale) - middle0) / 4 * 4);
            if (scale == 2) {
                weighColumnsTwice(out, v, taps[0], taps[1], middle0, middle1, alpha, !whole);
            } else if (scale == 3) {
                weighColumnsThrice(out, v, taps, middle0, middle1, alpha, !whole);
            } else {
                weighColumnsFour(out, v, taps, middle0, middle1, alpha, !whole);
            }
        }
        for (int p = 0; p < scale; ++p) {
            const Tap tap = taps[static_cast<std::size_t>(p)];
            const int m0 = std::max(0, (xlo - p + scale - 1) / scale);
            const int m1 = (xhi - p + scale - 1) / scale;
            if (middle1 > middle0) {
                weighColumns(out, v, scale, p, tap, m0, middle0, alpha);
                weighColumns(out, v, scale, p, tap, middle1, m1, alpha);
            } else {
                weighColumns(out, v, scale, p, tap, m0, m1, alpha);
            }
        }
    }
}

GlowLayer::GlowLayer(QPainter& target, std::optional<QRectF> bounds, double blurRadius, double blurPerSample,
                     QImage* keep, bool ontoClear, const QRect* keptPainted)
    : target_(target), keep_(keep), ontoClear_(ontoClear) {
    QPaintDevice* device = target.device();
    const double dpr = device != nullptr ? device->devicePixelRatioF() : 1.0;
    const QRectF deviceRect(0, 0, device != nullptr ? device->width() : 0,
                            device != nullptr ? device->height() : 0);
    const QTransform transform = target.transform();
    const double unit = std::sqrt(std::abs(transform.determinant()));
    // The blur radius is read as a Gaussian's standard deviation, in device pixels.
    blurPixels_ = std::max(0.0, blurRadius) * unit * dpr;
    QRectF area = deviceRect;
    if (bounds) {
        const double margin = 3 * blurPixels_ / dpr + 2;
        area = transform.mapRect(*bounds).adjusted(-margin, -margin, margin, margin) & deviceRect;
    }
    area = QRectF(std::floor(area.left()), std::floor(area.top()), std::ceil(area.width()) + 1,
                  std::ceil(area.height()) + 1) &
           deviceRect;
    origin_ = area.topLeft();
    if (dpr >= 1 && dpr == std::round(dpr)) {
        pixelOrigin_ = (origin_ * dpr).toPoint();
    }
    // A wide blur loses nothing visible when painted and blurred at a lower resolution.
    downscale_ = std::clamp(std::floor(blurPixels_ / std::max(blurPerSample, 1.0)), 1.0, 6.0);
    const double pixelScale = dpr / downscale_;
    const int w = std::max(1, saturatingInt(std::ceil(area.width() * pixelScale), Rounding::up, 1));
    const int h = std::max(1, saturatingInt(std::ceil(area.height() * pixelScale), Rounding::up, 1));
    auto* targetImage =
        device != nullptr && device->devType() == QInternal::Image ? static_cast<QImage*>(device) : nullptr;
    const QRect pixels(pixelOrigin(), QSize(w, h));
    // Drawn in place, the layer is not clipped by the target's clip: only a clip that holds it will do.
    const bool unclipped =
        !target.hasClipping() ||
        transform.mapRect(target.clipBoundingRect()).contains(QRectF(origin_, QSizeF(w, h) / pixelScale));
    if (ontoClear && blurPixels_ == 0 && pixelOrigin_ && targetImage != nullptr &&
        targetImage->isDetached() && targetImage->format() == QImage::Format_ARGB32_Premultiplied &&
        targetImage->rect().contains(pixels) && unclipped) {
        // The target's own pixels where the layer lies (they are clear).
        inTarget_ = true;
        const QPoint at = *pixelOrigin_;
        image_ = QImage(targetImage->bits() + (at.y() * targetImage->bytesPerLine()) + (at.x() * 4), w, h,
                        targetImage->bytesPerLine(), QImage::Format_ARGB32_Premultiplied);
    } else {
        if (keep_ != nullptr && keep_->size() == QSize(w, h) &&
            keep_->format() == QImage::Format_ARGB32_Premultiplied) {
            image_.swap(*keep_);
            const QRect painted = keptPainted != nullptr ? *keptPainted & image_.rect() : image_.rect();
            if (painted == image_.rect()) {
                image_.fill(Qt::transparent);
            } else if (!painted.isEmpty()) {
                for (int y = painted.top(); y <= painted.bottom(); ++y) {
                    std::memset(image_.scanLine(y) + (painted.left() * 4), 0,
                                static_cast<std::size_t>(painted.width()) * 4);
                }
            }
        } else {
            image_ = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
            image_.fill(Qt::transparent);
        }
    }
    painter_.begin(&image_);
    painter_.setRenderHint(QPainter::Antialiasing, true);
    painter_.scale(pixelScale, pixelScale);
    painter_.translate(-origin_);
    painter_.setTransform(transform, true);
}

GlowLayer::~GlowLayer() {
    if (!finished_) {
        finish(1);
    }
}

void GlowLayer::finish(double opacity) {
    if (finished_) {
        return;
    }
    painter_.end();
    if (blurPixels_ > 0) {
        // A layer whose buffer is kept is drawn many times a second: so is its blur's scratch.
        Blur::blur(image_, blurPixels_ / downscale_,
                   keep_ != nullptr ? Blur::Scratch::keep : Blur::Scratch::letGo);
    }
    composite(opacity);
}

QImage* GlowLayer::writtenTarget() const {
    QPaintDevice* device = target_.device();
    auto* targetImage =
        device != nullptr && device->devType() == QInternal::Image ? static_cast<QImage*>(device) : nullptr;
    // Onto clear pixels of an image, at a whole scale and a whole place, with nothing else to the
    // painter's state: the layer is written there, not blended.
    if (!inTarget_ && ontoClear_ && targetImage != nullptr && pixelOrigin_ &&
        targetImage->format() == QImage::Format_ARGB32_Premultiplied &&
        image_.format() == QImage::Format_ARGB32_Premultiplied && target_.paintEngine() != nullptr &&
        target_.paintEngine()->type() == QPaintEngine::Raster && !target_.hasClipping() &&
        target_.compositionMode() == QPainter::CompositionMode_SourceOver &&
        downscale_ == std::round(downscale_)) {
        return targetImage;
    }
    return nullptr;
}

QRect GlowLayer::writtenOntoClear() const {
    const QImage* target = writtenTarget();
    if (target == nullptr) {
        return {};
    }
    const auto scale = static_cast<int>(downscale_);
    return QRect(*pixelOrigin_, QSize(image_.width() * scale, image_.height() * scale)) & target->rect();
}

void GlowLayer::composite(double opacity, std::optional<QRect> painted, bool whole) {
    if (finished_) {
        return;
    }
    finished_ = true;
    if (painter_.isActive()) {
        painter_.end();
    }
    if (inTarget_) {
        image_ = QImage(); // it was the target's pixels all along
        return;
    }
    QPaintDevice* device = target_.device();
    if (QImage* targetImage = writtenTarget(); targetImage != nullptr) {
        scaleOntoClear(image_, *targetImage, *pixelOrigin_, static_cast<int>(downscale_),
                       target_.opacity() * std::clamp(opacity, 0.0, 1.0), painted.value_or(image_.rect()),
                       whole);
        if (keep_ != nullptr) {
            keep_->swap(image_);
        }
        return;
    }
    target_.save();
    target_.resetTransform();
    target_.setOpacity(target_.opacity() * std::clamp(opacity, 0.0, 1.0));
    target_.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const double dpr = device != nullptr ? device->devicePixelRatioF() : 1.0;
    const QRectF destination(origin_,
                             QSizeF(image_.width() * downscale_ / dpr, image_.height() * downscale_ / dpr));
    target_.drawImage(destination, image_);
    target_.restore();
    if (keep_ != nullptr) {
        keep_->swap(image_);
    }
}

void GlowLayer::paint(QPainter& target, double blurRadius, double opacity,
                      const std::optional<QRectF>& bounds, const std::function<void(QPainter&)>& draw,
                      double blurPerSample) {
    GlowLayer layer(target, bounds, blurRadius, blurPerSample);
    draw(layer.painter());
    layer.finish(opacity);
}

} // namespace norlo
