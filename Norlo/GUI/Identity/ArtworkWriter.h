#pragma once
// Writes the artwork jobs' files into one folder and keeps count of what went wrong: an image that could
// not be drawn or encoded is named on standard output ("failed to render <file>"), a file that could not
// be created or written on standard error ("norlo: failed to write <file>: <reason>").

#include <functional>
#include <optional>
#include <string>

#include <QByteArray>
#include <QImage>
#include <QSizeF>
#include <QString>

class QPainter;

namespace norlo {

// A transparent image of a logical size at a whole scale (pixels rounded up), painted by `paint` in
// logical units; null when the size is empty or too large to allocate.
QImage paintedImage(QSizeF logical, int scale, const std::function<void(QPainter&)>& paint);

// How a writer encodes its PNG files. `compact` is Qt's encoder at its default level: the shipped icons
// and artwork, whose bytes must not change from one build to the next. `quick` is for pictures that are
// only looked at or decoded again (the snapshot catalogue, written on every test run): the same pixels in
// about a third of the time, in somewhat larger files (no per-row filter search, the quickest deflate).
enum class PngEncoding { compact, quick };

// The image as a PNG the quick way (libpng): 8-bit RGBA, unpremultiplied, unfiltered rows, deflate level 1.
// Empty for a null image.
QByteArray quickPng(const QImage& image);

class ArtworkWriter {
public:
    // Creates the folder with any missing parents; a failure is kept as the reason of every later write.
    explicit ArtworkWriter(const QString& folder, PngEncoding encoding = PngEncoding::compact);

    const QString& folder() const { return folder_; }
    // The folder as the summary lines name it: resolved against the current folder ("." for an empty
    // switch value names the folder itself).
    QString shownFolder() const { return shownPath(folder_); }
    static QString shownPath(const QString& folder);
    QString filePath(const QString& fileName) const;

    // Encodes the image as PNG and writes it (not atomically); false when the file is not there afterwards.
    bool writePng(const QImage& image, const QString& fileName);
    // Writes bytes, atomically when asked.
    bool writeBytes(const QByteArray& bytes, const QString& fileName, bool atomic);

    // Every expected file was written.
    bool complete() const { return missing_ == 0; }
    int missing() const { return missing_; }
    // Counts a file that is expected but was never attempted (its drawing is not available).
    void reportUnrendered(const QString& fileName);

    // The output folder of a job's switch value: the value as a directory, "." when empty.
    static QString folderOf(const std::string& value);

private:
    void failedToWrite(const QString& fileName, const QString& reason);

    QString folder_;
    PngEncoding encoding_;
    std::optional<QString> folderError_;
    int missing_ = 0;
};

} // namespace norlo
