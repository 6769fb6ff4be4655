#pragma once
// A wrapping row of toggle chips for choosing an ordered subset of items: chosen chips first in their
// chosen order, with steppers to move them; `full` stops further choices. It keeps no state: clicks go
// to the callbacks, and the owner passes the new `chosen` back.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QWidget>

namespace norlo {

struct Theme;

struct FlowChipItem {
    std::string id;
    std::string label;
    bool operator==(const FlowChipItem&) const = default;
};

// One chip as drawn: its item, whether chosen, its place among the chosen ids, and its steppers.
struct FlowChipState {
    FlowChipItem item;
    bool chosen = false;
    std::size_t position = 0;
    bool steppers = false;
    bool canMoveLeft = false;
    bool canMoveRight = false;
    bool enabled = true;
    bool operator==(const FlowChipState&) const = default;
};

// Chosen ids (in order, each shown once, ids without an item skipped), then the other items in order.
std::vector<FlowChipState> flowChipStates(const std::vector<FlowChipItem>& items,
                                          const std::vector<std::string>& chosen, bool full, bool canMove);

// A chip's one-line text: whole when it fits (within `limit` when one is given), else middle-truncated to
// the room, never wider than `limit`.
QString chipLabelText(const QString& text, const QFont& font, std::optional<double> limit, double offered);

class FlowChips : public QWidget {
    Q_OBJECT
public:
    using Toggle = std::function<void(const std::string& id)>;
    using Move = std::function<void(const std::string& id, int step)>;

    FlowChips(const Theme& theme, Toggle toggle, Move move = {}, QWidget* parent = nullptr);
    void setItems(const std::vector<FlowChipItem>& items, const std::vector<std::string>& chosen, bool full);
    const std::vector<FlowChipState>& states() const { return states_; }
    // The chip button of an item, and its steppers (none when not shown).
    QAbstractButton* chip(const std::string& id) const;
    QAbstractButton* stepper(const std::string& id, int step) const;

private:
    void rebuild();
    const Theme& theme_;
    Toggle toggle_;
    Move move_;
    std::vector<FlowChipState> states_;
    std::vector<QWidget*> chips_;
};

} // namespace norlo
