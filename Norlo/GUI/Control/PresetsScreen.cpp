/*
 * Shows the fan presets as a grid of cards with the quick key chips below, and opens a sheet to
 * edit or create a preset. A card's click goes straight to the model, and the card then follows
 * the model's change signal to show whether it is in use. Edits take another path: the sheet hands
 * the finished preset to save, which writes the settings, and the settings' signals rebuild the
 * cards and chips. The sheet is hidden and deleted later rather than closed, because the callback
 * that ends it runs inside it.
 */
#include "Norlo/GUI/Control/PresetsScreen.h"

#include <algorithm>

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFontMetricsF>
#include <QFrame>
#include <QGridLayout>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "Norlo/AppCore/Settings/AppSettings.h"
#include "Norlo/GUI/Control/FlowChips.h"
#include "Norlo/GUI/Control/PresetChipGeometry.h"
#include "Norlo/GUI/Control/PresetEditor.h"
#include "Norlo/GUI/Control/PresetsRules.h"
#include "Norlo/GUI/Control/SchemedScreenHost.h"
#include "Norlo/GUI/Kit/FocusRing.h"
#include "Norlo/GUI/Kit/Fonts.h"
#include "Norlo/GUI/Kit/GlyphButton.h"
#include "Norlo/GUI/Kit/Motion.h"
#include "Norlo/GUI/Kit/PlainButtons.h"
#include "Norlo/GUI/Kit/ScreenContext.h"
#include "Norlo/GUI/Kit/ScreenEnvironment.h"
#include "Norlo/GUI/Kit/Shapes.h"
#include "Norlo/GUI/Kit/StateBlend.h"
#include "Norlo/GUI/Kit/Symbols.h"
#include "Norlo/GUI/Kit/TextFit.h"
#include "Norlo/GUI/Kit/Theme.h"
#include "NorloCore/Localization.h"
#include "NorloCore/NumberFormat.h"
#include "NorloCore/Reorder.h"
#include "NorloCore/SaturatingInt.h"

namespace norlo {

namespace {

using Mode = SheetModel::Mode;

// The note under a card's drawing.
QString cardNote(PresetCard::Kind kind, const std::optional<FanPreset>& preset,
                 const std::optional<CustomPreset>& custom) {
    // The optionals are read without a check, so the kind must match what was passed: a built-in
    // card needs its preset, a custom card its custom preset.
    switch (kind) {
    case PresetCard::Kind::automatic:
        return QString::fromStdString(L("The system decides \u2014 nothing to edit"));
    case PresetCard::Kind::builtIn:
        return QString::fromStdString(PresetsRules::note(*preset));
    case PresetCard::Kind::custom:
        return QString::fromStdString(custom->note());
    }
    return {};
}

// What a screen reader says after the card's title: whether it is in use, as the card shows, and its note.
QString cardDescription(bool inUse, const QString& note) {
    // The words match the tag painted on the card, so a listener and a viewer learn the same
    // state. A card that is not in use reads its note alone.
    return inUse ? QString::fromStdString(L("IN USE")) + ". " + note : note;
}

constexpr double presetCardRadius = 14;
constexpr double drawingHeight = 72;
constexpr double gridSpacing = 14;
// The pencil's side counts in two places, where the button is put and how much width the title
// gives up.
constexpr int presetEditSide = 24;
constexpr double cardPadX = 18;
constexpr double cardPadY = 16;
// The new preset's first rule: warm enough to matter, a clearly audible speed.
constexpr double newRuleValue = 72;
constexpr double newRuleRpm = 3200;

// The editor's window: as it grows with its rows it stays centred on its window and, while it fits, on
// the screen.
class EditorSheet : public QDialog {
public:
    // Room kept clear above and below a sheet as tall as the screen.
    static constexpr int screenMargin = 24;

    // Wraps the editor in a scroll area that fills the dialog edge to edge, so a tall editor can
    // scroll inside a sheet of limited height.
    explicit EditorSheet(QWidget* parent) : QDialog(parent) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        scroll_ = new QScrollArea(this);
        scroll_->setFrameShape(QFrame::NoFrame);
        // Sideways scrolling is off, so fit() has to make the sheet wide enough for the editor and
        // a vertical bar together.
        scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll_->setWidgetResizable(true);
        // Not a Tab stop of its own: it would show nothing and say nothing, and it scrolls to whichever
        // of the editor's controls the keyboard reaches anyway.
        scroll_->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(scroll_);
        // The editor asks for a new size (a rule added or removed) through the viewport, its parent.
        scroll_->viewport()->installEventFilter(this);
    }

    // The scroll area takes ownership of the editor, so it is deleted along with the sheet.
    void setEditor(QWidget* editor) {
        scroll_->setWidget(editor);
        // A row that goes leaves the editor's own layout to notice, once the row is deleted: the
        // sheet then shrinks back with it.
        editor->installEventFilter(this);
        // The first sizing is done here; later ones come through the event filter.
        fit();
    }

    // As tall as the editor asks, but never past the screen: then its rows scroll and the footer with
    // "Save preset" stays within reach.
    void fit() {
        const QWidget* editor = scroll_->widget();
        if (editor == nullptr) {
            return;
        }
        const QSize wanted = editor->sizeHint();
        int height = wanted.height();
        // The screen is taken from the window the sheet belongs to, not from the sheet, which may
        // not have been placed yet.
        const QWidget* host = parentWidget() != nullptr ? parentWidget()->window() : this;
        if (const QScreen* screen = host->screen()) {
            // On a screen with 800 points available the sheet stops at 752, leaving 24 clear above
            // and below.
            height = std::min(height, screen->availableGeometry().height() - 2 * screenMargin);
        }
        // Keeps the fixed size valid when the screen is tiny or the hint is empty or negative.
        height = std::max(height, 1);
        // Only a sheet cut short needs the bar. Its width is added so that it does not cover the
        // trailing edge of the rows.
        const int bar = height < wanted.height() ? scroll_->verticalScrollBar()->sizeHint().width() : 0;
        setFixedSize(wanted.width() + bar, height);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Both objects are watched because a layout request may reach either one: the viewport
        // when the editor changes its size hint, the editor when one of its rows is deleted. The
        // event is only observed and still goes on to its receiver.
        if ((watched == scroll_->viewport() || watched == scroll_->widget()) &&
            event->type() == QEvent::LayoutRequest) {
            fit();
        }
        return QDialog::eventFilter(watched, event);
    }

    // Runs after each size change fit() makes. The sheet is centred again across its window, while
    // its vertical position changes only as far as the screen requires.
    void resizeEvent(QResizeEvent* event) override {
        QDialog::resizeEvent(event);
        const QWidget* host = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
        if (host == nullptr) {
            return;
        }
        QPoint at(host->geometry().center().x() - width() / 2, y());
        if (const QScreen* screen = host->screen()) {
            const QRect area = screen->availableGeometry();
            // QRect's bottom() is one less than top plus height, hence the + 1. On an area from 0
            // to 799 a sheet 752 high may start at 48 at the lowest. The outer max comes last, so
            // a sheet taller than the area keeps its top edge visible.
            at.setY(std::max(area.top(), std::min(at.y(), area.bottom() + 1 - height())));
        }
        move(at);
    }

private:
    QScrollArea* scroll_ = nullptr;
};

// The "In the tray panel" heading with its count line.
class SlotHeader : public QWidget {
public:
    // Holds references only, so the settings and the theme must outlive the widget.
    SlotHeader(AppSettings& settings, const Theme& theme, QWidget* parent)
        : QWidget(parent), settings_(settings), theme_(theme) {
        setFixedHeight(22);
    }

protected:
    // The count is read from the settings at paint time and not stored, so a change of slots needs
    // nothing but an update() to show.
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter p(this);
        const QFont title = Fonts::system(14, QFont::DemiBold);
        const QFontMetricsF tm(title);
        // Heading and count share the larger font's baseline, so the smaller text lines up with
        // it.
        const double baseline = tm.ascent() + 2;
        const QString heading = QString::fromStdString(L("In the tray panel"));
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

// Sets up the title, the pencil for a custom preset, the click action and the link to the model.
// The card keeps its own copy of the custom preset, so it does not notice a later edit: the screen
// has to build a new card when the stored presets change.
PresetCard::PresetCard(SheetModel& model, const Theme& theme, Kind kind, std::optional<FanPreset> preset,
                       std::optional<CustomPreset> custom, QWidget* parent, Edit onEdit)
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
    // The button's text is what paintEvent draws as the title, cut short there if it does not fit.
    setText(title);
    setAccessibleName(title);
    if (kind_ == Kind::custom) {
        // The pencil is a button of its own inside the card: its click never applies the preset.
        edit_ = new GlyphButton("pencil", 12, presetEditSide,
                                QString::fromStdString(L("Edit %@", {custom_->name})), this);
        edit_->setInk(theme_.textSecondary);
        edit_->setRing(theme_.accent);
        connect(edit_, &QAbstractButton::clicked, this, [this, onEdit = std::move(onEdit)] {
            // A card may be built without an edit callback; the pencil then does nothing.
            if (onEdit) {
                onEdit(*custom_);
            }
        });
    }
    connect(this, &QAbstractButton::clicked, this, [this] {
        // Auto returns early, because the steps below select a preset and put the model in sensor
        // mode.
        if (kind_ == Kind::automatic) {
            model_.returnToAuto();
            return;
        }
        if (kind_ == Kind::builtIn) {
            model_.applyPreset(*preset_);
        } else {
            model_.applyCustomPreset(*custom_);
        }
        // The preset is selected first, then the mode is set if it differs, and apply() comes last
        // so that it acts on both.
        if (model_.mode() != Mode::sensor) {
            model_.setMode(Mode::sensor);
        }
        model_.apply();
    });
    // IN USE and its outline come and go in the screen spring.
    use_ = new SpringAnimation(this);
    // The state is recorded before the animation is set, and the animation jumps straight to it,
    // so cards rebuilt after a save do not fade in again.
    shownInUse_ = inUse();
    use_->jumpTo(shownInUse_ ? 1 : 0);
    setAccessibleDescription(cardDescription(shownInUse_, cardNote(kind_, preset_, custom_)));
    if (kind_ == Kind::automatic) {
        // The first line position and text are kept so that follow() has something to compare
        // with.
        shownAutoLine_ = autoLine();
    }
    // Each step of the animation repaints the card; QWidget::update has several overloads, so the
    // one without arguments is picked by name.
    connect(use_, &SpringAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    // Every publication ends in changed(), the display frame's too.
    connect(&model_, &SheetModel::changed, this, &PresetCard::follow);
}

// Position and label travel as one pair, so a single comparison in follow() catches a change in
// either.
std::pair<double, QString> PresetCard::autoLine() const {
    return {PresetsRules::autoLineY(model_.autoRpm(), model_.grid(), drawingHeight),
            QString::fromStdString(L("%@ RPM", {formatRPM(model_.autoRpm())}))};
}

// Runs on each change of the model, which can be often, so it repaints only when something this
// card shows has changed.
void PresetCard::follow() {
    const bool used = inUse();
    use_->setTarget(used ? 1 : 0);
    bool repaint = used != shownInUse_;
    if (repaint) {
        // Set only on a change, so that assistive software is not given the same description again
        // with each publication.
        setAccessibleDescription(cardDescription(used, cardNote(kind_, preset_, custom_)));
    }
    shownInUse_ = used;
    if (kind_ == Kind::automatic) {
        auto line = autoLine();
        // Compares the rounded label as well as the position, so a change of the grid moves the
        // line even when the speed stays the same.
        repaint = repaint || line != shownAutoLine_;
        shownAutoLine_ = std::move(line);
    }
    if (repaint) {
        update();
    }
}

// Asks the model afresh on each call; shownInUse_ is only the last answer that was acted on.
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

QAbstractButton* PresetCard::editButton() const {
    // Only a custom card creates one, so callers must allow for null.
    return edit_;
}

void PresetCard::resizeEvent(QResizeEvent* /*event*/) {
    if (edit_ != nullptr) {
        // Centred on the title's line, at the card's trailing edge.
        const double titleHeight = QFontMetricsF(Fonts::system(15, QFont::DemiBold)).height();
        // The same padding and font as in paintEvent, so button and title stay aligned. A change
        // to either has to be made in both places.
        edit_->move(saturatingInt(width() - cardPadX - presetEditSide),
                    saturatingInt(cardPadY + (titleHeight - presetEditSide) / 2));
    }
}

QSize PresetCard::sizeHint() const {
    // Adds up the rows that paintEvent lays out: padding, title, gap, drawing, gap, note, padding,
    // 176 in all. The height is fixed by the size policy, so a new row has to be counted here as
    // well.
    return {150, saturatingInt(16 + 20 + 10 + drawingHeight + 10 + 32 + 16)};
}

QSize PresetCard::minimumSizeHint() const {
    // Nearly no minimum width, so the grid can squeeze its columns; the height never gives way.
    return {10, sizeHint().height()};
}

// Paints from the outside in: face and outline, tag, title, drawing, note, then the focus ring on
// top. `right` shrinks as the pencil and the tag claim their width, and the title gets what is
// left.
void PresetCard::paintEvent(QPaintEvent* /*event*/) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool used = inUse();
    // A spring can run past its target, while opacity and blending need a value from 0 to 1.
    const double use = std::clamp(use_->value(), 0.0, 1.0);
    const QPainterPath face =
        continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), presetCardRadius);
    // The half-point inset puts the one-point outline on whole pixels instead of across two.
    p.fillPath(face, theme_.card);
    p.setPen(QPen(blendColour(theme_.hairline, theme_.accent, use), 1));
    p.drawPath(face);

    const QRectF inner = QRectF(rect()).adjusted(cardPadX, cardPadY, -cardPadX, -cardPadY);
    const QFont titleFont = Fonts::system(15, QFont::DemiBold);
    const QFontMetricsF tm(titleFont);
    double right = inner.right();
    if (edit_ != nullptr) {
        right -= presetEditSide + 8;
    }
    // The tag is still drawn while it fades out after the card has gone out of use.
    if (used || use > 0) {
        const QFont tag = Fonts::number(10);
        const QString inUseText = QString::fromStdString(L("IN USE"));
        const double w = QFontMetricsF(tag).horizontalAdvance(inUseText);
        p.setFont(tag);
        p.setPen(theme_.accent);
        p.setOpacity(use);
        p.drawText(QPointF(right - w, inner.top() + tm.ascent()), inUseText);
        p.setOpacity(1);
        // Only a card in use gives up title width. During the fade-out the title already has the
        // full width back.
        if (used) {
            right -= w + 8;
        }
    }
    p.setFont(titleFont);
    p.setPen(theme_.textPrimary);
    p.drawText(QPointF(inner.left(), inner.top() + tm.ascent()),
               elidedRight(text(), titleFont, right - inner.left()));

    // The drawing: a mini curve, or the automatic speed line.
    const QRectF drawing(inner.left(), inner.top() + 20 + 10, inner.width(), drawingHeight);
    if (kind_ == Kind::automatic) {
        // Computed again at paint time rather than taken from shownAutoLine_, so the drawing shows
        // the model's present speed.
        const auto [y, speed] = autoLine();
        QPen dash(theme_.textSecondary, 2);
        // Qt counts dashes in pen widths, so with a pen 2 wide this gives 5 points drawn and 4
        // left open.
        dash.setDashPattern({5.0 / 2, 4.0 / 2}); // in pen widths
        dash.setCapStyle(Qt::FlatCap);
        dash.setJoinStyle(Qt::MiterJoin);
        p.setPen(dash);
        p.drawLine(QPointF(drawing.left(), drawing.top() + y), QPointF(drawing.right(), drawing.top() + y));
        const QFont label = Fonts::number(10);
        p.setFont(label);
        p.setPen(theme_.textSecondary);
        // The label sits 4 below the line but stays inside the drawing: for a line at 36 its top
        // is at 40, for one at 72 it is held at 58.
        p.drawText(QPointF(drawing.left(), drawing.top() + PresetsRules::autoLabelOffset(y, drawingHeight) +
                                               QFontMetricsF(label).ascent()),
                   speed);
    } else {
        // A custom card draws the mini curve of its base preset, even when the preset has a curve
        // of its own. The pen colour tells the two kinds apart.
        const FanPreset base = kind_ == Kind::builtIn ? *preset_ : custom_->base;
        QPen pen(kind_ == Kind::builtIn ? theme_.accent : theme_.wheat, 2.2);
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::RoundJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.save();
        // sparkPolyline scales its points but leaves them at the origin, so the painter is moved
        // instead and restored afterwards.
        p.translate(drawing.topLeft());
        p.drawPath(sparkPolyline(PresetsRules::spark(base), drawing.size()));
        p.restore();
    }

    // The note: at most two lines in a 32-point frame.
    const QString note = cardNote(kind_, preset_, custom_);
    const QFont noteFont = Fonts::system(12);
    const QFontMetricsF nm(noteFont);
    p.setFont(noteFont);
    p.setPen(theme_.textSecondary);
    double noteTop = drawing.bottom() + 10;
    for (const QString& line : wrappedLines(note, noteFont, inner.width(), noteLines)) {
        p.drawText(QPointF(inner.left(), noteTop + nm.ascent()), line);
        noteTop += nm.height();
    }
    // The ring appears for keyboard focus only, so clicking a card with the mouse does not outline
    // it.
    if (hasKeyboardFocus(this)) {
        drawFocusRing(p, QRectF(rect()), presetCardRadius, theme_.accent);
    }
}

// The title is set as text for painting and as the accessible name, since the button draws itself
// entirely.
NewPresetTile::NewPresetTile(const Theme& theme, QWidget* parent) : QAbstractButton(parent), theme_(theme) {
    const QString title = QString::fromStdString(L("New preset"));
    setText(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize NewPresetTile::sizeHint() const {
    return {150, minimumHeight};
}

QSize NewPresetTile::minimumSizeHint() const {
    return {10, minimumHeight};
}

void NewPresetTile::paintEvent(QPaintEvent* /*event*/) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath outline =
        continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), presetCardRadius);
    QPen dash(theme_.hairline, 1);
    dash.setDashPattern({5, 5});
    dash.setCapStyle(Qt::FlatCap);
    p.setPen(dash);
    p.setBrush(Qt::NoBrush);
    p.drawPath(outline);
    if (hasKeyboardFocus(this)) {
        // The keyboard's ring over the dashed edge, as on the history screen's new-chart tile.
        drawFocusRing(p, QRectF(rect()), presetCardRadius, theme_.accent);
    }
    // A plus at 18 points (light) over the title at 13 points, 8 apart, centred.
    const QColor ink = isDown() ? theme_.textPrimary : theme_.textSecondary;
    constexpr double glyph = 16;
    const QFont font = Fonts::system(13, QFont::Medium);
    const double lineHeight = QFontMetricsF(font).height();
    // Centres plus, gap and title as one block, so a larger font moves the plus up as well.
    const double top = (height() - (glyph + 8 + lineHeight)) / 2;
    Symbols::draw(p, "plus", QRectF((width() - glyph) / 2, top, glyph, glyph), ink);
    p.setFont(font);
    p.setPen(ink);
    p.drawText(QRectF(0, top + glyph + 8, width(), lineHeight), Qt::AlignHCenter | Qt::AlignTop, text());
}

// Builds the grid above and the slot section below, then fills both. The header and the chips must
// exist before refreshSlots() runs, because it uses both without a check.
PresetsScreen::PresetsScreen(SheetModel& model, AppSettings& settings, const Theme& theme, bool compact,
                             QWidget* parent)
    : QWidget(parent), model_(model), settings_(settings), theme_(theme), compact_(compact) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(14);
    grid_ = new QWidget(this);
    // Only a first layout: rebuildCards() deletes it and makes a new one each time.
    new QGridLayout(grid_);
    column->addWidget(grid_);
    auto* slotColumn = new QVBoxLayout;
    slotColumn->setContentsMargins(0, 18, 0, 0);
    slotColumn->setSpacing(12);
    slotHeader_ = new SlotHeader(settings, theme, this);
    chips_ = new FlowChips(
        theme,
        [this](const std::string& key) {
            // True from four slots on. It is read at the moment of the click, so it reflects the
            // settings and not the last refresh.
            const bool full = settings_.widgetSlots().size() > PresetsRules::maxSlots - 1;
            settings_.setWidgetSlots(PresetsRules::toggledSlots(settings_.widgetSlots(), key, full));
        },
        [this](const std::string& key, int step) {
            // The chip reports a key and a step; the new order is worked out from the stored list
            // and written back to the settings.
            settings_.setWidgetSlots(Reorder::moving(settings_.widgetSlots(), key, step));
        },
        this);
    slotColumn->addWidget(slotHeader_);
    slotColumn->addWidget(chips_);
    column->addLayout(slotColumn);
    column->addStretch(1);
    // Filled before the signals are connected, so the first build runs once.
    rebuildCards();
    refreshSlots();
    // The chips name the custom presets too, so a changed list needs both halves rebuilt.
    connect(&settings_, &AppSettings::customPresetsChanged, this, [this] {
        rebuildCards();
        refreshSlots();
    });
    connect(&settings_, &AppSettings::widgetSlotsChanged, this, &PresetsScreen::refreshSlots);
}

int PresetsScreen::columns() const {
    return compact_ ? PresetsRules::compactColumns : PresetsRules::regularColumns;
}

// Only a real change rebuilds, because a rebuild throws away each card and whatever focus it had.
void PresetsScreen::setCompact(bool compact) {
    if (compact != compact_) {
        compact_ = compact;
        rebuildCards();
    }
}

// Replaces all cards and the tile with new ones laid out for the present column count. It runs at
// construction, when the stored presets change and when the window switches between compact and
// regular.
void PresetsScreen::rebuildCards() {
    for (auto* card : cards_) {
        card->hide();
        card->deleteLater(); // the tap that changed the presets may still be running in it
    }
    // The list is emptied at once although the old cards live on until the event loop deletes
    // them; from here on paintEvent draws no shadows for them.
    cards_.clear();
    if (tile_ != nullptr) {
        tile_->hide();
        tile_->deleteLater();
    }
    // A widget holds one layout at a time, so the old one must go before the new one is set.
    // Deleting a layout does not delete the widgets it arranged.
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
        // Each card copies its preset, and its pencil passes that copy to the editor as an
        // existing preset, not a new one.
        cards_.push_back(new PresetCard(model_, theme_, PresetCard::Kind::custom, std::nullopt, custom, grid_,
                                        [this](const CustomPreset& c) { openEditor(c, false); }));
    }
    const int cols = columns();
    for (int c = 0; c < cols; ++c) {
        // Equal stretch keeps the columns equally wide even when the last row is not full.
        layout->setColumnStretch(c, 1);
    }
    for (std::size_t i = 0; i < cards_.size(); ++i) {
        // Fills row by row: with five columns, card 7 goes to row 1, column 2, both counted from
        // zero.
        layout->addWidget(cards_[i], static_cast<int>(i) / cols, static_cast<int>(i) % cols);
        cards_[i]->show();
    }
    tile_ = new NewPresetTile(theme_, grid_);
    // The draft is made at the click, so it gets a fresh id and the sensors known at that time.
    connect(tile_, &QAbstractButton::clicked, this, [this] { openEditor(newDraft(), true); });
    // The tile takes the cell after the last card, starting a new row when the last one is full.
    const int last = static_cast<int>(cards_.size());
    layout->addWidget(tile_, last / cols, last % cols, Qt::AlignVCenter);
    tile_->show();
    // The card shadows are painted by this widget, not by the cards, so it has to be repainted as
    // well.
    update();
}

void PresetsScreen::refreshSlots() {
    std::vector<FlowChipItem> items;
    for (FanPreset preset : allFanPresets) {
        // A built-in preset has a stable key and a separate label for display.
        items.push_back({std::string(toString(preset)), displayName(preset)});
    }
    for (const auto& custom : settings_.customPresets()) {
        // A custom preset's name is key and label at once, which is why save() has to carry a
        // rename over into the stored slots.
        items.push_back({custom.name, custom.name});
    }
    const auto& chosenSlots = settings_.widgetSlots();
    // The same limit as in the toggle callback: with four chosen, the chips are told that the
    // slots are full.
    chips_->setItems(items, chosenSlots, chosenSlots.size() > PresetsRules::maxSlots - 1);
    slotHeader_->update();
}

// Never returns an empty list: without a sensor list, the service's own sensor stands in with the
// shown temperature. newDraft() relies on this when it takes the first entry.
std::vector<SensorReading> PresetsScreen::sensorList() const {
    if (!model_.sensorsList().empty()) {
        return model_.sensorsList();
    }
    return {SensorReading{model_.service().sensorName(), "", model_.displayTemp(), true}};
}

// The new id matches no stored preset, so saving appends the draft instead of replacing one. The
// draft already holds one rule, on the first sensor of the list.
CustomPreset PresetsScreen::newDraft() const {
    CustomPreset draft;
    draft.id = Uuid::random();
    draft.name = L("New preset");
    draft.base = FanPreset::balanced;
    draft.rules = {
        PresetRule{sensorList().front().name, RuleOp::above, newRuleValue, newRuleRpm, RuleJoin::and_}};
    return draft;
}

void PresetsScreen::openEditor(const CustomPreset& preset, bool isNew) {
    // At most one sheet is open. Closing the old one also gives the focus back, so this must come
    // before the opener is noted.
    closeEditor();
    // Noted before the sheet opens and takes the focus, so that closeEditor() knows where to
    // return it and whether to show it as keyboard focus.
    opener_ = QApplication::focusWidget();
    openedByKeys_ = opener_ && hasKeyboardFocus(opener_);
    // save() receives only the preset, so whether it is new is kept here until then.
    isNew_ = isNew;
    const FanGrid& grid = model_.grid();
    // A grid whose minimum exceeds its maximum still gives the editor a range it can step within.
    const RpmRange range{std::min(grid.hardwareMin, grid.rpmMax), std::max(grid.hardwareMin, grid.rpmMax)};
    auto* sheet = new EditorSheet(this);
    sheet->setWindowModality(Qt::WindowModal);
    // closeEditor() deletes the sheet, so Qt must not do it as well on close.
    sheet->setAttribute(Qt::WA_DeleteOnClose, false);
    // The first callback cancels, the second saves. Both end in closeEditor(), so the sheet goes
    // away by one path whichever button was used.
    auto* editor = new PresetEditor(
        preset, theme_, sensorList(), isNew, range, [this] { closeEditor(); },
        [this](const CustomPreset& edited) {
            save(edited);
            closeEditor();
        },
        settings_, sheet);
    sheet->setEditor(editor);
    sheet->setWindowTitle(editor->titleText());
    // Escape or the window's close button: nothing is saved.
    connect(sheet, &QDialog::rejected, this, [this, sheet] {
        // Ignores a rejection from a sheet that has already been closed or replaced.
        if (sheet_ == sheet) {
            closeEditor();
        }
    });
    sheet_ = sheet;
    editor_ = editor;
    // Over the middle of the window, as a sheet sits.
    sheet->adjustSize();
    const QRect frame = window()->geometry();
    sheet->move(frame.center() - QPoint(sheet->width() / 2, sheet->height() / 2));
    // open() returns at once instead of waiting as exec() does, so the outcome arrives through the
    // callbacks given above.
    sheet->open();
    if (editor->nameField() != nullptr) {
        editor->nameField()->setFocus();
    }
}

// Does nothing more than clear the editor pointer when no sheet is open, so it may be called at
// any time.
void PresetsScreen::closeEditor() {
    editor_.clear();
    if (sheet_) {
        QWidget* sheet = sheet_;
        // Cleared before the sheet is hidden, so a call that comes back in here, or a late
        // rejection, finds nothing left to close.
        sheet_.clear();
        // Hidden, not closed: the save or cancel that closes it is still running inside it.
        sheet->hide();
        sheet->deleteLater();
        // The keyboard is back where it was (a card rebuilt by the save has gone: then on the screen).
        QWidget* back = opener_ ? opener_.data() : this;
        // The flag brings the focus back the way it was, with a ring if the keyboard had opened
        // the sheet.
        restoreFocus(back, openedByKeys_);
    }
}

void PresetsScreen::save(const CustomPreset& preset) {
    // Read before the list is written, because afterwards the stored entry already has the new
    // name and the rename could no longer be seen.
    std::optional<std::string> oldName;
    for (const auto& stored : settings_.customPresets()) {
        if (stored.id == preset.id) {
            oldName = stored.name;
            break;
        }
    }
    const bool isNew = isNew_;
    // Writing the list lets the settings' signal rebuild the cards with the new preset; the code
    // below does not touch the cards itself.
    settings_.setCustomPresets(PresetsRules::savedList(settings_.customPresets(), preset));
    if (isNew) {
        // A new preset takes over the fans as soon as it is saved.
        model_.applyCustomPreset(preset);
        model_.setMode(Mode::sensor);
        model_.apply();
    } else if (model_.customPreset() && model_.customPreset()->id == preset.id) {
        // The selected preset takes its new rules and curve at once; the fans are not commanded here.
        model_.applyCustomPreset(preset);
    }
    // A new preset claims a free slot and a renamed one keeps its slot under the new name. The
    // settings are written only if the keys really differ.
    auto keys = PresetsRules::savedSlots(settings_.widgetSlots(), preset, isNew, oldName);
    if (keys != settings_.widgetSlots()) {
        settings_.setWidgetSlots(keys);
    }
}

// Runs before the child widgets paint, so the cards cover the inner part of the shadows and only
// the edges show.
void PresetsScreen::paintEvent(QPaintEvent* /*event*/) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Card shadows, radius 10 and 5 down, under the grid; the rule over the slot section.
    for (auto* card : cards_) {
        // Card geometry is relative to the grid, so the grid's position is added to get this
        // widget's coordinates.
        const QRectF r = QRectF(card->geometry()).translated(grid_->pos()).translated(0, 5);
        QColor shade = theme_.cardShadow;
        // Taken before the loop, because the colour's alpha is overwritten in each round and would
        // otherwise shrink every time.
        const double alpha = shade.alphaF();
        // Imitates a blur with three layers, each a third of the shadow's alpha. They spread 5,
        // about 3.3 and about 1.7 points, so they overlap close to the card and thin out away from
        // it.
        for (int i = 3; i >= 1; --i) {
            shade.setAlphaF(static_cast<float>(alpha / 3));
            const double spread = 10.0 * i / 3 / 2;
            p.fillPath(continuousRoundedRect(r.adjusted(-spread, -spread, spread, spread),
                                             presetCardRadius + spread),
                       shade);
        }
    }
    // The 18 is the top margin of the slot section, so the line lies exactly where that section
    // begins.
    p.fillRect(QRectF(0, slotHeader_->geometry().top() - 18, width(), 1), theme_.hairline);
}

QWidget* makePresetsScreen(const ScreenContext& context, QWidget* parent) {
    // The host is given a function instead of a finished screen, so the theme and the compact flag
    // are read from the environment when the screen is built. Model and settings are captured by
    // reference and must outlive the host.
    return new SchemedScreenHost(
        context.environment,
        [&model = context.model, &settings = context.settings](const ScreenEnvironment& environment,
                                                               QWidget* host) {
            auto* screen = new PresetsScreen(model, settings, environment.theme(),
                                             environment.compactWindowLayout(), host);
            // The screen is the receiver, so Qt drops the connection when that screen is
            // destroyed.
            QObject::connect(&environment, &ScreenEnvironment::compactWindowLayoutChanged, screen,
                             &PresetsScreen::setCompact);
            return screen;
        },
        parent);
}

} // namespace norlo
