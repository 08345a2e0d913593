#include "PreDialGate.h"

using namespace Qt::StringLiterals;

QMutex PreDialGate::s_mutex;
std::shared_ptr<PreDialGate> PreDialGate::s_shared;

QString PreDialGate::decisionName(Decision decision) {
    switch (decision) {
    case Decision::Allow:
        return u"allow"_s;
    case Decision::Confirm:
        return u"confirm"_s;
    case Decision::BlockDnc:
        return u"block-dnc"_s;
    case Decision::BlockHours:
        return u"block-hours"_s;
    }
    return u"allow"_s;
}

PreDialGate::Decision PreDialGate::decide(const QString &) const {
    // PLACEHOLDER: no pre-dial context exists yet, so nothing is known against the number.
    return Decision::Allow;
}

std::shared_ptr<PreDialGate> PreDialGate::shared() {
    QMutexLocker locker(&s_mutex);
    return s_shared;
}

void PreDialGate::setShared(std::shared_ptr<PreDialGate> gate) {
    QMutexLocker locker(&s_mutex);
    s_shared = std::move(gate);
}
