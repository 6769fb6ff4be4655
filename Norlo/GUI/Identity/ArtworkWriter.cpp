/*
 * Turns drawings into image files. paintedImage() makes the picture, writePng() encodes it in
 * memory with Qt or with quickPng(), and writeBytes() puts the bytes in the folder. Encoding comes
 * first, so a picture that cannot be encoded never creates or truncates a file. Each failed call
 * adds one to the missing count, from which complete() judges the whole job.
 */
#include "Norlo/GUI/Identity/ArtworkWriter.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <system_error>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QSaveFile>

#include <png.h>

namespace norlo {

QImage paintedImage(QSizeF logical, int scale, const std::function<void(QPainter&)>& paint) {
    QSizeF pixels = logical * scale;
    // The limits hold for the scaled size: a width of 20000 at scale 2 is 40000 and gives a null
    // image. The condition is a negated "all in range" so that a NaN side, which fails every
    // comparison, is refused before the casts to int.
    if (!(pixels.width() >= 1 && pixels.height() >= 1 && pixels.width() <= 32768 &&
          pixels.height() <= 32768)) {
        return {};
    }
    QImage image(int(std::ceil(pixels.width())), int(std::ceil(pixels.height())),
                 QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        return image;
    }
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.scale(scale, scale);
    paint(painter);
    return image;
}

namespace {

// Called by libpng for each piece of output; the io pointer is the array quickPng() registered
// with png_set_write_fn.
void appendToBytes(png_structp png, png_bytep data, png_size_t size) {
    static_cast<QByteArray*>(png_get_io_ptr(png))
        ->append(reinterpret_cast<const char*>(data), qsizetype(size));
}

// libpng reports a failure by jumping back to the set-up below: the frame it jumps to holds nothing with a
// destructor, and the rows come from the caller, whose objects are not on the stack while libpng runs.
bool writeRows(png_structp png, png_infop info, int width, int height,
               const std::function<const uchar*(int)>& row) {
    // Returns zero when first called and non-zero when libpng jumps back after an error, so it
    // must come before the other libpng calls here.
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 1);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        png_write_row(png, row(y));
    }
    png_write_end(png, nullptr);
    return true;
}

} // namespace

QByteArray quickPng(const QImage& image) {
    if (image.isNull()) {
        return {};
    }
    // A band below is a view of the picture's own rows, which a colour table would not come with.
    const QImage source = image.colorCount() > 0 ? image.convertToFormat(QImage::Format_ARGB32) : image;
    const int width = source.width();
    const int height = source.height();
    // The pixel bytes of a 32-bit row, used just by the copying branch; the lines' own stride may
    // differ, hence the copy row by row.
    const auto rowBytes = std::size_t(width) * 4;

    // Converted a band of rows at a time: a whole picture's unpremultiplied copy would be a fresh
    // allocation as large as the picture, its pages faulted in one by one. A 32-bit picture's rows are
    // copied into one band that is converted in place, so no band allocates either (under
    // AddressSanitizer freed memory is held back, and every new allocation is fresh pages).
    constexpr int bandRows = 32;
    const bool inPlace = source.depth() == 32;
    QImage band = inPlace ? QImage(width, std::min(bandRows, height), source.format()) : QImage();
    if (inPlace && band.isNull()) {
        return {};
    }
    QImage converted;
    int bandTop = -1;
    // Rows are asked for from top to bottom, so each band is converted once, at its first row: y =
    // 70 belongs to the band from 64 and is its row 6. The pointer returned holds until the next
    // band replaces this one.
    auto row = [&](int y) -> const uchar* {
        const int top = y - (y % bandRows);
        if (top != bandTop) {
            bandTop = top;
            // The last band may be shorter: 70 rows make 32, 32 and 6. The reused band still
            // converts all its rows then, but the leftover ones are never read.
            const int rows = std::min(bandRows, height - top);
            if (inPlace) {
                // The previous round left the band labelled RGBA8888. Relabelling it, without
                // touching pixels, makes the conversion below read the copied bytes in the
                // source's format; otherwise every band after the first could come out with wrong
                // colours.
                band.reinterpretAsFormat(source.format());
                for (int r = 0; r < rows; ++r) {
                    std::memcpy(band.scanLine(r), source.constScanLine(top + r), rowBytes);
                }
                band.convertTo(QImage::Format_RGBA8888);
            } else {
                // The inner image is a view of the source's rows and needs their stride. Formats
                // of 32 bits take the other branch, so this conversion always produces pixels of
                // its own.
                converted =
                    QImage(source.constScanLine(top), width, rows, source.bytesPerLine(), source.format())
                        .convertToFormat(QImage::Format_RGBA8888);
            }
        }
        return (inPlace ? band : converted).constScanLine(y - top);
    };

    QByteArray out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    bool ok = info != nullptr;
    if (ok) {
        png_set_write_fn(png, &out, appendToBytes, nullptr);
        ok = writeRows(png, info, width, height, row);
    }
    // Reached after a libpng error too, as the jump ends inside writeRows(). Bytes appended before
    // the error are dropped, so a caller never gets half a PNG.
    png_destroy_write_struct(&png, &info);
    return ok ? out : QByteArray();
}

ArtworkWriter::ArtworkWriter(const QString& folder, PngEncoding encoding)
    : folder_(folder), encoding_(encoding) {
    // A folder that already exists is no error. A failure does not stop later writes from being
    // tried; its message takes the place of their own reason when they fail.
    std::error_code error;
    std::filesystem::path path(folder.toStdString());
    std::filesystem::create_directories(path, error);
    if (error || !std::filesystem::is_directory(path)) {
        folderError_ = QString::fromStdString(error ? error.message() : std::string("Not a directory"));
    }
}

QString ArtworkWriter::folderOf(const std::string& value) {
    return value.empty() ? QStringLiteral(".") : QString::fromStdString(value);
}

QString ArtworkWriter::shownPath(const QString& folder) {
    return QDir(folder).absolutePath();
}

QString ArtworkWriter::filePath(const QString& fileName) const {
    return QDir(folder_).filePath(fileName);
}

void ArtworkWriter::failedToWrite(const QString& fileName, const QString& reason) {
    ++missing_;
    std::fprintf(stderr, "norlo: failed to write %s: %s\n", fileName.toLocal8Bit().constData(),
                 reason.toLocal8Bit().constData());
    std::fflush(stderr);
}

void ArtworkWriter::reportUnrendered(const QString& fileName) {
    ++missing_;
    std::printf("failed to render %s\n", QFileInfo(fileName).fileName().toLocal8Bit().constData());
    std::fflush(stdout);
}

bool ArtworkWriter::writePng(const QImage& image, const QString& fileName) {
    QByteArray png;
    if (encoding_ == PngEncoding::quick) {
        png = quickPng(image);
    } else if (!image.isNull()) {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "PNG")) {
            png.clear();
        }
    }
    // An empty array stands for every encoding failure, a null image included. It is counted here,
    // and a write failure in writeBytes(), so one picture never counts twice.
    if (png.isEmpty()) {
        reportUnrendered(fileName);
        return false;
    }
    return writeBytes(png, fileName, false);
}

bool ArtworkWriter::writeBytes(const QByteArray& bytes, const QString& fileName, bool atomic) {
    QString path = filePath(fileName);
    auto failWith = [&](const QString& reason) {
        failedToWrite(fileName, folderError_
                                    ? QStringLiteral("cannot create %1: %2").arg(folder_, *folderError_)
                                    : reason);
        return false;
    };
    if (atomic) {
        // QSaveFile writes to a temporary file and renames it on commit, so a failure at any step
        // leaves an existing file as it was.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
            return failWith(file.errorString());
        }
        return true;
    }
    QFile file(path);
    // QFile buffers, so a full count from write() does not show that the bytes were handed to the
    // system; flush() brings such an error out here.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() ||
        !file.flush()) {
        return failWith(file.errorString());
    }
    file.close();
    // Closing can fail as well, so the error is read once more afterwards.
    if (file.error() != QFileDevice::NoError) {
        return failWith(file.errorString());
    }
    return true;
}

} // namespace norlo
