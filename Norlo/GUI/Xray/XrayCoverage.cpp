#include "Norlo/GUI/Xray/XrayCoverage.h"

#include "Norlo/GUI/Kit/Sanitizers.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <immintrin.h>
#include <utility>

#include <QPainter>

namespace norlo {

// The colour Qt's raster engine paints for a brush of `colour` (premultiplied, rounded its way).
QRgb XrayCoverage::paintedColour(const QColor& colour) {
    QImage pixel(1, 1, QImage::Format_ARGB32_Premultiplied);
    pixel.fill(Qt::transparent);
    {
        QPainter q(&pixel);
        q.fillRect(QRect(0, 0, 1, 1), colour);
    }
    return *reinterpret_cast<const QRgb*>(pixel.constScanLine(0));
}

QRect XrayCoverage::covered(const QImage& coverage) {
    const int width = coverage.width();
    const int height = coverage.height();
    int left = width;
    int right = -1;
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < height; ++y) {
        const uchar* c = coverage.constScanLine(y);
        for (int x = 0; x < width; ++x) {
            if (c[x] != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                bottom = y;
                if (top < 0) {
                    top = y;
                }
            }
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

namespace {

// x · a / 255 for one byte, rounded as XrayCoverage::byteMul rounds each channel.
inline uint byteMul(uint x, uint a) {
    const uint t = x * a;
    return (t + (t >> 8) + 0x80) >> 8;
}

// Two premultiplied pixels as eight 16-bit channels (GCC's and Clang's vector extension; the optimiser at
// -O2 leaves the scalar loop as it is).
using Channels = quint16 __attribute__((vector_size(16)));
using Bytes = quint8 __attribute__((vector_size(8)));

inline Channels loadPixels(const void* p) {
    Bytes b;
    std::memcpy(&b, p, sizeof b);
    return __builtin_convertvector(b, Channels);
}

inline void storePixels(void* p, Channels c) {
    const Bytes b = __builtin_convertvector(c, Bytes);
    std::memcpy(p, &b, sizeof b);
}

// x · a / 255 per channel, rounded as XrayCoverage::byteMul rounds (no channel carries into the next).
inline Channels channelMul(Channels x, Channels a) {
    const Channels t = x * a;
    return (t + (t >> 8) + 0x80) >> 8;
}

// Four pixels as sixteen 16-bit channels, and their bytes.
using Channels4 = quint16 __attribute__((vector_size(32)));
using Bytes4 = quint8 __attribute__((vector_size(16)));

// The row blend is built twice, for AVX2 and for any x86-64, and the loader picks one. Under the thread
// checker there is one plain build: the picking runs while the program is linked, before the checker is
// set up, and the checker's hooks in it crash the program.
#if NORLO_THREAD_SANITIZER
#define NORLO_ROW_BLEND_BUILDS
#else
#define NORLO_ROW_BLEND_BUILDS __attribute__((target_clones("avx2", "default")))
#endif

// The pairs and the last pixel of a row's blend, [x, to): the scalar source-over, two pixels at a time.
inline void blendRowTail(QRgb* d, const uchar* c, const QRgb* s, QRgb flat, int x, int to) {
    const std::array<QRgb, 2> flats2{flat, flat};
    const Channels flat2 = loadPixels(flats2.data());
    const Channels full = {255, 255, 255, 255, 255, 255, 255, 255};
    for (; x + 1 < to; x += 2) {
        const uint c0 = c[x];
        const uint c1 = c[x + 1];
        if ((c0 | c1) == 0) {
            continue;
        }
        const Channels cover = {static_cast<quint16>(c0), static_cast<quint16>(c0), static_cast<quint16>(c0),
                                static_cast<quint16>(c0), static_cast<quint16>(c1), static_cast<quint16>(c1),
                                static_cast<quint16>(c1), static_cast<quint16>(c1)};
        const Channels src = channelMul(s != nullptr ? loadPixels(s + x) : flat2, cover);
        const Channels keep = full - __builtin_shufflevector(src, src, 3, 3, 3, 3, 7, 7, 7, 7);
        storePixels(d + x, src + channelMul(loadPixels(d + x), keep));
    }
    if (x < to && c[x] != 0) {
        const QRgb src = XrayCoverage::byteMul(s != nullptr ? s[x] : flat, c[x]);
        d[x] = src + XrayCoverage::byteMul(d[x], qAlpha(~src));
    }
}

// Blends one row's pixels [from, to) of a colour (per pixel from `s`, else `flat`) at the coverage `c`
// over `d`: the same arithmetic as the scalar source-over, four pixels at a time, then two.
void blendRowPlain(QRgb* d, const uchar* c, const QRgb* s, QRgb flat, int from, int to) {
    const std::array<QRgb, 4> flats{flat, flat, flat, flat};
    Bytes4 flatBytes;
    std::memcpy(&flatBytes, flats.data(), sizeof flatBytes);
    const Channels4 flat4 = __builtin_convertvector(flatBytes, Channels4);
    const Channels4 full4 = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    int x = from;
    for (; x + 3 < to; x += 4) {
        quint32 covers = 0;
        std::memcpy(&covers, c + x, sizeof covers);
        if (covers == 0) {
            continue;
        }
        Bytes4 coverBytes = {};
        std::memcpy(&coverBytes, &covers, sizeof covers);
        const Channels4 cover = __builtin_convertvector(
            __builtin_shufflevector(coverBytes, coverBytes, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3),
            Channels4);
        Channels4 colour = flat4;
        if (s != nullptr) {
            Bytes4 b;
            std::memcpy(&b, s + x, sizeof b);
            colour = __builtin_convertvector(b, Channels4);
        }
        Channels4 t = colour * cover;
        const Channels4 src = (t + (t >> 8) + 0x80) >> 8;
        const Channels4 keep =
            full4 - __builtin_shufflevector(src, src, 3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15);
        Bytes4 b;
        std::memcpy(&b, d + x, sizeof b);
        t = __builtin_convertvector(b, Channels4) * keep;
        b = __builtin_convertvector(src + ((t + (t >> 8) + 0x80) >> 8), Bytes4);
        std::memcpy(d + x, &b, sizeof b);
    }
    blendRowTail(d, c, s, flat, x, to);
}

#if !NORLO_THREAD_SANITIZER
// x · a / 255 per 16-bit channel, rounded as XrayCoverage::byteMul rounds.
__attribute__((target("avx2"))) inline __m256i channelMulAvx2(__m256i x, __m256i a) {
    const __m256i t = _mm256_mullo_epi16(x, a);
    return _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), _mm256_set1_epi16(0x80)), 8);
}

// Four pixels `under` blended with a colour (each pixel's, widened to 16-bit channels) at four coverage
// bytes.
__attribute__((target("avx2"))) inline __m128i blendQuadAvx2(quint32 covers, __m256i colour, __m128i under) {
    const __m256i full = _mm256_set1_epi16(255);
    // Each pixel's coverage byte to its four channels, and each pixel's alpha to its four (16-bit) channels.
    const __m128i spread = _mm_setr_epi8(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3);
    const __m256i alphas = _mm256_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15, 6, 7, 6,
                                            7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15);
    const __m256i cover =
        _mm256_cvtepu8_epi16(_mm_shuffle_epi8(_mm_cvtsi32_si128(static_cast<int>(covers)), spread));
    const __m256i src = channelMulAvx2(colour, cover);
    const __m256i keep = _mm256_sub_epi16(full, _mm256_shuffle_epi8(src, alphas));
    // Held to a byte per channel as the conversion back truncates.
    const __m256i out =
        _mm256_and_si256(_mm256_add_epi16(src, channelMulAvx2(_mm256_cvtepu8_epi16(under), keep)), full);
    return _mm_packus_epi16(_mm256_castsi256_si128(out), _mm256_extracti128_si256(out, 1));
}

// blendRowPlain in AVX2 instructions: the same arithmetic, four pixels at a time, each widening and narrowing
// one instruction where the compiler's vector conversions took four. The last one to three pixels are four
// with the rest masked off (loaded and stored as the processor masks them, never touched), where the plain
// build's pairs and single pixel took most of a short row's time.
template <bool shaded>
__attribute__((target("avx2"))) void blendRowAvx2(QRgb* d, const uchar* c, const QRgb* s, QRgb flat, int from,
                                                  int to) {
    const __m256i flat4 = _mm256_cvtepu8_epi16(_mm_set1_epi32(static_cast<int>(flat)));
    int x = from;
    for (; x + 3 < to; x += 4) {
        quint32 covers = 0;
        std::memcpy(&covers, c + x, sizeof covers);
        if (covers == 0) {
            continue;
        }
        const __m256i colour =
            shaded ? _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x))) : flat4;
        auto* at = reinterpret_cast<__m128i*>(d + x);
        _mm_storeu_si128(at, blendQuadAvx2(covers, colour, _mm_loadu_si128(at)));
    }
    const int left = to - x;
    if (left <= 0) {
        return;
    }
    quint32 covers = c[x];
    if (left > 1) {
        covers |= quint32{c[x + 1]} << 8;
    }
    if (left > 2) {
        covers |= quint32{c[x + 2]} << 16;
    }
    if (covers == 0) {
        return;
    }
    const __m128i lanes = _mm_cmpgt_epi32(_mm_set1_epi32(left), _mm_setr_epi32(0, 1, 2, 3));
    const __m256i colour =
        shaded ? _mm256_cvtepu8_epi16(_mm_maskload_epi32(reinterpret_cast<const int*>(s + x), lanes)) : flat4;
    auto* at = reinterpret_cast<int*>(d + x);
    _mm_maskstore_epi32(at, lanes, blendQuadAvx2(covers, colour, _mm_maskload_epi32(at, lanes)));
}
#endif

// A row blend: blendRowPlain's arguments.
using RowBlend = void (*)(QRgb*, const uchar*, const QRgb*, QRgb, int, int);

// The row blend in AVX2 instructions where the processor has them (asked once), else the plain build; one
// for a colour per pixel (`shaded`) and one for a flat colour. Under the thread checker there is the plain
// build alone: see NORLO_ROW_BLEND_BUILDS.
RowBlend rowBlend([[maybe_unused]] bool shaded) {
#if !NORLO_THREAD_SANITIZER
    static const bool avx2 = __builtin_cpu_supports("avx2") != 0;
    if (avx2) {
        return shaded ? &blendRowAvx2<true> : &blendRowAvx2<false>;
    }
#endif
    return &blendRowPlain;
}

// Multiplies `count` pixels by their shares (byteMul, four pixels at a time). A share of 255 keeps its pixel
// as it is and a clear pixel stays clear, so four of either are left alone.
NORLO_ROW_BLEND_BUILDS void multiplyRow(QRgb* d, const uchar* k, int count) {
    int x = 0;
    for (; x + 4 <= count; x += 4) {
        quint32 shares = 0;
        std::memcpy(&shares, k + x, sizeof shares);
        if (shares == 0xffffffffU) {
            continue;
        }
        quint64 lo = 0;
        quint64 hi = 0;
        std::memcpy(&lo, d + x, sizeof lo);
        std::memcpy(&hi, d + x + 2, sizeof hi);
        if ((lo | hi) == 0) {
            continue;
        }
        Bytes4 b;
        std::memcpy(&b, d + x, sizeof b);
        Bytes4 shareBytes = {};
        std::memcpy(&shareBytes, &shares, sizeof shares);
        const Channels4 share = __builtin_convertvector(
            __builtin_shufflevector(shareBytes, shareBytes, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3),
            Channels4);
        const Channels4 t = __builtin_convertvector(b, Channels4) * share;
        b = __builtin_convertvector((t + (t >> 8) + 0x80) >> 8, Bytes4);
        std::memcpy(d + x, &b, sizeof b);
    }
    for (; x < count; ++x) {
        if (d[x] != 0 && k[x] != 255) {
            d[x] = XrayCoverage::byteMul(d[x], k[x]);
        }
    }
}

// Adds `shade` times each pixel's coverage (a float rounded half up to a byte, below a half none) to `out`,
// each channel held at 255: four pixels at a time, as the scalar loop below.
NORLO_ROW_BLEND_BUILDS void addTintedRow(QRgb* out, const QRgb* shade, const float* cover, int count) {
    using Floats = float __attribute__((vector_size(16)));
    using Ints = qint32 __attribute__((vector_size(16)));
    const Floats zero = {0, 0, 0, 0};
    const Floats top = {255, 255, 255, 255};
    const Floats half = {0.5F, 0.5F, 0.5F, 0.5F};
    int x = 0;
    for (; x + 4 <= count; x += 4) {
        Floats f;
        std::memcpy(&f, cover + x, sizeof f);
        const Ints some = f >= half;
        std::array<quint64, 2> words{};
        std::memcpy(words.data(), &some, sizeof some);
        if ((words[0] | words[1]) == 0) {
            continue; // every channel rounds to 0
        }
        // Clamped first, so adding a half and truncating rounds half up within a byte (a clamped value below
        // a half gives 0, which adds nothing).
        f = f < zero ? zero : f;
        f = f > top ? top : f;
        const Ints bytes = __builtin_convertvector(f + half, Ints);
        const Channels4 covers = __builtin_convertvector(
            __builtin_shufflevector(bytes, bytes, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3), Channels4);
        Bytes4 b;
        std::memcpy(&b, shade + x, sizeof b);
        Channels4 t = __builtin_convertvector(b, Channels4) * covers;
        t = (t + (t >> 8) + 0x80) >> 8;
        std::memcpy(&b, out + x, sizeof b);
        t += __builtin_convertvector(b, Channels4);
        const Channels4 full = {255, 255, 255, 255, 255, 255, 255, 255,
                                255, 255, 255, 255, 255, 255, 255, 255};
        t = t > full ? full : t;
        b = __builtin_convertvector(t, Bytes4);
        std::memcpy(out + x, &b, sizeof b);
    }
    for (; x < count; ++x) {
        if (cover[x] < 0.5F) {
            continue;
        }
        // NOLINTNEXTLINE(bugprone-incorrect-roundings): not negative, so this rounds half up
        const auto c = static_cast<uint>(std::min(cover[x], 255.0F) + 0.5F);
        const QRgb tint = XrayCoverage::byteMul(shade[x], c);
        const QRgb was = out[x];
        out[x] = qRgba(std::min(qRed(was) + qRed(tint), 255), std::min(qGreen(was) + qGreen(tint), 255),
                       std::min(qBlue(was) + qBlue(tint), 255), std::min(qAlpha(was) + qAlpha(tint), 255));
    }
}

// addTintedRow with the coverage in bytes: four pixels at a time, four clear ones left alone.
NORLO_ROW_BLEND_BUILDS void addTintedBytesRow(QRgb* out, const QRgb* shade, const uchar* cover, int count) {
    const Channels4 full = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    int x = 0;
    for (; x + 4 <= count; x += 4) {
        quint32 covers = 0;
        std::memcpy(&covers, cover + x, sizeof covers);
        if (covers == 0) {
            continue;
        }
        Bytes4 coverBytes = {};
        std::memcpy(&coverBytes, &covers, sizeof covers);
        const Channels4 c = __builtin_convertvector(
            __builtin_shufflevector(coverBytes, coverBytes, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3),
            Channels4);
        Bytes4 b;
        std::memcpy(&b, shade + x, sizeof b);
        Channels4 t = __builtin_convertvector(b, Channels4) * c;
        t = (t + (t >> 8) + 0x80) >> 8;
        std::memcpy(&b, out + x, sizeof b);
        t += __builtin_convertvector(b, Channels4);
        t = t > full ? full : t;
        b = __builtin_convertvector(t, Bytes4);
        std::memcpy(out + x, &b, sizeof b);
    }
    for (; x < count; ++x) {
        if (cover[x] == 0) {
            continue;
        }
        const QRgb tint = XrayCoverage::byteMul(shade[x], cover[x]);
        const QRgb was = out[x];
        out[x] = qRgba(std::min(qRed(was) + qRed(tint), 255), std::min(qGreen(was) + qGreen(tint), 255),
                       std::min(qBlue(was) + qBlue(tint), 255), std::min(qAlpha(was) + qAlpha(tint), 255));
    }
}

// Blends a row's coverage [from, to) over coverage: what the alpha of an opaque colour blended the same way
// would be, byteMul's arithmetic sixteen bytes at a time (a clear byte leaves its pixel as it is, as
// byteMul by 255 does).
NORLO_ROW_BLEND_BUILDS void blendCoverageRow(uchar* d, const uchar* c, int from, int to) {
    using Wide = quint16 __attribute__((vector_size(32)));
    using Narrow = quint8 __attribute__((vector_size(16)));
    int x = from;
    for (; x + 16 <= to; x += 16) {
        Narrow cover;
        std::memcpy(&cover, c + x, sizeof cover);
        Narrow under;
        std::memcpy(&under, d + x, sizeof under);
        const Wide c16 = __builtin_convertvector(cover, Wide);
        const Wide t = __builtin_convertvector(under, Wide) * (255 - c16);
        under = __builtin_convertvector(c16 + ((t + (t >> 8) + 0x80) >> 8), Narrow);
        std::memcpy(d + x, &under, sizeof under);
    }
    for (; x < to; ++x) {
        if (c[x] != 0) {
            d[x] = static_cast<uchar>(c[x] + byteMul(d[x], 255U - c[x]));
        }
    }
}

// The columns of a coverage row from its first pixel that is not clear to past its last (a slanted dash
// leaves most of its rectangle clear), found eight pixels at a time: the first word that is not clear
// tells its first covered byte by its trailing zero bits (the rows are read little-endian), the last word
// its last byte by its leading ones.
std::pair<int, int> coveredSpan(const uchar* c, int width) {
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);
    int from = 0;
    quint64 word = 0;
    for (; from + 8 <= width; from += 8) {
        std::memcpy(&word, c + from, sizeof word);
        if (word != 0) {
            break;
        }
    }
    if (from + 8 <= width) {
        from += std::countr_zero(word) / 8;
    } else {
        while (from < width && c[from] == 0) {
            ++from;
        }
        if (from == width) {
            return {width, width};
        }
    }
    // c[from] is covered: the search from the end stops there at the latest.
    int to = width;
    for (; to - 8 >= from; to -= 8) {
        std::memcpy(&word, c + to - 8, sizeof word);
        if (word != 0) {
            return {from, to - std::countl_zero(word) / 8};
        }
    }
    while (c[to - 1] == 0) {
        --to;
    }
    return {from, to};
}

#if !NORLO_THREAD_SANITIZER
// multiplyRow in AVX2 instructions: the same arithmetic and the same pixels left alone.
__attribute__((target("avx2"))) void multiplyRowAvx2(QRgb* d, const uchar* k, int count) {
    const __m128i spread = _mm_setr_epi8(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3);
    int x = 0;
    for (; x + 4 <= count; x += 4) {
        quint32 shares = 0;
        std::memcpy(&shares, k + x, sizeof shares);
        if (shares == 0xffffffffU) {
            continue;
        }
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + x));
        if (_mm_testz_si128(pixels, pixels) != 0) {
            continue;
        }
        const __m256i share =
            _mm256_cvtepu8_epi16(_mm_shuffle_epi8(_mm_cvtsi32_si128(static_cast<int>(shares)), spread));
        const __m256i kept = channelMulAvx2(_mm256_cvtepu8_epi16(pixels), share);
        // Every channel is at most 255: the saturating pack is the plain narrowing.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x),
                         _mm_packus_epi16(_mm256_castsi256_si128(kept), _mm256_extracti128_si256(kept, 1)));
    }
    if (x < count) {
        multiplyRow(d + x, k + x, count - x);
    }
}

// addTintedBytesRow in AVX2 instructions: the same arithmetic (the sum held at 255 by the saturating pack).
__attribute__((target("avx2"))) void addTintedBytesRowAvx2(QRgb* out, const QRgb* shade, const uchar* cover,
                                                           int count) {
    const __m128i spread = _mm_setr_epi8(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3);
    int x = 0;
    for (; x + 4 <= count; x += 4) {
        quint32 covers = 0;
        std::memcpy(&covers, cover + x, sizeof covers);
        if (covers == 0) {
            continue;
        }
        const __m256i c =
            _mm256_cvtepu8_epi16(_mm_shuffle_epi8(_mm_cvtsi32_si128(static_cast<int>(covers)), spread));
        const __m256i tint = channelMulAvx2(
            _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(shade + x))), c);
        const __m256i sum = _mm256_add_epi16(
            tint, _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(out + x))));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                         _mm_packus_epi16(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1)));
    }
    if (x < count) {
        addTintedBytesRow(out + x, shade + x, cover + x, count - x);
    }
}
#endif

#if !NORLO_THREAD_SANITIZER
// blendCoverageRow in AVX2 instructions: sixteen bytes at a time, then four (the coverage of a glow's dash
// is a few bytes a row, which the plain build blended one by one), then one.
__attribute__((target("avx2"))) void blendCoverageRowAvx2(uchar* d, const uchar* c, int from, int to) {
    int x = from;
    for (; x + 16 <= to; x += 16) {
        const __m256i cover = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(c + x)));
        auto* at = reinterpret_cast<__m128i*>(d + x);
        const __m256i out =
            _mm256_add_epi16(cover, channelMulAvx2(_mm256_cvtepu8_epi16(_mm_loadu_si128(at)),
                                                   _mm256_sub_epi16(_mm256_set1_epi16(255), cover)));
        // A byte's coverage and what it keeps of the byte under it add up to 255 at most.
        _mm_storeu_si128(at, _mm_packus_epi16(_mm256_castsi256_si128(out), _mm256_extracti128_si256(out, 1)));
    }
    for (; x + 4 <= to; x += 4) {
        quint32 covers = 0;
        std::memcpy(&covers, c + x, sizeof covers);
        if (covers == 0) {
            continue;
        }
        quint32 under = 0;
        std::memcpy(&under, d + x, sizeof under);
        const __m128i cover = _mm_cvtepu8_epi16(_mm_cvtsi32_si128(static_cast<int>(covers)));
        const __m128i t = _mm_mullo_epi16(_mm_cvtepu8_epi16(_mm_cvtsi32_si128(static_cast<int>(under))),
                                          _mm_sub_epi16(_mm_set1_epi16(255), cover));
        const __m128i out = _mm_add_epi16(
            cover,
            _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), _mm_set1_epi16(0x80)), 8));
        const auto bytes = static_cast<quint32>(_mm_cvtsi128_si32(_mm_packus_epi16(out, out)));
        std::memcpy(d + x, &bytes, sizeof bytes);
    }
    for (; x < to; ++x) {
        if (c[x] != 0) {
            d[x] = static_cast<uchar>(c[x] + byteMul(d[x], 255U - c[x]));
        }
    }
}
#endif

} // namespace

std::pair<int, int> XrayCoverage::coveredColumns(const uchar* row, int width) {
    return coveredSpan(row, width);
}

void XrayCoverage::addTinted(QRgb* out, const QRgb* shade, const float* cover, int count) {
    addTintedRow(out, shade, cover, count);
}

void XrayCoverage::addTinted(QRgb* out, const QRgb* shade, const uchar* cover, int count) {
#if !NORLO_THREAD_SANITIZER
    static const bool avx2 = __builtin_cpu_supports("avx2") != 0;
    if (avx2) {
        addTintedBytesRowAvx2(out, shade, cover, count);
        return;
    }
#endif
    addTintedBytesRow(out, shade, cover, count);
}

void XrayCoverage::multiply(QRgb* pixels, const uchar* shares, int count) {
#if !NORLO_THREAD_SANITIZER
    static const bool avx2 = __builtin_cpu_supports("avx2") != 0;
    if (avx2) {
        multiplyRowAvx2(pixels, shares, count);
        return;
    }
#endif
    multiplyRow(pixels, shares, count);
}

void XrayCoverage::blend(QImage& target, const QImage& coverage, QPoint at, const QImage* shade, QRgb flat) {
    if (!coverage.isNull()) {
        blend(target,
              View{coverage.constBits(), coverage.width(), coverage.height(), coverage.bytesPerLine()}, at,
              shade, flat);
    }
}

void XrayCoverage::blend(QImage& target, View coverage, QPoint at, const QImage* shade, QRgb flat) {
    if (coverage.bits == nullptr) {
        return;
    }
    uchar* base = target.bits();
    const qsizetype stride = target.bytesPerLine();
    if (target.format() == QImage::Format_Alpha8) {
        // Coverage alone: what the alpha of an opaque colour blended the same way would be.
        // The AVX2 build where the processor has it, asked once (not under the thread checker).
        auto blendCoverage = &blendCoverageRow;
#if !NORLO_THREAD_SANITIZER
        static const bool avx2 = __builtin_cpu_supports("avx2") != 0;
        if (avx2) {
            blendCoverage = &blendCoverageRowAvx2;
        }
#endif
        coverage.eachRow([&](int y, int from, int to, const uchar* c) {
            blendCoverage(base + ((at.y() + y) * stride) + at.x() + from, c, 0, to - from);
        });
        return;
    }
    const uchar* shadeBase = shade != nullptr ? shade->constBits() : nullptr;
    const qsizetype shadeStride = shade != nullptr ? shade->bytesPerLine() : 0;
    const RowBlend blendRow = rowBlend(shade != nullptr);
    coverage.eachRow([&](int y, int from, int to, const uchar* c) {
        const int x = at.x() + from;
        blendRow(reinterpret_cast<QRgb*>(base + ((at.y() + y) * stride)) + x, c,
                 shadeBase != nullptr
                     ? reinterpret_cast<const QRgb*>(shadeBase + ((at.y() + y) * shadeStride)) + x
                     : nullptr,
                 flat, 0, to - from);
    });
}

void XrayCoverage::blend(QImage& target, View coverage, QPoint at, const ShadeRows& shade) {
    if (coverage.bits == nullptr || shade.pixels == nullptr) {
        return;
    }
    uchar* base = target.bits();
    const qsizetype stride = target.bytesPerLine();
    const RowBlend blendRow = rowBlend(true);
    coverage.eachRow([&](int y, int from, int to, const uchar* c) {
        if (to <= from) {
            return; // a clear row may lie outside the rows kept
        }
        const int row = at.y() + y;
        const int x = at.x() + from;
        blendRow(reinterpret_cast<QRgb*>(base + (row * stride)) + x, c,
                 shade.pixels + (shade.rows[row - shade.top] + x), 0, 0, to - from);
    });
}

} // namespace norlo
