#pragma once
// A borderless text button that puts a fixed text on the clipboard, replacing whatever was there. It
// keeps no state: every press copies again, and its look never changes.

#include <QAbstractButton>

namespace norlo {

struct Theme;

class CopyButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr double fontSize = 11;

    CopyButton(const QString& textToCopy, const QString& label, QWidget* parent = nullptr);

    void setTextToCopy(const QString& text) { copied_ = text; }
    const QString& textToCopy() const { return copied_; }
    void setTheme(const Theme& theme);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString copied_;
    const Theme* theme_;
};

} // namespace norlo
