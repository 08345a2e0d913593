// A message-waiting indication (RFC 3842) received for an account; SDK thread.
#pragma once

#include "sdk/Address.h"
#include "sdk/MessageWaitingIndicationSummary.h"
#include "sdk/Object.h"

#include <list>
#include <memory>

namespace tavrel {

// Filled by create() and without setters, so several listeners can read one indication. The flag
// is kept apart from the counts: messages may be waiting while the list of summaries is empty.
class MessageWaitingIndication : public Object {
public:
    static std::shared_ptr<MessageWaitingIndication>
    create(bool messageWaiting, const std::list<std::shared_ptr<MessageWaitingIndicationSummary>> &summaries,
           const std::shared_ptr<Address> &accountAddress = nullptr);

    bool hasMessageWaiting() const { return m_waiting; }
    std::list<std::shared_ptr<MessageWaitingIndicationSummary>> getSummaries() const { return m_summaries; }
    // Null when create() was given no address, so test it before use.
    std::shared_ptr<const Address> getAccountAddress() const { return m_address; }

private:
    MessageWaitingIndication() = default;
    bool m_waiting = false;
    std::list<std::shared_ptr<MessageWaitingIndicationSummary>> m_summaries;
    std::shared_ptr<Address> m_address;
};

} // namespace tavrel
