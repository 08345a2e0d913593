/*
 * Builds the two non-literal values: the URI pattern, once per instance, and the reaction list.
 */
#include "Constants.h"

using namespace Qt::StringLiterals;

Constants::Constants(QObject *parent)
    : QObject(parent),
      m_uriRegExp(
          u"(sip|sips):[[:alnum:]]+[.]*[[[:alnum:]]+[.]*[[:alnum:]]+]*:?[0-9]*?;transport=(tls|tcp|udp|dtls)"_s) {}

// U+FE0F asks for the emoji form of the heart, which could otherwise be drawn as plain text.
QStringList Constants::getReactionsList() {
    return {u"\u2764\uFE0F"_s, u"\U0001F44D"_s, u"\U0001F602"_s,
            u"\U0001F62E"_s,   u"\U0001F622"_s, u"\U0001F620"_s};
}
