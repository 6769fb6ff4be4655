#include "Norlo/GUI/History/SensorPicker.h"
#include "Norlo/GUI/Kit/QtText.h"

#include <algorithm>
#include <optional>

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "Norlo/GUI/History/TextButton.h"
#include "Norlo/GUI/Kit/FocusRing.h"
#include "Norlo/GUI/Kit/Fonts.h"
#include "Norlo/GUI/Kit/Motion.h"
#include "Norlo/GUI/Kit/PlainButtons.h"
#include "Norlo/GUI/Kit/Presence.h"
#include "Norlo/GUI/Kit/Shapes.h"
#include "Norlo/GUI/Kit/Symbols.h"
#include "Norlo/GUI/Kit/WellBox.h"
#include "NorloCore/Localization.h"
#include "NorloCore/SensorNaming.h"

namespace norlo {

namespace {

// The keyboard's ring around a row or a section title of the list.
constexpr double focusRadius = 6;

// The list's scroll indicator: a slim rounded thumb with no arrows and no track.
constexpr int indicatorWidth = 10;
constexpr int indicatorInset = 2;
constexpr double indicatorOpacity = 0.45;

void styleIndicator(QScrollBar& bar, const Theme& theme) {
    QColor thumb = theme.textSecondary;
    thumb.setAlphaF(float(indicatorOpacity));
    const int radius = (indicatorWidth - 2 * indicatorInset) / 2;
    bar.setStyleSheet(
        QStringLiteral(
            "QScrollBar:vertical { background: transparent; width: %1px; margin: 0; border: none; }"
            "QScrollBar::handle:vertical { background: %2; border-radius: %3px; min-height: 24px;"
            " margin: %4px; }"
            "QScrollBar::handle:vertical:disabled { background: transparent; }"
            "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical"
            " { height: 0; border: none; background: none; }"
            "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
            .arg(indicatorWidth)
            .arg(thumb.name(QColor::HexArgb))
            .arg(radius)
            .arg(indicatorInset));
    // Nothing to scroll: no thumb (a scroll bar draws one over its whole length then).
    bar.setEnabled(bar.maximum() > bar.minimum());
    QObject::connect(&bar, &QScrollBar::rangeChanged, &bar,
                     [&bar](int minimum, int maximum) { bar.setEnabled(maximum > minimum); });
}
// A section header's side padding, held inside its fold button so that the keyboard's ring round the
// button has room beside the chevron and the count.
constexpr double headerPadX = 4;

// One sensor: tick box, display name, key and temperature.
class PickerRow : public QAbstractButton {
public:
    PickerRow(const Theme& theme, const SensorReading& reading, bool chosen, TemperatureUnit unit,
              QWidget* parent)
        : QAbstractButton(parent), theme_(theme), reading_(reading), unit_(unit) {
        setCheckable(true);
        setChecked(chosen);
        setFixedHeight(26);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(toQString(SensorNaming::display(reading.name)));
        setAccessibleDescription(toQString(reading.key));
    }

    const std::string& key() const { return reading_.key; }
    // The same sensor with a new reading, tick or unit: drawn again only when something shows differently.
    void show(const SensorReading& reading, bool chosen, TemperatureUnit unit) {
        const bool same = reading == reading_ && unit == unit_ && chosen == isChecked();
        reading_ = reading;
        unit_ = unit;
        setChecked(chosen);
        if (!same) {
            setAccessibleName(toQString(SensorNaming::display(reading.name)));
            update();
        }
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double mid = height() / 2.0;
        double x = 6;
        const QRectF tick(x, mid - 6.5, 13, 13);
        const QPainterPath box = continuousRoundedRect(tick.adjusted(0.5, 0.5, -0.5, -0.5), 4);
        if (isChecked()) {
            p.fillPath(box, theme_.accent);
            p.setPen(QPen(theme_.accent, 1));
            p.drawPath(box);
            Symbols::draw(p, "checkmark", tick.adjusted(3, 3, -3, -3), theme_.onAccent);
        } else {
            QColor edge = theme_.textSecondary;
            edge.setAlphaF(edge.alphaF() * 0.6F);
            p.setPen(QPen(edge, 1));
            p.drawPath(box);
        }
        x += 13 + 9;
        const double right = width() - 6;
        const QFont temp = Fonts::mono(11);
        const QFont key = Fonts::mono(10);
        const QFont name = Fonts::system(12);
        const QRectF tempBox(right - 62, 0, 62, height());
        p.setFont(temp);
        p.setPen(theme_.textSecondary);
        p.drawText(tempBox, Qt::AlignRight | Qt::AlignVCenter,
                   toQString(formatTemperature(unit_, reading_.temp, 1)));
        const QFontMetricsF mk(key);
        const QString shownKey = toQString(reading_.shownKey());
        const double keyWidth = mk.horizontalAdvance(shownKey);
        const QRectF keyBox(tempBox.left() - 9 - keyWidth, 0, keyWidth, height());
        p.setFont(key);
        p.drawText(keyBox, Qt::AlignLeft | Qt::AlignVCenter, shownKey);
        p.setFont(name);
        p.setPen(theme_.textPrimary);
        const QFontMetricsF mn(name);
        const double room = std::max(0.0, keyBox.left() - 9 - x);
        p.drawText(QRectF(x, 0, room, height()), Qt::AlignLeft | Qt::AlignVCenter,
                   mn.elidedText(toQString(SensorNaming::display(reading_.name)), Qt::ElideRight, room));
        if (hasKeyboardFocus(this)) {
            drawFocusRing(p, QRectF(rect()), focusRadius, theme_.accent);
        }
    }

private:
    Theme theme_;
    SensorReading reading_;
    TemperatureUnit unit_;
};

// A section title that folds and unfolds its section.
class FoldButton : public QAbstractButton {
public:
    static constexpr double openAngle = 90;

    FoldButton(const Theme& theme, const SensorPickerRules::Section& section, QWidget* parent)
        : QAbstractButton(parent), theme_(theme), section_(section), turn_(new SpringAnimation(this)) {
        turn_->jumpTo(restingAngle());
        connect(turn_, &SpringAnimation::valueChanged, this, qOverload<>(&QWidget::update));
        setCursor(Qt::PointingHandCursor);
        const QString label = toQString(SensorGroups::label(section.group));
        setAccessibleName(label);
        setFixedHeight(18);
        setMinimumWidth(saturatingWidth());
    }

    void show(const SensorPickerRules::Section& section) {
        section_ = section;
        turn_->setTarget(restingAngle());
        setMinimumWidth(saturatingWidth());
        update();
    }

    // The arrowhead turns from where the section's previous header had it to its own resting angle.
    void turnFrom(double angle) {
        turn_->jumpTo(angle);
        turn_->setTarget(restingAngle());
    }
    double angle() const { return turn_->value(); }
    double restingAngle() const { return section_.folded ? 0 : openAngle; }

    int saturatingWidth() const {
        const QFontMetricsF mono(labelFont());
        const QFontMetricsF sys(Fonts::system(10));
        double w = 2 * headerPadX + 10 + 8 + 12 + 8 + mono.horizontalAdvance(upperLabel()) + 8 +
                   mono.horizontalAdvance(QString::number(section_.readings.size()));
        if (section_.folded && section_.chosen > 0) {
            w += 8 + sys.horizontalAdvance(chosenText());
        }
        return int(w + 2);
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double mid = height() / 2.0;
        double x = headerPadX;
        p.save();
        p.translate(x + 5, mid);
        p.rotate(turn_->value());
        Symbols::draw(p, "chevron.right", QRectF(-4, -4, 8, 8), theme_.textSecondary);
        p.restore();
        x += 10 + 8;
        Symbols::draw(p, SensorPickerRules::symbol(section_.group), QRectF(x, mid - 6, 12, 12),
                      theme_.textSecondary);
        x += 12 + 8;
        const QFont mono = labelFont();
        const QFontMetricsF m(mono);
        p.setFont(mono);
        p.setPen(theme_.textSecondary);
        p.drawText(QPointF(x, mid + (m.ascent() - m.descent()) / 2), upperLabel());
        x += m.horizontalAdvance(upperLabel()) + 8;
        QColor dim = theme_.textSecondary;
        dim.setAlphaF(dim.alphaF() * 0.7F);
        p.setPen(dim);
        const QString count = QString::number(section_.readings.size());
        p.drawText(QPointF(x, mid + (m.ascent() - m.descent()) / 2), count);
        x += m.horizontalAdvance(count) + 8;
        if (section_.folded && section_.chosen > 0) {
            const QFont sys = Fonts::system(10);
            const QFontMetricsF ms(sys);
            p.setFont(sys);
            p.setPen(theme_.accent);
            p.drawText(QPointF(x, mid + (ms.ascent() - ms.descent()) / 2), chosenText());
        }
        if (hasKeyboardFocus(this)) {
            drawFocusRing(p, QRectF(rect()), focusRadius, theme_.accent);
        }
    }

private:
    static QFont labelFont() {
        QFont f = Fonts::mono(10);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 0.9);
        return f;
    }
    QString upperLabel() const {
        return QLocale(QString::fromStdString(Localization::locale()))
            .toUpper(toQString(SensorGroups::label(section_.group)));
    }
    QString chosenText() const { return toQString(L("%@ chosen", {std::to_string(section_.chosen)})); }

    Theme theme_;
    SensorPickerRules::Section section_;
    SpringAnimation* turn_;
};

// The note laid over the list once the cap is met.
class CapNote : public QWidget {
public:
    explicit CapNote(const Theme& theme, QWidget* parent) : QWidget(parent), theme_(theme) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        const QFontMetricsF m(Fonts::system(11));
        setFixedSize(int(m.horizontalAdvance(text()) + 24 + 2), 26);
        setAccessibleName(text());
    }
    QString text() const { return toQString(L("%@ sensors is the most one chart takes", {"8"})); }

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPainterPath shape = capsule(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        p.fillPath(shape, theme_.card);
        p.setPen(QPen(theme_.hairline, 1));
        p.drawPath(shape);
        p.setFont(Fonts::system(11));
        p.setPen(theme_.wheat);
        p.drawText(QRectF(rect()), Qt::AlignCenter, text());
    }

private:
    Theme theme_;
};

} // namespace

SensorPicker::SensorPicker(const Theme& theme, bool snapshotMode, QWidget* parent)
    : QWidget(parent), theme_(theme), snapshotMode_(snapshotMode) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    auto* searchBox = new WellBox(theme_, 8, this);
    searchBox_ = searchBox;
    searchBox->setFixedHeight(32);
    auto* searchRow = new QHBoxLayout(searchBox);
    searchRow->setContentsMargins(10 + 12 + 8, 0, 10, 0);
    searchRow->setSpacing(8);
    searchBox->extra = [this, searchBox](QPainter& p) {
        Symbols::draw(p, "magnifyingglass", QRectF(10, searchBox->height() / 2.0 - 6, 12, 12),
                      theme_.textSecondary);
        if (snapshotMode_) {
            p.setFont(Fonts::system(12));
            const bool empty = query_.empty();
            p.setPen(empty ? theme_.textSecondary : theme_.textPrimary);
            p.drawText(QRectF(30, 0, searchBox->width() - 40, searchBox->height()),
                       Qt::AlignLeft | Qt::AlignVCenter,
                       empty ? toQString(L("Search sensors")) : toQString(query_));
        }
    };
    if (!snapshotMode_) {
        search_ = new QLineEdit(searchBox);
        search_->setFrame(false);
        search_->setFont(Fonts::system(12));
        search_->setPlaceholderText(toQString(L("Search sensors")));
        search_->setAccessibleName(toQString(L("Search sensors")));
        QPalette pal = search_->palette();
        pal.setColor(QPalette::Base, Qt::transparent);
        pal.setColor(QPalette::Text, theme_.textPrimary);
        pal.setColor(QPalette::PlaceholderText, theme_.textSecondary);
        search_->setPalette(pal);
        searchRow->addWidget(search_);
        connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
            query_ = text.toStdString();
            rebuild();
        });
    }
    layout->addWidget(searchBox);

    auto* box = new WellBox(theme_, 9, this);
    box_ = box;
    box->setFixedHeight(boxHeight);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(1, 1, 1, 1);
    // The rows are drawn straight onto the well beneath. (A translucent-background list inside the
    // scroll area is never cleared: it showed black, and each refresh drew over the last.)
    content_ = new QWidget;
    contentLayout_ = new QVBoxLayout(content_);
    contentLayout_->setContentsMargins(6, 6, 6, 6);
    contentLayout_->setSpacing(10);
    if (snapshotMode_) {
        // Drawn at its natural height inside the box, whatever does not fit cut off by the box's edge.
        auto* clip = new QWidget(box);
        clip_ = clip;
        clip->installEventFilter(this);
        boxLayout->addWidget(clip);
        content_->setParent(clip);
    } else {
        scroll_ = new QScrollArea(box);
        scroll_->setFrameShape(QFrame::NoFrame);
        scroll_->setWidgetResizable(true);
        // Always in place, so the rows keep their width as a search shortens the list; drawn as a slim
        // indicator in the sheet's colours, and only while there is something to scroll.
        scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        styleIndicator(*scroll_->verticalScrollBar(), theme_);
        // Not a Tab stop of its own, with nothing to show for it: Tab goes from the search straight to the
        // list's titles and rows, and the list scrolls to the one that takes the focus.
        scroll_->setFocusPolicy(Qt::NoFocus);
        scroll_->viewport()->setAutoFillBackground(false);
        scroll_->setStyleSheet("QScrollArea { background: transparent; }");
        scroll_->setWidget(content_);
        // setWidget makes the list fill itself with the window's colour: the well beneath shows
        // through instead, and Qt paints it again under every part of the list that changes.
        content_->setAutoFillBackground(false);
        boxLayout->addWidget(scroll_);
    }
    layout->addWidget(box);

    capNote_ = new CapNote(theme_, this);
    capNote_->hide();
    rebuild();
}

void SensorPicker::setReadings(const std::vector<SensorReading>& readings) {
    if (readings_ != readings) {
        readings_ = readings;
        rebuild();
    }
}

void SensorPicker::setKeys(const std::vector<std::string>& keys) {
    if (keys_ != keys) {
        keys_ = keys;
        rebuild();
    }
}

void SensorPicker::setUnit(TemperatureUnit unit) {
    if (unit_ != unit) {
        unit_ = unit;
        rebuild();
    }
}

void SensorPicker::setQuery(const std::string& query) {
    query_ = query;
    if (search_ != nullptr) {
        search_->setText(toQString(query));
    }
    rebuild();
}

std::vector<SensorPickerRules::Section> SensorPicker::sections() const {
    return SensorPickerRules::sections(readings_, query_, collapsed_, keys_);
}

void SensorPicker::toggle(const std::string& key) {
    SensorPickerRules::toggle(keys_, capped_, key);
    changed();
}

void SensorPicker::toggleFold(SensorGroup group) {
    SensorPickerRules::toggleFold(collapsed_, group);
    // In the sheet's spring: the rows that fold away fade where they were, the rows that unfold fade in,
    // the sections below glide to their new places and the arrowhead turns.
    const auto spring = MotionTiming::standardSpring();
    const auto places = placesByName(contentLayout_);
    std::optional<bool> wasFolded;
    double angle = 0;
    if (const ShownSection* was = shownSection(group)) {
        wasFolded = was->folded;
        angle = static_cast<const FoldButton*>(was->fold)->angle();
        const bool folds = !was->folded && collapsed_.contains(group) && SensorPickerRules::isBlank(query_);
        if (folds && was->rowBox != nullptr) {
            transitionOut(was->rowBox, PresenceTransition::fade(), spring, content_);
        }
    }
    rebuild();
    const ShownSection* now = shownSection(group);
    if (now != nullptr && wasFolded && *wasFolded != now->folded) {
        static_cast<FoldButton*>(now->fold)->turnFrom(angle);
        if (now->rowBox != nullptr) {
            transitionIn(now->rowBox, PresenceTransition::fade(), spring);
        }
    }
    slideFromPlaces(contentLayout_, places, spring);
}

const SensorPicker::ShownSection* SensorPicker::shownSection(SensorGroup group) const {
    for (const ShownSection& section : shown_) {
        if (section.group == group) {
            return &section;
        }
    }
    return nullptr;
}

std::optional<double> SensorPicker::chevronAngle(SensorGroup group) const {
    const ShownSection* section = shownSection(group);
    if (section == nullptr) {
        return std::nullopt;
    }
    return static_cast<const FoldButton*>(section->fold)->angle();
}

QWidget* SensorPicker::sectionWidget(SensorGroup group) const {
    const ShownSection* section = shownSection(group);
    return section != nullptr ? section->section : nullptr;
}

QWidget* SensorPicker::sectionRows(SensorGroup group) const {
    const ShownSection* section = shownSection(group);
    return section != nullptr ? section->rowBox : nullptr;
}

void SensorPicker::selectAll(SensorGroup group) {
    for (const auto& section : sections()) {
        if (section.group == group) {
            SensorPickerRules::selectAll(keys_, capped_, section.readings);
        }
    }
    changed();
}

void SensorPicker::changed() {
    rebuild();
    if (keysChanged) {
        keysChanged(keys_);
    }
}

bool SensorPicker::refreshInPlace(const std::vector<SensorPickerRules::Section>& all) {
    // The same sections, folded alike, with the same sensors in the same order: the rows stay where they
    // are and only show their new readings and ticks. Rows that never move keep the list still under the
    // pointer, and the one that was just clicked keeps its focus.
    if (all.size() != shown_.size()) {
        return false;
    }
    for (std::size_t i = 0; i < all.size(); ++i) {
        const ShownSection& was = shown_[i];
        const auto& now = all[i];
        const std::size_t rows = now.folded ? 0 : now.readings.size();
        if (now.group != was.group || now.folded != was.folded || rows != was.rows.size()) {
            return false;
        }
        for (std::size_t r = 0; r < rows; ++r) {
            if (static_cast<PickerRow*>(was.rows[r])->key() != now.readings[r].key) {
                return false;
            }
        }
    }
    for (std::size_t i = 0; i < all.size(); ++i) {
        static_cast<FoldButton*>(shown_[i].fold)->show(all[i]);
        for (std::size_t r = 0; r < shown_[i].rows.size(); ++r) {
            const SensorReading& reading = all[i].readings[r];
            const bool chosen = std::find(keys_.begin(), keys_.end(), reading.key) != keys_.end();
            static_cast<PickerRow*>(shown_[i].rows[r])->show(reading, chosen, unit_);
        }
    }
    return true;
}

void SensorPicker::rebuild() {
    const auto all = sections();
    if (!shown_.empty() && refreshInPlace(all)) {
        showCapNote(capped_);
        placeCapNote();
        return;
    }
    // The rows change: the list keeps its scroll position, and a row that had the focus hands it to its
    // successor for the same sensor. Without that, Qt would pass the focus down the list while the old
    // rows go, and the scroll area would follow it to the end.
    const int scrolled = scroll_ != nullptr ? scroll_->verticalScrollBar()->value() : 0;
    std::optional<std::string> focusedKey;
    if (content_->isAncestorOf(QApplication::focusWidget())) {
        for (const auto& section : shown_) {
            for (QWidget* row : section.rows) {
                if (row->hasFocus()) {
                    focusedKey = static_cast<PickerRow*>(row)->key();
                }
            }
        }
        box_->setFocus(Qt::OtherFocusReason);
    }
    shown_.clear();
    // The old rows go at the next turn of the loop: one of them may be running its click right now.
    while (QLayoutItem* item = contentLayout_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    if (all.empty()) {
        auto* none = new QLabel(toQString(L("No sensor matches that")));
        none->setFont(Fonts::system(12));
        QPalette pal = none->palette();
        pal.setColor(QPalette::WindowText, theme_.textSecondary);
        none->setPalette(pal);
        none->setContentsMargins(8, 8, 8, 8);
        contentLayout_->addWidget(none);
    }
    QWidget* refocus = nullptr;
    for (const auto& section : all) {
        ShownSection shown{section.group, section.folded, nullptr, nullptr, nullptr, {}};
        auto* sectionWidget = new QWidget;
        // Named by its group, so that a fold can glide the sections below to their new places.
        sectionWidget->setObjectName(toQString(std::string(toString(section.group))));
        shown.section = sectionWidget;
        auto* v = new QVBoxLayout(sectionWidget);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(4);
        auto* header = new QHBoxLayout;
        header->setContentsMargins(0, 0, int(headerPadX), 0); // the fold button holds the leading padding
        header->setSpacing(8);
        auto* fold = new FoldButton(theme_, section, sectionWidget);
        shown.fold = fold;
        const SensorGroup group = section.group;
        connect(fold, &QAbstractButton::clicked, this, [this, group] { toggleFold(group); });
        header->addWidget(fold);
        header->addStretch(1);
        auto* all = new TextButton(toQString(L("Select all")), Fonts::system(10), sectionWidget);
        all->setInk(theme_.accent);
        all->setRing(theme_.accent);
        connect(all, &QAbstractButton::clicked, this, [this, group] { selectAll(group); });
        header->addWidget(all);
        v->addLayout(header);
        if (!section.folded) {
            auto* rowBox = new QWidget(sectionWidget);
            auto* rowLayout = new QVBoxLayout(rowBox);
            rowLayout->setContentsMargins(0, 0, 0, 0);
            rowLayout->setSpacing(4);
            v->addWidget(rowBox);
            shown.rowBox = rowBox;
            for (const SensorReading& reading : section.readings) {
                const bool chosen = std::find(keys_.begin(), keys_.end(), reading.key) != keys_.end();
                auto* row = new PickerRow(theme_, reading, chosen, unit_, rowBox);
                const std::string key = reading.key;
                connect(row, &QAbstractButton::clicked, this, [this, key] { toggle(key); });
                rowLayout->addWidget(row);
                shown.rows.push_back(row);
                if (focusedKey == key) {
                    refocus = row;
                }
            }
        }
        contentLayout_->addWidget(sectionWidget);
        shown_.push_back(std::move(shown));
    }
    contentLayout_->addStretch(1);
    showPendingWidgets(contentLayout_);
    showCapNote(capped_);
    placeContent();
    placeCapNote();
    if (scroll_ != nullptr) {
        // Laid out now, so the old position can be taken up again before anything is drawn.
        contentLayout_->activate();
        content_->resize(scroll_->viewport()->width(),
                         std::max(content_->minimumSizeHint().height(), scroll_->viewport()->height()));
        QScrollBar* bar = scroll_->verticalScrollBar();
        bar->setRange(0, std::max(0, content_->height() - scroll_->viewport()->height()));
        bar->setValue(scrolled);
    }
    if (refocus != nullptr) {
        refocus->setFocus(Qt::OtherFocusReason);
    }
}

void SensorPicker::showCapNote(bool shown) {
    if (shown == capNote_->isVisibleTo(this)) {
        return;
    }
    const auto look = PresenceTransition::scaleFade(0.96);
    if (shown) {
        capNote_->show();
        placeCapNote();
        transitionIn(capNote_, look, MotionTiming::standardSpring());
    } else {
        transitionOut(capNote_, look, MotionTiming::standardSpring());
        capNote_->hide();
    }
}

void SensorPicker::placeContent() {
    if (clip_ == nullptr) {
        return;
    }
    contentLayout_->activate();
    const int w = clip_->width();
    content_->setGeometry(0, 0, w, std::max(content_->heightForWidth(w), content_->sizeHint().height()));
}

void SensorPicker::placeCapNote() {
    const QRect b = box_->geometry();
    capNote_->move(b.center().x() - capNote_->width() / 2, b.bottom() - 8 - capNote_->height());
    capNote_->raise();
}

bool SensorPicker::eventFilter(QObject* watched, QEvent* event) {
    if (watched == clip_ && event->type() == QEvent::Resize) {
        placeContent();
    }
    return QWidget::eventFilter(watched, event);
}

void SensorPicker::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeContent();
    placeCapNote();
}

} // namespace norlo
