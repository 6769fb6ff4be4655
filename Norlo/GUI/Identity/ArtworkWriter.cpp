#include "Norlo/GUI/Identity/ArtworkWriter.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QSaveFile>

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

ArtworkWriter::ArtworkWriter(const QString& folder) : folder_(folder) {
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
    if (!image.isNull()) {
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
