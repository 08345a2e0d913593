#include "CallHistoryCore.h"

#include "tool/number/RemotePartyFormatter.h"

using namespace Qt::StringLiterals;

CallHistoryCore::CallHistoryCore(const Values &values, QObject *parent) : QObject(parent), m_values(values) {
    m_dialNumber = RemotePartyFormatter::dialNumber(values.remoteAddress);
    const QString user = RemotePartyFormatter::rawUsername(values.remoteAddress);
    // A name carried by the address is the title and the number goes under it; else the
    // number (or the user part) is the title.
    if (!values.remoteDisplayName.trimmed().isEmpty()) {
        m_displayName = values.remoteDisplayName.trimmed();
        m_remoteNumber = m_dialNumber;
    } else {
        m_displayName = m_dialNumber.isEmpty() ? user : m_dialNumber;
    }
    connect(this, &CallHistoryCore::lSetFavorite, this, [this](bool favorite) {
        if (favorite == m_favorite || !canFavorite())
            return;
        m_favorite = favorite;
        emit isFavoriteChanged();
    });
}

bool CallHistoryCore::invalidNumber() const {
    const int code = m_values.errorCode;
    return m_values.outgoing && (code == 404 || code == 484 || code == 604);
}

bool CallHistoryCore::isNotConnected() const {
    if (!m_values.outgoing || m_values.conference || m_dialNumber.isEmpty() || invalidNumber())
        return false;
    return status() != TavrelEnums::CallStatus::Success && status() != TavrelEnums::CallStatus::AcceptedElsewhere;
}

int CallHistoryCore::outcomeReason() const {
    if (!isNotConnected())
        return 0;
    const int code = m_values.errorCode;
    if (code == 486 || code == 600)
        return 2;
    if (code == 603 || status() == TavrelEnums::CallStatus::Declined)
        return 3;
    if (code == 408 || code == 480)
        return 1;
    return 4;
}

void CallHistoryCore::setAttemptCount(int count) {
    if (count == m_attemptCount)
        return;
    m_attemptCount = count;
    emit attemptCountChanged();
}

bool CallHistoryCore::canFavorite() const {
    return !m_values.conference && !m_dialNumber.isEmpty() && !m_dialNumber.startsWith(u'*') &&
           !m_dialNumber.startsWith(u'#');
}
