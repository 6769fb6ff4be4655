#pragma once
// The window's one-line word that the desktop has no tray: why Norlo shows no icon, that closing the
// window therefore quits, and where a tray comes from. It shows while there is no tray until the user puts
// it away, which is remembered; a tray that appears takes it away at once.

#include <QString>
#include <QWidget>

namespace norlo {

class AppSettings;
class SheetButton;
class TrayHost;
struct Theme;

class TrayNotice : public QWidget {
    Q_OBJECT
public:
    static constexpr double verticalPadding = 10;
    static constexpr double sidePadding = 24;
    static constexpr double spacing = 12;
    static constexpr double fontSize = 13;

    TrayNotice(const TrayHost& tray, AppSettings& settings, QWidget* parent = nullptr);

    // Whether the notice has something to say now.
    static bool shows(bool trayKnown, bool trayAvailable, bool dismissed);
    static QString sentence();

    SheetButton* dismissButton() const { return dismiss_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void retranslate();
    QRectF sentenceRect(int width, int height) const;
    const Theme& theme() const;

    const TrayHost& tray_;
    AppSettings& settings_;
    SheetButton* dismiss_;
};

} // namespace norlo
