/*
 * Tracks one card being dragged through a grid and works out the order that results. Each change
 * picks the card up if needed and carries it, rewriting a temporary order that overrides the
 * stored one. putDown hands back that order and a resting point but leaves the card held, so its
 * lifted copy can settle; settled then releases it. Frames must be reported before the pick-up,
 * because the slots are taken from them once.
 */
#include "Norlo/GUI/History/CardDrag.h"

#include <algorithm>

#include "NorloCore/Reorder.h"

namespace norlo {

std::vector<std::string> CardDrag::arranged(const std::vector<std::string>& stored,
                                            const std::vector<std::string>& present) const {
    return HistoryCardOrder::arrange(dragOrder_ ? *dragOrder_ : stored, present);
}

void CardDrag::change(const std::string& id, QPointF start, QPointF at,
                      const std::vector<std::string>& stored, const std::vector<std::string>& present) {
    if (held_ != id) {
        pickUp(id, start);
    }
    at_ = at;
    carry(id, at, stored, present);
}

void CardDrag::pickUp(const std::string& id, QPointF start) {
    auto found = frames_.find(id);
    const QRectF frame = found != frames_.end() ? found->second : QRectF();
    // The pointer's offset inside the card: a start of (120, 50) on a card at (100, 40) gives (20,
    // 10), which heldOrigin subtracts again.
    grab_ = QSizeF(start.x() - frame.left(), start.y() - frame.top());
    heldSize_ = frame.size();
    at_ = start;
    std::vector<HistoryCardOrder::Slot> all;
    all.reserve(frames_.size());
    for (const auto& [cardId, rect] : frames_) {
        all.push_back({rect.left(), rect.top(), rect.width(), rect.height()});
    }
    // The map runs by card id, not by place, while carry and home use a slot's index as a card's
    // index. The slots stay fixed during the drag, so reordered cards do not shift the targets
    // under the pointer.
    slots_ = HistoryCardOrder::reading(all);
    lift_ = false;
    held_ = id;
}

void CardDrag::carry(const std::string& id, QPointF at, const std::vector<std::string>& stored,
                     const std::vector<std::string>& present) {
    const std::vector<std::string> ids = arranged(stored, present);
    const auto target = HistoryCardOrder::slot(at.x(), at.y(), slots_, slotMargin);
    auto found = std::find(ids.begin(), ids.end(), id);
    if (!target || found == ids.end()) {
        return;
    }
    const auto index = std::size_t(found - ids.begin());
    if (*target != index) {
        // Signed, as the card may go either way: from index 3 to slot 1 is -2.
        dragOrder_ = Reorder::moving(ids, id, std::int64_t(*target) - std::int64_t(index));
    }
}

std::optional<QPointF> CardDrag::home(const std::string& id,
                                      const std::vector<std::string>& arrangedIds) const {
    auto found = std::find(arrangedIds.begin(), arrangedIds.end(), id);
    if (found == arrangedIds.end()) {
        return std::nullopt;
    }
    const auto index = std::size_t(found - arrangedIds.begin());
    if (index >= slots_.size()) {
        return std::nullopt;
    }
    // A pointer position, not a corner: adding the grab makes heldOrigin land exactly on the slot.
    return QPointF(slots_[index].x + grab_.width(), slots_[index].y + grab_.height());
}

std::optional<CardDrag::PutDown> CardDrag::putDown(const std::string& id,
                                                   const std::vector<std::string>& stored,
                                                   const std::vector<std::string>& present) {
    if (held_ != id) {
        return std::nullopt;
    }
    PutDown out;
    // Must be read before dragOrder_ is reset, or the dragged order would be lost.
    const std::vector<std::string> ids = arranged(stored, present);
    if (ids != stored) {
        out.store = ids;
    }
    dragOrder_.reset();
    // A card that is absent or has no captured slot settles where the pointer was.
    out.target = home(id, ids).value_or(at_);
    at_ = out.target;
    lift_ = false;
    return out;
}

void CardDrag::settled(const std::string& id) {
    if (held_ == id) {
        held_.reset();
    }
}

bool CardDrag::canMove(const std::vector<std::string>& arranged, const std::string& id, int by) {
    auto found = std::find(arranged.begin(), arranged.end(), id);
    if (found == arranged.end()) {
        return false;
    }
    const auto index = found - arranged.begin();
    // Only the sign of by counts; zero is treated as later.
    return by < 0 ? index > 0 : index + 1 < std::ptrdiff_t(arranged.size());
}

std::optional<std::vector<std::string>> CardDrag::moved(const std::vector<std::string>& arranged,
                                                        const std::string& id, int by) {
    std::vector<std::string> out = Reorder::moving(arranged, id, by);
    if (out == arranged) {
        return std::nullopt;
    }
    return out;
}

} // namespace norlo
