#pragma once
// One colour-scheme pass of the snapshot tool: its scheme, backgrounds and theme, the objects that later
// shots of the same pass reuse, and what an area's factory hands back for a catalogue row.

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QColor>
#include <QWidget>

#include "Norlo/GUI/Kit/Theme.h"

namespace norlo {

class SheetModel;
class UserDefaults;

class SnapshotPass {
public:
    explicit SnapshotPass(bool dark);
    ~SnapshotPass();
    SnapshotPass(const SnapshotPass&) = delete;
    SnapshotPass& operator=(const SnapshotPass&) = delete;

    bool dark() const { return dark_; }
    // "dark" or "light": the last part of every file name of the pass.
    std::string schemeName() const { return dark_ ? "dark" : "light"; }
    // Behind every card, sheet and editor shot.
    QColor background() const { return schemeBackground(dark_); }
    const Theme& theme() const { return Theme::of(dark_); }

    static QColor schemeBackground(bool dark) { return dark ? QColor(12, 17, 22) : QColor(237, 241, 243); }
    // Behind the dropdown and notch-band panel shots, in both schemes.
    static QColor skyBackdrop() { return {135, 206, 235}; }

    // An object shared by several shots of the pass ("presets model", "band model", …): made by `make` on
    // first use, the same object afterwards. Released with the pass.
    template <class T, class Make> std::shared_ptr<T> reuse(const std::string& name, Make make) {
        auto found = reused_.find(name);
        if (found != reused_.end()) {
            return std::any_cast<std::shared_ptr<T>>(owned_[found->second]);
        }
        std::shared_ptr<T> made = make();
        reused_.emplace(name, owned_.size());
        owned_.emplace_back(made);
        return made;
    }
    // Keeps an object alive until the pass ends (models and settings behind a view).
    void keep(std::shared_ptr<void> object) { owned_.emplace_back(std::move(object)); }

    // An in-memory defaults store for the pass: models save their applied configuration here rather than
    // into the user's own settings.
    UserDefaults& scratchDefaults() { return *scratch_; }

    // The main window's root view over a model, for the rows drawn inside the whole window; none until the
    // catalogue hands the pass the window's maker (only the catalogue knows the window).
    using RootViewMaker = std::function<std::unique_ptr<QWidget>(SheetModel&, SnapshotPass&)>;
    void setWindowRootView(RootViewMaker make) { rootView_ = std::move(make); }
    std::unique_ptr<QWidget> windowRootView(SheetModel& model) {
        return rootView_ ? rootView_(model, *this) : nullptr;
    }

private:
    bool dark_;
    std::unique_ptr<UserDefaults> scratch_;
    // Everything the pass holds, in the order it was made; released in reverse.
    std::vector<std::any> owned_;
    std::map<std::string, std::size_t> reused_;
    RootViewMaker rootView_;
};

// What an area's factory builds for a row: the view, or none when the area cannot draw the row yet.
struct SnapshotShot {
    std::unique_ptr<QWidget> view;
    // For rows written by the window writer: the window's model, whose screen sets the image's height.
    std::shared_ptr<const SheetModel> windowModel;
};

} // namespace norlo
