#pragma once
// The accessible face of the application's own buttons (switches, segments, tabs, chips, cards): the
// toggle or press action of assistive technology clicks them, at once, so it changes what a click
// changes. Qt's stock face only flips a checkable button's state, which leaves the model untouched for
// an owner that listens to `clicked`, as every one of ours does.

class QWidget;

namespace norlo {

struct AccessibleButtons {
    // Registers the interface factory (once per process).
    static void install();
};

// A button that is one entry of a list the user picks from (the sidebar's screens): a screen reader
// speaks it as a list item, selected while it is the chosen entry. Its press action picks it.
class AccessibleListEntry {
public:
    virtual ~AccessibleListEntry() = default;
    virtual bool isChosenEntry() const = 0;

    // Tells assistive technology that the entry's selected state may have changed. Cheap when no
    // assistive technology listens.
    static void announceChoice(QWidget* entry);
};

// The widget holding such entries, spoken as a list. Marker only.
class AccessibleEntryList {
public:
    virtual ~AccessibleEntryList() = default;
};

// A button that is one of a few choices shown side by side (a segment of a segmented row): a screen reader
// speaks it as a radio button, checked while it is the chosen one. Its press action chooses it.
class AccessibleChoice {
public:
    virtual ~AccessibleChoice() = default;
    virtual bool isChosenChoice() const = 0;

    // Tells assistive technology that the choice's checked state may have changed. Cheap when no
    // assistive technology listens.
    static void announceChoice(QWidget* choice);
};

// The widget holding such choices, spoken as a group of them under its own name. Marker only.
class AccessibleChoiceGroup {
public:
    virtual ~AccessibleChoiceGroup() = default;
};

} // namespace norlo
