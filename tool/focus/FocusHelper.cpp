#include "FocusHelper.h"

FocusHelperAttached *FocusHelper::qmlAttachedProperties(QObject *object) {
    // Owned by the item it is attached to.
    return new FocusHelperAttached(object);
}
