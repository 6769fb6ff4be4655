/*
 * Edits a private copy of a custom preset: its name, its base or drawn curve, its timed bursts and
 * its rules. Adding or removing a rule or burst, or choosing a base, changes the draft and then
 * runs one refresh that brings texts, rows, tab order and the sensor chooser into line with it.
 * The drawn curve lives beside the draft and joins it only on saving, so drawing can be switched
 * off and on again without losing it. Saving and cancelling call the host's callbacks. Parts that
 * appear or vanish do so through springs unless motion is reduced.
 */
#include "Norlo/GUI/Control/PresetEditor.h"

#include <algorithm>

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include "Norlo/AppCore/Settings/AppSettings.h"
#include "Norlo/GUI/Control/AutoPane.h"
#include "Norlo/GUI/Control/ControlText.h"
#include "Norlo/GUI/Control/CurvePlot.h"
#include "Norlo/GUI/Control/CurvePlotFrame.h"
#include "Norlo/GUI/Control/PresetEditorControls.h"
#include "Norlo/GUI/Control/PresetEditorRows.h"
#include "Norlo/GUI/Control/SensorChooser.h"
#include "Norlo/GUI/Kit/FocusOrder.h"
#include "Norlo/GUI/Kit/FocusRing.h"
#include "Norlo/GUI/Kit/Fonts.h"
#include "Norlo/GUI/Kit/GlyphButton.h"
#include "Norlo/GUI/Kit/Motion.h"
#include "Norlo/GUI/Kit/PlainButtons.h"
#include "Norlo/GUI/Kit/SegmentedRow.h"
#include "Norlo/GUI/Kit/Shapes.h"
#include "Norlo/GUI/Kit/TextFit.h"
#include "Norlo/GUI/Kit/Theme.h"
#include "Norlo/GUI/Kit/WellBox.h"
#include "NorloCore/Localization.h"
#include "NorloCore/SaturatingInt.h"

namespace norlo {

namespace {

QString text(const std::string& key) {
    return QString::fromStdString(L(key));
}

// A text on a well-filled rounded face ("Draw my own…" / "Use the preset").
class WellButton : public QAbstractButton {
public:
    WellButton(const Theme& theme, QWidget* parent) : QAbstractButton(parent), theme_(theme) {
        setCursor(Qt::PointingHandCursor);
        // Tab reaches the button, but a click leaves the focus where it was.
        setFocusPolicy(Qt::TabFocus);
        setFont(Fonts::system(12, QFont::Medium));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    void setLook(const QString& label, QColor ink) {
        setText(label);
        setAccessibleName(label);
        ink_ = ink;
        updateGeometry();
        update();
    }
    QSize sizeHint() const override {
        // The 28 leaves 14 on each side of the centred label, and rounding up keeps the label from
        // being cut.
        return {saturatingInt(textWidth(text(), font()) + 28, Rounding::up), 30};
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintOutlinedFace(p, rect(), 8, theme_.well, theme_.hairline);
        p.setFont(font());
        p.setPen(isDown() ? theme_.textPrimary : ink_);
        p.drawText(rect(), Qt::AlignCenter, text());
        if (hasKeyboardFocus(this)) {
            drawFocusRing(p, QRectF(rect()), 8, theme_.accent);
        }
    }

private:
    const Theme& theme_;
    QColor ink_;
};

// The footer's hairline over its top edge.
class FooterBar : public QWidget {
public:
    FooterBar(const Theme& theme, QWidget* parent) : QWidget(parent), theme_(theme) {}

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter p(this);
        p.fillRect(QRectF(0, 0, width(), 1), theme_.hairline);
    }

private:
    const Theme& theme_;
};

// The popover a rule's sensor chip opens. Going away in any way reports back once.
class ChooserPopup : public QWidget {
public:
    ChooserPopup(QWidget* parent, std::function<void()> gone)
        : QWidget(parent, Qt::Popup), gone_(std::move(gone)) {}
    // The callback goes first, because hide() runs hideEvent() at once and would otherwise report
    // back to the editor that is closing the popup.
    void dismissQuietly() {
        gone_ = nullptr;
        hide();
    }

protected:
    void hideEvent(QHideEvent* /*event*/) override {
        // Taking the callback out before calling it means that a second hide, even one caused by
        // the callback itself, reports nothing.
        if (auto gone = std::exchange(gone_, nullptr)) {
            gone();
        }
    }

private:
    std::function<void()> gone_;
};

} // namespace

// The parameter draft is moved into draft_, so drawn_ and ownCurve_ read the member; members
// initialise in declaration order, which must put draft_ and rpmRange_ ahead of them. Both
// callbacks are later called without a test, so they have to be set. refresh() comes last because
// it writes to widgets made throughout the body.
PresetEditor::PresetEditor(CustomPreset draft, const Theme& theme, std::vector<SensorReading> readings,
                           bool isNew, RpmRange rpmRange, Cancel onCancel, Save onSave, AppSettings& settings,
                           QWidget* parent)
    : QWidget(parent), draft_(std::move(draft)), theme_(theme), readings_(std::move(readings)), isNew_(isNew),
      rpmRange_(rpmRange), onCancel_(std::move(onCancel)), onSave_(std::move(onSave)),
      drawn_(PresetEditorRules::initialDrawn(draft_, rpmRange_)), ownCurve_(draft_.curve.has_value()),
      settings_(settings), snapshotMode_(qEnvironmentVariableIsSet("NORLO_SNAPSHOT")) {
    setFixedWidth(sheetWidth);
    setAccessibleName(text(Lkey("Preset editor")));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 22, 24, 20);
    column->setSpacing(18);

    // Header: the title and the close cross.
    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    title_ = new QLabel(this);
    title_->setFont(Fonts::system(16, QFont::DemiBold));
    setLabelColour(title_, theme.textPrimary);
    auto* close = new GlyphButton("xmark", 11, 28, text(Lkey("Close")), this);
    close->setInk(theme.textSecondary);
    close->setRing(theme.accent);
    close_ = close;
    header->addWidget(title_);
    header->addStretch(1);
    header->addWidget(close_);
    column->addLayout(header);

    // Name: a field, or in pictures the plain text.
    QWidget* name = nullptr;
    const QFont nameFont = Fonts::system(14, QFont::Medium);
    // NORLO_SNAPSHOT only has to be set, whatever its value; the name is then a label and cannot
    // be edited.
    if (snapshotMode_) {
        nameText_ = new QLabel(QString::fromStdString(draft_.name));
        nameText_->setFont(nameFont);
        setLabelColour(nameText_, theme.textPrimary);
        name = nameText_;
    } else {
        nameField_ = new QLineEdit(QString::fromStdString(draft_.name));
        nameField_->setPlaceholderText(text(Lkey("Name")));
        nameField_->setFrame(false);
        nameField_->setFont(nameFont);
        nameField_->setAccessibleName(text(Lkey("Name")));
        QPalette palette = nameField_->palette();
        // A transparent base lets the well behind the field show through.
        palette.setColor(QPalette::Base, Qt::transparent);
        palette.setColor(QPalette::Text, theme.textPrimary);
        palette.setColor(QPalette::PlaceholderText, theme.textSecondary);
        nameField_->setPalette(palette);
        // The draft follows each edit as UTF-8, so save() has no need to read the field.
        connect(nameField_, &QLineEdit::textEdited, this,
                [this](const QString& typed) { draft_.name = typed.toStdString(); });
        name = nameField_;
    }
    auto* nameWell = new WellBox(theme, 9, this);
    auto* nameRow = new QHBoxLayout(nameWell);
    nameRow->setContentsMargins(12, 0, 12, 0);
    nameRow->addWidget(name);
    nameWell->setFixedHeight(38);
    column->addWidget(section(text(Lkey("NAME")), nameWell));
    // The heading starts empty; refresh() fills it through curveTitle_, as its words depend on
    // ownCurve_.
    column->addWidget(section(QString(), buildCurveSection(), &curveTitle_));

    auto* bursts = new QWidget(this);
    burstList_ = new QVBoxLayout(bursts);
    burstList_->setContentsMargins(0, 0, 0, 0);
    burstList_->setSpacing(9);
    addBurst_ = new AddRowButton(text(Lkey("Add a timed burst")), theme, bursts);
    // The add button stays last, because syncRows() inserts each row at the row's own index, ahead
    // of it.
    burstList_->addWidget(addBurst_);
    column->addWidget(section(text(Lkey("EVERY SO OFTEN")), bursts));

    auto* rules = new QWidget(this);
    ruleList_ = new QVBoxLayout(rules);
    ruleList_->setContentsMargins(0, 0, 0, 0);
    ruleList_->setSpacing(9);
    addRule_ = new AddRowButton(text(Lkey("Add rule")), theme, rules);
    ruleList_->addWidget(addRule_);
    column->addWidget(section(text(Lkey("RULES")), rules));
    column->addWidget(buildFooter());

    connect(close_, &QAbstractButton::clicked, this, [this] { onCancel_(); });
    connect(cancel_, &QAbstractButton::clicked, this, [this] { onCancel_(); });
    connect(save_, &QAbstractButton::clicked, this, &PresetEditor::save);
    connect(addBurst_, &QAbstractButton::clicked, this, &PresetEditor::addBurst);
    connect(addRule_, &QAbstractButton::clicked, this, &PresetEditor::addRule);
    connect(&settings_, &AppSettings::temperatureUnitChanged, this, &PresetEditor::refresh);
    refresh();
}

// The popup's callback captures this, so it is cleared here while the editor's members still
// exist.
PresetEditor::~PresetEditor() {
    closeChooserPopup();
}

// Puts a heading over content and makes content a child of the new box. titleLabel, when given,
// receives the heading so that its text can change later.
QWidget* PresetEditor::section(const QString& title, QWidget* content, QLabel** titleLabel) {
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(7);
    auto* heading = new QLabel(title, box);
    QFont font = Fonts::number(11);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.9);
    heading->setFont(font);
    setLabelColour(heading, theme_.textSecondary);
    column->addWidget(heading);
    content->setParent(box);
    column->addWidget(content);
    if (titleLabel != nullptr) {
        *titleLabel = heading;
    }
    return box;
}

QWidget* PresetEditor::buildCurveSection() {
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* controls = new QHBoxLayout;
    controls->setSpacing(10);
    QStringList names;
    // Index 1 stands if the draft's base is not found among the built-in presets.
    int selected = 1;
    for (std::size_t i = 0; i < allFanPresets.size(); ++i) {
        names << QString::fromStdString(displayName(allFanPresets[i]));
        if (allFanPresets[i] == draft_.base) {
            selected = static_cast<int>(i);
        }
    }
    base_ = new SegmentedRow(
        names, 0, selected, [this](int index) { chooseBase(index); }, box);
    base_->setTheme(theme_);
    auto* mode = new WellButton(theme_, box);
    mode_ = mode;
    connect(mode_, &QAbstractButton::clicked, this, &PresetEditor::toggleOwnCurve);
    controls->addWidget(base_);
    controls->addWidget(mode_);
    controls->addStretch(1);
    column->addLayout(controls);

    plotSection_ = new QWidget(box);
    auto* plotColumn = new QVBoxLayout(plotSection_);
    plotColumn->setContentsMargins(0, 0, 0, 0);
    plotColumn->setSpacing(10);
    // Each callback edits drawn_ and then hands its points back to the plot, so the plot shows the
    // result held in drawn_ and not merely what the pointer asked for. draft_.curve is not touched
    // by any of them.
    CurvePlot::Callbacks callbacks;
    callbacks.onMove = [this](int index, double temp, double rpm) {
        drawn_.movePoint(index, temp, rpm);
        drawnChanged();
    };
    callbacks.onAdd = [this](double temp) {
        drawn_.addPoint(temp);
        drawnChanged();
    };
    callbacks.onRemove = [this](int index) {
        drawn_.removePoint(index);
        drawnChanged();
    };
    // The scheme is told by the theme's address, so a copy of the dark theme would count as light.
    plot_ = new CurvePlot(theme_, &theme_ == &Theme::dark(), callbacks, nullptr);
    plot_->setOverflowMargin(CurvePlotFrame::overflow);
    plot_->setGrid(drawn_.grid);
    plot_->setPoints(drawn_.points);
    plot_->setTemperatureUnit(settings_.temperatureUnit());
    plotColumn->addWidget(new CurvePlotFrame(plot_, theme_, 12, plotAspect, plotSection_));
    plotColumn->addWidget(wrappedLabel(L("Drag a point \u00b7 double-click the plot to add one \u00b7 "
                                         "double-click a point to remove it"),
                                       Fonts::system(11), theme_.textSecondary, plotSection_));
    plotColumn->addWidget(new ReleaseBandNote(drawn_.grid.hardwareMin, theme_, plotSection_));
    column->addWidget(plotSection_);
    return box;
}

QWidget* PresetEditor::buildFooter() {
    auto* footer = new FooterBar(theme_, this);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 14, 0, 0);
    row->setSpacing(14);
    summary_ = wrappedLabel("", Fonts::system(12), theme_.textSecondary, footer);
    cancel_ = new QuietButton(text(Lkey("Cancel")), theme_, 14, 34, footer);
    save_ = new AccentButton(text(Lkey("Save preset")), theme_, 20, 34, 9, footer);
    row->addWidget(summary_, 1, Qt::AlignVCenter);
    row->addWidget(cancel_, 0, Qt::AlignVCenter);
    row->addWidget(save_, 0, Qt::AlignVCenter);
    setDefaultButton(this, save_);
    return footer;
}

QString PresetEditor::titleText() const {
    return QString::fromStdString(PresetEditorRules::title(isNew_, draft_));
}

QString PresetEditor::curveSectionTitle() const {
    return ownCurve_ ? text(Lkey("CURVE")) : text(Lkey("BASE CURVE"));
}

QString PresetEditor::summaryText() const {
    return QString::fromStdString(PresetEditorRules::summary(draft_, ownCurve_));
}

// Brings what is shown into line with draft_, ownCurve_ and the temperature unit, and can be
// called at any time after construction. The plot's points are the exception: drawnChanged()
// passes those on. Rows are synced before the chooser, because the chooser is placed against a
// row's chip.
void PresetEditor::refresh() {
    title_->setText(titleText());
    curveTitle_->setText(curveSectionTitle());
    // A screen reader names the base choices after the section that holds them, as it is titled now.
    base_->setAccessibleName(curveSectionTitle());
    // The cast holds because buildCurveSection() stores a WellButton in mode_.
    static_cast<WellButton*>(mode_)->setLook(ownCurve_ ? text(Lkey("Use the preset"))
                                                       : text(Lkey("Draw my own\u2026")),
                                             ownCurve_ ? theme_.textSecondary : theme_.accent);
    // While the plot is folding away, it is left visible, since hiding it now would cut the
    // animation short; the fold hides it at its end.
    if (ownCurve_ || !plotFold_) {
        plotSection_->setVisible(ownCurve_);
    }
    plot_->setTemperatureUnit(settings_.temperatureUnit());
    syncRows();
    summary_->setText(summaryText());
    syncChooser();
}

void PresetEditor::syncRows() {
    // Rows are identified by their index: only the count changes the list; every row then shows the
    // entry now at its index. A row taken away may be the one whose button is still being clicked.
    while (ruleRows_.size() > draft_.rules.size()) {
        // Removing B from A, B, C leaves A, C: the third row folds away and the second now
        // displays C. The folding row leaves ruleRows_ at once, so the display() calls below no
        // longer reach it.
        fold(ruleRows_.back(), true);
        ruleRows_.pop_back();
    }
    while (ruleRows_.size() < draft_.rules.size()) {
        auto* row = new PresetRuleRow(*this, ruleRows_.size(), theme_, addRule_->parentWidget());
        // An earlier row that is still folding keeps its place in the layout until it is deleted;
        // the new row goes in ahead of it.
        ruleList_->insertWidget(static_cast<int>(ruleRows_.size()), row);
        ruleRows_.push_back(row);
        unfold(row);
    }
    for (std::size_t i = 0; i < ruleRows_.size(); ++i) {
        ruleRows_[i]->display(draft_.rules[i], settings_.temperatureUnit());
    }
    while (burstRows_.size() > draft_.timed.size()) {
        fold(burstRows_.back(), true);
        burstRows_.pop_back();
    }
    while (burstRows_.size() < draft_.timed.size()) {
        auto* row = new PresetBurstRow(*this, burstRows_.size(), theme_, addBurst_->parentWidget());
        burstList_->insertWidget(static_cast<int>(burstRows_.size()), row);
        burstRows_.push_back(row);
        unfold(row);
    }
    for (std::size_t i = 0; i < burstRows_.size(); ++i) {
        burstRows_[i]->display(draft_.timed[i]);
    }
    orderTabStops();
}

void PresetEditor::orderTabStops() {
    // Rows are made after the add buttons and the footer below them, so they join the focus chain at its
    // end. Tab follows what is seen: the bursts, their add button, the rules, theirs, then the footer.
    if (addBurst_ == nullptr || addRule_ == nullptr || cancel_ == nullptr || save_ == nullptr) {
        return;
    }
    const auto inARow = [this](const QWidget* w) {
        return std::any_of(burstRows_.begin(), burstRows_.end(),
                           [w](QWidget* r) { return r->isAncestorOf(w); }) ||
               std::any_of(ruleRows_.begin(), ruleRows_.end(),
                           [w](QWidget* r) { return r->isAncestorOf(w); });
    };
    // The focus chain is circular. This walks back from the add button to the nearest Tab stop
    // outside the rows, and ends at the button itself if there is none.
    QWidget* last = addBurst_->previousInFocusChain();
    while (last != addBurst_ && (inARow(last) || (last->focusPolicy() & Qt::TabFocus) == 0)) {
        last = last->previousInFocusChain();
    }
    // last is the Tab stop reached so far. It can already be next when the walk above came full
    // circle, and a widget cannot be ordered after itself.
    const auto follow = [&last](QWidget* next) {
        if (next != last) {
            QWidget::setTabOrder(last, next);
            last = next;
        }
    };
    for (QWidget* row : burstRows_) {
        placeTabStopsAfter(last, row);
        // A row without a Tab stop leaves last as it was, so the chain carries on from the stop
        // before it.
        if (QWidget* end = lastTabStopIn(row)) {
            last = end;
        }
    }
    follow(addBurst_);
    for (QWidget* row : ruleRows_) {
        placeTabStopsAfter(last, row);
        if (QWidget* end = lastTabStopIn(row)) {
            last = end;
        }
    }
    follow(addRule_);
    follow(cancel_);
    follow(save_);
}

// Grows a part from nothing to the height it needs, by fixing its height at each step of a spring.
// With reduced motion, or while the editor is not on screen, the part simply keeps its full height
// from the start.
void PresetEditor::unfold(QWidget* part) {
    if (reduceMotion() || !isOnScreen(this)) {
        return;
    }
    // The 48 is the left and right margin of the editor's column, 24 each.
    const int contentWidth = sheetWidth - 48;
    const int full =
        part->hasHeightForWidth() ? part->heightForWidth(contentWidth) : part->sizeHint().height();
    const QSize least = part->minimumSize();
    const QSize most = part->maximumSize();
    auto* spring = new SpringAnimation(this);
    // The spring belongs to the editor and not to the part, so it has to go when the part is
    // destroyed first.
    connect(part, &QObject::destroyed, spring, &QObject::deleteLater);
    connect(spring, &SpringAnimation::valueChanged, part, [part, spring, full, least, most](double v) {
        // setFixedHeight() overwrites both size limits, so the settled part gets its earlier ones
        // back; otherwise its height would stay locked whatever its contents need.
        if (spring->isSettled()) {
            part->setMinimumSize(least);
            part->setMaximumSize(most);
            spring->deleteLater();
            return;
        }
        // A part with a full height of 40 stands at 20 when v is 0.5. A value below 0 is held at
        // 0, while one above 1 makes the part taller for a moment.
        part->setFixedHeight(std::max(0, saturatingInt(v * full)));
    });
    part->setFixedHeight(0);
    spring->setTarget(1);
}

// Closes a part and then hides it, and with discard also deletes it. Returns the running spring,
// or null if the part went at once. The spring is deleted after it settles, so a caller must not
// rely on the pointer beyond that.
SpringAnimation* PresetEditor::fold(QWidget* part, bool discard) {
    auto finish = [part, discard] {
        if (discard) {
            part->hide();
            part->deleteLater();
        } else {
            part->hide();
        }
    };
    if (reduceMotion() || !isOnScreen(part)) {
        finish();
        return nullptr;
    }
    // The part closes in the editor's spring while it fades, and takes no clicks meanwhile.
    const int full = part->height();
    const QSize least = part->minimumSize();
    const QSize most = part->maximumSize();
    const bool enabled = part->isEnabled();
    part->setEnabled(false);
    auto* effect = new QGraphicsOpacityEffect(part);
    part->setGraphicsEffect(effect);
    auto* spring = new SpringAnimation(part);
    // Set before the connection is made, so the handler cannot take the resting start for the end
    // of the fold.
    spring->jumpTo(1);
    connect(spring, &SpringAnimation::valueChanged, part,
            [part, spring, effect, full, least, most, enabled, finish](double v) {
                if (!spring->isSettled()) {
                    effect->setOpacity(std::clamp(v, 0.0, 1.0));
                    part->setFixedHeight(std::max(0, saturatingInt(v * full)));
                    return;
                }
                // Qt deletes the effect when it is taken off, so it is used only in the branch
                // above. The size limits and the enabled state from before the fold return as
                // well, because a part that is merely hidden can be shown again.
                part->setGraphicsEffect(nullptr);
                part->setMinimumSize(least);
                part->setMaximumSize(most);
                part->setEnabled(enabled);
                spring->deleteLater();
                // Only a spring that came to rest closed hides the part; one settled above 0
                // leaves it visible.
                if (v <= 0) {
                    finish();
                }
            });
    spring->setTarget(0);
    return spring;
}

// Passes on the points alone. Title, summary and rows are made from draft_ and ownCurve_, so a
// change to the drawing leaves them as they are.
void PresetEditor::drawnChanged() {
    plot_->setPoints(drawn_.points);
}

// With ownCurve_ off, only the base changes and drawn_ is left alone, so an earlier drawing is
// still there when the user turns it on again. With ownCurve_ on, the drawing is replaced. An
// index outside the presets is ignored.
void PresetEditor::chooseBase(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= allFanPresets.size()) {
        return;
    }
    draft_.base = allFanPresets[static_cast<std::size_t>(index)];
    base_->setSelectedIndex(index);
    if (ownCurve_) {
        // The drawing gives way to the chosen preset's curve; the plot morphs to it.
        drawn_.points = PresetEditorRules::curveFrom(draft_.base, drawn_.grid);
        drawnChanged();
    }
    refresh();
}

// The order matters. The fold starts before refresh(), which would otherwise hide the plot at
// once, and the unfolding starts after it, because refresh() is what makes the plot visible again.
void PresetEditor::toggleOwnCurve() {
    ownCurve_ = !ownCurve_;
    if (plotFold_) {
        plotFold_->jumpTo(0); // a fold still running ends where it was going
    }
    if (!ownCurve_ && plotSection_->isVisible()) {
        plotFold_ = fold(plotSection_, false);
    }
    refresh();
    if (ownCurve_) {
        unfold(plotSection_);
    }
}

// refresh() makes the new row, since the draft now holds more rules than ruleRows_.
void PresetEditor::addRule() {
    draft_.rules.push_back(PresetEditorRules::newRule(readings_));
    refresh();
}

void PresetEditor::addBurst() {
    draft_.timed.push_back(PresetEditorRules::newBurst(rpmRange_));
    refresh();
}

void PresetEditor::toggleJoin(std::size_t index) {
    editEntry(draft_.rules, index,
              [](PresetRule& r) { r.join = r.join == RuleJoin::or_ ? RuleJoin::and_ : RuleJoin::or_; });
}

// choosing_ holds the request and syncChooser() acts on it. An index past the end is ignored.
void PresetEditor::openChooser(std::size_t index) {
    if (index < draft_.rules.size()) {
        choosing_ = index;
        syncChooser();
    }
}

// Runs inside the chooser's own callback. Clearing choosing_ makes refresh() close the popup,
// whose deletion is deferred, so the chooser outlives this call.
void PresetEditor::pickSensor(std::size_t index, const std::string& name) {
    if (!editAt(draft_.rules, index, [&](PresetRule& r) { r.sensor = name; })) {
        return;
    }
    choosing_.reset();
    refresh();
}

// Reached when the popup hides without closeChooserPopup(), for example after a click outside it.
// Both tests compare with index, so a report about one rule does not clear the chooser of another.
void PresetEditor::chooserDismissed(std::size_t index) {
    if (choosing_ == index) {
        choosing_.reset();
    }
    // The hidden popup goes too, or the next press of the same chip would find it and open nothing.
    if (chooserPopup_ && chooserIndex_ == index) {
        chooserPopup_->deleteLater();
        chooserPopup_.clear();
        chooser_ = nullptr;
    }
}

void PresetEditor::flipComparison(std::size_t index) {
    editEntry(draft_.rules, index,
              [](PresetRule& r) { r.op = r.op == RuleOp::below ? RuleOp::above : RuleOp::below; });
}

void PresetEditor::stepRuleTemperature(std::size_t index, int direction) {
    const TemperatureUnit unit = settings_.temperatureUnit();
    editEntry(draft_.rules, index,
              [&](PresetRule& r) { r.value = PresetEditorRules::temperatureStep(r.value, direction, unit); });
}

void PresetEditor::stepRuleSpeed(std::size_t index, int direction) {
    editEntry(draft_.rules, index,
              [&](PresetRule& r) { r.rpm = PresetEditorRules::speedStep(r.rpm, direction, rpmRange_); });
}

void PresetEditor::removeRule(std::size_t index) {
    if (!removeAt(draft_.rules, index)) {
        return;
    }
    // A chooser open on the removed rule, or on a place the list no longer reaches, has nothing to edit.
    if (choosing_ && (*choosing_ == index || *choosing_ >= draft_.rules.size())) {
        choosing_.reset();
    }
    refresh();
}

void PresetEditor::stepMinutes(std::size_t index, int direction) {
    editEntry(draft_.timed, index, [&](TimedRule& t) {
        t.everyMinutes = PresetEditorRules::minutesStepped(t.everyMinutes, direction);
    });
}

void PresetEditor::stepSeconds(std::size_t index, int direction) {
    editEntry(draft_.timed, index, [&](TimedRule& t) {
        t.forSeconds = PresetEditorRules::secondsStepped(t.forSeconds, direction);
    });
}

void PresetEditor::stepBurstSpeed(std::size_t index, int direction) {
    editEntry(draft_.timed, index,
              [&](TimedRule& t) { t.rpm = PresetEditorRules::speedStep(t.rpm, direction, rpmRange_); });
}

// Bursts have no chooser, so unlike removeRule() there is no open popup to settle first.
void PresetEditor::removeBurst(std::size_t index) {
    if (removeAt(draft_.timed, index)) {
        refresh();
    }
}

// The draft, the choice between base and drawing, and the drawing itself come together here. The
// editor does not close itself; that is left to the host's callback.
void PresetEditor::save() {
    onSave_(PresetEditorRules::saved(draft_, ownCurve_, drawn_));
}

// Null for an index past the last row; a row that is folding away no longer counts.
PresetRuleRow* PresetEditor::ruleRow(std::size_t index) const {
    return index < ruleRows_.size() ? ruleRows_[index] : nullptr;
}

PresetBurstRow* PresetEditor::burstRow(std::size_t index) const {
    return index < burstRows_.size() ? burstRows_[index] : nullptr;
}

// Also null while the popup exists but is hidden.
SensorChooser* PresetEditor::openChooserView() const {
    return chooserPopup_ && chooserPopup_->isVisible() ? chooser_ : nullptr;
}

// Closes without the popup's callback, so chooserDismissed() does not run and choosing_ stays as
// the caller left it. Deletion is deferred because the call can come from inside the chooser, by
// way of pickSensor().
void PresetEditor::closeChooserPopup() {
    if (chooserPopup_) {
        auto* popup = static_cast<ChooserPopup*>(chooserPopup_.data());
        popup->dismissQuietly();
        popup->deleteLater();
    }
    chooserPopup_.clear();
    chooser_ = nullptr;
}

void PresetEditor::syncChooser() {
    // One chooser at a time, on the rule `choosing` names; none in pictures.
    const bool wanted = choosing_ && *choosing_ < ruleRows_.size() && !snapshotMode_;
    if (!wanted) {
        closeChooserPopup();
        return;
    }
    const std::size_t index = *choosing_;
    // Already made for this rule: returning here lets a refresh() pass without closing and
    // reopening the popup under the user.
    if (chooserPopup_ && chooserIndex_ == index) {
        return;
    }
    closeChooserPopup();
    // index is captured by value, because choosing_ can be cleared or point to another rule by the
    // time the popup reports.
    auto* popup = new ChooserPopup(this, [this, index] { chooserDismissed(index); });
    auto* layout = new QVBoxLayout(popup);
    layout->setContentsMargins(0, 0, 0, 0);
    chooser_ = new SensorChooser(
        readings_, draft_.rules[index].sensor, theme_, settings_,
        [this, index](const std::string& name) { pickSensor(index, name); }, popup);
    layout->addWidget(chooser_);
    chooserPopup_ = popup;
    chooserIndex_ = index;
    QWidget* chip = ruleRows_[index]->sensorChip();
    QPoint at = chip->mapToGlobal(QPoint(0, chip->height() + 6));
    // The popup needs its final size before its width and height are used to place it.
    popup->adjustSize();
    if (const QScreen* screen = chip->screen()) {
        const QRect area = screen->availableGeometry();
        // With the right edge at 1919 and a popup 260 wide, a chip at x 1800 gets its popup at
        // 1659.
        at.setX(std::min(at.x(), area.right() - popup->width()));
        // A chip at y 700 and 24 high puts the popup at 730. If the popup is 300 high and the
        // bottom is at 1000, it does not fit, so it goes above the chip, at 700 − 300 − 6 = 394.
        if (at.y() + popup->height() > area.bottom()) {
            at.setY(chip->mapToGlobal(QPoint(0, 0)).y() - popup->height() - 6);
        }
    }
    popup->move(at);
    popup->show();
}

// Wrapped labels make the height depend on the width, so it is asked for at the one width the
// sheet has.
QSize PresetEditor::sizeHint() const {
    const QLayout* column = layout();
    const int h = column->hasHeightForWidth() ? column->totalHeightForWidth(sheetWidth)
                                              : column->totalSizeHint().height();
    return {sheetWidth, h};
}

QSize PresetEditor::minimumSizeHint() const {
    // One width, so its least height is what it needs at that width: counted at their narrowest, its
    // wrapped notes would ask for more, and a scroller around it would show a bar for nothing.
    return {QWidget::minimumSizeHint().width(), sizeHint().height()};
}

void PresetEditor::paintEvent(QPaintEvent* /*event*/) {
    QPainter p(this);
    p.fillRect(rect(), theme_.card);
}

} // namespace norlo
