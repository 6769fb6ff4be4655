#include "Norlo/GUI/Control/PresetsScreen.h"

#include <QFontMetricsF>
#include <QGridLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "Norlo/AppCore/Settings/AppSettings.h"
#include "Norlo/GUI/Control/ControlButtons.h"
#include "Norlo/GUI/Control/FlowChips.h"
#include "Norlo/GUI/Control/PresetChipGeometry.h"
#include "Norlo/GUI/Control/PresetsRules.h"
#include "Norlo/GUI/Kit/Fonts.h"
#include "Norlo/GUI/Kit/Shapes.h"
#include "Norlo/GUI/Kit/TextFit.h"
#include "Norlo/GUI/Kit/Theme.h"
#include "Norlo/GUI/Window/ScreenFactory.h"
#include "Norlo/GUI/Window/WindowEnvironment.h"
#include "NorloCore/Localization.h"
#include "NorloCore/NumberFormat.h"
#include "NorloCore/Reorder.h"
#include "NorloCore/SaturatingInt.h"

namespace norlo {

namespace {

using Mode = SheetModel::Mode;

constexpr double cardRadius = 14;
constexpr double drawingHeight = 72;
constexpr double gridSpacing = 14;

// The "In the menu bar panel" heading with its count line.
class SlotHeader : public QWidget {
public:
    SlotHeader(AppSettings& settings, const Theme& theme, QWidget* parent)
        : QWidget(parent), settings_(settings), theme_(theme) {
        setFixedHeight(22);
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter p(this);
        const QFont title = Fonts::system(14, QFont::DemiBold);
        const QFontMetricsF tm(title);
        const double baseline = tm.ascent() + 2;
        const QString heading = QString::fromStdString(L("In the menu bar panel"));
        p.setFont(title);
        p.setPen(theme_.textPrimary);
        p.drawText(QPointF(0, baseline), heading);
        p.setFont(Fonts::system(12));
        p.setPen(theme_.textSecondary);
        p.drawText(QPointF(tm.horizontalAdvance(heading) + 10, baseline),
                   QString::fromStdString(PresetsRules::countLine(settings_.widgetSlots().size())));
    }

private:
    AppSettings& settings_;
    const Theme& theme_;
};

} // namespace

PresetCard::PresetCard(SheetModel& model, const Theme& theme, Kind kind, std::optional<FanPreset> preset,
                       std::optional<CustomPreset> custom, QWidget* parent)
    : QAbstractButton(parent), model_(model), theme_(theme), kind_(kind), preset_(preset),
      custom_(std::move(custom)) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QString title;
    switch (kind_) {
    case Kind::automatic:
        title = QString::fromStdString(L("Auto"));
        break;
    case Kind::builtIn:
        title = QString::fromStdString(displayName(*preset_));
        break;
    case Kind::custom:
        title = QString::fromStdString(custom_->name);
        break;
    }
    setText(title);
    setAccessibleName(title);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (kind_ == Kind::automatic) {
            model_.returnToAuto();
            return;
        }
        if (kind_ == Kind::builtIn) {
            model_.applyPreset(*preset_);
        } else {
            model_.applyCustomPreset(*custom_);
        }
        if (model_.mode() != Mode::sensor) {
            model_.setMode(Mode::sensor);
        }
        model_.apply();
    });
    connect(&model_, &SheetModel::changed, this, qOverload<>(&QWidget::update));
}

bool PresetCard::inUse() const {
    switch (kind_) {
    case Kind::automatic:
        return PresetsRules::autoInUse(model_.appliedMode());
    case Kind::builtIn:
        return PresetsRules::presetInUse(model_.appliedMode(), model_.preset(), *preset_);
    case Kind::custom:
        return PresetsRules::customInUse(model_.appliedMode(), model_.customPreset(), *custom_);
    }
    return false;
}

QSize PresetCard::sizeHint() const {
    return {150, saturatingInt(16 + 20 + 10 + drawingHeight + 10 + 32 + 16)};
}

QSize PresetCard::minimumSizeHint() const {
    return {10, sizeHint().height()};
}

void PresetCard::paintEvent(QPaintEvent* /*event*/) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool used = inUse();
    const QPainterPath face =
        continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cardRadius);
    p.fillPath(face, theme_.card);
    p.setPen(QPen(used ? theme_.accent : theme_.hairline, 1));
    p.drawPath(face);

    const QRectF inner = QRectF(rect()).adjusted(18, 16, -18, -16);
    const QFont titleFont = Fonts::system(15, QFont::DemiBold);
    const QFontMetricsF tm(titleFont);
    double right = inner.right();
    if (used) {
        const QFont tag = Fonts::number(10);
        const QString inUseText = QString::fromStdString(L("IN USE"));
        const double w = QFontMetricsF(tag).horizontalAdvance(inUseText);
        p.setFont(tag);
        p.setPen(theme_.accent);
        p.drawText(QPointF(inner.right() - w, inner.top() + tm.ascent()), inUseText);
        right -= w + 8;
    }
    p.setFont(titleFont);
    p.setPen(theme_.textPrimary);
    p.drawText(QPointF(inner.left(), inner.top() + tm.ascent()),
               elidedRight(text(), titleFont, right - inner.left()));

    // The drawing: a mini curve, or the automatic speed line.
    const QRectF drawing(inner.left(), inner.top() + 20 + 10, inner.width(), drawingHeight);
    if (kind_ == Kind::automatic) {
        const double y = PresetsRules::autoLineY(model_.autoRpm(), model_.grid(), drawingHeight);
        QPen dash(theme_.textSecondary, 2);
        dash.setDashPattern({5.0 / 2, 4.0 / 2}); // in pen widths
        dash.setCapStyle(Qt::FlatCap);
        dash.setJoinStyle(Qt::MiterJoin);
        p.setPen(dash);
        p.drawLine(QPointF(drawing.left(), drawing.top() + y), QPointF(drawing.right(), drawing.top() + y));
        const QFont label = Fonts::number(10);
        p.setFont(label);
        p.setPen(theme_.textSecondary);
        p.drawText(QPointF(drawing.left(), drawing.top() + PresetsRules::autoLabelOffset(y, drawingHeight) +
                                               QFontMetricsF(label).ascent()),
                   QString::fromStdString(formatRPM(model_.autoRpm()) + " RPM"));
    } else {
        const FanPreset base = kind_ == Kind::builtIn ? *preset_ : custom_->base;
        QPen pen(kind_ == Kind::builtIn ? theme_.accent : theme_.wheat, 2.2);
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::RoundJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.save();
        p.translate(drawing.topLeft());
        p.drawPath(sparkPolyline(PresetsRules::spark(base), drawing.size()));
        p.restore();
    }

    // The note: at most two lines in a 32-point frame.
    QString note;
    switch (kind_) {
    case Kind::automatic:
        note = QString::fromStdString(L("The system decides \u2014 nothing to edit"));
        break;
    case Kind::builtIn:
        note = QString::fromStdString(PresetsRules::note(*preset_));
        break;
    case Kind::custom:
        note = QString::fromStdString(custom_->note());
        break;
    }
    p.setFont(Fonts::system(12));
    p.setPen(theme_.textSecondary);
    p.drawText(QRectF(inner.left(), drawing.bottom() + 10, inner.width(), 32),
               Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, note);
    if (hasKeyboardFocus(this)) {
        p.setPen(QPen(faded(theme_.accent, 0.7), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawPath(continuousRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), cardRadius - 2));
    }
}

PresetsScreen::PresetsScreen(SheetModel& model, AppSettings& settings, const Theme& theme, bool compact,
                             QWidget* parent)
    : QWidget(parent), model_(model), settings_(settings), theme_(theme), compact_(compact) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(14);
    grid_ = new QWidget(this);
    new QGridLayout(grid_);
    column->addWidget(grid_);
    auto* slotColumn = new QVBoxLayout;
    slotColumn->setContentsMargins(0, 18, 0, 0);
    slotColumn->setSpacing(12);
    slotHeader_ = new SlotHeader(settings, theme, this);
    chips_ = new FlowChips(
        theme,
        [this](const std::string& key) {
            const bool full = settings_.widgetSlots().size() > PresetsRules::maxSlots - 1;
            settings_.setWidgetSlots(PresetsRules::toggledSlots(settings_.widgetSlots(), key, full));
        },
        [this](const std::string& key, int step) {
            settings_.setWidgetSlots(Reorder::moving(settings_.widgetSlots(), key, step));
        },
        this);
    slotColumn->addWidget(slotHeader_);
    slotColumn->addWidget(chips_);
    column->addLayout(slotColumn);
    column->addStretch(1);
    rebuildCards();
    refreshSlots();
    connect(&settings_, &AppSettings::customPresetsChanged, this, [this] {
        rebuildCards();
        refreshSlots();
    });
    connect(&settings_, &AppSettings::widgetSlotsChanged, this, &PresetsScreen::refreshSlots);
    connect(&model_, &SheetModel::displayChanged, this, [this] {
        if (!cards_.empty()) {
            cards_.front()->update(); // the automatic speed line
        }
    });
}

int PresetsScreen::columns() const {
    return compact_ ? PresetsRules::compactColumns : PresetsRules::regularColumns;
}

void PresetsScreen::setCompact(bool compact) {
    if (compact != compact_) {
        compact_ = compact;
        rebuildCards();
    }
}

void PresetsScreen::rebuildCards() {
    for (auto* card : cards_) {
        card->hide();
        card->deleteLater(); // the tap that changed the presets may still be running in it
    }
    cards_.clear();
    delete grid_->layout();
    auto* layout = new QGridLayout(grid_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(saturatingInt(gridSpacing));
    cards_.push_back(
        new PresetCard(model_, theme_, PresetCard::Kind::automatic, std::nullopt, std::nullopt, grid_));
    for (FanPreset preset : allFanPresets) {
        cards_.push_back(
            new PresetCard(model_, theme_, PresetCard::Kind::builtIn, preset, std::nullopt, grid_));
    }
    for (const auto& custom : settings_.customPresets()) {
        cards_.push_back(
            new PresetCard(model_, theme_, PresetCard::Kind::custom, std::nullopt, custom, grid_));
    }
    const int cols = columns();
    for (int c = 0; c < cols; ++c) {
        layout->setColumnStretch(c, 1);
    }
    for (std::size_t i = 0; i < cards_.size(); ++i) {
        layout->addWidget(cards_[i], static_cast<int>(i) / cols, static_cast<int>(i) % cols);
        cards_[i]->show();
    }
    update();
}

void PresetsScreen::refreshSlots() {
    std::vector<FlowChipItem> items;
    for (FanPreset preset : allFanPresets) {
        items.push_back({std::string(toString(preset)), displayName(preset)});
    }
    for (const auto& custom : settings_.customPresets()) {
        items.push_back({custom.name, custom.name});
    }
    const auto& chosenSlots = settings_.widgetSlots();
    chips_->setItems(items, chosenSlots, chosenSlots.size() > PresetsRules::maxSlots - 1);
    slotHeader_->update();
}

void PresetsScreen::paintEvent(QPaintEvent* /*event*/) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Card shadows, radius 10 and 5 down, under the grid; the rule over the slot section.
    for (auto* card : cards_) {
        const QRectF r = QRectF(card->geometry()).translated(grid_->pos()).translated(0, 5);
        QColor shade = theme_.cardShadow;
        const double alpha = shade.alphaF();
        for (int i = 3; i >= 1; --i) {
            shade.setAlphaF(static_cast<float>(alpha / 3));
            const double spread = 10.0 * i / 3 / 2;
            p.fillPath(
                continuousRoundedRect(r.adjusted(-spread, -spread, spread, spread), cardRadius + spread),
                shade);
        }
    }
    p.fillRect(QRectF(0, slotHeader_->geometry().top() - 18, width(), 1), theme_.hairline);
}

namespace {

// Holds the presets page in the window's colour scheme and layout width.
class PresetsScreenHost : public QWidget {
public:
    PresetsScreenHost(const ScreenContext& context, QWidget* parent)
        : QWidget(parent), model_(context.model), settings_(context.settings),
          environment_(context.environment) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        build();
        connect(&environment_, &WindowEnvironment::themeChanged, this, [this] {
            delete screen_;
            build();
        });
        connect(&environment_, &WindowEnvironment::compactWindowLayoutChanged, this,
                [this](bool compact) { screen_->setCompact(compact); });
    }

private:
    void build() {
        screen_ = new PresetsScreen(model_, settings_, environment_.theme(),
                                    environment_.compactWindowLayout(), this);
        layout()->addWidget(screen_);
    }
    SheetModel& model_;
    AppSettings& settings_;
    const WindowEnvironment& environment_;
    PresetsScreen* screen_ = nullptr;
};

} // namespace

QWidget* makePresetsScreen(const ScreenContext& context, QWidget* parent) {
    return new PresetsScreenHost(context, parent);
}

} // namespace norlo
