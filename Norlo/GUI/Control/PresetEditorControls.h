#pragma once
// The small controls the preset editor's rule and burst rows are built from: a chip, the steppers and
// their step buttons, the AND/OR join toggle and the dashed add button. None keeps data: a click calls
// the row's action, which does all bounding.

#include <optional>
#include <string>

#include <QAbstractButton>
#include <QColor>
#include <QWidget>

class QLabel;
class QPainter;

namespace norlo {

class SpringAnimation;
struct Theme;

// A rounded face with continuous corners: filled, then outlined 1 point wide.
void paintOutlinedFace(QPainter& painter, const QRectF& bounds, double radius, const QColor& fill,
                       const QColor& stroke);

// A text on a card-filled rounded face, cut in the middle when the row has no room, with an optional
// down chevron (the sensor chip) and an optional tint (the comparison chip).
class EditorChip : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr double padding = 12;
    static constexpr double faceHeight = 28;
    static constexpr double radius = 8;
    static constexpr double chevronSize = 8;
    static constexpr double chevronSpacing = 6;

    EditorChip(const QString& text, const Theme& theme, std::optional<QColor> tint,
               std::optional<double> limit, bool opens, QWidget* parent = nullptr);
    void setChipText(const QString& text);
    // The text as drawn at the current width.
    QString shownText() const;
    QColor textColor() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double chevronRoom() const { return opens_ ? chevronSpacing + chevronSize : 0; }
    const Theme& theme_;
    std::optional<QColor> tint_;
    std::optional<double> limit_;
    bool opens_;
};

// One step of a stepper: a glyph ("−", "+") in the number face, or a symbol ("minus", "plus").
class StepButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Face { glyph, symbol };
    StepButton(Face face, const QString& glyphOrSymbol, const QString& accessibleName, const Theme& theme,
               QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Face face_;
    QString glyph_;
    const Theme& theme_;
};

// A value between a down and an up button on a card-filled face. The rule rows' kind has glyph buttons
// and a medium value; the burst rows' kind has symbol buttons and a regular value.
class EditorStepper : public QWidget {
    Q_OBJECT
public:
    enum class Kind { rule, burst };
    static constexpr double faceHeight = 28;

    EditorStepper(Kind kind, const QString& value, double minWidth, const Theme& theme,
                  QWidget* parent = nullptr);
    void setValueText(const QString& value);
    QString valueText() const;
    StepButton* downButton() const { return down_; }
    StepButton* upButton() const { return up_; }

signals:
    void stepped(int direction);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Kind kind_;
    const Theme& theme_;
    StepButton* down_;
    StepButton* up_;
    QLabel* value_;
};

// "AND" in accent or "OR" in wheat on an outlined capsule.
class JoinToggle : public QAbstractButton {
    Q_OBJECT
public:
    JoinToggle(const QString& label, QColor ink, QWidget* parent = nullptr);
    // A new word (AND for OR) cross-fades in the editor's spring and the outline's colour follows.
    void setLook(const QString& label, QColor ink);
    QColor ink() const { return ink_; }
    // The keyboard's ring: the accent of the theme it sits on.
    void setRing(const QColor& ring) { ring_ = ring; }
    // 0 shows the word before the last flip, 1 the new one.
    double change() const;
    SpringAnimation& changeSpring() const { return *change_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor ink_;
    QColor ring_;
    QString wasLabel_;
    QColor wasInk_;
    SpringAnimation* change_;
};

// A full-width dashed outline with a plus and a title; the whole outline, middle included, clicks.
class AddRowButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr double faceHeight = 36;
    static constexpr double radius = 10;
    AddRowButton(const QString& title, const Theme& theme, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const Theme& theme_;
};

} // namespace norlo
