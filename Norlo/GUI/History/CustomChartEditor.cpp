/*
 * Builds the dialog that edits one custom chart and keeps its preview in step with the edits. The
 * widgets write into draft_, then refreshSeries asks the preview callback for new values where the
 * line is affected, and refreshStates derives titles, enabled states and the limit note from the
 * draft. PreviewCard holds no chart data and asks the editor for its text and line at each paint.
 * Two springs drive the motion, one fading the reading field and one morphing the line. Saving,
 * deleting and cancelling are handed to callbacks, and the draft reaches the caller only through
 * onSave.
 */
#include "Norlo/GUI/History/CustomChartEditor.h"

#include "Norlo/GUI/Kit/QtText.h"
#include <algorithm>

#include <cmath>

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include "Norlo/AppCore/Settings/AppSettings.h"
#include "Norlo/GUI/History/ChartEditorRules.h"
#include "Norlo/GUI/History/SensorPicker.h"
#include "Norlo/GUI/History/SeriesMorph.h"
#include "Norlo/GUI/History/TextButton.h"
#include "Norlo/GUI/Kit/Fonts.h"
#include "Norlo/GUI/Kit/GlyphButton.h"
#include "Norlo/GUI/Kit/Motion.h"
#include "Norlo/GUI/Kit/PlainButtons.h"
#include "Norlo/GUI/Kit/RollingDigits.h"
#include "Norlo/GUI/Kit/SegmentedRow.h"
#include "Norlo/GUI/Kit/Shapes.h"
#include "Norlo/GUI/Kit/WellBox.h"
#include "NorloCore/Localization.h"
#include "NorloCore/StripSeries.h"

namespace norlo {

namespace {

// The label has no parent yet; it gets one when field() puts it in a layout.
QLabel* fieldTitle(const QString& text, const Theme& theme) {
    auto* label = new QLabel(text);
    QFont f = Fonts::mono(11);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.9);
    label->setFont(f);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, theme.textSecondary);
    label->setPalette(pal);
    return label;
}

// Adding the title and content to the layout makes box their parent, so they are destroyed with
// it. The box itself has no parent until the caller adds it to a layout.
QWidget* field(QLabel* title, QWidget* content) {
    auto* box = new QWidget;
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(7);
    v->addWidget(title);
    v->addWidget(content);
    return box;
}

void setInk(QWidget* w, const QColor& ink) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, ink);
    w->setPalette(pal);
}

} // namespace

// Paints the preview: a caption and live value on one line, with the chart or a message beneath.
// It reads the editor's state while painting, so a change shows only after update() is called on
// it.
class CustomChartEditor::PreviewCard : public QWidget {
public:
    static constexpr int chartHeight = 54;

    explicit PreviewCard(CustomChartEditor* editor)
        : QWidget(editor), editor_(editor), value_(new RollingFigures(this)) {
        const QFontMetricsF caption(Fonts::mono(15, QFont::Medium));
        // Adds up the same parts paintEvent lays out: 12 of padding, the text line, a gap of 6,
        // the chart and 12 of padding. With a text height of 20 that makes 104. Changing a gap in
        // one place means changing it in the other.
        setFixedHeight(int(12 + caption.height() + 6 + chartHeight + 12));
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        const Theme& theme = editor_->theme_;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A pen 1 wide is centred on its path, so the half-pixel inset keeps the border inside the
        // widget. At a width of 300 the path runs from 0.5 to 299.5 and the stroke covers 0 to
        // 300.
        const QPainterPath shape = continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 9);
        p.fillPath(shape, theme.card);
        p.setPen(QPen(theme.hairline, 1));
        p.drawPath(shape);

        const QRectF content = QRectF(rect()).adjusted(12, 12, -12, -12);
        const QFont valueFont = Fonts::mono(15, QFont::Medium);
        const QFontMetricsF mv(valueFont);
        const double baseline = content.top() + mv.ascent();
        const QString value = editor_->previewValueText();
        // The dash is what previewValueText returns for a value that isn't finite. Both places
        // must use the same character, or a missing value is drawn in the primary colour.
        const bool finite = value != QStringLiteral("\u2014");
        p.setFont(valueFont);
        p.setPen(finite ? theme.textPrimary : theme.textSecondary);
        const double valueWidth = mv.horizontalAdvance(value);
        value_->paint(p, 0, QPointF(content.right() - valueWidth, baseline), value, Qt::AlignRight);
        const QFont captionFont = Fonts::system(11);
        const QFontMetricsF mc(captionFont);
        p.setFont(captionFont);
        p.setPen(theme.textSecondary);
        // The caption gets what the value leaves, less a gap of 8: with 400 of content and a value
        // 50 wide, it is elided at 342. It sits on the value's baseline although its font is
        // smaller.
        p.drawText(QPointF(content.left(), baseline), mc.elidedText(editor_->previewCaption(), Qt::ElideRight,
                                                                    content.width() - valueWidth - 8));

        const QRectF chart(content.left(), content.top() + mv.height() + 6, content.width(), chartHeight);
        const QString message = editor_->previewMessage();
        // An empty message means there is a line to draw. The message uses the caption's font and
        // colour, which are still set on the painter.
        if (!message.isEmpty()) {
            p.drawText(chart, Qt::AlignCenter, message);
            return;
        }
        const std::vector<double> line = editor_->previewLine();
        // The range comes from the series being morphed to, not from the line in between, so the
        // vertical scale stays put while the line moves. Early in a morph some values can
        // therefore fall outside the range.
        const ChartDomain domain = chartDomain(editor_->displayed());
        const QPainterPath path = MorphingSeriesShape{line, domain.lo, domain.hi, false}
                                      .path(chart.size())
                                      .translated(chart.topLeft());
        QPen pen(Theme::chartColor(editor_->draft_.paletteIndex), 1.6, Qt::SolidLine, Qt::FlatCap,
                 Qt::MiterJoin);
        pen.setMiterLimit(10);
        p.strokePath(path, pen);
    }

private:
    CustomChartEditor* editor_;
    RollingFigures* value_;
};

// Builds the form from top to bottom and fills it in at the end. refreshSeries and refreshStates
// use the preview card, the reading field, the Save button and the limit note without null checks,
// so they may run only once those exist.
CustomChartEditor::CustomChartEditor(const CustomChart& draft, const Theme& theme,
                                     const std::vector<SensorReading>& readings, bool isNew,
                                     std::size_t storedCharts,
                                     std::function<std::vector<double>(const CustomChart&)> preview,
                                     AppSettings* settings, QWidget* parent)
    : QDialog(parent), draft_(draft), theme_(theme), readings_(readings), isNew_(isNew),
      storedCharts_(storedCharts), preview_(std::move(preview)),
      settings_(settings != nullptr ? *settings : AppSettings::shared()),
      snapshotMode_(qEnvironmentVariableIsSet("NORLO_SNAPSHOT")), readingFade_(new SpringAnimation(this)),
      morph_(new SpringAnimation(this)) {
    setWindowTitle(toQString(ChartEditorRules::title(isNew_)));
    setFixedWidth(sheetWidth);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, theme_.canvas);
    setPalette(pal);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(18);

    // Header.
    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    auto* title = new QLabel(toQString(ChartEditorRules::title(isNew_)));
    title->setFont(Fonts::system(16, QFont::DemiBold));
    setInk(title, theme_.textPrimary);
    header->addWidget(title);
    header->addStretch(1);
    auto* close = new GlyphButton("xmark", 12, 28, toQString(L("Close")), this);
    close->setInk(theme_.textSecondary);
    close->setRing(theme_.accent);
    // The button only reports the wish to close; whoever set onCancel has to close the dialog.
    connect(close, &QAbstractButton::clicked, this, [this] {
        if (onCancel) {
            onCancel();
        }
    });
    header->addWidget(close);
    layout->addLayout(header);

    // NAME.
    auto* nameBox = new WellBox(theme_, 9);
    nameBox->setFixedHeight(38);
    // In snapshot mode the name is painted as text and no QLineEdit is created, which is why other
    // methods test nameField_ for null. The lambda reads draft_ when it paints, not when it is set
    // up.
    if (snapshotMode_) {
        nameBox->extra = [this, nameBox](QPainter& p) {
            p.setFont(Fonts::system(14, QFont::Medium));
            const bool empty = draft_.name.empty();
            p.setPen(empty ? theme_.textSecondary : theme_.textPrimary);
            p.drawText(QRectF(12, 0, nameBox->width() - 24, nameBox->height()),
                       Qt::AlignLeft | Qt::AlignVCenter,
                       empty ? toQString(ChartEditorRules::unnamedPlaceholder(draft_, readings_))
                             : toQString(draft_.name));
        };
    } else {
        auto* row = new QHBoxLayout(nameBox);
        row->setContentsMargins(12, 0, 12, 0);
        nameField_ = new QLineEdit(toQString(draft_.name));
        nameField_->setFrame(false);
        nameField_->setFont(Fonts::system(14, QFont::Medium));
        nameField_->setAccessibleName(toQString(L("NAME")));
        QPalette np = nameField_->palette();
        np.setColor(QPalette::Base, Qt::transparent);
        np.setColor(QPalette::Text, theme_.textPrimary);
        np.setColor(QPalette::PlaceholderText, theme_.textSecondary);
        nameField_->setPalette(np);
        row->addWidget(nameField_);
        // textEdited fires for the user's typing but not for setText, so setName can fill the
        // field without coming back through here.
        connect(nameField_, &QLineEdit::textEdited, this, [this](const QString& text) {
            draft_.name = text.toStdString();
            refreshStates();
        });
    }
    layout->addWidget(field(fieldTitle(toQString(L("NAME")), theme_), nameBox));

    // SENSORS.
    picker_ = new SensorPicker(theme_, snapshotMode_);
    picker_->setUnit(settings_.temperatureUnit());
    picker_->setReadings(readings_);
    picker_->setKeys(draft_.keys);
    // The draft must take the new keys first, because both refreshes read it. The line changes at
    // once here; only a change of reading morphs it.
    picker_->keysChanged = [this](const std::vector<std::string>& keys) {
        draft_.keys = keys;
        refreshSeries(false);
        refreshStates();
    };
    sensorsTitle_ = fieldTitle(toQString(ChartEditorRules::sensorsTitle(draft_.keys.size())), theme_);
    layout->addWidget(field(sensorsTitle_, picker_));

    // READING.
    QStringList options;
    for (ChartReading r : ChartReadings::allCases) {
        options << toQString(ChartReadings::label(r));
    }
    // The first segment stays selected if the draft's reading is not among the listed cases.
    int selected = 0;
    for (std::size_t i = 0; i < ChartReadings::allCases.size(); ++i) {
        if (ChartReadings::allCases[i] == draft_.reading) {
            selected = int(i);
        }
    }
    // The row reports a position, which is turned back into a reading through the same array that
    // supplied the labels, so the two stay in the same order. An index outside the array is
    // ignored.
    readingRow_ = new SegmentedRow(options, 0, selected, [this](int index) {
        if (index >= 0 && std::size_t(index) < ChartReadings::allCases.size()) {
            setReading(ChartReadings::allCases[std::size_t(index)]);
        }
    });
    readingRow_->setTheme(theme_);
    readingTitle_ = fieldTitle(toQString(L("READING")), theme_);
    // The field's title names the choices for a screen reader too.
    readingRow_->setAccessibleName(readingTitle_->text());
    readingField_ = field(readingTitle_, readingRow_);
    // Starts at the final value, so the field does not fade as the dialog opens. The signal is
    // connected only afterwards, hence the direct call that applies the first opacity.
    readingFade_->jumpTo(ChartEditorRules::readingEnabled(draft_) ? 1 : ChartEditorRules::disabledOpacity);
    applyReadingOpacity();
    connect(readingFade_, &SpringAnimation::valueChanged, this, [this] { applyReadingOpacity(); });
    layout->addWidget(readingField_, 0, Qt::AlignLeft);

    // PREVIEW.
    previewCard_ = new PreviewCard(this);
    layout->addWidget(field(fieldTitle(toQString(L("PREVIEW")), theme_), previewCard_));
    // At 1 the morph is over and previewLine returns the series as it is.
    morph_->jumpTo(1);
    connect(morph_, &SpringAnimation::valueChanged, previewCard_, [this] { previewCard_->update(); });

    // Footer.
    auto* footer = new QWidget;
    auto* footerLayout = new QVBoxLayout(footer);
    footerLayout->setContentsMargins(0, 0, 0, 0);
    footerLayout->setSpacing(14);
    auto* rule = new QWidget;
    rule->setFixedHeight(1);
    rule->setAutoFillBackground(true);
    QPalette rp = rule->palette();
    rp.setColor(QPalette::Window, theme_.hairline);
    rule->setPalette(rp);
    footerLayout->addWidget(rule);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(14);
    // A new chart is not stored yet, so it gets no Delete button.
    if (!isNew_) {
        delete_ = new TextButton(toQString(L("Delete chart")), Fonts::system(13, QFont::Medium));
        delete_->setInk(theme_.hot);
        delete_->setRing(theme_.accent);
        connect(delete_, &QAbstractButton::clicked, this, [this] {
            if (onDelete) {
                onDelete();
            }
        });
        buttons->addWidget(delete_);
    }
    // Built for new and stored charts alike; refreshStates decides whether it shows.
    limitNote_ = new QLabel(
        toQString(L("%@ charts is the most History holds", {std::to_string(CustomChart::maxCharts)})));
    limitNote_->setFont(Fonts::system(12));
    setInk(limitNote_, theme_.wheat);
    buttons->addWidget(limitNote_);
    buttons->addStretch(1);
    cancel_ = new TextButton(toQString(L("Cancel")), Fonts::system(13, QFont::Medium));
    cancel_->setInk(theme_.textSecondary);
    cancel_->setRing(theme_.accent);
    cancel_->setPadding(14, 34);
    connect(cancel_, &QAbstractButton::clicked, this, [this] {
        if (onCancel) {
            onCancel();
        }
    });
    buttons->addWidget(cancel_);
    save_ =
        new TextButton(toQString(ChartEditorRules::saveTitle(isNew_)), Fonts::system(13, QFont::DemiBold));
    save_->setInk(theme_.onAccent);
    save_->setRing(theme_.onAccent);
    save_->setPadding(20, 34);
    connect(save_, &QAbstractButton::clicked, this, [this] {
        // Asks the rule again at the click instead of relying on the button's enabled state, so
        // onSave is not called with a draft the rule turns down. The dialog does not close itself
        // here.
        if (ChartEditorRules::saveEnabled(draft_, isNew_, storedCharts_) && onSave) {
            onSave(draft_);
        }
    });
    buttons->addWidget(save_);
    setDefaultButton(this, save_);
    footerLayout->addLayout(buttons);
    layout->addWidget(footer);

    // Snapshot mode fetches the series directly and leaves the morph at 1, where it was set above.
    if (snapshotMode_) {
        series_ = preview_ ? preview_(draft_) : std::vector<double>{};
    } else {
        refreshSeries(false);
    }
    refreshStates();
    // A user begins with the name: the sheet opens with the keyboard there, not on the close button
    // first in the Tab order (whose ring would then show before any key was pressed).
    if (nameField_ != nullptr) {
        nameField_->setFocus(Qt::OtherFocusReason);
    }
    // The preview callback is not run again: displayed() applies the current unit to the stored
    // series at each paint, so a repaint is enough.
    connect(&settings_, &AppSettings::temperatureUnitChanged, this, [this] {
        picker_->setUnit(settings_.temperatureUnit());
        previewCard_->update();
    });
}

CustomChartEditor::~CustomChartEditor() = default;

QWidget* CustomChartEditor::previewCard() const {
    return previewCard_;
}

// QDialog sends both Escape and the window's close through reject(), so one override covers them.
// When onCancel is set the base class is not called, and the dialog stays open until the handler
// closes it.
void CustomChartEditor::reject() {
    // Escape and the window's own close: the screen decides; without it, the dialog just closes.
    if (onCancel) {
        onCancel();
    } else {
        QDialog::reject();
    }
}

// Equal readings return early, which also leaves a running morph alone; changed ones end it, since
// refreshSeries(false) jumps to the final line.
void CustomChartEditor::setReadings(const std::vector<SensorReading>& readings) {
    if (readings_ == readings) {
        return;
    }
    readings_ = readings;
    picker_->setReadings(readings_);
    refreshSeries(false);
    refreshStates();
}

// The count decides whether a new chart still fits, so the Save button and the limit note are
// worked out again.
void CustomChartEditor::setStoredCharts(std::size_t count) {
    storedCharts_ = count;
    refreshStates();
}

// Sets the draft itself because setText does not emit textEdited, the signal that updates the
// draft when the user types.
void CustomChartEditor::setName(const std::string& name) {
    draft_.name = name;
    if (nameField_ != nullptr) {
        nameField_->setText(toQString(name));
    }
    refreshStates();
}

// Serves both the segmented row and outside callers. The draft changes before the row is updated,
// so if the row reported the same choice back, the check at the top would end the call there.
void CustomChartEditor::setReading(ChartReading reading) {
    if (draft_.reading == reading) {
        return;
    }
    draft_.reading = reading;
    int index = 0;
    for (std::size_t i = 0; i < ChartReadings::allCases.size(); ++i) {
        if (ChartReadings::allCases[i] == reading) {
            index = int(i);
        }
    }
    readingRow_->setSelectedIndex(index);
    refreshSeries(true);
    refreshStates();
}

std::vector<double> CustomChartEditor::displayed() const {
    return ChartEditorRules::displaySeries(series_, settings_.temperatureUnit());
}

// Replaces the series and either morphs to it or shows it at once. A morph needs at least two
// points on both sides; going from a message to a line, or back, has no shape to start from.
void CustomChartEditor::refreshSeries(bool morph) {
    // Must be read before series_ is replaced. During a morph this is the line currently on
    // screen, so a second change of reading carries on from there without a jump.
    const std::vector<double> before = previewLine();
    series_ = preview_ ? preview_(draft_) : std::vector<double>{};
    if (morph && before.size() >= 2 && series_.size() >= 2) {
        morphFrom_ = before;
        // Back to 0 first, then towards 1: with the value still at 1 there would be nothing to
        // animate.
        morph_->jumpTo(0);
        morph_->setTarget(1);
    } else {
        morph_->jumpTo(1);
    }
    previewCard_->update();
}

// Between the springs' start and rest the result is a blend of the old line and the new one, so it
// can differ from displayed(). Once settled, the two are the same.
std::vector<double> CustomChartEditor::previewLine() const {
    std::vector<double> line = displayed();
    if (!morph_->isSettled() && !morphFrom_.empty()) {
        return interpolated(SeriesVector{morphFrom_}, SeriesVector{line}, morph_->value()).values;
    }
    return line;
}

QString CustomChartEditor::previewCaption() const {
    return toQString(ChartEditorRules::caption(draft_, readings_));
}

// The dash covers NaN and infinity, for example when no usable reading is left. Unlike the line,
// this figure comes from the sensor readings and not from the series.
QString CustomChartEditor::previewValueText() const {
    const double value = ChartEditorRules::previewValue(draft_, readings_);
    if (!std::isfinite(value)) {
        return QStringLiteral("\u2014");
    }
    return toQString(formatTemperature(settings_.temperatureUnit(), value, 1));
}

// A line needs two points, so with 0 or 1 values the card shows a message instead.
QString CustomChartEditor::previewMessage() const {
    return series_.size() < 2 ? toQString(ChartEditorRules::emptyPreviewMessage(draft_)) : QString();
}

void CustomChartEditor::applyReadingOpacity() {
    // The field drawn at an opacity: its colours faded, so it shows the same in a window and in a render.
    // The spring overshoots a little past 1 (and under 0): an opacity stays within 0…1.
    const double opacity = std::clamp(readingFade_->value(), 0.0, 1.0);
    // Starts again from the full colours at each step. Fading the already faded ones would
    // multiply: 0.5 followed by 0.4 would leave 0.2 instead of 0.4.
    fadedTheme_ = theme_;
    for (QColor* c : {&fadedTheme_.canvas, &fadedTheme_.card, &fadedTheme_.well, &fadedTheme_.plotWell,
                      &fadedTheme_.chipBg, &fadedTheme_.textPrimary, &fadedTheme_.textSecondary,
                      &fadedTheme_.accent, &fadedTheme_.accentSoft, &fadedTheme_.wheat, &fadedTheme_.hairline,
                      &fadedTheme_.gridline, &fadedTheme_.onAccent}) {
        // Multiplies the colour's own alpha, so one that is already translucent stays so in
        // proportion: 0.2 at half opacity becomes 0.1.
        c->setAlphaF(float(c->alphaF() * opacity));
    }
    readingRow_->setTheme(fadedTheme_);
    setInk(readingTitle_, fadedTheme_.textSecondary);
    readingRow_->update();
}

// The spring's raw value, which can pass slightly beyond the 0 to 1 range that the drawing is held
// to.
double CustomChartEditor::readingOpacity() const {
    return readingFade_->value();
}

// Derives the widgets' state afresh from the draft, the readings and the stored count, so it can
// be called after any change and repeated without harm. It does not fetch the series; when that is
// affected, refreshSeries has to run as well.
void CustomChartEditor::refreshStates() {
    sensorsTitle_->setText(toQString(ChartEditorRules::sensorsTitle(draft_.keys.size())));
    if (nameField_ != nullptr) {
        nameField_->setPlaceholderText(toQString(ChartEditorRules::unnamedPlaceholder(draft_, readings_)));
    }
    const bool readingOn = ChartEditorRules::readingEnabled(draft_);
    readingField_->setEnabled(readingOn);
    // Sets a target instead of jumping, so the field fades while its enabled state switches at
    // once.
    readingFade_->setTarget(readingOn ? 1 : ChartEditorRules::disabledOpacity);
    const bool canSave = ChartEditorRules::saveEnabled(draft_, isNew_, storedCharts_);
    save_->setEnabled(canSave);
    QColor idle = theme_.textSecondary;
    // Scales the alpha the colour already has: 1 becomes 0.4, and 0.5 becomes 0.2.
    idle.setAlphaF(idle.alphaF() * 0.4F);
    save_->setFill(canSave ? theme_.accent : idle, 9);
    limitNote_->setVisible(ChartEditorRules::atChartLimit(isNew_, storedCharts_));
    // The caption and the live value also depend on the draft and the readings, so the card is
    // repainted even when the series stays the same.
    previewCard_->update();
}

} // namespace norlo
