#pragma once
// The status item's strip as a widget, as the menu bar of one scheme shows it: for pictures of the status
// item away from the bar.

#include <QPainter>
#include <QWidget>

#include "Norlo/GUI/Panel/MenuBarItemImage.h"
#include "Norlo/GUI/Panel/MenuBarStrip.h"

namespace norlo {

class MenuBarStripView : public QWidget {
public:
    MenuBarStripView(MenuBarStripContent content, bool dark, QWidget* parent = nullptr)
        : QWidget(parent), content_(std::move(content)), dark_(dark) {
        setAttribute(Qt::WA_TranslucentBackground);
        resize(MenuBarItemImage::stripSize(content_).toSize());
    }

    const MenuBarStripContent& content() const { return content_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        MenuBarItemImage::paint(p, QPointF(0, 0), content_, dark_, MenuBarItemImage::ink(dark_));
    }

private:
    MenuBarStripContent content_;
    bool dark_;
};

} // namespace norlo
