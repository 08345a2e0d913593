// The platform's SIP side as its registrar logged it: the calls that connected and ended, with
// their talk time, read from the registrar's log as it grows; the thread that owns the simulator.
#pragma once

#include <QHash>
#include <QList>
#include <QString>

namespace sim {

// The demo's kamailio writes a line a request it receives, "IN METHOD PROTO R-URI CALL-ID CSEQ
// SECONDS FROM-USER TO-USER" (behind its own prefix). A call (by its Call-ID) is connected from
// its first ACK and ends with its first BYE after that; one that never has a BYE never
// connected (the ACK of a refusal, a cancelled call). Each look reads the complete lines added
// since the last look.
class SipCallLog {
public:
    struct Ended {
        QString fromUser;
        QString toUser;
        qint64 talkSeconds = 0;
    };

    void setFile(const QString &path) { m_path = path; }
    bool isSet() const { return !m_path.isEmpty(); }
    // The connected calls that ended since the last look, in the order they ended.
    QList<Ended> takeEnded();

private:
    struct Call {
        QString fromUser;
        QString toUser;
        qint64 ackAt = -1;
        bool ended = false;
    };
    void read(const QString &line, QList<Ended> &ended);

    QString m_path;
    qint64 m_offset = 0;
    QHash<QString, Call> m_calls;
};

} // namespace sim
