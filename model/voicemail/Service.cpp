#include "Service.h"

#include "tool/paths/Paths.h"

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

} // namespace Voicemail
