#include "Norlo/GUI/Kit/Blur.h"

#include <algorithm>
#include <cmath>

#include <QPaintDevice>

#include "NorloCore/SaturatingInt.h"

namespace norlo {

namespace {

// One box pass of odd width along each row, zero outside. A channel's pixels lie `channels` floats apart.
void rowPass(float* data, std::vector<float>& scratch, int width, int height, int channels, int box) {
    const int half = box / 2;
    const float scale = 1.0F / static_cast<float>(box);
    scratch.assign(static_cast<std::size_t>(width), 0.0F);
    float* out = scratch.data();
    for (int line = 0; line < height; ++line) {
        float* row = data + static_cast<std::ptrdiff_t>(line) * width * channels;
        for (int ch = 0; ch < channels; ++ch) {
            float* at = row + ch;
            double sum = 0;
            for (int i = 0; i <= std::min(half, width - 1); ++i) {
                sum += at[static_cast<std::ptrdiff_t>(i) * channels];
            }
            for (int i = 0; i < width; ++i) {
                out[i] = static_cast<float>(sum) * scale;
                const int enter = i + half + 1;
                const int leave = i - half;
                if (enter < width) {
                    sum += at[static_cast<std::ptrdiff_t>(enter) * channels];
                }
                if (leave >= 0) {
                    sum -= at[static_cast<std::ptrdiff_t>(leave) * channels];
                }
            }
            for (int i = 0; i < width; ++i) {
                at[static_cast<std::ptrdiff_t>(i) * channels] = out[i];
            }
        }
    }
}

// The same down each column. The running sums of a whole row are kept side by side, so the image is read
// row after row instead of striding down one column at a time; each sum sees the same values in the same
// order as a column walked alone.
void columnPass(float* data, std::vector<float>& scratch, std::vector<double>& sums, int width, int height,
                int channels, int box) {
    const int half = box / 2;
    const float scale = 1.0F / static_cast<float>(box);
    const std::ptrdiff_t rowLength = static_cast<std::ptrdiff_t>(width) * channels;
    scratch.assign(static_cast<std::size_t>(rowLength) * static_cast<std::size_t>(height), 0.0F);
    sums.assign(static_cast<std::size_t>(rowLength), 0.0);
    double* sum = sums.data();
    float* out = scratch.data();
    for (int i = 0; i <= std::min(half, height - 1); ++i) {
        const float* row = data + i * rowLength;
        for (std::ptrdiff_t j = 0; j < rowLength; ++j) {
            sum[j] += row[j];
        }
    }
    for (int i = 0; i < height; ++i) {
        float* target = out + i * rowLength;
        for (std::ptrdiff_t j = 0; j < rowLength; ++j) {
            target[j] = static_cast<float>(sum[j]) * scale;
        }
        const int enter = i + half + 1;
        const int leave = i - half;
        if (enter < height) {
            const float* row = data + enter * rowLength;
            for (std::ptrdiff_t j = 0; j < rowLength; ++j) {
                sum[j] += row[j];
            }
        }
        if (leave >= 0) {
            const float* row = data + leave * rowLength;
            for (std::ptrdiff_t j = 0; j < rowLength; ++j) {
                sum[j] -= row[j];
            }
        }
    }
    std::copy(scratch.begin(), scratch.end(), data);
}

} // namespace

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
    // Raw pointers in the loops: they run once per pixel and channel, and a checked index (a sanitizer
    // or assertion build) made them most of a screen's paint.
    std::vector<float> scratch;
    std::vector<double> sums;
    for (int box : boxWidths(sigma)) {
        if (box <= 1) {
            continue;
        }
        rowPass(pixels.data(), scratch, width, height, channels, box);
        columnPass(pixels.data(), scratch, sums, width, height, channels, box);
    }
}

void Blur::blur(QImage& image, double sigma) {
    if (image.isNull() || !(sigma > 0)) {
        return;
    }
    if (image.format() != QImage::Format_ARGB32_Premultiplied) {
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    const int w = image.width();
    const int h = image.height();
    std::vector<float> buffer(static_cast<std::size_t>(w) * h * 4);
    float* data = buffer.data();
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
    blur(buffer, w, h, 4, sigma);
    // The clamp comes first, so the rounding stays within a byte.
    auto byte = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0F, 255.0F))); };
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
}

GlowLayer::GlowLayer(QPainter& target, std::optional<QRectF> bounds, double blurRadius, double blurPerSample)
    : target_(target) {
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
    // A wide blur loses nothing visible when painted and blurred at a lower resolution.
    downscale_ = std::clamp(std::floor(blurPixels_ / std::max(blurPerSample, 1.0)), 1.0, 6.0);
    const double pixelScale = dpr / downscale_;
    const int w = std::max(1, saturatingInt(std::ceil(area.width() * pixelScale), Rounding::up, 1));
    const int h = std::max(1, saturatingInt(std::ceil(area.height() * pixelScale), Rounding::up, 1));
    image_ = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
    image_.fill(Qt::transparent);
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
    finished_ = true;
    painter_.end();
    if (blurPixels_ > 0) {
        Blur::blur(image_, blurPixels_ / downscale_);
    }
    target_.save();
    target_.resetTransform();
    target_.setOpacity(target_.opacity() * std::clamp(opacity, 0.0, 1.0));
    target_.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const QPaintDevice* device = target_.device();
    const double dpr = device != nullptr ? device->devicePixelRatioF() : 1.0;
    const QRectF destination(origin_,
                             QSizeF(image_.width() * downscale_ / dpr, image_.height() * downscale_ / dpr));
    target_.drawImage(destination, image_);
    target_.restore();
}

void GlowLayer::paint(QPainter& target, double blurRadius, double opacity,
                      const std::optional<QRectF>& bounds, const std::function<void(QPainter&)>& draw,
                      double blurPerSample) {
    GlowLayer layer(target, bounds, blurRadius, blurPerSample);
    draw(layer.painter());
    layer.finish(opacity);
}

} // namespace norlo
