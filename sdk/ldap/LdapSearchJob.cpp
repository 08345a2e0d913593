// One LDAP search on a thread of its own.
#include "sdk/ldap/LdapSearchJob.h"

#include <QMetaObject>
#include <QObject>

namespace tavrel {

LdapSearchJob::LdapSearchJob(QObject *context, LdapSearch::Query query, Done done) {
    // The context outlives the job (its owner ends its jobs first), so the thread may post to it.
    m_thread = std::thread([context, query = std::move(query), done = std::move(done), alive = m_alive]() {
        const LdapSearch::Answer answer = LdapSearch::run(query);
        QMetaObject::invokeMethod(
            context,
            [done, answer, alive] {
                if (*alive)
                    done(answer);
            },
            Qt::QueuedConnection);
    });
}

LdapSearchJob::~LdapSearchJob() {
    *m_alive = false;
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace tavrel
