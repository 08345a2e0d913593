// The platform's SIP side as its registrar logged it: the calls placed, and those that connected
// and ended with their talk time, read from the registrar's log as it grows; the thread that owns
// the simulator.
#pragma once

#include <QHash>
#include <QList>
#include <QString>

namespace sim {

// The demo's kamailio writes a line a request it receives, "IN METHOD PROTO R-URI CALL-ID CSEQ
// SECONDS FROM-USER TO-USER" (behind its own prefix). A call (by its Call-ID) is placed with its
// first INVITE, whatever follows (a re-INVITE or an INVITE answering a challenge is no new call);
// it is connected from its first ACK and ends with its first BYE after that; one that never has
// a BYE never connected (the ACK of a refusal, a cancelled call). Each look reads the complete
// lines added since the last look.
class SipCallLog {
public:
    struct Event {
        enum Kind { Placed, Ended };
        Kind kind = Placed;
        QString fromUser;
        QString toUser;
        // Of an ended call: first ACK to BYE, in whole seconds.
        qint64 talkSeconds = 0;
    };

    void setFile(const QString &path) { m_path = path; }
    bool isSet() const { return !m_path.isEmpty(); }
    // The calls placed, and the connected calls that ended, since the last look, in the order
    // the registrar logged them: a call's Placed always comes before its Ended.
    QList<Event> take();

private:
    struct Call {
        QString fromUser;
        QString toUser;
        qint64 ackAt = -1;
        bool ended = false;
    };
    void read(const QString &line, QList<Event> &events);

    QString m_path;
    qint64 m_offset = 0;
    QHash<QString, Call> m_calls;
};

} // namespace sim
