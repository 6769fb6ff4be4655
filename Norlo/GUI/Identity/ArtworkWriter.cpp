#include "Norlo/GUI/Identity/ArtworkWriter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <system_error>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QSaveFile>

#include <zlib.h>

namespace norlo {

QImage paintedImage(QSizeF logical, int scale, const std::function<void(QPainter&)>& paint) {
    QSizeF pixels = logical * scale;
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

void appendBigEndian(QByteArray& out, std::uint32_t value) {
    const char bytes[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    out.append(bytes, 4);
}

// Appends a chunk: its length, type and data, and the CRC of type and data.
void appendChunk(QByteArray& out, const char (&type)[5], const char* data, std::size_t size) {
    appendBigEndian(out, std::uint32_t(size));
    qsizetype start = out.size();
    out.append(type, 4);
    out.append(data, qsizetype(size));
    const auto* crcFrom = reinterpret_cast<const Bytef*>(out.constData() + start);
    appendBigEndian(out, std::uint32_t(crc32(0, crcFrom, uInt(size + 4))));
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
    const auto rowBytes = uInt(width) * 4;

    QByteArray header;
    appendBigEndian(header, std::uint32_t(width));
    appendBigEndian(header, std::uint32_t(height));
    header.append(char(8));    // bits per channel
    header.append(char(6));    // colour type: RGB with alpha
    header.append(3, char(0)); // deflate, adaptive filtering, no interlace
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    appendChunk(png, "IHDR", header.constData(), std::size_t(header.size()));

    // The image data chunk is written in place: its length is filled in once the stream is complete.
    const qsizetype idatAt = png.size();
    appendBigEndian(png, 0);
    png.append("IDAT", 4);
    z_stream z{};
    if (deflateInit(&z, 1) != Z_OK) {
        return {};
    }
    std::array<Bytef, 1 << 16> out{};
    auto drain = [&](int flush) {
        int status = Z_OK;
        do {
            z.next_out = out.data();
            z.avail_out = uInt(out.size());
            status = deflate(&z, flush);
            png.append(reinterpret_cast<const char*>(out.data()), qsizetype(out.size() - z.avail_out));
            // A call after output that exactly filled the buffer may find nothing left to do.
            if (status == Z_BUF_ERROR) {
                status = Z_OK;
                break;
            }
        } while (status == Z_OK && z.avail_out == 0);
        return status;
    };
    // Converted a band of rows at a time: a whole picture's unpremultiplied copy would be a fresh
    // allocation as large as the picture, its pages faulted in one by one. A 32-bit picture's rows are
    // copied into one band that is converted in place, so no band allocates either (under
    // AddressSanitizer freed memory is held back, and every new allocation is fresh pages).
    constexpr int bandRows = 32;
    const bool inPlace = source.depth() == 32;
    QImage band = inPlace ? QImage(width, std::min(bandRows, height), source.format()) : QImage();
    QImage converted;
    Bytef noFilter = 0;
    bool ok = !inPlace || !band.isNull();
    for (int top = 0; top < height && ok; top += bandRows) {
        const int rows = std::min(bandRows, height - top);
        if (inPlace) {
            band.reinterpretAsFormat(source.format());
            for (int y = 0; y < rows; ++y) {
                std::memcpy(band.scanLine(y), source.constScanLine(top + y), rowBytes);
            }
            band.convertTo(QImage::Format_RGBA8888);
        } else {
            converted = QImage(source.constScanLine(top), width, rows, source.bytesPerLine(), source.format())
                            .convertToFormat(QImage::Format_RGBA8888);
        }
        const QImage& rgba = inPlace ? band : converted;
        for (int y = 0; y < rows && ok; ++y) {
            // Each row is its filter type (0, none) and the row's bytes.
            z.next_in = &noFilter;
            z.avail_in = 1;
            ok = drain(Z_NO_FLUSH) == Z_OK;
            z.next_in = const_cast<Bytef*>(rgba.constScanLine(y));
            z.avail_in = rowBytes;
            ok = ok && drain(Z_NO_FLUSH) == Z_OK;
        }
    }
    ok = ok && drain(Z_FINISH) == Z_STREAM_END;
    deflateEnd(&z);
    if (!ok) {
        return {};
    }
    const qsizetype packed = png.size() - idatAt - 8;
    if (packed > qsizetype(std::numeric_limits<std::uint32_t>::max() / 2)) {
        return {};
    }
    for (int i = 0; i < 4; ++i) {
        png[idatAt + i] = char(std::uint32_t(packed) >> (24 - 8 * i));
    }
    const auto* crcFrom = reinterpret_cast<const Bytef*>(png.constData() + idatAt + 4);
    appendBigEndian(png, std::uint32_t(crc32_z(0, crcFrom, z_size_t(packed + 4))));
    appendChunk(png, "IEND", nullptr, 0);
    return png;
}

ArtworkWriter::ArtworkWriter(const QString& folder, PngEncoding encoding)
    : folder_(folder), encoding_(encoding) {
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
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
            return failWith(file.errorString());
        }
        return true;
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() ||
        !file.flush()) {
        return failWith(file.errorString());
    }
    file.close();
    if (file.error() != QFileDevice::NoError) {
        return failWith(file.errorString());
    }
    return true;
}

} // namespace norlo
