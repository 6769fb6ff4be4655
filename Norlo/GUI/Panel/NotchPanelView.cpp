#include "Norlo/GUI/Panel/NotchPanelView.h"

#include <cmath>

#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>

#include "Norlo/AppCore/Model/SheetModel.h"
#include "Norlo/AppCore/Platform/AppEvents.h"
#include "Norlo/AppCore/Settings/AppSettings.h"
#include "Norlo/GUI/Kit/Motion.h"
#include "Norlo/GUI/Panel/CardShadow.h"
#include "Norlo/GUI/Panel/PanelCard.h"
#include "Norlo/GUI/Panel/PanelState.h"
#include "Norlo/GUI/Panel/X11ActiveWindow.h"
#include "NorloCore/Localization.h"

namespace norlo {

NotchPanelView::NotchPanelView(SheetModel& model, PanelState& state, AppSettings* settings,
                               PanelFrames::NotchMetrics notch, Callbacks callbacks, PanelTab initialTab,
                               QWidget* parent)
    : QWidget(parent), model_(&model), state_(state), settings_(settings ? *settings : AppSettings::shared()),
      notch_(notch), callbacks_(std::move(callbacks)), panelTab_(initialTab) {
    setAttribute(Qt::WA_TranslucentBackground);
    const Theme& theme = Theme::current(settings_);
    auto postShowSettings = [this] {
        if (callbacks_.postShowSettings) {
            callbacks_.postShowSettings();
        } else {
            AppEvents::shared().post(AppEvents::showSettingsName);
        }
    };
    auto dismiss = [this] {
        if (callbacks_.onDismiss) {
            callbacks_.onDismiss();
        }
    };
    auto open = [this] {
        if (callbacks_.onOpenNorlo) {
            callbacks_.onOpenNorlo();
        }
    };
    card_ = new PanelCard(model, settings_, theme, notch_.wrap, initialTab, open, dismiss, postShowSettings,
                          this);
    connect(card_->body(), &PanelBody::tabChanged, this, [this](PanelTab tab) { panelTab_ = tab; });
    connect(card_, &PanelCard::heightChanged, this, &NotchPanelView::cardHeightChanged);
    shadow_ =
        new CardShadow(QColor(0, 0, 0, 89), dropdownShadowRadius, QPointF(0, dropdownShadowDrop), cardRadius);
    slide_ = new SpringAnimation(this);
    slide_->jumpTo(slideOffset(state.revealed(), std::nullopt));
    connect(slide_, &SpringAnimation::valueChanged, this, [this] { layoutCard(); });
    connect(&state, &PanelState::revealedChanged, this, &NotchPanelView::revealedChanged);
    composited_ = X11ActiveWindow::hasCompositor();
    resize(QSizeF(dropdownWindowSize).toSize());
    card_->adjustSize();
    cardHeightChanged();
}

NotchPanelView::~NotchPanelView() {
    delete shadow_;
}

std::string NotchPanelView::panelHeadline(const SheetModel& model) {
    if (model.service().fans().empty()) {
        return L("Monitoring only");
    }
    if (model.mode() == SheetModel::Mode::automatic) {
        return L("macOS in control");
    }
    const auto name = model.configurationName();
    if (model.mode() == SheetModel::Mode::constant && !name) {
        return L("Holding a set speed");
    }
    std::string detail;
    if (model.mode() == SheetModel::Mode::constant) {
        detail = L("held speed");
    } else {
        detail = model.activeRuleSummary().value_or(L("curve"));
    }
    return name.value_or(L("Custom")) + " \xC2\xB7 " + detail;
}

double NotchPanelView::slideOffset(bool revealed, std::optional<double> cardHeight) {
    if (revealed) {
        return 0;
    }
    return -(cardHeight.value_or(size.height()) + dropdownGap);
}

double NotchPanelView::currentOffset() const {
    return slide_->value();
}

void NotchPanelView::setPanelTab(PanelTab tab) {
    card_->body()->setTab(tab);
}

QSize NotchPanelView::bandFittingSize() const {
    // Without a notch to wrap there is no band: the closed panel takes no room.
    if (!notch_.wrap) {
        return {0, 0};
    }
    return QSize(int(std::ceil(notch_.gap)), int(std::ceil(notch_.height)));
}

void NotchPanelView::revealedChanged(bool revealed, bool animated) {
    const double target = slideOffset(revealed, cardHeight_);
    if (animated && !reduceMotion()) {
        slide_->setTarget(target);
    } else {
        slide_->jumpTo(target);
    }
    layoutCard();
}

void NotchPanelView::cardHeightChanged() {
    const double h = card_->sizeHint().height() > 0 ? card_->height() : 0;
    if (cardHeight_ && *cardHeight_ == h) {
        return;
    }
    cardHeight_ = h;
    // A closed card follows its new height so it stays wholly above the window's top.
    if (!state_.revealed()) {
        slide_->jumpTo(slideOffset(false, cardHeight_));
    }
    layoutCard();
}

void NotchPanelView::layoutCard() {
    const double x = (width() - card_->width()) / 2.0;
    card_->move(int(std::round(x)), int(std::round(dropdownGap + slide_->value())));
    updateMask();
    update();
}

void NotchPanelView::updateMask() {
    // Without a compositor the window's transparent parts would show black: the window is cut to its card.
    if (composited_) {
        return;
    }
    QWidget* top = window();
    if (top != this && top->width() == width() && top->height() == height()) {
        const QRect visible = card_->geometry().intersected(rect());
        top->setMask(visible.isEmpty() ? QRegion(0, 0, 1, 1) : QRegion(visible));
    }
}

void NotchPanelView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutCard();
}

void NotchPanelView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (card_->geometry().bottom() < 0) {
        return;
    }
    shadow_->paint(p, QRectF(card_->geometry()), devicePixelRatioF());
}

void NotchPanelView::mousePressEvent(QMouseEvent* event) {
    // The layer behind the card: a press on it closes the open panel.
    if (state_.revealed() && callbacks_.onDismiss) {
        callbacks_.onDismiss();
    }
    event->accept();
}

} // namespace norlo
