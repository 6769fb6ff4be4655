#pragma once
// "Heat flow": the SoC's temperature and estimated power on the left, the first fan's speed on the
// right, and between them a ribbon coloured from the SoC's heat to a cooler shade, as thick as the fan
// runs fast. Framed, it is a card of its own with a note; bare, it fits inside another view.

#include <QWidget>

#include "Norlo/GUI/Kit/Theme.h"

namespace norlo {

class AppSettings;
class SheetModel;
class SpringAnimation;

class HeatFlowCard : public QWidget {
    Q_OBJECT
public:
    HeatFlowCard(SheetModel& model, double width, bool framed, const Theme& theme,
                 AppSettings* settings = nullptr, QWidget* parent = nullptr);

    void setTheme(const Theme& theme, bool dark);
    // The ribbon's half width drawn now (it springs to new speeds).
    double drawnHalfWidth() const;
    // The texts of the two nodes: label, value, sub-value.
    struct Node {
        QString label;
        QString value;
        QString subValue;
    };
    Node socNode() const;
    Node fanNode() const;
    QRectF wellRect() const;
    QRectF ribbonRect() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double headerHeight() const;
    double noteHeight() const;
    void paintNode(QPainter& p, double left, double centerY, const Node& node, bool subIsMono) const;
    void follow();

    SheetModel& model_;
    AppSettings& settings_;
    double width_;
    bool framed_;
    Theme theme_;
    bool dark_ = true;
    SpringAnimation* half_;
};

} // namespace norlo
