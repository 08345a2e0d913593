/*
 * Builds an indication in one step: the private constructor makes an empty object, then create()
 * fills in the flag, the summaries and an address that may be null.
 */
#include "sdk/MessageWaitingIndication.h"

namespace tavrel {

std::shared_ptr<MessageWaitingIndication>
MessageWaitingIndication::create(bool messageWaiting,
                                 const std::list<std::shared_ptr<MessageWaitingIndicationSummary>> &summaries,
                                 const std::shared_ptr<Address> &accountAddress) {
    std::shared_ptr<MessageWaitingIndication> mwi(new MessageWaitingIndication());
    mwi->m_waiting = messageWaiting;
    mwi->m_summaries = summaries;
    mwi->m_address = accountAddress;
    return mwi;
}

} // namespace tavrel
