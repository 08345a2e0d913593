/*
 * Packs a delivery state, still typed as its enum, and a count for QML.
 */
#include "ImdnStatus.h"

#include <QVariantMap>

using namespace Qt::StringLiterals;

QVariant createImdnStatusSingletonVariant(TavrelEnums::ChatMessageState state, int count) {
    return QVariantMap{{u"state"_s, QVariant::fromValue(state)}, {u"count"_s, count}};
}
