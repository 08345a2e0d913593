/*
 * Drops the placeholder entries and keeps the other pins in order, unchecked.
 */
#include "Edge.h"

using namespace Qt::StringLiterals;

QStringList Edge::validPins() const {
    QStringList valid;
    for (const QString &pin : pins)
        if (pin != u"-"_s)
            valid << pin;
    return valid;
}
