#pragma once
// A soft drop shadow under a rounded card, blurred once per card size and reused while the card moves.

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QSize>

namespace norlo {

class CardShadow {
public:
    CardShadow(const QColor& color, double blurRadius, QPointF offset, double cornerRadius)
        : color_(color), blur_(blurRadius), offset_(offset), corner_(cornerRadius) {}

    // Paints the shadow of a card occupying `card`.
    void paint(QPainter& p, const QRectF& card, double devicePixelRatio);

    // A box blur of the image's alpha, three passes each way (close to a Gaussian of about radius / 2).
    static void blurAlpha(QImage& image, int radius);

private:
    QColor color_;
    double blur_;
    QPointF offset_;
    double corner_;
    QImage cached_;
    QSize cachedFor_;
    double cachedRatio_ = 0;
};

} // namespace norlo
