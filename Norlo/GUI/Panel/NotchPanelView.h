#pragma once
// The panel's root view: a card that slides down under the status item (dropdown mode) or a band on the
// notch's shoulders that grows into a card (wrap mode). It reads the model, the panel state and the
// settings, and reports the user's intents through three callbacks.

#include <functional>
#include <optional>
#include <string>

#include <QPointer>
#include <QWidget>

#include "Norlo/GUI/Panel/PanelBody.h"
#include "Norlo/GUI/Panel/PanelFrames.h"

class QGraphicsOpacityEffect;

namespace norlo {

class AppSettings;
class RevertBannerHost;
class CardShadow;
class PanelCard;
class PanelState;
class PanelStatusSlot;
class SheetModel;
class SpringAnimation;

class NotchPanelView : public QWidget {
    Q_OBJECT
public:
    using PanelTab = norlo::PanelTab;

    struct Callbacks {
        std::function<void()> onDismiss;
        std::function<void()> onOpenNorlo;
        std::function<void()> onTapBand;
        // Posts "norloShowSettings"; none: on the process's notifications.
        std::function<void()> postShowSettings;
    };

    static constexpr QSizeF wrapWindowSize = PanelFrames::notchCardSize;
    static constexpr double panelWidth = 460;
    static constexpr double dropdownWidth = 352;
    static constexpr double dropdownShadowRadius = 24;
    static constexpr double dropdownShadowDrop = 12;
    static constexpr double dropdownMargin = dropdownShadowRadius * 1.5;
    static constexpr double dropdownBottomMargin = dropdownMargin + dropdownShadowDrop;
    static constexpr QSizeF dropdownWindowSize{dropdownWidth + 2 * dropdownMargin, 640};
    static constexpr double dropdownGap = PanelFrames::dropdownCardTop;
    static constexpr double cardRadius = 16;

    NotchPanelView(SheetModel& model, PanelState& state, AppSettings* settings,
                   PanelFrames::NotchMetrics notch, Callbacks callbacks, PanelTab initialTab = PanelTab::fans,
                   QWidget* parent = nullptr);

    // The size of the collapsed band: what the window takes while the panel is closed in wrap mode.
    QSize bandFittingSize() const;

    bool wrapMode() const { return notch_.wrap; }
    // Whether the window is composited (the default): the card sits in a transparent window with its
    // shadow around it. Without a compositor the window is opaque and the card's own size, its corners cut
    // away, and it has no shadow.
    void setComposited(bool composited);
    bool composited() const { return composited_; }
    // The part of the window that shows without a compositor (the window's mask); empty when composited.
    QRegion opaqueShape() const;
    const PanelFrames::NotchMetrics& notchMetrics() const { return notch_; }
    PanelTab panelTab() const { return panelTab_; }
    void setPanelTab(PanelTab tab);

    // The headline of the dropdown header for the model's present state.
    static std::string panelHeadline(const SheetModel& model);
    // The card's vertical offset in the window: 0 while open, else hidden above the top edge.
    static double slideOffset(bool revealed, std::optional<double> cardHeight);

    std::optional<double> cardHeight() const { return cardHeight_; }
    // Wrap mode: the morph's progress, the band's rest width and the growing content's height.
    double morphProgress() const;
    std::optional<double> bandRestWidth() const { return bandRestWidth_; }
    std::optional<double> panelBodyHeight() const { return panelBodyHeight_; }
    // The height the growing content is given now: the measurement, reached through the spring.
    std::optional<double> shownBodyHeight() const;
    SpringAnimation* bodyHeightMotion() const { return bodyHeight_; }
    PanelBody* wrapBody() const { return wrapBody_; }
    PanelStatusSlot* wrapStatus() const { return wrapStatus_; }
    RevertBannerHost* wrapBanner() const { return wrapBanner_; }
    // The band strip at the top of the wrap surface, in view coordinates.
    QRectF bandRect() const;
    PanelCard* card() const { return card_; }
    ~NotchPanelView() override;
    // The card's present offset (animated between the hidden offset and 0).
    double currentOffset() const;

signals:
    // The closed band's natural width changed (wrap mode).
    void bandRestWidthChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

    void resizeEvent(QResizeEvent* event) override;

private:
    void dismiss();
    void openNorlo();
    void postShowSettings();
    void layoutCard();
    void revealedChanged(bool revealed, bool animated);
    void cardHeightChanged();
    void updateMask();
    void buildWrap();
    void morphChanged();
    void measureBand();
    void paintWrap(QPainter& p);
    QRectF surfaceRect() const;

    QPointer<SheetModel> model_;
    PanelState& state_;
    AppSettings& settings_;
    PanelFrames::NotchMetrics notch_;
    Callbacks callbacks_;
    PanelTab panelTab_;
    std::optional<double> cardHeight_;
    PanelCard* card_ = nullptr;
    SpringAnimation* slide_ = nullptr;
    CardShadow* shadow_ = nullptr;
    bool composited_ = true;
    // Wrap mode.
    SpringAnimation* morph_ = nullptr;
    SpringAnimation* bodyHeight_ = nullptr;
    QWidget* growing_ = nullptr;
    PanelBody* wrapBody_ = nullptr;
    PanelStatusSlot* wrapStatus_ = nullptr;
    QGraphicsOpacityEffect* growingOpacity_ = nullptr;
    RevertBannerHost* wrapBanner_ = nullptr;
    std::optional<double> bandRestWidth_;
    std::optional<double> panelBodyHeight_;
};

} // namespace norlo
