#pragma once
// The dropdown card: the header with the application's icon, its name and a headline, the panel body,
// the control-status band under it while fan control is unavailable, and the revert banner over its top
// while the model shows it.

#include <functional>
#include <string>

#include <QPointer>
#include <QWidget>

#include "Norlo/GUI/Kit/Theme.h"
#include "Norlo/GUI/Panel/PanelBody.h"

class QLabel;

namespace norlo {

class AppSettings;
class PanelStatusSlot;
class RevertBannerHost;
class SheetModel;

// The product name as the header draws it, a wheat dot after it; one place to swap in the drawn wordmark.
void drawWordmark(QPainter& p, QPointF baselineLeft, double size, const QColor& ink, const QColor& dot);
double wordmarkWidth(double size);

class DropdownHeader : public QWidget {
    Q_OBJECT
public:
    DropdownHeader(SheetModel& model, AppSettings& settings, const Theme& theme, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QString headline() const;
    static constexpr int padTop = 14;
    static constexpr int padSide = 16;
    static constexpr int padBottom = 2;
    static constexpr int spacing = 9;
    static constexpr int iconSize = 20;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<SheetModel> model_;
    AppSettings& settings_;
    const Theme& theme_;
    QString shown_; // the headline last painted
};

class PanelCard : public QWidget {
    Q_OBJECT
public:
    PanelCard(SheetModel& model, AppSettings& settings, const Theme& theme, bool wrapMode, PanelTab tab,
              std::function<void()> onOpenNorlo, std::function<void()> onDismiss,
              std::function<void()> postShowSettings, QWidget* parent = nullptr);
    PanelBody* body() const { return body_; }
    DropdownHeader* header() const { return header_; }
    RevertBannerHost* bannerHost() const { return banner_; }
    // The control-status band's place under the body.
    PanelStatusSlot* statusSlot() const { return status_; }
    static constexpr double radius = 16;
    static constexpr double bannerTop = 8;

signals:
    void heightChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    const Theme& theme_;
    DropdownHeader* header_;
    PanelBody* body_;
    PanelStatusSlot* status_;
    RevertBannerHost* banner_;
};

} // namespace norlo
