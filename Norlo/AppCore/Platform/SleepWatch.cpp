/*
 * Subscribes to the bus signal and emits resumed() when its argument is false; true, sent before
 * sleeping, is ignored.
 */
#include "Norlo/AppCore/Platform/SleepWatch.h"

namespace norlo {

SleepWatch::SleepWatch(QDBusConnection bus, QObject* parent) : QObject(parent) {
    watching_ =
        bus.isConnected() && bus.connect(service, path, interface, signal, this, SLOT(prepareForSleep(bool)));
}

void SleepWatch::prepareForSleep(bool sleeping) {
    if (!sleeping) {
        emit resumed();
    }
}

} // namespace norlo
