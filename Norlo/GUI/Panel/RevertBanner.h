#pragma once
// The notice after a safety revert: one sentence with the temperature in the monospaced face, a
// "Re-enable" button that puts the reverted mode back and a "Dismiss" button that only hides the notice.
// Shown by the panel card and by the main window while the model raises its flag.

#include <functional>
#include <optional>
#include <utility>

#include <QPainterPath>
#include <QPointer>
#include <QWidget>

#include "Norlo/GUI/Kit/Theme.h"

class QAbstractButton;
class QTextLayout;
class QGraphicsOpacityEffect;

namespace norlo {

class AppSettings;
class EasedAnimation;
class SheetModel;

class RevertBanner : public QWidget {
    Q_OBJECT
public:
    static constexpr double radius = 14;
    static constexpr int padding = 14;
    static constexpr int spacing = 14;
    static constexpr double textSize = 13;
    static constexpr double lineSpacing = 4;
    static constexpr double windowWidth = 720; // in the main window's content pane

    RevertBanner(SheetModel& model, bool opaque, double width, const Theme* theme = nullptr,
                 AppSettings* settings = nullptr, QWidget* parent = nullptr);

    // Where the temperature stands in the sentence: the first plain occurrence, none when absent.
    static std::optional<std::pair<int, int>> temperatureRange(const QString& sentence,
                                                               const QString& temperature);
    // "Re-enable": the reverted mode back first, then the notice away, then the fans commanded; nothing
    // without a reverted mode.
    static void reEnable(SheetModel& model);
    // "Dismiss": hides the notice; the fans stay as they are.
    static void dismiss(SheetModel& model);

    QString sentence() const;
    std::optional<std::pair<int, int>> monospacedRange() const;
    QAbstractButton* reEnableButton() const { return reEnable_; }
    QAbstractButton* dismissButton() const { return dismiss_; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRectF sentenceRect(int width) const;
    double sentenceHeight(double width) const;
    // Lays the sentence out in lines of `width`, the temperature monospaced; returns its height.
    double layOutSentence(QTextLayout& layout, double width) const;
    void layoutButtons();
    const Theme& theme() const;

    QPointer<SheetModel> model_;
    bool opaque_;
    const Theme* theme_;
    AppSettings* settings_;
    QAbstractButton* reEnable_;
    QAbstractButton* dismiss_;
};

// Shows a revert banner over a host widget while the model's flag is up: centred, `top` below the host's
// top edge, sliding down 140 from above and fading in, and back out when the flag drops. The main window
// calls this for its content pane; the panel card for itself.
class RevertBannerHost : public QObject {
    Q_OBJECT
public:
    static constexpr double slideDistance = 140;
    static constexpr double seconds = 0.38;

    RevertBannerHost(QWidget* host, SheetModel& model, bool opaque, double width, double top,
                     const Theme* theme = nullptr);
    RevertBanner* banner() const { return banner_; }
    // An extra condition for showing (the band's card shows it only while open); re-checked by sync().
    void setCondition(std::function<bool()> condition) { condition_ = std::move(condition); }
    // The host's outline, in its own coordinates: the sliding banner is cut to it (a host with rounded
    // corners). None: the host's rectangle.
    void setClipShape(std::function<QPainterPath()> shape) { clipShape_ = std::move(shape); }
    // Brings the banner in line with the model's flag and the condition.
    void sync(bool animated);
    // The banner's present slide offset (0 shown, -140 gone) and opacity.
    double progress() const;

private:
    void place();
    bool eventFilter(QObject* watched, QEvent* event) override;

    QPointer<QWidget> host_;
    QPointer<SheetModel> model_;
    bool opaque_;
    double width_;
    double top_;
    const Theme* theme_;
    QPointer<RevertBanner> banner_;
    QGraphicsOpacityEffect* opacity_ = nullptr;
    EasedAnimation* animation_ = nullptr;
    std::function<bool()> condition_;
    std::function<QPainterPath()> clipShape_;
};

// The one call a host makes.
RevertBannerHost* installRevertBanner(QWidget* host, SheetModel& model, double width, double top,
                                      bool opaque = true, const Theme* theme = nullptr);

} // namespace norlo
