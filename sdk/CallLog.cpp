/*
 * Builds call history entries in memory and passes later key changes on to the store.
 */
#include "sdk/CallLog.h"

#include "sdk/CallLogStore.h"

namespace tavrel {

std::shared_ptr<CallLog> CallLog::create(Call::Dir dir, const std::shared_ptr<const Address> &from,
                                         const std::shared_ptr<const Address> &to) {
    std::shared_ptr<CallLog> log(new CallLog());
    log->m_dir = dir;
    log->m_from = from;
    log->m_to = to;
    log->m_startDate = std::time(nullptr);
    return log;
}

void CallLog::setRefKey(const std::string &key) {
    m_refKey = key;
    // Without a live store or a row id (0 until inserted), the key changes in memory only.
    if (auto store = m_store.lock(); store && m_storageId > 0)
        store->update(*this);
}

} // namespace tavrel
