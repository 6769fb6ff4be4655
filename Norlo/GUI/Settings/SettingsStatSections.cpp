// The notch or menu-bar section (which stat goes where) and the STYLE section.
#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>

#include "Norlo/AppCore/Settings/AppSettings.h"
#include "Norlo/GUI/Identity/IconRenderer.h"
#include "Norlo/GUI/Kit/FocusOrder.h"
#include "Norlo/GUI/Kit/FocusRing.h"
#include "Norlo/GUI/Kit/Presence.h"
#include "Norlo/GUI/Kit/QtText.h"
#include "Norlo/GUI/Kit/SegmentedRow.h"
#include "Norlo/GUI/Kit/Shapes.h"
#include "Norlo/GUI/Kit/Symbols.h"
#include "Norlo/GUI/Kit/Theme.h"
#include "Norlo/GUI/Settings/AppIconTexts.h"
#include "Norlo/GUI/Settings/SettingsRow.h"
#include "Norlo/GUI/Settings/SettingsSection.h"
#include "Norlo/GUI/Settings/SettingsTexts.h"
#include "Norlo/GUI/Settings/SettingsView.h"
#include "Norlo/GUI/Settings/StatChoices.h"
#include "NorloCore/Localization.h"

namespace norlo {

namespace {

constexpr int chipSpacing = 6;
constexpr int statChipHeight = 26;
constexpr int chipPadX = 8;
constexpr int chipInnerSpacing = 4;
constexpr double chipFontSize = 11;
constexpr double chevronSize = 8;
constexpr double dimmedArrow = 0.3;
constexpr double arrowRingRadius = 4;
constexpr int tileSpacing = 8;
constexpr double tileSize = 30;
constexpr double tileRadius = 7;
constexpr int tileRenderSize = 128;

// A chip's move button: a small chevron that dims when the chip cannot go that way.
class ChevronButton : public QAbstractButton {
public:
    ChevronButton(bool left, QWidget* parent) : QAbstractButton(parent), left_(left) {
        setFixedSize(int(chevronSize) + 4, statChipHeight - 6);
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
    }
    void setInk(const QColor& ink, const QColor& ring) {
        ink_ = ink;
        ring_ = ring;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor ink = ink_;
        if (!isEnabled()) {
            ink.setAlphaF(float(ink.alphaF() * dimmedArrow));
        }
        const QRectF box((width() - chevronSize) / 2, (height() - chevronSize) / 2, chevronSize, chevronSize);
        Symbols::draw(p, left_ ? "chevron.left" : "chevron.right", box, ink);
        if (showsFocusRing(this)) {
            drawFocusRing(p, QRectF(rect()), arrowRingRadius, ring_);
        }
    }

private:
    bool left_;
    QColor ink_;
    QColor ring_;
};

// One chip of the menu-bar order: a capsule in the well colour with a hairline outline.
class StatChip : public QWidget {
public:
    explicit StatChip(const Theme& theme, QWidget* parent) : QWidget(parent), theme_(&theme) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(theme_->hairline, 1));
        p.setBrush(theme_->well);
        p.drawPath(capsule(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5)));
    }

private:
    const Theme* theme_;
};

// One application-icon choice: the icon in a small rounded tile, outlined when chosen.
class IconTile : public QAbstractButton {
public:
    IconTile(QImage image, QWidget* parent) : QAbstractButton(parent), image_(std::move(image)) {
        setFixedSize(int(tileSize), int(tileSize));
        setCheckable(false);
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
    }
    void setLook(bool chosen, const Theme& theme) {
        chosen_ = chosen;
        theme_ = &theme;
        update();
    }
    bool chosen() const { return chosen_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QPainterPath shape = continuousRoundedRect(QRectF(rect()), tileRadius);
        p.save();
        p.setClipPath(shape);
        p.drawImage(QRectF(rect()), image_);
        p.restore();
        if (theme_) {
            const double width = chosen_ ? 2 : 1;
            p.setPen(QPen(chosen_ ? theme_->accent : theme_->hairline, width));
            p.setBrush(Qt::NoBrush);
            const double in = width / 2;
            p.drawPath(continuousRoundedRect(QRectF(rect()).adjusted(in, in, -in, -in), tileRadius - in));
            if (showsFocusRing(this)) {
                // Inside the chosen tile's outline, so both show.
                drawFocusRing(p, QRectF(rect()).adjusted(2, 2, -2, -2), tileRadius - 2, theme_->accent);
            }
        }
    }
    bool hitButton(const QPoint& pos) const override {
        return continuousRoundedRect(QRectF(rect()), tileRadius).contains(QPointF(pos));
    }

private:
    QImage image_;
    bool chosen_ = false;
    const Theme* theme_ = nullptr;
};

} // namespace

void SettingsView::buildStats() {
    AppSettings& s = *settings_;
    auto* section = group(QString());
    const std::vector<StatLabel> stats = StatChoices::statLabels(fanCount_);

    // Both versions are built once; the section shows the one the band setting asks for.
    auto* notchRows = new QWidget;
    auto* menuRows = new QWidget;
    for (QWidget* version : {notchRows, menuRows}) {
        auto* column = new QVBoxLayout(version);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        section->addRow(version);
    }
    for (std::size_t i = 0; i < stats.size(); ++i) {
        const NotchStat stat = stats[i].stat;
        auto* shoulder = segRow(
            toQString(stats[i].label), std::nullopt,
            {toQString(L("Left")), toQString(L("Off")), toQString(L("Right"))}, 58,
            [&s, stat] { return StatChoices::shoulderPosition(s.notchAssignment(), stat); },
            i + 1 < stats.size(),
            [&s, stat](int position) {
                auto assignment = s.notchAssignment();
                assignment[stat] = StatChoices::shoulderSide(position);
                s.setNotchAssignment(assignment);
            });
        notchRows->layout()->addWidget(shoulder);

        // Lower case inside the sentence, except in German, where the label is a noun and keeps its capital.
        const QLocale locale(toQString(Localization::locale()));
        QString lowered = locale.language() == QLocale::German ? toQString(stats[i].label)
                                                               : locale.toLower(toQString(stats[i].label));
        std::optional<QString> note;
        if (i == 0) {
            note = toQString(L("Keep it short \u2014 the tray is not a dashboard."));
        }
        auto* shown = toggleRow(
            toQString(L("Show %@", {lowered.toStdString()})), note,
            [&s, stat] { return s.menuBarStats().count(stat) != 0; },
            [&s, stat](bool on) {
                auto set = s.menuBarStats();
                if (on) {
                    set.insert(stat);
                } else {
                    set.erase(stat);
                }
                s.setMenuBarStats(set);
            },
            true);
        menuRows->layout()->addWidget(shown);
    }
    auto* order = rowShell(toQString(L("Order")), QString(), false, orderChips());
    menuRows->layout()->addWidget(order);

    refreshers_.push_back([&s, section, notchRows, menuRows, order](const Theme&) {
        section->setTitle(toQString(s.notchWidget() ? L("ON THE NOTCH") : L("IN THE TRAY")));
        notchRows->setVisible(s.notchWidget());
        menuRows->setVisible(!s.notchWidget());
        order->setNote(toQString(
            SettingsTexts::orderNote(StatChoices::visibleOrder(s.menuBarOrder(), s.menuBarStats()).size())));
    });
}

QWidget* SettingsView::orderChips() {
    AppSettings& s = *settings_;
    auto* chips = new QWidget;
    auto* line = new QHBoxLayout(chips);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(chipSpacing);
    QFont font;
    font.setPixelSize(int(chipFontSize));
    font.setWeight(QFont::Medium);
    refreshers_.push_back([this, &s, chips, line, font](const Theme& t) {
        const auto visible = StatChoices::visibleOrder(s.menuBarOrder(), s.menuBarStats());
        // The chips are few and cheap: made again for each change of order or selection. A chip whose
        // place changed glides there from the old one in the spring.
        const auto was = placesByName(line);
        // An arrow pressed from the keyboard goes with its chip: the same arrow of the chip made again
        // takes the focus back (the other one once the chip reaches an end).
        QString focusedChip;
        bool focusedLeft = false;
        if (QWidget* f = QApplication::focusWidget(); f != nullptr && chips->isAncestorOf(f)) {
            focusedChip = f->parentWidget()->objectName();
            focusedLeft = f == f->parentWidget()->findChildren<QAbstractButton*>().value(0);
        }
        while (QLayoutItem* item = line->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (std::size_t i = 0; i < visible.size(); ++i) {
            const NotchStat stat = visible[i];
            auto* chip = new StatChip(t, chips);
            chip->setObjectName(toQString(std::string(toString(stat))));
            chip->setFixedHeight(statChipHeight);
            auto* inner = new QHBoxLayout(chip);
            inner->setContentsMargins(chipPadX, 0, chipPadX, 0);
            inner->setSpacing(chipInnerSpacing);
            auto* label = new QLabel(toQString(StatChoices::shortLabel(stat, fanCount_)), chip);
            label->setFont(font);
            setLabelColor(label, t.textPrimary);
            inner->addWidget(label);
            auto* left = new ChevronButton(true, chip);
            auto* right = new ChevronButton(false, chip);
            const QString name = label->text();
            left->setAccessibleName(toQString(L("Move %@ left", {name.toStdString()})));
            right->setAccessibleName(toQString(L("Move %@ right", {name.toStdString()})));
            left->setEnabled(i > 0);
            right->setEnabled(i + 1 < visible.size());
            for (auto* arrow : {left, right}) {
                arrow->setInk(t.textSecondary, t.accent);
                inner->addWidget(arrow);
            }
            connect(left, &QAbstractButton::clicked, this, [this, stat] { move(stat, -1); });
            connect(right, &QAbstractButton::clicked, this, [this, stat] { move(stat, +1); });
            line->addWidget(chip);
            if (chip->objectName() == focusedChip) {
                QAbstractButton* same = focusedLeft ? left : right;
                (same->isEnabled() ? same : focusedLeft ? right : left)->setFocus(Qt::TabFocusReason);
            }
        }
        // Made anew, the arrows joined the end of the focus chain: Tab reaches them where they are seen.
        if (QWidget* before = tabStopBefore(chips)) {
            placeTabStopsAfter(before, chips);
        }
        slideFromPlaces(line, was, MotionTiming::standardSpring());
    });
    return chips;
}

void SettingsView::move(NotchStat stat, int by) {
    settings_->setMenuBarOrder(
        StatChoices::movedOrder(settings_->menuBarOrder(), settings_->menuBarStats(), stat, by));
}

void SettingsView::buildStyle() {
    AppSettings& s = *settings_;
    auto* section = group(toQString(L("STYLE")));
    const auto marks = allMarkStyles();
    section->addRow(segRow(
        toQString(L("Logo")),
        toQString(L("Which mark sits in the tray is a matter of taste; they all work the same.")),
        {toQString(L("Blades")), toQString(L("Ring")), toQString(L("Dot"))}, 74,
        [&s, marks] {
            for (std::size_t i = 0; i < marks.size(); ++i) {
                if (marks[i] == s.markStyle()) {
                    return int(i);
                }
            }
            return -1;
        },
        true, [&s, marks](int i) { s.setMarkStyle(marks[std::size_t(std::clamp(i, 0, 2))]); }));

    auto* icon = rowShell(toQString(L("App icon")), QString(), true, appIconPicker());
    refreshers_.push_back(
        [&s, icon](const Theme&) { icon->setNote(toQString(AppIconTexts::note(s.appIcon()))); });
    section->addRow(icon);

    section->addRow(segRow(
        toQString(L("Logo color")), toQString(L("The blades stay template black; only the hub takes color.")),
        {toQString(L("Monochrome")), toQString(L("Colorful"))}, 96,
        [&s] { return s.iconStyle() == MenuBarIconStyle::monochrome ? 0 : 1; }, true,
        [&s](int i) { s.setIconStyle(i == 0 ? MenuBarIconStyle::monochrome : MenuBarIconStyle::colorful); }));
    section->addRow(segRow(
        toQString(L("Thermal rail")),
        toQString(
            L("The one colored thing Norlo puts in a tray \u2014 unless you would rather it were ink.")),
        {toQString(L("Colorful")), toQString(L("Monochrome"))}, 96,
        [&s] { return s.railTint() == RailTint::colorful ? 0 : 1; }, true,
        [&s](int i) { s.setRailTint(i == 0 ? RailTint::colorful : RailTint::monochrome); }));
    section->addRow(segRow(
        toQString(L("Click")), toQString(L("What a left click does. Right-click always shows the menu.")),
        {toQString(L("Open panel")), toQString(L("Show menu"))}, 88,
        [&s] { return s.clickAction() == ClickAction::panel ? 0 : 1; }, false,
        [&s](int i) { s.setClickAction(i == 0 ? ClickAction::panel : ClickAction::menu); }));
}

QWidget* SettingsView::appIconPicker() {
    AppSettings& s = *settings_;
    auto* picker = new QWidget;
    auto* line = new QHBoxLayout(picker);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(tileSpacing);
    std::vector<IconTile*> tiles;
    for (AppIconStyle style : allAppIconStyles()) {
        // Drawn once per view: the tiles never change their picture.
        auto* tile = new IconTile(IconRenderer::render(tileRenderSize, 1, style), picker);
        tile->setObjectName(toQString(std::string(toString(style))));
        tile->setToolTip(toQString(AppIconTexts::label(style)));
        tile->setAccessibleName(toQString(L("%@ app icon", {AppIconTexts::label(style)})));
        connect(tile, &QAbstractButton::clicked, this, [&s, style] { s.setAppIcon(style); });
        line->addWidget(tile);
        tiles.push_back(tile);
    }
    refreshers_.push_back([&s, tiles](const Theme& t) {
        const auto styles = allAppIconStyles();
        for (std::size_t i = 0; i < tiles.size(); ++i) {
            tiles[i]->setLook(styles[i] == s.appIcon(), t);
        }
    });
    return picker;
}

} // namespace norlo
