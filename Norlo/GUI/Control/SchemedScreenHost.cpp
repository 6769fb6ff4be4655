/*
 * Runs the build function at construction and again on every themeChanged, putting the new screen
 * into the layout.
 */
#include "Norlo/GUI/Control/SchemedScreenHost.h"

#include <QVBoxLayout>

#include "Norlo/GUI/Kit/ScreenEnvironment.h"

namespace norlo {

SchemedScreenHost::SchemedScreenHost(const ScreenEnvironment& environment, Build build, QWidget* parent)
    : QWidget(parent), environment_(environment), build_(std::move(build)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    rebuild();
    connect(&environment_, &ScreenEnvironment::themeChanged, this, &SchemedScreenHost::rebuild);
}

void SchemedScreenHost::rebuild() {
    // Null on the first run; later the deletion also takes the old screen out of the layout.
    delete screen_;
    screen_ = build_(environment_, this);
    layout()->addWidget(screen_);
}

} // namespace norlo
