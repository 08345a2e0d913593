// The facade's look-ups of the chat pages, placeholders until the chat rooms land.
#include "Utils.h"

#include "tool/thread/VariantObject.h"

using namespace Qt::StringLiterals;

VariantObject *Utils::getChatForCallLog(QObject *callLog) {
    // No chat room exists to look up: the answer is "no conversation" for every entry, so no
    // computation is registered and the value never arrives.
    Q_UNUSED(callLog)
    return new VariantObject(u"getChatForCallLog"_s);
}
