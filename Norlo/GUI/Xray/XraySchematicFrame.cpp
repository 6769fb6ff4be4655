#include "Norlo/GUI/Xray/XraySchematicFrame.h"

#include <algorithm>
#include <cmath>

#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>

#include "Norlo/GUI/Kit/Motion.h"
#include "Norlo/GUI/Kit/Shapes.h"
#include "Norlo/GUI/Kit/SparseImage.h"
#include "Norlo/GUI/Xray/XraySchematic.h"
#include "NorloCore/SaturatingInt.h"

namespace norlo {

// Drawn over the drawing: the card colour outside the rounded corners, the edge line, and the leaving
// drawing while a cross-fade runs.
class XrayFrameCorners : public QWidget {
public:
    explicit XrayFrameCorners(XraySchematicFrame* frame) : QWidget(frame), frame_(frame) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter p(this);
        const QRect area = event->rect();
        const QRectF r = QRectF(rect());
        if (!frame_->leaving_.isNull() && frame_->fade_ != nullptr) {
            // The leaving drawing keeps its own shape, fitted in the frame, while the frame takes the new
            // family's.
            const QSizeF size = frame_->leaving_.deviceIndependentSize();
            const double aspect = size.height() > 0 ? size.width() / size.height() : 1;
            p.setOpacity(std::clamp(1 - frame_->fade_->value(), 0.0, 1.0));
            p.drawPixmap(XraySchematicFrame::fitted(r, aspect), frame_->leaving_,
                         QRectF(frame_->leaving_.rect()));
            p.setOpacity(1);
        }
        // The corners and the edge line are drawn once per size and colours and then copied where they
        // lie: the drawing beneath repaints many times a second, and all of it lies under this widget.
        drawStillPieces(p, pieces(), area);
    }

private:
    const XrayStillPieces& pieces() {
        const double dpr = devicePixelRatioF();
        if (pieces_.isNull() || pictureSize_ != size() || pieces_.devicePixelRatio() != dpr ||
            pictureCard_ != frame_->card_ || pictureEdge_ != frame_->edge_) {
            drawPicture(dpr);
        }
        return pieces_;
    }

    void drawPicture(double dpr) {
        const QSize pixels(std::max(1, static_cast<int>(std::ceil(width() * dpr))),
                           std::max(1, static_cast<int>(std::ceil(height() * dpr))));
        // Drawn whole and let go once the pieces are copied: pages of its own go back to the system at
        // once, where the allocator would keep them.
        QImage picture = clearPicture(pixels, QImage::Format_ARGB32_Premultiplied);
        picture.setDevicePixelRatio(dpr);
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing, true);
        const QRectF r = QRectF(rect());
        const QPainterPath shape = continuousRoundedRect(r, XraySchematicFrame::corner);
        QPainterPath outside;
        outside.addRect(r.adjusted(-1, -1, 1, 1));
        p.fillPath(outside.subtracted(shape), frame_->card_);
        p.strokePath(continuousRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), XraySchematicFrame::corner),
                     QPen(frame_->edge_, 1));
        p.end();
        // A continuous corner bends over more than its radius: twice the radius holds it.
        const int c = static_cast<int>(std::ceil(2 * XraySchematicFrame::corner)) + 2;
        const int w = width();
        const int h = height();
        const int line = 2;
        // New pieces each time: the last may still be drawn from off the main thread.
        pieces_ = XrayStillPieces::of(picture, {
                                                   {0, 0, c, c},
                                                   {w - c, 0, c, c},
                                                   {0, h - c, c, c},
                                                   {w - c, h - c, c, c},
                                                   {c, 0, w - 2 * c, line},
                                                   {c, h - line, w - 2 * c, line},
                                                   {0, c, line, h - 2 * c},
                                                   {w - line, c, line, h - 2 * c},
                                               });
        pictureSize_ = size();
        pictureCard_ = frame_->card_;
        pictureEdge_ = frame_->edge_;
    }

    XraySchematicFrame* frame_;
    XrayStillPieces pieces_;
    QSize pictureSize_;
    QColor pictureCard_;
    QColor pictureEdge_;
};

XrayStillPieces XrayStillPieces::of(const QImage& picture, const std::vector<QRect>& rects) {
    const double dpr = picture.devicePixelRatio();
    XrayStillPieces kept;
    for (const QRect& rect : rects) {
        // Whole device pixels around the piece, so that its parts are drawn from the same pixels as from
        // the picture at any ratio.
        const QRect pixels =
            QRectF(rect.x() * dpr, rect.y() * dpr, rect.width() * dpr, rect.height() * dpr).toAlignedRect() &
            picture.rect();
        if (rect.isEmpty() || pixels.isEmpty()) {
            continue;
        }
        QImage image = picture.copy(pixels);
        image.setDevicePixelRatio(dpr);
        kept.pieces.push_back({rect, std::move(image), pixels.topLeft()});
    }
    return kept;
}

void drawStillPieces(QPainter& painter, const XrayStillPieces& pieces, QRect area) {
    for (const XrayStillPieces::Piece& piece : pieces.pieces) {
        const QRect part = piece.rect & area;
        if (!part.isEmpty()) {
            const double dpr = piece.image.devicePixelRatio();
            painter.drawImage(part, piece.image,
                              QRectF((part.x() * dpr) - piece.origin.x(), (part.y() * dpr) - piece.origin.y(),
                                     part.width() * dpr, part.height() * dpr));
        }
    }
}

XraySchematicFrame::XraySchematicFrame(QWidget* parent) : QWidget(parent) {
    corners_ = new XrayFrameCorners(this);
    fade_ = new SpringAnimation(this, 0.5, 0.85);
    connect(fade_, &SpringAnimation::valueChanged, this, [this](double v) {
        if (v >= 1) {
            leaving_ = QPixmap();
        }
        corners_->update();
    });
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QRectF XraySchematicFrame::fitted(const QRectF& area, double aspectRatio) {
    if (!(aspectRatio > 0) || area.isEmpty()) {
        return area;
    }
    double w = area.width();
    double h = w / aspectRatio;
    if (h > area.height()) {
        h = area.height();
        w = h * aspectRatio;
    }
    return {area.center().x() - w / 2, area.center().y() - h / 2, w, h};
}

int XraySchematicFrame::heightForWidth(int width) const {
    return saturatingInt(aspect_ > 0 ? width / aspect_ : width, Rounding::up, 0);
}

QSize XraySchematicFrame::sizeHint() const {
    return {600, heightForWidth(600)};
}

void XraySchematicFrame::setContent(QWidget* content, double aspectRatio, bool crossFade) {
    if (content_ != nullptr) {
        if (crossFade && !reduceMotion() && content_->isVisible()) {
            leaving_ = content_->grab();
            fade_->jumpTo(0);
            fade_->setTarget(1);
        } else {
            leaving_ = QPixmap();
        }
        corners_->setParent(this); // it lives on over the next drawing
        delete content_;
    }
    content_ = content;
    aspect_ = aspectRatio > 0 ? aspectRatio : 1;
    if (content_ != nullptr) {
        content_->setParent(this);
        content_->installEventFilter(this);
        content_->show();
        // The corners lie over the drawing as its own child: the drawing's repaints then stay inside it,
        // where a sibling over it would have Qt repaint everything beneath for each of them.
        corners_->setParent(content_);
    }
    corners_->show();
    updateGeometry();
    place();
    corners_->raise();
    update();
}

bool XraySchematicFrame::eventFilter(QObject* watched, QEvent* event) {
    // Widgets the drawing adds later (targets, cards) stay under the corners.
    if (watched == content_ && event->type() == QEvent::ChildAdded) {
        corners_->raise();
    }
    return QWidget::eventFilter(watched, event);
}

void XraySchematicFrame::setColours(const QColor& chassis, const QColor& card, const QColor& edge) {
    chassis_ = chassis;
    card_ = card;
    edge_ = edge;
    place();
    update();
    corners_->update();
}

void XraySchematicFrame::place() {
    const QRectF fitted = fittedRect();
    const QRect r = fitted.toAlignedRect();
    if (content_ != nullptr) {
        content_->setGeometry(r);
        corners_->setGeometry(QRect(QPoint(0, 0), r.size()));
        if (auto* drawing = qobject_cast<XraySchematic*>(content_)) {
            drawing->setUnderlay({card_, chassis_, fitted.translated(-QPointF(r.topLeft()))});
        }
    } else {
        corners_->setGeometry(r);
    }
}

void XraySchematicFrame::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void XraySchematicFrame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(fittedRect(), chassis_);
}

} // namespace norlo
