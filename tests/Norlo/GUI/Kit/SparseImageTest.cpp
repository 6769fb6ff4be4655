#include "Norlo/GUI/Kit/SparseImage.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#include <QPainter>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

namespace norlo {
namespace {

// How many of the pages under rows [first, last] of `image` are resident.
int residentPages(const QImage& image, int first, int last) {
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const uchar* row = image.constScanLine(first);
    const uchar* start = row - (reinterpret_cast<std::uintptr_t>(row) % page);
    const auto length = static_cast<std::size_t>(image.constScanLine(last) + image.bytesPerLine() - start);
    std::vector<unsigned char> resident((length + page - 1) / page);
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-const-cast): mincore only reads where the pages are
    if (mincore(const_cast<uchar*>(start), length, resident.data()) != 0) {
        return -1;
    }
    int count = 0;
    for (const unsigned char r : resident) {
        count += r & 1;
    }
    return count;
}

// A picture drawn on in a band of rows takes memory for that band alone, and draws as any image does.
TEST(SparseImageTest, RowsNeverDrawnTakeNoMemory) {
    // The allocator holds written memory it was given back, as it does in the application: a picture
    // taken from it would be resident whole.
    { std::vector<char> large(16 << 20, 1); }
    { std::vector<char> kept(4 << 20, 1); }
    QImage image = sparseImage(QSize(1000, 800), QImage::Format_ARGB32_Premultiplied);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.bytesPerLine(), 4000);
    {
        QPainter p(&image);
        p.setClipRect(QRect(0, 300, 1000, 100));
        p.fillRect(image.rect(), QColor(10, 20, 30));
    }
    EXPECT_EQ(image.pixel(500, 350), qRgb(10, 20, 30));
    EXPECT_EQ(residentPages(image, 0, 250), 0);
    EXPECT_EQ(residentPages(image, 450, 799), 0);
    EXPECT_GT(residentPages(image, 300, 399), 90);
}

TEST(SparseImageTest, OnlyWholeSizesAndFourBytePixels) {
    EXPECT_TRUE(sparseImage(QSize(0, 10), QImage::Format_ARGB32_Premultiplied).isNull());
    EXPECT_TRUE(sparseImage(QSize(10, 10), QImage::Format_Alpha8).isNull());
    EXPECT_FALSE(sparseImage(QSize(3, 1), QImage::Format_RGB32).isNull());
}

} // namespace
} // namespace norlo
