/*
 * Builds the log prefix in one pass, putting %1 back literally.
 */
#include "AbstractObject.h"

QString AbstractObject::log() const {
    return QStringLiteral("[%1]: %2").arg(getClassName(), QStringLiteral("%1"));
}
