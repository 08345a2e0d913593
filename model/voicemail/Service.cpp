#include "Service.h"

#include "tool/paths/Paths.h"

#include <algorithm>

#include <QDebug>
#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;

namespace Voicemail {

Service::Service(const std::shared_ptr<tavrel::Core> &core, const QString &root, StorageIo io)
    : m_core(core), m_root(root), m_io(std::move(io)) {
    if (!QDir(m_root).exists()) {
        if (!Paths::makePrivateDirectory(m_root))
            qWarning().noquote() << u"[Voicemail] the voicemail folder cannot be created"_s;
    }
}

Service::~Service() {
    shutdown();
}

void Service::setCallStatusCallback(CallStatusCallback callback) {
    m_callStatus = std::move(callback);
}

void Service::publishCallState(const std::shared_ptr<tavrel::Call> &call, bool busy, const QString &status) {
    if (call) {
        std::erase_if(m_dropping, [&](const std::weak_ptr<tavrel::Call> &entry) {
            const auto held = entry.lock();
            return !held || held == call;
        });
        if (busy)
            m_dropping.push_back(call);
    }
    if (m_callStatus && call)
        m_callStatus(call, busy, status);
}

void Service::shutdown() {
    m_shutDown = true;
}

void Service::callActivity() {
    // No recording, preview or drop session exists yet: nothing to stop or publish.
}

bool Service::reconcile() {
    // No journal is written yet, so none can belong to a call gone from the history.
    m_reconcileFailure.clear();
    return true;
}

bool Service::dropping(const std::shared_ptr<tavrel::Call> &call) const {
    return call && std::any_of(m_dropping.begin(), m_dropping.end(),
                               [&](const std::weak_ptr<tavrel::Call> &entry) { return entry.lock() == call; });
}

} // namespace Voicemail
