#pragma once
// A titled section of the settings screen: a small monospaced title over a rounded card holding rows.

#include <QImage>
#include <QLabel>
#include <QWidget>

class QVBoxLayout;

namespace norlo {

struct Theme;

class SettingsCard : public QWidget {
    Q_OBJECT
public:
    static constexpr double radius = 14;
    static constexpr double shadowBlur = 12;
    static constexpr double shadowOffsetY = 6;

    explicit SettingsCard(QWidget* parent = nullptr);
    void setTheme(const Theme& theme);
    QVBoxLayout* rows() const { return rows_; }

    // The card's soft shadow, painted by whatever lies behind the card (the shadow reaches past the card's
    // own rectangle): blurred once per size, colour and pixel ratio, then reused.
    void paintShadow(QPainter& painter, const QRectF& cardRect, double devicePixelRatio) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* rows_ = nullptr;
    const Theme* theme_;
    mutable QImage shadow_;
    mutable QSizeF shadowSize_;
    mutable QColor shadowColour_;
    mutable double shadowRatio_ = 0;
};

class SettingsSection : public QWidget {
    Q_OBJECT
public:
    static constexpr int titleGap = 8;
    static constexpr int titleInset = 4;
    static constexpr double titleSize = 11;
    static constexpr double titleTracking = 0.9;

    explicit SettingsSection(const QString& title, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QString title() const { return title_->text(); }
    // Appends a row to the card; the card owns it.
    void addRow(QWidget* row);
    SettingsCard* card() const { return card_; }
    void setTheme(const Theme& theme);

private:
    QLabel* title_ = nullptr;
    SettingsCard* card_ = nullptr;
};

} // namespace norlo
