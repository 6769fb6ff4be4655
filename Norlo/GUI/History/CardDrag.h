#pragma once
// The drag that reorders the history cards: pick up, carry over the slots captured at pick-up, put
// down (storing the order) and settle back onto the new slot. Animation-free: the widget animates the
// lifted copy towards the point put-down returns and reports the end of the settling.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include "NorloCore/HistoryCardOrder.h"

namespace norlo {

class CardDrag {
public:
    static constexpr double slotMargin = 16;     // inner margin of a slot that does not count as over it
    static constexpr double minimumDistance = 8; // pointer travel before a press becomes a drag

    // The order the cards show in: the drag order while one is under way, else the stored order,
    // arranged against the cards present.
    std::vector<std::string> arranged(const std::vector<std::string>& stored,
                                      const std::vector<std::string>& present) const;

    // The frames the cards last reported, in the grid's coordinates.
    void setFrames(std::map<std::string, QRectF> frames) { frames_ = std::move(frames); }
    const std::map<std::string, QRectF>& frames() const { return frames_; }

    // One change of the drag of a card from start to the pointer at. Picks the card up on its first
    // change (or when another card was held), then moves it to the slot under the pointer.
    void change(const std::string& id, QPointF start, QPointF at, const std::vector<std::string>& stored,
                const std::vector<std::string>& present);

    struct PutDown {
        std::optional<std::vector<std::string>> store; // the order to store, when it differs
        QPointF target;                                // where the lifted copy settles
    };
    // The release (or cancellation) of the drag of a card; none when that card is not held.
    std::optional<PutDown> putDown(const std::string& id, const std::vector<std::string>& stored,
                                   const std::vector<std::string>& present);
    // The settling of a card's put-down has finished: the lifted copy goes, unless another card was
    // picked up meanwhile.
    void settled(const std::string& id);

    // Moves a card by an offset (context menu, accessibility); the order to store when it changes.
    static std::optional<std::vector<std::string>> moved(const std::vector<std::string>& arranged,
                                                         const std::string& id, int by);
    // Whether "Move earlier" (by < 0) or "Move later" applies to a card.
    static bool canMove(const std::vector<std::string>& arranged, const std::string& id, int by);

    const std::optional<std::string>& held() const { return held_; }
    bool lifted() const { return lift_; }
    void setLifted(bool lift) { lift_ = lift; }
    QPointF at() const { return at_; }
    QSizeF grab() const { return grab_; }
    QSizeF heldSize() const { return heldSize_; }
    const std::optional<std::vector<std::string>>& dragOrder() const { return dragOrder_; }
    const std::vector<HistoryCardOrder::Slot>& pickUpSlots() const { return slots_; }
    // Where the held card's top-left corner is drawn.
    QPointF heldOrigin() const { return {at_.x() - grab_.width(), at_.y() - grab_.height()}; }

private:
    void pickUp(const std::string& id, QPointF start);
    void carry(const std::string& id, QPointF at, const std::vector<std::string>& stored,
               const std::vector<std::string>& present);
    std::optional<QPointF> home(const std::string& id, const std::vector<std::string>& arrangedIds) const;

    std::map<std::string, QRectF> frames_;
    std::optional<std::string> held_;
    QSizeF grab_;
    QSizeF heldSize_;
    QPointF at_;
    bool lift_ = false;
    std::vector<HistoryCardOrder::Slot> slots_;
    std::optional<std::vector<std::string>> dragOrder_;
};

} // namespace norlo
