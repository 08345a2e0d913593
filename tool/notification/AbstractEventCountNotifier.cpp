/*
 * Sums missed calls and unread messages from the SDK's accounts, in the SDK thread, for subclasses
 * that paint the result.
 */
#include "AbstractEventCountNotifier.h"

#include "sdk/Account.h"
#include "sdk/Core.h"
#include "tool/thread/Thread.h"

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(AbstractEventCountNotifier)

AbstractEventCountNotifier::AbstractEventCountNotifier(QObject *parent) : QObject(parent) {}

// Missed calls are summed over the accounts, unread messages come from the default account alone.
// With 2 and 1 missed calls and 4 unread messages on the default account, the result is 7 with
// chat enabled and 3 without.
int AbstractEventCountNotifier::countEvents(const std::shared_ptr<tavrel::Core> &core, bool chatEnabled) {
    Thread::mustBeInTavrelThread(u"int AbstractEventCountNotifier::countEvents()"_s);
    if (!core)
        return 0;
    int count = 0;
    for (const auto &account : core->getAccountList())
        if (account)
            count += account->getMissedCallsCount();
    if (chatEnabled)
        if (const auto active = core->getDefaultAccount())
            count += active->getUnreadChatMessageCount();
    return count;
}
