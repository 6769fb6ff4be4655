#pragma once
// A rounded box in the theme's well colour with a hairline edge: the sheets' text fields and lists.

#include <functional>

#include <QWidget>

#include "Norlo/GUI/Kit/Theme.h"

namespace norlo {

class WellBox : public QWidget {
    Q_OBJECT
public:
    WellBox(const Theme& theme, double radius, QWidget* parent = nullptr);
    // Drawn over the box (a glyph, a static text).
    std::function<void(QPainter&)> extra;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme theme_;
    double radius_;
};

} // namespace norlo
