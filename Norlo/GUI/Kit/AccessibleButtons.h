#pragma once
// The accessible face of the application's own buttons (switches, segments, tabs, chips, cards): the
// toggle or press action of assistive technology clicks them, at once, so it changes what a click
// changes. Qt's stock face only flips a checkable button's state, which leaves the model untouched for
// an owner that listens to `clicked`, as every one of ours does.

namespace norlo {

struct AccessibleButtons {
    // Registers the interface factory (once per process).
    static void install();
};

} // namespace norlo
