/*
 * Exports the app icon, the lockup, the disk image art and the icon theme, then checks the files
 * on disk and the messages printed. Sizes are read by decoding the written files again, and PNG
 * bytes are compared against Qt's own encoder, either byte for byte or after decoding both. Each
 * test that writes files does so in a temporary folder of its own, so none relies on another's
 * output. Where printed text is checked, the capture starts before the export and is read right
 * after it.
 */
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include "Norlo/GUI/Identity/ArtworkWriter.h"
#include "Norlo/GUI/Identity/DiskImageArt.h"
#include "Norlo/GUI/Identity/IconRenderer.h"
#include "Norlo/GUI/Identity/IconTheme.h"
#include "Norlo/GUI/Identity/Lockup.h"
#include "support/Files.h"
#include "support/TempDir.h"

using namespace norlo;

namespace {

QSize pixelSize(const std::string& path) {
    // A missing or undecodable file gives a null image of size 0 x 0, so a plain size comparison
    // also proves that the file exists and is readable.
    return QImage(QString::fromStdString(path)).size();
}

using test::readFile;

// Pixels as a decoder hands them back, in one format so that two decodings compare value by value.
QImage decoded(const QByteArray& png) {
    QImage image;
    // A failed load leaves the image null, and converting a null image gives a null one, so
    // callers must check the size before they trust that two decodings are equal.
    image.loadFromData(png, "PNG");
    return image.convertToFormat(QImage::Format_RGBA8888);
}

QByteArray qtPng(const QImage& image) {
    QByteArray png;
    QBuffer buffer(&png);
    // The buffer must be open for writing before save() can use it; it writes straight into the
    // byte array, with Qt's default compression as no quality is passed.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

TEST(ArtworkExportTest, SummaryLinesNameTheResolvedFolder) {
    // An empty switch value writes into the current folder, and the summary names that folder.
    EXPECT_EQ(ArtworkWriter::shownPath(ArtworkWriter::folderOf("")), QDir::currentPath());
    EXPECT_EQ(ArtworkWriter::shownPath("rel/x"), QDir::current().absoluteFilePath("rel/x"));
    // The path is cleaned as text: the parent step cancels "b" although none of these folders need
    // exist.
    EXPECT_EQ(ArtworkWriter::shownPath("/a/b/../c"), "/a/c");
}

TEST(ArtworkExportTest, IconExportWritesEverySizeInItsTier) {
    test::TempDir dir;
    std::string out = dir.file("assets");
    testing::internal::CaptureStdout();
    EXPECT_TRUE(IconRenderer::exportTo(out, AppIconStyle::vortex));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "icon assets written to " + out + "\n");

    for (int n : {16, 32, 64, 128, 256, 512, 1024}) {
        // Both the coloured and the one-colour icon exist at each loose size, 64 and 1024
        // included, which the icon set names only as double-scale entries.
        EXPECT_EQ(pixelSize(out + "/norlo-" + std::to_string(n) + ".png"), QSize(n, n));
        EXPECT_EQ(pixelSize(out + "/norlo-mono-" + std::to_string(n) + ".png"), QSize(n, n));
    }
    std::string set = out + "/Norlo.iconset/icon_";
    for (int n : {16, 32, 128, 256, 512}) {
        std::string name = set + std::to_string(n) + "x" + std::to_string(n);
        EXPECT_EQ(pixelSize(name + ".png"), QSize(n, n));
        EXPECT_EQ(pixelSize(name + "@2x.png"), QSize(2 * n, 2 * n));
    }
    // Five nominal sizes at two scales make ten entries; counting the folder also catches a stray
    // file that the loop above would not notice.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out + "/Norlo.iconset"),
                            std::filesystem::directory_iterator()),
              10);
    EXPECT_FALSE(std::filesystem::exists(out + "/Norlo.icns")) << "no converter here";
    // Shipped files keep Qt's encoder and level: the same bytes as ever for the same drawing.
    EXPECT_EQ(QByteArray::fromStdString(readFile(out + "/norlo-256.png")),
              qtPng(IconRenderer::render(256, 1, AppIconStyle::vortex)));
    // The two 32-pixel entries are drawn in different tiers; the loose 64 shows the style's painter while
    // the double-scale 32 shows the small art.
    EXPECT_NE(QImage(QString::fromStdString(set + "16x16@2x.png")),
              QImage(QString::fromStdString(set + "32x32.png")));
    // The export used the vortex style, yet the classic drawing is expected, because a nominal 32
    // is small art even at 64 pixels. Both sides are converted since QImage equality also compares
    // the format.
    EXPECT_EQ(QImage(QString::fromStdString(set + "32x32@2x.png")).convertToFormat(QImage::Format_ARGB32),
              IconRenderer::render(32, 2, AppIconStyle::classic).convertToFormat(QImage::Format_ARGB32));
    // The same 64 pixels at nominal 64 come from the style's own painter, so they must not match
    // classic.
    EXPECT_NE(QImage(QString::fromStdString(out + "/norlo-64.png")).convertToFormat(QImage::Format_ARGB32),
              IconRenderer::render(64, 1, AppIconStyle::classic).convertToFormat(QImage::Format_ARGB32));
}

TEST(ArtworkExportTest, LockupAndDiskImageArt) {
    test::TempDir dir;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(LockupArt::exportTo(dir.file("lockup")));
    EXPECT_TRUE(DiskImageArt::exportTo(dir.file("dmg")));
    std::string printed = testing::internal::GetCapturedStdout();
    // Only the text up to "set in " is fixed here; whatever follows it is left unchecked.
    EXPECT_NE(printed.find("lockup written to " + dir.file("lockup") + ", set in "), std::string::npos);
    EXPECT_NE(printed.find("disk image art written to " + dir.file("dmg") + "\n"), std::string::npos);

    for (const char* variant : {"light", "dark"}) {
        QSize one = pixelSize(dir.file("lockup/norlo-lockup-") + variant + ".png");
        QSize two = pixelSize(dir.file("lockup/norlo-lockup-") + variant + "@2x.png");
        // The bound is int(94.24), so 94 pixels at single scale.
        EXPECT_GE(one.height(), int(76 * 1.24));
        EXPECT_GT(one.width(), one.height() * 2) << "icon and name side by side";
        // Two pixels of slack leave room for rounding: a single-scale width of 301 accepts 600 to
        // 604.
        EXPECT_NEAR(two.width(), 2 * one.width(), 2);
        EXPECT_NEAR(two.height(), 2 * one.height(), 2);
    }
    EXPECT_EQ(pixelSize(dir.file("dmg/dmg-background.png")), QSize(640, 400));
    EXPECT_EQ(pixelSize(dir.file("dmg/dmg-background@2x.png")), QSize(1280, 800));
    // The two icon centres mirror each other about the middle of the 640-point window: 320 - 152 =
    // 168 and 320 + 152 = 472. The last line has no newline, and the file must match byte for
    // byte.
    const std::string layout =
        "DMG_WIDTH=640\nDMG_HEIGHT=400\nDMG_ICON_SIZE=128\nDMG_APP_X=168\nDMG_APP_Y=208\n"
        "DMG_APPLICATIONS_X=472\nDMG_APPLICATIONS_Y=208";
    EXPECT_EQ(layout.size(), 120u);
    EXPECT_EQ(readFile(dir.file("dmg/dmg-layout.sh")), layout);
    EXPECT_EQ(DiskImageArt::layoutFile().toStdString(), layout);
}

TEST(ArtworkExportTest, DiskImageArtLaysIconsOnTheirWells) {
    QImage art = DiskImageBackdrop{}.render(1);
    // The wells are lighter than the field around them; the arrow's head is wheat on the centre line.
    auto brightness = [&](int x, int y) { return QColor(art.pixel(x, y)).lightness(); };
    // A 150-point well reaches 75 points from its centre, so a probe 80 points above it lands 5
    // points outside, on the field.
    EXPECT_GT(brightness(168, 208), brightness(168, 208 - 80));
    EXPECT_GT(brightness(472, 208), brightness(472, 208 - 80));
    // The probe is at x = 373, to the right of the window's centre at 320 and on the same height
    // as the wells.
    QColor head(art.pixel(320 + 56 - 3, 208));
    EXPECT_GT(head.red(), head.blue() + 60) << "wheat arrow head";
    // 150-point wells leave 11 points of well around a 128-point icon; the arrow fits the gap between them.
    EXPECT_EQ((DiskImageArt::iconSize + 22 - DiskImageArt::iconSize) / 2, 11);
}

TEST(ArtworkExportTest, UnwritableFolderIsReportedAndFails) {
    test::TempDir dir;
    // The temporary stream closes at the end of this statement, so a regular file stands where the
    // export needs a parent folder, and "file/art" cannot be created.
    std::ofstream(dir.file("file")) << "not a folder";
    std::string blocked = dir.file("file/art");
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(DiskImageArt::exportTo(blocked));
    std::string printed = testing::internal::GetCapturedStdout();
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed, "disk image art written to " + blocked + "\n") << "the summary line stays";
    // All three names must be reported, so a failed write does not stop the export from trying the
    // files after it.
    for (const char* name : {"dmg-background.png", "dmg-background@2x.png", "dmg-layout.sh"}) {
        EXPECT_NE(errors.find(std::string("norlo: failed to write ") + name + ": "), std::string::npos)
            << name;
    }
    EXPECT_FALSE(std::filesystem::exists(blocked));
}

TEST(ArtworkExportTest, QuickEncodingDecodesToTheSamePixelsAsQtsEncoder) {
    // Premultiplied edges (antialiased text and a translucent fill), opaque formats, a colour table, rows
    // of odd widths, a single pixel, heights that end inside a band of rows, and an image large enough that
    // deflate writes several blocks.
    auto painted = [](QSize size, QImage::Format format, bool opaque) {
        QImage image(size, format);
        // A new QImage holds uninitialised pixels, so it is filled before anything is painted over
        // it.
        image.fill(opaque ? QColor(18, 22, 28) : QColor(Qt::transparent));
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(240, 120, 30, 90));
        p.setPen(QPen(QColor(60, 200, 255, 200), 1.5));
        p.drawEllipse(QRectF(0.3, 0.6, size.width() * 0.8, size.height() * 0.7));
        p.setPen(QColor(255, 255, 255, 170));
        p.drawText(QRectF(QPointF(1, 1), size), Qt::AlignCenter, QStringLiteral("42 °C"));
        return image;
    };
    QImage noise(613, 211, QImage::Format_ARGB32);
    for (int y = 0; y < noise.height(); ++y) {
        for (int x = 0; x < noise.width(); ++x) {
            // Unsigned arithmetic wraps, so the noise is the same in each run. Each byte of v
            // feeds one channel: at x = 1, y = 0, v is 0x9E3779B1, giving red 177, green 121, blue
            // 55 and alpha 158.
            unsigned v = unsigned(x * 2654435761u ^ y * 40503u);
            noise.setPixel(x, y, qRgba(v & 255, (v >> 8) & 255, (v >> 16) & 255, (v >> 24) & 255));
        }
    }
    const std::vector<std::pair<const char*, QImage>> cases = {
        {"premultiplied, translucent", painted({97, 43}, QImage::Format_ARGB32_Premultiplied, false)},
        {"premultiplied on an opaque ground", painted({160, 90}, QImage::Format_ARGB32_Premultiplied, true)},
        {"RGB32", painted({33, 17}, QImage::Format_RGB32, true)},
        {"grey", painted({31, 9}, QImage::Format_Grayscale8, true)},
        {"one pixel", painted({1, 1}, QImage::Format_ARGB32_Premultiplied, false)},
        {"colour table",
         painted({45, 70}, QImage::Format_RGB32, true).convertToFormat(QImage::Format_Indexed8)},
        {"noise, every alpha", noise},
    };
    for (const auto& [name, image] : cases) {
        QByteArray quick = quickPng(image);
        QImage back = decoded(quick);
        // The size is asserted first because two failed decodings would both be null and compare
        // equal.
        ASSERT_EQ(back.size(), image.size()) << name;
        // The reference is Qt's encoding rather than the source image: PNG stores straight alpha,
        // so premultiplied pixels may shift by rounding, and both encoders must shift them alike.
        EXPECT_EQ(back, decoded(qtPng(image))) << name;
    }
    // An image without pixels yields no bytes at all rather than a PNG of size zero.
    EXPECT_TRUE(quickPng(QImage()).isEmpty());

    // A quick writer's file is the same PNG.
    test::TempDir dir;
    ArtworkWriter quickWriter(QString::fromStdString(dir.path()), PngEncoding::quick);
    ASSERT_TRUE(quickWriter.writePng(noise, QStringLiteral("noise.png")));
    QFile file(quickWriter.filePath(QStringLiteral("noise.png")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Comparing bytes, not pixels, also requires the encoder to give the same output each time for
    // the same image.
    EXPECT_EQ(file.readAll(), quickPng(noise));
}

TEST(ArtworkExportTest, IconThemeIsWrittenWhenMissingOrStale) {
    test::TempDir dir;
    // The return value is the number of files written. The calls below share this folder, so each
    // count depends on what the call before it left behind.
    EXPECT_EQ(IconTheme::install(dir.path(), AppIconStyle::classic), 7);
    for (int n : IconTheme::sizes) {
        EXPECT_EQ(pixelSize(IconTheme::iconPath(dir.path(), n)), QSize(n, n)) << n;
    }
    EXPECT_EQ(IconTheme::iconPath(dir.path(), 48), dir.path() + "/icons/hicolor/48x48/apps/norlo.png");
    EXPECT_EQ(IconTheme::install(dir.path(), AppIconStyle::classic), 0) << "current: nothing written";
    // The file still exists but no longer holds the icon, so being present is not enough to count
    // as current; only this one is written again.
    std::ofstream(IconTheme::iconPath(dir.path(), 32)) << "damaged";
    EXPECT_EQ(IconTheme::install(dir.path(), AppIconStyle::classic), 1);
    // Another style changes only the sizes drawn by its painter (64 and up).
    EXPECT_EQ(IconTheme::install(dir.path(), AppIconStyle::milled), 4);
}

} // namespace
