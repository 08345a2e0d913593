/*
 * Packs an emoji and its reaction count into a map for QML.
 */
#include "Reaction.h"

#include <QVariantMap>

using namespace Qt::StringLiterals;

QVariant createReactionSingletonVariant(const QString &body, int count) {
    return QVariantMap{{u"body"_s, body}, {u"count"_s, count}};
}
