#pragma once
// The inspection card's way in and out of an X-ray view: the inspected fan's readout plate grows into the
// card and shrinks back into it, while the chrome along the top fades in from 0.96 of its size about its
// top-leading corner (and back out). While it grows the card is a picture drawn on an overlay above the
// X-ray, but the live card already lies in its place, undrawn, and takes input from the first moment: a
// press on it finishes the growing at once. Under reduce motion it is instant.

#include <functional>
#include <optional>
#include <vector>

#include <QImage>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QString>

class QPainter;
class QWidget;

namespace norlo {

class FanInspectionCard;
class SpringAnimation;

// The morph at a presence: 0 the plate in its seat and no chrome, 1 the full card and chrome.
struct CardMorphRules {
    static constexpr double chromeStartScale = 0.96;

    static double presence(double value); // within 0…1, not-a-number as 0
    // The frame between the plate's and the card's.
    static QRectF frame(const QRectF& plate, const QRectF& card, double presence);
    static double chromeOpacity(double presence);
    static double chromeScale(double presence);
    // The plate's own scale growing to 1 as it turns into the card.
    static double plateScale(double scale, double presence);
    // A rectangle scaled by `scale` about a fixed point (the chrome's corner, a flight's anchor).
    static QRectF scaledAbout(const QRectF& rect, QPointF fixed, double scale);
};

class XrayCardMorph : public QObject {
    Q_OBJECT
public:
    // What the view supplies.
    struct Scene {
        // The card of a fan, hidden, a child of the view, placed by the view.
        std::function<FanInspectionCard*(int)> makeCard;
        // A seat's readout plate as shown now (the flight's scale included): its frame and its scale.
        std::function<QRectF(int)> plateFrame;
        std::function<double()> plateScale;
        // Paints a seat's plate centred on a point at a scale.
        std::function<void(QPainter&, int, QPointF, double)> paintPlate;
        // The chrome's title for a fan.
        std::function<QString(int)> chromeTitle;
    };

    XrayCardMorph(QWidget* view, Scene scene, bool light);

    // The card of `index` grows out of its plate; one still leaving for the same fan turns round, another
    // fan's card is replaced and the new one grows from its own plate.
    void show(int index);
    // The card stops taking input and shrinks back into its plate, then goes.
    void hide();
    void setLightScheme(bool light);
    // The model changed: the card follows it, and so does its picture while it moves.
    void refresh();
    // Lays the overlay over the whole view and the card above it (after the view adds a child).
    void raise();

    // The fan whose card and chrome are on screen, growing, grown or leaving.
    std::optional<int> shown() const { return shown_; }
    FanInspectionCard* card() const { return card_; }
    double presence() const;
    SpringAnimation& presenceAnimation() const { return *presence_; }
    // The frame the card occupies now: the plate's frame growing into the card's.
    QRectF frame() const;
    double chromeOpacity() const { return CardMorphRules::chromeOpacity(presence()); }
    double chromeScale() const { return CardMorphRules::chromeScale(presence()); }
    // What the card and the chrome cover as drawn now (for layers composed above the view).
    std::vector<QRectF> covered() const;
    QWidget* overlay() const { return overlay_; }
    // The card is drawn by itself, no longer as the morph's picture.
    bool isCardDrawn() const { return drawn_; }

signals:
    // The presence moved, the card came or went: the view updates what depends on it.
    void moved();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void presenceMoved();
    void setCardDrawn(bool drawn);
    void snap();
    void paint(QPainter& p) const;

    QWidget* view_;
    Scene scene_;
    bool light_;
    SpringAnimation* presence_ = nullptr;
    std::optional<int> shown_;
    FanInspectionCard* card_ = nullptr;
    bool drawn_ = false;
    QImage picture_; // the card as drawn, for the morph
    QWidget* overlay_ = nullptr;
};

} // namespace norlo
