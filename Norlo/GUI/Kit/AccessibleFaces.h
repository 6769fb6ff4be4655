#pragma once
// The Kit's accessible faces (its buttons, the readings and the handles painted inside a widget) come from
// interface factories. Qt asks the factories once for an object and keeps the answer for its life, and a
// widget is asked already while it is being built (naming it asks), so the factories must be in place
// before the first widget is made: whoever makes the application object installs them right after it.

namespace norlo {

struct AccessibleFaces {
    // Registers every Kit interface factory, once per process.
    static void install();
};

} // namespace norlo
