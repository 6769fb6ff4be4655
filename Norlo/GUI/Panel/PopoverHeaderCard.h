#pragma once
// A compact status card: the pill row above a captioned bar of the average fan speed between the fan's
// minimum and the top of its axis.

#include <QPointer>
#include <QWidget>

#include "Norlo/GUI/Kit/CardShadow.h"

namespace norlo {

struct Theme;
class PillRow;
class SheetModel;
class SpringAnimation;

class AverageBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int spacing = 8;

    AverageBar(SheetModel& model, const Theme& theme, QWidget* parent = nullptr);
    QString speedText() const { return speed_; }
    // The bar's area inside the widget and the fill's present width.
    QRectF barRect() const;
    double fillWidth() const;
    SpringAnimation& fill() const { return *fill_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    double captionHeight() const;
    QPointer<SheetModel> model_;
    const Theme& theme_;
    QString speed_;
    SpringAnimation* fill_;
};

class PopoverHeaderCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int cardWidth = 640;
    static constexpr int padding = 16;
    static constexpr int spacing = 14;
    static constexpr double radius = 18;
    static constexpr double shadowBlur = 12;
    static constexpr double shadowDrop = 8;
    // The widget keeps room around the card for its shadow, which a widget cannot paint outside itself.
    static QMargins shadowRoom();

    PopoverHeaderCard(SheetModel& model, const Theme& theme, QWidget* parent = nullptr);
    PillRow* pills() const { return pills_; }
    AverageBar* averageBar() const { return bar_; }
    QRectF cardRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const Theme& theme_;
    PillRow* pills_;
    AverageBar* bar_;
    CardShadow shadow_;
};

} // namespace norlo
