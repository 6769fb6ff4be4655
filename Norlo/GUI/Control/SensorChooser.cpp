/*
 * Shows a searchable list of temperature sensors in folding groups and reports the name of a
 * clicked one through a callback. The readings pass through the text filter, are grouped into
 * sections, and become header and row buttons inside one content widget. Typing, a change of
 * temperature unit and a fold all lead to the same full rebuild, so the buttons hold fixed state
 * and are replaced, not updated. The lookup lists for rows and headers point into the current
 * content widget and are refilled with it, so a widget taken from them must not be kept across a
 * rebuild.
 */
#include "Norlo/GUI/Control/SensorChooser.h"

#include <algorithm>

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "Norlo/AppCore/Settings/AppSettings.h"
#include "Norlo/GUI/Control/ControlText.h"
#include "Norlo/GUI/Control/PresetChipGeometry.h"
#include "Norlo/GUI/Kit/Fonts.h"
#include "Norlo/GUI/Kit/Presence.h"
#include "Norlo/GUI/Kit/SensorSymbols.h"
#include "Norlo/GUI/Kit/Shapes.h"
#include "Norlo/GUI/Kit/Symbols.h"
#include "Norlo/GUI/Kit/TextFit.h"
#include "Norlo/GUI/Kit/Theme.h"
#include "NorloCore/Localization.h"
#include "NorloCore/SensorNaming.h"
#include "NorloCore/SensorSearch.h"
#include "NorloCore/TemperatureUnit.h"
#include "NorloCore/TextTrim.h"

namespace norlo {

namespace {

// A group's folding header.
class GroupHeader : public QAbstractButton {
public:
    // Folding state, count and marker are fixed here; a fold or a new query shows up because
    // rebuild makes a fresh header.
    GroupHeader(SensorGroup group, std::size_t count, bool folded, bool holdsChosen, const Theme& theme,
                QWidget* parent)
        : QAbstractButton(parent), group_(group), count_(count), folded_(folded), holdsChosen_(holdsChosen),
          theme_(theme) {
        setFixedHeight(22);
        setCursor(Qt::PointingHandCursor);
        // A button's default focus policy comes from the style; this one accepts both Tab and
        // click focus under any style.
        setFocusPolicy(Qt::StrongFocus);
        // The title is painted by hand and text() stays empty, so assistive tools need the name
        // set explicitly.
        setAccessibleName(QString::fromStdString(SensorGroups::label(group)));
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor ink = theme_.textSecondary;
        double x = 4;
        const double mid = height() / 2.0;
        p.save();
        // The origin moves to the middle of the 8-wide chevron, so it turns on its own centre:
        // pointing right when folded, down when open.
        p.translate(x + 4, mid);
        p.rotate(folded_ ? 0 : 90);
        Symbols::draw(p, "chevron.right", QRectF(-4, -4, 8, 8), ink);
        p.restore();
        x += 8 + 8;
        Symbols::draw(p, sensorGroupSymbol(group_), QRectF(x, mid - 5, 10, 10), ink);
        x += 10 + 8;
        QFont label = Fonts::number(10);
        label.setLetterSpacing(QFont::AbsoluteSpacing, 0.9);
        const QFontMetricsF lm(label);
        const QString title = QString::fromStdString(SensorGroups::label(group_)).toUpper();
        p.setFont(label);
        p.setPen(ink);
        // Centres the text on mid: with a height of 22, ascent 10 and descent 4, the baseline is
        // 11 + 3 = 14 and the text spans 4 to 18.
        const double baseline = mid + (lm.ascent() - lm.descent()) / 2;
        p.drawText(QPointF(x, baseline), title);
        x += lm.horizontalAdvance(title) + 8;
        p.setPen(faded(ink, 0.7));
        p.drawText(QPointF(x, baseline), QString::number(static_cast<qulonglong>(count_)));
        // A folded group has no rows and so no check mark; the dot tells that the chosen sensor is
        // inside. Its right edge stays 4 from the header's edge.
        if (folded_ && holdsChosen_) {
            p.setPen(Qt::NoPen);
            p.setBrush(theme_.accent);
            p.drawEllipse(QPointF(width() - 4 - 2.5, mid), 2.5, 2.5);
        }
    }

private:
    SensorGroup group_;
    std::size_t count_;
    bool folded_;
    bool holdsChosen_;
    const Theme& theme_;
};

// One reading: check mark, display name, key and temperature.
class ChooserRow : public QAbstractButton {
public:
    // The reading is copied and the unit is fixed, so a row keeps the temperature text it was
    // built with until the next rebuild.
    ChooserRow(const SensorReading& r, bool chosen, TemperatureUnit unit, const Theme& theme, QWidget* parent)
        : QAbstractButton(parent), reading_(r), chosen_(chosen), unit_(unit), theme_(theme) {
        setFixedHeight(26);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAccessibleName(QString::fromStdString(SensorNaming::display(r.name)));
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (chosen_) {
            p.fillPath(continuousRoundedRect(rect(), 6), theme_.accentSoft);
        }
        const double mid = height() / 2.0;
        double x = 6;
        if (chosen_) {
            Symbols::draw(p, "checkmark", QRectF(x + 1, mid - 4.5, 9, 9), theme_.accent);
        }
        // The check mark's space is skipped whether or not it was drawn, so all names start at x =
        // 25.
        x += 11 + 8;
        const QFont temp = Fonts::number(11);
        const QFont key = Fonts::number(10);
        const QString tempText = QString::fromStdString(formatTemperature(unit_, reading_.temp, 1));
        const QString keyText = QString::fromStdString(reading_.shownKey());
        const double right = width() - 6;
        const QFontMetricsF tm(temp);
        const QFontMetricsF km(key);
        const auto baseline = [&](const QFontMetricsF& m) { return mid + (m.ascent() - m.descent()) / 2; };
        p.setFont(temp);
        p.setPen(theme_.textSecondary);
        p.drawText(QPointF(right - tm.horizontalAdvance(tempText), baseline(tm)), tempText);
        // The temperature has a 62-wide column, right-aligned, with a gap of 8 before it, so the
        // keys of all rows end at the same x whatever the length of the temperature text.
        const double keyRight = right - 62 - 8;
        p.setFont(key);
        p.drawText(QPointF(keyRight - km.horizontalAdvance(keyText), baseline(km)), keyText);
        const QFont name = Fonts::system(12, chosen_ ? QFont::Medium : QFont::Normal);
        const QFontMetricsF nm(name);
        p.setFont(name);
        p.setPen(theme_.textPrimary);
        // The name gets what the right-hand columns leave. In a row 300 wide with a key 30 wide,
        // keyRight is 294 - 70 = 224 and the room is 224 - 30 - 6 - 25 = 163. The lower bound of 0
        // covers a key too wide for the row.
        const double room = std::max(0.0, keyRight - km.horizontalAdvance(keyText) - 6 - x);
        p.drawText(QPointF(x, baseline(nm)),
                   elidedRight(QString::fromStdString(SensorNaming::display(reading_.name)), name, room));
    }

private:
    SensorReading reading_;
    bool chosen_;
    TemperatureUnit unit_;
    const Theme& theme_;
};

} // namespace

std::vector<SensorReading> sensorChooserMatches(const std::vector<SensorReading>& readings,
                                                const std::string& query) {
    // A query of nothing but whitespace counts as no query and returns the full list.
    const std::string q(trimWhitespace(query));
    if (q.empty()) {
        return readings;
    }
    std::vector<SensorReading> out;
    for (const auto& r : readings) {
        const SensorGroup g = SensorGroups::of(r.key, r.name);
        // The shown name comes first, but the raw name, the key and the group's two texts can
        // match as well, so a sensor can be found by a word that its row doesn't show. Matches
        // keep the order of the input.
        const std::vector<std::string> candidates{SensorNaming::display(r.name), r.name, r.key,
                                                  SensorGroups::label(g), std::string(toString(g))};
        if (SensorSearch::matches(q, candidates)) {
            out.push_back(r);
        }
    }
    return out;
}

SensorGroup chosenSensorGroup(const std::vector<SensorReading>& readings, const std::string& chosen) {
    // The choice is stored by name, while grouping also wants the key. If no reading has that
    // name, the group is worked out from the name with an empty key; if several do, the first
    // one's key is used.
    const auto found =
        std::find_if(readings.begin(), readings.end(), [&](const auto& r) { return r.name == chosen; });
    return SensorGroups::of(found == readings.end() ? std::string() : found->key, chosen);
}

SensorChooser::SensorChooser(std::vector<SensorReading> readings, std::string chosen, const Theme& theme,
                             AppSettings& settings, std::function<void(const std::string&)> pick,
                             QWidget* parent)
    : QWidget(parent), readings_(std::move(readings)), chosen_(std::move(chosen)), theme_(theme),
      settings_(settings), pick_(std::move(pick)) {
    // Reads the members, as the parameters were moved from in the initialiser list. Every group
    // but the chosen sensor's starts folded.
    const SensorGroup open = chosenSensorGroup(readings_, chosen_);
    for (SensorGroup g : SensorGroups::allCases) {
        if (g != open) {
            collapsed_.insert(g);
        }
    }
    setFixedWidth(chooserWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(8);
    auto* searchRow = new QWidget(this);
    searchRow->setFixedHeight(32);
    auto* searchLayout = new QHBoxLayout(searchRow);
    // The left margin leaves room for the magnifier that paintEvent draws: 10 before it, 11 for
    // the glyph and 8 after. Change both places together.
    searchLayout->setContentsMargins(10 + 11 + 8, 0, 10, 0);
    field_ = new QLineEdit(searchRow);
    field_->setFrame(false);
    field_->setPlaceholderText(QString::fromStdString(L("Search sensors")));
    field_->setFont(Fonts::system(12));
    field_->setAccessibleName(QString::fromStdString(L("Search sensors")));
    QPalette palette = field_->palette();
    // A transparent base lets the rounded well painted by the chooser show behind the text.
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, theme.textPrimary);
    palette.setColor(QPalette::PlaceholderText, theme.textSecondary);
    field_->setPalette(palette);
    searchLayout->addWidget(field_);
    column->addWidget(searchRow);
    scroll_ = new QScrollArea(this);
    scroll_->setFixedHeight(listHeight);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (qEnvironmentVariableIsSet("NORLO_SNAPSHOT")) {
        scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff); // exported pictures show no scroller
    }
    scroll_->viewport()->setAutoFillBackground(false);
    // The list's well is painted by the chooser behind it: the scroll area itself stays transparent.
    QPalette clear = scroll_->palette();
    clear.setColor(QPalette::Window, Qt::transparent);
    clear.setColor(QPalette::Base, Qt::transparent);
    scroll_->setPalette(clear);
    scroll_->viewport()->setPalette(clear);
    column->addWidget(scroll_);
    connect(field_, &QLineEdit::textChanged, this, [this] { rebuild(); });
    // Rows format their temperature in the unit they were given, so a new unit needs new rows.
    connect(&settings_, &AppSettings::temperatureUnitChanged, this, [this] { rebuild(); });
    // Must come after field_ and scroll_ are set up, since rebuild reads the query from one and
    // puts the list into the other.
    rebuild();
}

std::string SensorChooser::trimmedQuery() const {
    return std::string(trimWhitespace(field_->text().toStdString()));
}

void SensorChooser::setQuery(const QString& query) {
    // A changed text emits textChanged, which rebuilds the list just as typing does.
    field_->setText(query);
}

bool SensorChooser::isFolded(SensorGroup group) const {
    // While there is a query every group counts as open, so no match is hidden. collapsed_ is left
    // as it was, and the earlier folding returns when the query is cleared.
    return trimmedQuery().empty() && collapsed_.contains(group);
}

void SensorChooser::toggleGroup(SensorGroup group) {
    // erase returns the number of entries removed: 1 means the group was folded and is now open, 0
    // means it was open and has to be added.
    if (!collapsed_.erase(group)) {
        collapsed_.insert(group);
    }
    // Rebuilt after the click that asked for it has finished with its header; the old list fades out over
    // the new one in the spring.
    QTimer::singleShot(0, this, [this] {
        const auto fade = PresenceTransition::fade();
        const auto spring = MotionTiming::standardSpring();
        if (content_ != nullptr) {
            // Has to run before rebuild, which deletes the old content when it sets the new one.
            transitionOut(content_, fade, spring);
        }
        rebuild();
        transitionIn(content_, fade, spring);
    });
}

QWidget* SensorChooser::row(const std::string& key) const {
    // Finds only rows that exist now: a sensor in a folded group or filtered out by the query
    // gives null.
    for (const auto& [k, w] : rows_) {
        if (k == key) {
            return w;
        }
    }
    return nullptr;
}

QWidget* SensorChooser::header(SensorGroup group) const {
    for (const auto& [g, w] : headers_) {
        if (g == group) {
            return w;
        }
    }
    return nullptr;
}

QSize SensorChooser::sizeHint() const {
    // Repeats the constructor's layout: top margin, search row, spacing, list and bottom margin,
    // so listHeight + 60. Keep it in step with those values.
    return {chooserWidth, 10 + 32 + 8 + listHeight + 10};
}

bool SensorChooser::showsNoMatch() const {
    return noMatch_ != nullptr;
}

void SensorChooser::rebuild() {
    // These pointers refer to the content about to be replaced, so they are dropped before the new
    // widgets are recorded.
    rows_.clear();
    headers_.clear();
    noMatch_ = nullptr;
    // Made without a parent, because setWidget below takes ownership.
    content_ = new QWidget;
    content_->setAutoFillBackground(false);
    // QScrollArea::setWidget turns autoFillBackground on again, so it is this palette's
    // transparent Window colour that keeps the painted well visible.
    content_->setPalette(scroll_->palette());
    auto* list = new QVBoxLayout(content_);
    list->setContentsMargins(6, 6, 6, 6);
    list->setSpacing(8);
    const auto visible = sensorChooserMatches(readings_, field_->text().toStdString());
    // Grouping works on the filtered readings, so the count in each header is the number of
    // matches while a query is active.
    const auto sections = SensorGroups::group<SensorReading>(
        visible, [](const SensorReading& r) { return r.key; }, [](const SensorReading& r) { return r.name; },
        [](const SensorReading& r) { return r.temp; });
    const TemperatureUnit unit = settings_.temperatureUnit();
    for (const auto& section : sections) {
        auto* block = new QVBoxLayout;
        block->setSpacing(3);
        const bool folded = isFolded(section.group);
        const bool holdsChosen = std::any_of(section.readings.begin(), section.readings.end(),
                                             [&](const auto& r) { return r.name == chosen_; });
        auto* head =
            new GroupHeader(section.group, section.readings.size(), folded, holdsChosen, theme_, content_);
        // Copied for the click handler, because section is gone by the time the header is clicked.
        // The row's name below is copied for the same reason.
        const SensorGroup g = section.group;
        connect(head, &QAbstractButton::clicked, this, [this, g] { toggleGroup(g); });
        headers_.emplace_back(g, head);
        block->addWidget(head);
        if (!folded) {
            for (const auto& r : section.readings) {
                auto* rowButton = new ChooserRow(r, r.name == chosen_, unit, theme_, content_);
                const std::string name = r.name;
                connect(rowButton, &QAbstractButton::clicked, this, [this, name] {
                    // Calling an empty std::function would throw, so a chooser without a callback
                    // ignores the click.
                    if (pick_) {
                        pick_(name);
                    }
                });
                rows_.emplace_back(r.key, rowButton);
                block->addWidget(rowButton);
            }
        }
        list->addLayout(block);
    }
    if (sections.empty()) {
        auto* none =
            wrappedLabel(L("No sensor matches that"), Fonts::system(12), theme_.textSecondary, content_);
        none->setContentsMargins(8, 8, 8, 8);
        list->addWidget(none);
        noMatch_ = none;
    }
    // The scroll area stretches the content to at least the viewport's height; the stretch takes
    // the surplus and keeps short lists at the top.
    list->addStretch(1);
    scroll_->setWidget(content_); // deletes the previous content
}

void SensorChooser::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Typing searches at once.
    if (field_ != nullptr) {
        field_->setFocus(Qt::PopupFocusReason);
    }
    // Centre the chosen sensor's row, without animation.
    const auto found =
        std::find_if(readings_.begin(), readings_.end(), [&](const auto& r) { return r.name == chosen_; });
    if (found == readings_.end()) {
        return;
    }
    // Null when the row is folded away or filtered out; the scroll position then stays as it is.
    if (QWidget* target = row(found->key)) {
        // Sizes the content and lays out its rows first, as the row's geometry is read right
        // after. Rows are direct children of content_, so that geometry is already in the scrolled
        // coordinates.
        content_->adjustSize();
        const int centre = target->geometry().center().y();
        // A row centred at y = 400 in a viewport 200 high scrolls to 300. The scroll bar limits
        // the value to its range, so rows near either end simply sit off centre.
        scroll_->verticalScrollBar()->setValue(centre - scroll_->viewport()->height() / 2);
    }
}

void SensorChooser::paintEvent(QPaintEvent* /*event*/) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), theme_.card);
    const auto well = [&](const QRectF& r, double radius) {
        // Half a pixel inwards puts the 1-wide outline on whole pixels: an edge at 10 is stroked
        // around 10.5 and covers 10 to 11.
        const QPainterPath shape = continuousRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius);
        p.fillPath(shape, theme_.well);
        p.setPen(QPen(theme_.hairline, 1));
        p.drawPath(shape);
    };
    // Matches the column's margin of 10 and the search row's height of 32. The magnifier then
    // covers x = 20 to 31 and the field starts at 39.
    const QRectF search(10, 10, width() - 20, 32);
    well(search, 8);
    Symbols::draw(p, "magnifyingglass", QRectF(search.left() + 10, search.center().y() - 5.5, 11, 11),
                  theme_.textSecondary);
    // The scroll area is a direct child, so its geometry is in the chooser's own coordinates and
    // the well follows the layout.
    well(QRectF(scroll_->geometry()), 9);
}

} // namespace norlo
