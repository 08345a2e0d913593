#include "OIDCModel.h"

#include <algorithm>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(OIDCModel)

OIDCModel::OIDCModel(const std::shared_ptr<tavrel::AuthInfo> &authInfo, QObject *parent)
    : QObject(parent), m_authInfo(authInfo), m_timer(this) {
    m_timer.setSingleShot(true);
    m_timer.setInterval(TimeoutMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        qInfo().noquote() << log().arg(u"OpenID connection timed out."_s);
        emit timeoutTimerStopped();
        emit finished();
    });
    m_timer.start();
    emit timeoutTimerStarted();
}

bool OIDCModel::isTimerRunning() const {
    return m_timer.isActive();
}

int OIDCModel::getRemainingTimeBeforeTimeOut() const {
    // A coarse timer may report a little more than its interval right after it starts.
    return m_timer.isActive() ? std::clamp(m_timer.remainingTime(), 0, TimeoutMs) : 0;
}

void OIDCModel::forceTimeout() {
    qInfo().noquote() << log().arg(u"Force timeout for OpenID connection."_s);
    if (m_timer.isActive()) {
        m_timer.stop();
        emit timeoutTimerStopped();
    }
    emit finished();
}
