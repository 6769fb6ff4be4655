#pragma once
// One row of a settings card: a title (with an optional badge) over an optional wrapping note, and a
// trailing control centred against them. A row that asks for the user's action is tinted with the accent
// and marked by a bar at its leading edge; a divided row ends with a hairline.

#include <optional>

#include <QLabel>
#include <QString>
#include <QWidget>

class QHBoxLayout;

namespace norlo {

struct Theme;
class SpringAnimation;

// The small outlined tag beside a row's title ("SET UP").
class SettingsBadge : public QWidget {
    Q_OBJECT
public:
    static constexpr double boxHeight = 16;
    static constexpr double boxPadX = 6;
    static constexpr double boxRadius = 4;
    static constexpr double fontSize = 9;
    static constexpr double tracking = 0.6;

    explicit SettingsBadge(QWidget* parent = nullptr);
    void setText(const QString& text);
    const QString& text() const { return text_; }
    void setTheme(const Theme& theme);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    const Theme* theme_;
};

class SettingsRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int padY = 14;
    static constexpr int padX = 20;
    static constexpr int controlSpacing = 16;
    static constexpr int lineSpacing = 3;
    static constexpr int titleSpacing = 7;
    static constexpr double barWidth = 3;
    static constexpr double tintOpacity = 0.07;
    static constexpr double springResponse = 0.5;
    static constexpr double springDamping = 0.85;
    static constexpr double titleSize = 14;
    static constexpr double noteSize = 12;

    // The row takes ownership of the control; none leaves the trailing end empty.
    SettingsRow(const QString& title, const std::optional<QString>& note, bool divided, QWidget* control,
                QWidget* parent = nullptr);
    ~SettingsRow() override;

    void setTitle(const QString& title);
    void setNote(const std::optional<QString>& note);
    void setDivided(bool divided);
    void setBadge(const std::optional<QString>& badge);
    void setAttention(bool attention);
    void setTheme(const Theme& theme);

    QString title() const { return title_->text(); }
    std::optional<QString> note() const;
    bool divided() const { return divided_; }
    bool attention() const { return attention_; }
    std::optional<QString> badge() const;
    QWidget* control() const { return control_; }
    // How far the tint and bar have grown, 0 to 1.
    double attentionLevel() const;
    // The label column, for tests of the layout.
    QWidget* labelColumn() const { return labels_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void restyle();

    QLabel* title_ = nullptr;
    QLabel* note_ = nullptr;
    SettingsBadge* badge_ = nullptr;
    QWidget* labels_ = nullptr;
    QWidget* control_ = nullptr;
    QHBoxLayout* line_ = nullptr;
    bool divided_ = false;
    bool attention_ = false;
    const Theme* theme_;
    SpringAnimation* attentionSpring_ = nullptr;
};

// Sets a label's text colour.
void setLabelColor(QLabel* label, const QColor& color);

} // namespace norlo
