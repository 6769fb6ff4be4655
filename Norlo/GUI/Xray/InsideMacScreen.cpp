/*
 * Builds the overview screen and keeps it in step with the model, the settings and the chosen
 * chassis. The constructor makes the widgets once; after that, signals drive the refresh methods,
 * and clicks only write to the model or the selection, whose own signals bring the change back.
 * refresh() compares the resolved chassis family and fan count with those last drawn and replaces
 * the drawing only when one differs. Colours go separately through applyTheme(), which recolours
 * the existing widgets. The picker, the subtitle and the demonstration button are optional, so
 * their pointers may be null.
 */
#include "Norlo/GUI/Xray/InsideMacScreen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QVBoxLayout>

#include "Norlo/AppCore/Settings/AppSettings.h"
#include "Norlo/GUI/Kit/Blur.h"
#include "Norlo/GUI/Kit/FocusRing.h"
#include "Norlo/GUI/Kit/PlainButtons.h"
#include "Norlo/GUI/Kit/ScreenContext.h"
#include "Norlo/GUI/Kit/ScreenEnvironment.h"
#include "Norlo/GUI/Kit/Shapes.h"
#include "Norlo/GUI/Kit/Theme.h"
#include "Norlo/GUI/Xray/ChassisSelectionModel.h"
#include "Norlo/GUI/Xray/XrayChipRow.h"
#include "Norlo/GUI/Xray/XrayInk.h"
#include "Norlo/GUI/Xray/XraySchematic.h"
#include "Norlo/GUI/Xray/XraySchematicFrame.h"
#include "NorloCore/ChassisSelection.h"
#include "NorloCore/Localization.h"
#include "NorloCore/TemperatureUnit.h"

namespace norlo {

namespace {

// The demonstration's flat push button: the style's face, with the window's keyboard ring in place of the
// style's focus frame (which shows for a click too).
class SimulateButton : public QPushButton {
public:
    explicit SimulateButton(QWidget* parent) : QPushButton(parent) {}
    // The colour is read only while painting, hence the repaint.
    void setRing(const QColor& ring) {
        ring_ = ring;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter p(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        option.state &= ~QStyle::State_HasFocus;
        p.drawControl(QStyle::CE_PushButton, option);
        if (hasKeyboardFocus(this)) {
            p.setRenderHint(QPainter::Antialiasing);
            drawFocusRing(p, QRectF(rect()), ringRadius, ring_);
        }
    }

private:
    static constexpr double ringRadius = 6;
    QColor ring_;
};

// Works on a copy of the base font, so the family and other traits stay and only size and weight
// change. The size is in pixels, not typographic points.
QFont pixelFont(const QFont& base, int size, QFont::Weight weight) {
    QFont f = base;
    f.setPixelSize(size);
    f.setWeight(weight);
    return f;
}

// The order must stay that of allCases: a picked index is looked up there, and refresh() marks a
// chip by its position there.
std::vector<QString> pickerLabels() {
    std::vector<QString> labels;
    for (ChassisFamily f : ChassisFamilies::allCases) {
        labels.push_back(InsideMacScreen::pickerLabel(f));
    }
    return labels;
}

// One label for each mode in the order of allAirflowModes(), which both the picked handler and
// refreshAirflow() index by.
std::vector<QString> airflowLabels() {
    std::vector<QString> labels;
    for (auto mode : allAirflowModes()) {
        labels.push_back(QString::fromStdString(label(mode)));
    }
    return labels;
}

// The card behind the header and the drawing; its shadow is painted by the screen.
class XrayCardBackground : public QWidget {
public:
    explicit XrayCardBackground(QWidget* parent) : QWidget(parent) {}
    // Borrowed, not owned, and read at each paint. Whoever sets it must also call update(), as
    // applyTheme() does.
    const Theme* theme = &Theme::dark();

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing, true);
        // The half point inset puts the 1 point hairline on whole pixels inside the widget, where
        // a path along its very edge would lose half the line.
        const QPainterPath shape =
            continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), InsideMacScreen::cardCorner);
        p.fillPath(shape, theme->card);
        p.strokePath(shape, QPen(theme->hairline, 1));
    }
};

} // namespace

// Reads the identifier of the machine it runs on and leaves the rest to the other constructor.
InsideMacScreen::InsideMacScreen(SheetModel& model, AppSettings& settings, ChassisSelectionModel& selection,
                                 bool darkScheme, bool demo, QWidget* parent)
    : InsideMacScreen(model, settings, selection, darkScheme, demo, ChassisSelection::hardwareIdentifier(),
                      parent) {}

// The card, the airflow row and the frame are made whatever the arguments, and must exist before
// applyTheme() and refresh() run at the end, as those use them without a null check. The model,
// settings and selection are held by reference and must outlive the screen.
InsideMacScreen::InsideMacScreen(SheetModel& model, AppSettings& settings, ChassisSelectionModel& selection,
                                 bool darkScheme, bool demo, std::optional<std::string> hardwareIdentifier,
                                 QWidget* parent)
    : QWidget(parent), model_(model), settings_(settings), selection_(selection), dark_(darkScheme),
      identifier_(std::move(hardwareIdentifier)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, spacing); // room for the card's shadow
    outer->setSpacing(spacing);

    auto* card = new XrayCardBackground(this);
    card_ = card;
    auto* column = new QVBoxLayout(card_);
    column->setContentsMargins(18, 18, 18, 14);
    column->setSpacing(spacing);

    auto* header = new QHBoxLayout();
    header->setContentsMargins(2, 0, 2, 0);
    header->setSpacing(12);
    // A machine without an SMC driver (a PC) is shown a simulated Mac, not its own insides.
    const bool standIn = model.service().isSimulated() && model.service().machineNote().has_value();
    title_ = new QLabel(
        QString::fromStdString(standIn ? L("Inside the simulated Mac") : L("Inside this Mac")), card_);
    title_->setFont(pixelFont(font(), 16, QFont::DemiBold));
    header->addWidget(title_, 0, Qt::AlignVCenter);
    // Either the picker or the subtitle is made, never both. The other pointer stays null, which
    // is why later code tests each before use.
    if (selection_.showsPicker()) {
        picker_ = new XrayChipRow(pickerLabels(), 8, QString::fromStdString(L("Chassis")), card_);
        header->addWidget(picker_, 0, Qt::AlignVCenter);
        // Only the preview is set here; the drawing and the chip's mark follow when previewChanged
        // reaches refresh().
        connect(picker_, &XrayChipRow::picked, this, [this](int index) {
            selection_.setPreview(ChassisFamilies::allCases.at(static_cast<std::size_t>(index)));
        });
    } else {
        subtitle_ = new QLabel(card_);
        subtitle_->setFont(pixelFont(font(), 12, QFont::Normal));
        header->addWidget(subtitle_, 0, Qt::AlignVCenter);
    }
    // Takes up the spare width, so the airflow row sits at the header's right end.
    header->addStretch(1);
    airflow_ = new XrayChipRow(airflowLabels(), 10, QString::fromStdString(L("Airflow detail")), card_);
    header->addWidget(airflow_, 0, Qt::AlignVCenter);
    connect(airflow_, &XrayChipRow::picked, this, [this](int index) {
        const auto modes = allAirflowModes();
        // The sign is tested before the cast, since a negative index would turn into a huge
        // unsigned one.
        if (index >= 0 && static_cast<std::size_t>(index) < modes.size()) {
            model_.setAirflowMode(modes[static_cast<std::size_t>(index)]);
        }
    });
    column->addLayout(header);

    frame_ = new XraySchematicFrame(card_);
    column->addWidget(frame_, 0);
    // Room the card has beyond its rows (for a turn, while a chassis of another shape replaces the old
    // and the card has not yet taken its new height) goes below them: the header stays where it is.
    column->addStretch(1);
    outer->addWidget(card_, 0);

    if (demo) {
        simulate_ = new SimulateButton(this);
        simulate_->setFlat(true);
        simulate_->setCursor(Qt::PointingHandCursor);
        simulate_->setFont(pixelFont(font(), 12, QFont::Normal));
        outer->addWidget(simulate_, 0, Qt::AlignHCenter);
        connect(simulate_, &QPushButton::clicked, this, [this] { model_.simulateCritical(); });
        // The column gets a single stretch at its end, here below the button or further down when
        // there is no button. It takes the spare height, so the card stays at the top.
        outer->addStretch(1);
        // The button's text contains a temperature, so it is written again when the unit changes.
        connect(&settings_, &AppSettings::temperatureUnitChanged, this, [this] { refreshSimulate(); });
        refreshSimulate();
    }

    if (simulate_ == nullptr) {
        outer->addStretch(1);
    }
    connect(&model_, &SheetModel::changed, this, [this] { refresh(); });
    connect(&model_, &SheetModel::airflowModeChanged, this, [this] { refreshAirflow(); });
    connect(&selection_, &ChassisSelectionModel::previewChanged, this, [this] { refresh(); });
    // The theme comes first, so the frame has its colours before it receives a drawing. There is
    // no schematic yet at this point; refresh() then makes one because schematic_ is null, and
    // gives it the current scheme.
    applyTheme();
    refresh();
}

InsideMacScreen* InsideMacScreen::forWindow(const ScreenContext& context, QWidget* parent) {
    const ScreenEnvironment& environment = context.environment;
    auto* screen = new InsideMacScreen(context.model, context.settings, ChassisSelectionModel::shared(),
                                       environment.darkScheme(), environment.demo(), parent);
    // The screen is the connection's context, so the connection ends when the screen is destroyed.
    // The captured environment is the sender itself, so it exists whenever the lambda runs.
    QObject::connect(&environment, &ScreenEnvironment::themeChanged, screen,
                     [screen, &environment] { screen->setDarkScheme(environment.darkScheme()); });
    return screen;
}

// Asks the service for the count now, while fanCount_ holds the count last drawn. refresh() finds
// a change by comparing the two.
int InsideMacScreen::fanCount() const {
    return static_cast<int>(model_.service().fans().size());
}

// Only the laptop and neutral families look at the fan count. A laptop with 0 fans gets the line
// about the case, with 1 the singular "vent", with 2 the plural.
std::string InsideMacScreen::subtitle(ChassisFamily family, int fanCount) {
    switch (family) {
    case ChassisFamily::laptop:
        if (fanCount <= 0) {
            return L("no blowers fitted — heat leaves through the case");
        }
        return fanCount == 1 ? L("air in at the vent, out at the hinge")
                             : L("air in at the vents, out at the hinge");
    case ChassisFamily::imacChin:
        return L("air in at the bottom slot, out behind the panel");
    case ChassisFamily::miniSection:
        return L("air in under the front, out under the back");
    case ChassisFamily::studioSection:
        return L("air in through the base ring, out the back wall");
    case ChassisFamily::neutral:
        return fanCount <= 0 ? L("no blowers fitted — heat leaves through the case")
                             : L("air in at the base, out at the back");
    }
    // Reached only by a value outside the listed families. Without a default case, the compiler
    // can warn when a new family is left out.
    return {};
}

// These names are fixed literals that do not pass through L(), unlike the subtitles.
QString InsideMacScreen::pickerLabel(ChassisFamily family) {
    switch (family) {
    case ChassisFamily::laptop:
        return QStringLiteral("Laptop");
    case ChassisFamily::imacChin:
        return QStringLiteral("iMac");
    case ChassisFamily::miniSection:
        return QStringLiteral("mini");
    case ChassisFamily::studioSection:
        return QStringLiteral("Studio");
    case ChassisFamily::neutral:
        return QStringLiteral("Neutral");
    }
    return {};
}

void InsideMacScreen::refresh() {
    const int fans = fanCount();
    // The preview takes part in the choice, so the family drawn need not be this machine's own.
    const ChassisFamily family = ChassisFamilyRules::resolve(identifier_, fans, selection_.preview());
    const bool changed = schematic_ == nullptr || family != family_ || fans != fanCount_;
    // The model changes at every step of a figure's glide; the screen's own texts and marks follow the
    // chassis and its fans alone (the airflow mode has its own announcement), so most changes leave them.
    if (!changed) {
        return;
    }
    // Worked out before family_ is overwritten, or the two would always be equal. The first
    // drawing appears without animation, and so does a changed fan count: a laptop going from 2
    // fans to 1 is redrawn at once, while a switch from laptop to another family is animated.
    const bool animate = schematic_ != nullptr && family != family_;
    family_ = family;
    fanCount_ = fans;
    if (subtitle_ != nullptr) {
        subtitle_->setText(QString::fromStdString(subtitle(family, fans)));
    }
    if (picker_ != nullptr) {
        const auto& all = ChassisFamilies::allCases;
        // Marks the resolved family rather than the preview, so a chip is marked even when nothing
        // was picked.
        picker_->setMarked(static_cast<int>(std::find(all.begin(), all.end(), family) - all.begin()));
    }
    // Without fans there is no airflow detail to choose, so the control is hidden.
    airflow_->setVisible(fans != 0);
    refreshAirflow();
    // Comes after family_ and fanCount_ are stored, because it reads both.
    replaceSchematic(animate);
}

// The layout is needed here only for its aspect ratio, which the frame takes along with the
// drawing. The schematic is made without a parent and handed to the frame; schematic_ then points
// to the new one, which later scheme changes address.
void InsideMacScreen::replaceSchematic(bool animated) {
    const ChassisLayout layout = ChassisLayout::of(family_, fanCount_);
    schematic_ = makeXraySchematic(family_, model_, settings_, !dark_, nullptr);
    frame_->setContent(schematic_, layout.aspectRatio(), animated);
}

// The mark is taken from the model, not from the click, so a mode set elsewhere shows too. A mode
// missing from the list gives -1.
void InsideMacScreen::refreshAirflow() {
    const auto modes = allAirflowModes();
    const auto at = std::find(modes.begin(), modes.end(), model_.airflowMode());
    airflow_->setMarked(at == modes.end() ? -1 : static_cast<int>(at - modes.begin()));
}

void InsideMacScreen::refreshSimulate() {
    if (simulate_ == nullptr) {
        return;
    }
    // The 98 belongs to this text alone: the click calls simulateCritical() without passing a
    // figure.
    simulate_->setText(
        QString::fromStdString(L("Simulate %@", {formatTemperature(settings_.temperatureUnit(), 98, 0)})));
}

// Recolours the drawing in place instead of making a new one, so no replacement is animated. The
// schematic takes a light flag, hence the negation.
void InsideMacScreen::setDarkScheme(bool dark) {
    if (dark_ == dark) {
        return;
    }
    dark_ = dark;
    applyTheme();
    if (schematic_ != nullptr) {
        schematic_->setLightScheme(!dark_);
    }
}

void InsideMacScreen::applyTheme() {
    const Theme& theme = Theme::of(dark_);
    static_cast<XrayCardBackground*>(card_)->theme =
        &theme; // NOLINT(cppcoreguidelines-pro-type-static-cast-downcast): made in the constructor
    // Skips a null label, as the subtitle is when the picker is shown. The label's own palette is
    // changed and set back, so its other colour roles stay.
    auto colour = [](QLabel* label, const QColor& c) {
        if (label == nullptr) {
            return;
        }
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, c);
        label->setPalette(p);
    };
    colour(title_, theme.textPrimary);
    colour(subtitle_, theme.textSecondary);
    if (simulate_ != nullptr) {
        QPalette p = simulate_->palette();
        p.setColor(QPalette::ButtonText, theme.textSecondary);
        simulate_->setPalette(p);
        // The member is a plain QPushButton because the class is local to this file; the cast
        // holds as long as the constructor assigns nothing but a SimulateButton.
        static_cast<SimulateButton*>(simulate_)->setRing(theme.accent);
    }
    if (picker_ != nullptr) {
        picker_->setTheme(theme);
    }
    airflow_->setTheme(theme);
    frame_->setColours(theme.chassis, theme.card, XrayInk::at(XrayInk::of(!dark_).edge, 0.09));
    // Both repaints are needed: the card draws its fill and hairline from the theme, while its
    // shadow is drawn by the screen.
    card_->update();
    update();
}

void InsideMacScreen::paintEvent(QPaintEvent*) {
    // The card's shadow: radius 14, 8 points down.
    QPainter p(this);
    // The card is a child widget and paints over this, so only the part of the shadow that reaches
    // past its edges is seen, mostly in the 14 points kept free below.
    const QRectF card = QRectF(card_->geometry()).translated(0, 8);
    const QColor shadow = Theme::of(dark_).cardShadow;
    PaintKey key;
    // The key holds the values the drawing below uses, the card's rectangle and the shadow's
    // colour. Anything else the drawing comes to depend on must be added here, or an outdated
    // picture could be reused.
    key << card << shadow;
    shadow_.paint(p, QPointF(0, 0), size(), key.bytes(), [card, shadow](QPainter& q) {
        q.setRenderHint(QPainter::Antialiasing, true);
        GlowLayer::paint(q, 7, 1, card, [&](QPainter& layer) {
            // The same corner as the card's own background, so the shadow follows its outline.
            layer.fillPath(continuousRoundedRect(card, cardCorner), shadow);
        });
    });
}

} // namespace norlo
