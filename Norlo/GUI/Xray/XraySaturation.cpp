#include "Norlo/GUI/Xray/XraySaturation.h"

#include <algorithm>

#include <immintrin.h>

#include <QImage>

#include "Norlo/GUI/Kit/Sanitizers.h"

namespace norlo {

namespace {

// The luma's weights of red, green and blue.
constexpr double redWeight = 0.2126;
constexpr double greenWeight = 0.7152;
constexpr double blueWeight = 0.0722;

// std::round of a value at or above 0 (a channel mixed towards its luma always is), without the library
// call: the greyed stack is mixed pixel by pixel at each of the air's frames while a fan is inspected.
int roundedChannel(double value) {
    // NOLINTNEXTLINE(bugprone-incorrect-roundings): a sum rounded up in its last bit is corrected below
    const int near = static_cast<int>(value + 0.5);
    return static_cast<double>(near) - value > 0.5 ? near - 1 : near;
}

QRgb desaturated(QRgb c, double s) {
    const int alpha = qAlpha(c);
    const double luma = redWeight * qRed(c) + greenWeight * qGreen(c) + blueWeight * qBlue(c);
    auto mixed = [&](int v) { return std::min(roundedChannel(luma + (v - luma) * s), alpha); };
    return qRgba(mixed(qRed(c)), mixed(qGreen(c)), mixed(qBlue(c)), alpha);
}

void desaturateRow(QRgb* row, int count, double s) {
    for (int x = 0; x < count; ++x) {
        row[x] = desaturated(row[x], s);
    }
}

#if !NORLO_THREAD_SANITIZER
// One channel of four pixels mixed towards their luma by `share`, rounded as roundedChannel and held at the
// pixels' alphas.
__attribute__((target("avx2"))) __m128i mixedAvx2(__m256d channel, __m256d luma, __m256d share,
                                                  __m128i alpha) {
    const __m256d half = _mm256_set1_pd(0.5);
    const __m256d value = _mm256_add_pd(luma, _mm256_mul_pd(_mm256_sub_pd(channel, luma), share));
    const __m256d near = _mm256_floor_pd(_mm256_add_pd(value, half));
    const __m256d over = _mm256_cmp_pd(_mm256_sub_pd(near, value), half, _CMP_GT_OQ);
    const __m128i rounded = _mm256_cvttpd_epi32(_mm256_sub_pd(near, _mm256_and_pd(over, _mm256_set1_pd(1))));
    return _mm_min_epi32(rounded, alpha);
}

// desaturateRow in AVX2 instructions, four pixels at a time in doubles: the same arithmetic in the same
// order, so the same pixels.
__attribute__((target("avx2"))) void desaturateRowAvx2(QRgb* row, int count, double s) {
    const __m256d red = _mm256_set1_pd(redWeight);
    const __m256d green = _mm256_set1_pd(greenWeight);
    const __m256d blue = _mm256_set1_pd(blueWeight);
    const __m256d share = _mm256_set1_pd(s);
    const __m128i byte = _mm_set1_epi32(0xff);
    int x = 0;
    for (; x + 4 <= count; x += 4) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
        const __m128i a = _mm_srli_epi32(pixels, 24);
        const __m128i r = _mm_and_si128(_mm_srli_epi32(pixels, 16), byte);
        const __m128i g = _mm_and_si128(_mm_srli_epi32(pixels, 8), byte);
        const __m128i b = _mm_and_si128(pixels, byte);
        const __m256d rd = _mm256_cvtepi32_pd(r);
        const __m256d gd = _mm256_cvtepi32_pd(g);
        const __m256d bd = _mm256_cvtepi32_pd(b);
        const __m256d luma = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(red, rd), _mm256_mul_pd(green, gd)),
                                           _mm256_mul_pd(blue, bd));
        const __m128i out = _mm_or_si128(
            _mm_or_si128(_mm_slli_epi32(a, 24), _mm_slli_epi32(mixedAvx2(rd, luma, share, a), 16)),
            _mm_or_si128(_mm_slli_epi32(mixedAvx2(gd, luma, share, a), 8), mixedAvx2(bd, luma, share, a)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), out);
    }
    desaturateRow(row + x, count - x, s);
}
#endif

} // namespace

void desaturate(QImage& image, double saturation) {
    desaturate(image, saturation, image.rect());
}

void desaturate(QImage& image, double saturation, QRect pixels) {
    pixels &= image.rect();
    if (saturation >= 1 || pixels.isEmpty()) {
        return;
    }
    const double s = std::max(0.0, saturation);
    auto row = &desaturateRow;
#if !NORLO_THREAD_SANITIZER
    static const bool avx2 = __builtin_cpu_supports("avx2") != 0;
    if (avx2) {
        row = &desaturateRowAvx2;
    }
#endif
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): QImage rows are QRgb
        row(reinterpret_cast<QRgb*>(image.scanLine(y)) + pixels.left(), pixels.width(), s);
    }
}

} // namespace norlo
