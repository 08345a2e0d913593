#include "FocusTrap.h"

FocusTrapAttached *FocusTrap::qmlAttachedProperties(QObject *object) {
    // Owned by the item it is attached to.
    return new FocusTrapAttached(object);
}
