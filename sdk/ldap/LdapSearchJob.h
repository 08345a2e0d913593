// One LDAP search run on a thread of its own, its answer handed back to the SDK thread; made and ended in the SDK thread.
#pragma once

#include "sdk/ldap/LdapSearch.h"

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class QObject;

namespace tavrel {

// The search blocks (connect, TLS, bind, search, each bounded by the query's timeout), so it
// runs off the SDK thread; done runs in the thread of context, queued, unless the job was
// destroyed first. The context must outlive the job. The destructor waits for the search
// thread to end.
class LdapSearchJob {
public:
    using Done = std::function<void(const LdapSearch::Answer &)>;
    LdapSearchJob(QObject *context, LdapSearch::Query query, Done done);
    ~LdapSearchJob();
    LdapSearchJob(const LdapSearchJob &) = delete;
    LdapSearchJob &operator=(const LdapSearchJob &) = delete;

private:
    std::shared_ptr<std::atomic<bool>> m_alive = std::make_shared<std::atomic<bool>>(true);
    std::thread m_thread;
};

} // namespace tavrel
