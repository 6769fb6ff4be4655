#pragma once
// A picture drawn once and then copied until what it shows changes. Painting the same rows, strokes and
// shadows again costs far more than copying them: Qt's raster engine rasterises every antialiased path
// anew and hands large fills to its thread pool. The owner describes what the picture shows as a key;
// the picture is redrawn when the key, the size or the device's pixel scale differ from the last time.

#include <functional>

#include <QByteArray>
#include <QDataStream>
#include <QFont>
#include <QIODevice>
#include <QImage>

class QPainter;

namespace norlo {

class PaintCache {
public:
    // Where the picture is drawn: large ones on Qt's pool (see drawOnPooledThread), small ones on the
    // calling thread, where handing them over would cost more than drawing them (and a pool thread that
    // expired meanwhile starts with cold caches).
    enum class Drawn { onPool, inPlace };
    PaintCache() = default;
    explicit PaintCache(Drawn drawn) : drawn_(drawn) {}

    // Paints `draw` (which draws in logical coordinates from (0, 0) over `size`) at `topLeft`, copying the
    // cached picture when it was drawn for the same key, size and pixel scale. Under a painter that
    // rotates, shears or lands between device pixels it draws straight through and keeps nothing.
    void paint(QPainter& painter, QPointF topLeft, QSize size, const QByteArray& key,
               const std::function<void(QPainter&)>& draw);
    // Forgets the picture (memory back when the view goes away for a while).
    void clear();
    bool holdsPicture() const { return !image_.isNull(); }
    // How many times the picture was drawn anew (tests check that an unchanged view only copies).
    int redraws() const { return redraws_; }

private:
    Drawn drawn_ = Drawn::onPool;
    QImage image_;
    QByteArray key_;
    QSize size_;
    int redraws_ = 0;
};

// Draws into `image` on one thread of Qt's global pool while the calling thread waits (in place when it
// already runs there). Qt's raster engine hands every fill of more than about a hundred spans (an
// antialiased card, its hairline, a sparkline) to that pool in pieces and waits for them, unless it already
// runs on it: a card cost dozens of thread hand-overs, drawn this way it costs one. The caller waits, so
// the drawing may read the views' state as if it ran on the calling thread.
void drawOnPooledThread(QImage& image, const QFont& font, const std::function<void(QPainter&)>& draw);
// Whether drawOnPooledThread draws on the calling thread (under the thread checker): a drawing handed to the
// pool without waiting is then done in place too.
bool drawsInPlace();

// Builds a key from the values a picture depends on.
class PaintKey {
public:
    PaintKey() : stream_(&bytes_, QIODevice::WriteOnly) {}
    template <class T> PaintKey& operator<<(const T& value) {
        stream_ << value;
        return *this;
    }
    const QByteArray& bytes() const { return bytes_; }

private:
    QByteArray bytes_;
    QDataStream stream_;
};

} // namespace norlo
