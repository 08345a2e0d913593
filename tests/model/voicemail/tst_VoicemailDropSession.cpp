/*
 * Drives a drop session through its requests, notifications and deadline with no real call or
 * clock, using two fakes that stand in for the call and the journal. A request is journalled
 * first, then mutes, opens and starts the call side; the end of the file closes the player and
 * hangs up, and the end of the call settles the outcome. Tests compare three records of the same
 * run: the operations the port logged, the events the journal accepted and the session's final
 * state. Time is passed in as a number, so deadlines are hit to the millisecond.
 */
#include "model/voicemail/DropSession.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using Voicemail::DropEvent;
using Voicemail::DropSession;

namespace {
const QString kToken = u"0f8e5f0c-3c2b-4d7e-9a51-2b6d4c1e7f90"_s;

// The call side behind the port: logs every operation, and each can be made to fail.
class LoggingPort : public Voicemail::CallPlayerPort {
public:
    QStringList log;
    QStringList failing; // operation names that return false
    // Asking leaves no entry in the log, so an empty log means that no operation was tried, not
    // that the session did not ask.
    bool eligible() const override { return !failing.contains(u"eligible"_s); }
    bool isolateMicrophone() override { return step(u"mute"_s); }
    void restoreMicrophone() override { log << u"unmute"_s; }
    bool open(const QString &path) override { return step(u"open:"_s + path); }
    bool start() override { return step(u"start"_s); }
    void close() override { log << u"close"_s; }
    void terminate() override { log << u"terminate"_s; }

private:
    // Logs before it decides, so a failing operation still shows up in the expected sequence. The
    // part before the colon is matched: "open:/m.wav" fails when "open" is listed.
    bool step(const QString &name) {
        log << name;
        return !failing.contains(name.section(u':', 0, 0));
    }
};

// The journal behind the port: accepts unless told to refuse; refusals are not journalled.
class ListJournal : public Voicemail::DropJournalPort {
public:
    QList<int> accepted;
    bool refuseAll = false;
    // The count starts at 1, so -1 matches no call.
    int refuseCallNumber = -1; // refuses exactly this call (1-based)
    int calls = 0;
    bool append(const QString &token, DropEvent event) override {
        // Refused attempts count too, which lets a test prove with a count of 0 that the journal
        // was not approached at all.
        ++calls;
        if (token != kToken || refuseAll || calls == refuseCallNumber)
            return false;
        accepted << int(event);
        return true;
    }
};

using Events = QList<int>;
// Turns events into the same int list that the fake journal keeps, so the two can be compared
// directly.
Events ev(std::initializer_list<DropEvent> list) {
    Events out;
    for (DropEvent e : list)
        out << int(e);
    return out;
}
} // namespace

// The test table stores the state in a column, which needs it as a metatype.
Q_DECLARE_METATYPE(DropSession::State)

class TestVoicemailDropSession : public QObject {
    Q_OBJECT
private slots:
    // The transition table: a script of notifications after a successful request, and what the
    // journal, the call side and the state show afterwards. eof/end/cancel/other: another token's
    // end of file; tNNN: advance to NNN ms (the message lasts 1000 ms).
    void transitions_data() {
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<Events>("journal");
        QTest::addColumn<QStringList>("callSide");
        QTest::addColumn<DropSession::State>("state");
        using S = DropSession::State;
        const QStringList started{u"mute"_s, u"open:/m.wav"_s, u"start"_s};
        const Events requestedStarted = ev({DropEvent::Requested, DropEvent::Started});
        QTest::newRow("playing") << QStringList() << requestedStarted << started << S::Playing;
        QTest::newRow("eof then end")
            << QStringList{u"eof"_s, u"end"_s}
            << ev({DropEvent::Requested, DropEvent::Started, DropEvent::PlaybackFinished, DropEvent::HangupRequested,
                   DropEvent::CallEnded, DropEvent::Completed})
            << started + QStringList{u"close"_s, u"terminate"_s} << S::Completed;
        // The call is already gone, so the player is closed but no hang-up is asked for, and the
        // outcome is Interrupted because the message had not finished.
        QTest::newRow("end during playback, eof later ignored")
            << QStringList{u"end"_s, u"eof"_s}
            << ev({DropEvent::Requested, DropEvent::Started, DropEvent::CallEnded, DropEvent::Interrupted})
            << started + QStringList{u"close"_s} << S::Interrupted;
        QTest::newRow("second eof ignored")
            << QStringList{u"eof"_s, u"eof"_s}
            << ev({DropEvent::Requested, DropEvent::Started, DropEvent::PlaybackFinished, DropEvent::HangupRequested})
            << started + QStringList{u"close"_s, u"terminate"_s} << S::PlaybackEnded;
        // Cancelled is final: the call's end that follows the hang-up adds no CallEnded, and a
        // second cancel adds nothing.
        QTest::newRow("cancel while playing")
            << QStringList{u"cancel"_s, u"end"_s, u"cancel"_s}
            << ev({DropEvent::Requested, DropEvent::Started, DropEvent::HangupRequested, DropEvent::Cancelled})
            << started + QStringList{u"close"_s, u"terminate"_s} << S::Cancelled;
        // The hang-up went out at the end of the file, so cancelling closes the player once more
        // but neither terminates nor journals HangupRequested a second time.
        QTest::newRow("cancel after eof")
            << QStringList{u"eof"_s, u"cancel"_s}
            << ev({DropEvent::Requested, DropEvent::Started, DropEvent::PlaybackFinished, DropEvent::HangupRequested,
                   DropEvent::Cancelled})
            << started + QStringList{u"close"_s, u"terminate"_s, u"close"_s} << S::Cancelled;
        // For a message of 1000 ms the deadline is 6000 ms: at 5999 the drop still plays, and at
        // 6000 exactly it is cancelled.
        QTest::newRow("deadline minus 1 ms") << QStringList{u"t5999"_s} << requestedStarted << started << S::Playing;
        QTest::newRow("deadline while playing")
            << QStringList{u"t6000"_s}
            << ev({DropEvent::Requested, DropEvent::Started, DropEvent::HangupRequested, DropEvent::Cancelled})
            << started + QStringList{u"close"_s, u"terminate"_s} << S::Cancelled;
        // Covers a call whose end is not reported after the hang-up. The deadline still applies
        // and settles the drop the same way as a cancel would.
        QTest::newRow("deadline after eof")
            << QStringList{u"eof"_s, u"t6000"_s}
            << ev({DropEvent::Requested, DropEvent::Started, DropEvent::PlaybackFinished, DropEvent::HangupRequested,
                   DropEvent::Cancelled})
            << started + QStringList{u"close"_s, u"terminate"_s, u"close"_s} << S::Cancelled;
        QTest::newRow("other token") << QStringList{u"other-eof"_s, u"other-end"_s} << requestedStarted << started
                                     << S::Playing;
        // A completed drop ignores a cancel, a clock far past the deadline and a repeated end of
        // call.
        QTest::newRow("completed stays") << QStringList{u"eof"_s, u"end"_s, u"cancel"_s, u"t99999"_s, u"end"_s}
                                         << ev({DropEvent::Requested, DropEvent::Started, DropEvent::PlaybackFinished,
                                                DropEvent::HangupRequested, DropEvent::CallEnded, DropEvent::Completed})
                                         << started + QStringList{u"close"_s, u"terminate"_s} << S::Completed;
    }
    void transitions() {
        QFETCH(QStringList, script);
        QFETCH(Events, journal);
        QFETCH(QStringList, callSide);
        QFETCH(DropSession::State, state);
        auto port = std::make_shared<LoggingPort>();
        auto list = std::make_shared<ListJournal>();
        DropSession session(kToken, port, list);
        QVERIFY(session.request(u"/m.wav"_s, 1000));
        // The refused repeat must leave no trace either: the expected lists below hold one
        // Requested and one mute.
        QVERIFY(!session.request(u"/m.wav"_s, 1000)); // once only
        for (const QString &step : script) {
            // The foreign tokens are near misses: the same token in capitals, which shows that the
            // comparison is case-sensitive, and an empty one. For a time step the leading letter
            // is cut off, so "t5999" advances to 5999.
            if (step == u"eof"_s)
                session.playbackEof(kToken);
            else if (step == u"end"_s)
                session.callEnded(kToken);
            else if (step == u"cancel"_s)
                session.cancel();
            else if (step == u"other-eof"_s)
                session.playbackEof(kToken.toUpper());
            else if (step == u"other-end"_s)
                session.callEnded(QString());
            else if (step.startsWith(u't'))
                session.advance(step.mid(1).toLongLong());
        }
        QCOMPARE(list->accepted, journal);
        QCOMPARE(port->log, callSide);
        QCOMPARE(session.state(), state);
        // The journal accepted every event at once, so none may be left waiting.
        QCOMPARE(session.pendingCount(), 0);
    }

    // Refused requests touch neither the call nor the journal.
    void refusedRequest_data() {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("durationMs");
        QTest::addColumn<bool>("eligible");
        QTest::newRow("0 ms") << kToken << u"/m.wav"_s << 0 << true;
        // One past the longest message allowed; the last check of the test asks for 60000 ms,
        // which is accepted.
        QTest::newRow("60001 ms") << kToken << u"/m.wav"_s << 60001 << true;
        QTest::newRow("empty path") << kToken << QString() << 1000 << true;
        QTest::newRow("empty token") << QString() << u"/m.wav"_s << 1000 << true;
        QTest::newRow("ineligible call") << kToken << u"/m.wav"_s << 1000 << false;
    }
    void refusedRequest() {
        QFETCH(QString, token);
        QFETCH(QString, path);
        QFETCH(int, durationMs);
        QFETCH(bool, eligible);
        auto port = std::make_shared<LoggingPort>();
        if (!eligible)
            port->failing << u"eligible"_s;
        auto list = std::make_shared<ListJournal>();
        DropSession session(token, port, list);
        QVERIFY(!session.request(path, durationMs));
        QCOMPARE(session.state(), DropSession::State::Idle);
        // Must be read before the second request below, which does reach the journal in the rows
        // where it succeeds.
        QCOMPARE(list->calls, 0);
        QVERIFY(port->log.isEmpty());
        // A refusal leaves the session idle, so a good request may follow on the same object. It
        // succeeds after a bad duration or path, but not with an empty token or an ineligible
        // call, since those conditions still hold.
        QVERIFY(session.request(u"/m.wav"_s, 60000) == (eligible && !token.isEmpty()));
    }

    // A step of the call side that fails ends the drop; the agent is heard again when muted.
    void prepareFailure_data() {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<QStringList>("callSide");
        // Muting itself failed, so there is nothing to undo and no unmute follows, though close is
        // called even with nothing opened.
        QTest::newRow("mute") << u"mute"_s << QStringList{u"mute"_s, u"close"_s};
        // From here on the microphone was muted, so it is given back after the close. The call is
        // not terminated, and the agent can go on talking.
        QTest::newRow("open") << u"open"_s << QStringList{u"mute"_s, u"open:/m.wav"_s, u"close"_s, u"unmute"_s};
        QTest::newRow("start") << u"start"_s
                               << QStringList{u"mute"_s, u"open:/m.wav"_s, u"start"_s, u"close"_s, u"unmute"_s};
    }
    void prepareFailure() {
        QFETCH(QString, failing);
        QFETCH(QStringList, callSide);
        auto port = std::make_shared<LoggingPort>();
        port->failing << failing;
        auto list = std::make_shared<ListJournal>();
        DropSession session(kToken, port, list);
        QVERIFY(!session.request(u"/m.wav"_s, 1000));
        QCOMPARE(session.state(), DropSession::State::Failed);
        QCOMPARE(port->log, callSide);
        // Started is journalled once playback runs, so a failed preparation goes straight from
        // Requested to Failed.
        QCOMPARE(list->accepted, ev({DropEvent::Requested, DropEvent::Failed}));
    }

    void journalRefusingRequestedLeavesTheCallAlone() {
        auto port = std::make_shared<LoggingPort>();
        auto list = std::make_shared<ListJournal>();
        list->refuseAll = true;
        DropSession session(kToken, port, list);
        QVERIFY(!session.request(u"/m.wav"_s, 1000));
        QCOMPARE(session.state(), DropSession::State::Failed);
        // Requested has to be accepted before the call is touched; otherwise a drop could reach
        // the call with no record of it.
        QVERIFY(port->log.isEmpty());
        // Requested and Failed both wait. A retry against a journal that still refuses must
        // neither lose nor repeat them.
        QCOMPARE(session.pendingCount(), 2);
        session.retryJournal();
        QCOMPARE(session.pendingCount(), 2);
        list->refuseAll = false;
        session.retryJournal();
        QCOMPARE(list->accepted, ev({DropEvent::Requested, DropEvent::Failed}));
        QCOMPARE(session.pendingCount(), 0);
    }

    // A refused event holds every later one behind it, so the journal keeps the real order.
    void refusedEventQueuesLaterOnesInOrder() {
        auto port = std::make_shared<LoggingPort>();
        auto list = std::make_shared<ListJournal>();
        // The first append, Requested, is accepted and the second is refused. Unlike a refused
        // Requested, this does not stop the drop: the request succeeds and the event waits.
        list->refuseCallNumber = 2; // Started
        DropSession session(kToken, port, list);
        QVERIFY(session.request(u"/m.wav"_s, 1000));
        QCOMPARE(session.pendingCount(), 1);
        // The numbered refusal hits a single call, so without this the next append would go
        // through and empty the queue.
        list->refuseAll = true;
        session.playbackEof(kToken);
        QCOMPARE(port->log.last(), u"terminate"_s); // the call side does not wait for the journal
        // Started was waiting already, and the end of the file adds PlaybackFinished and
        // HangupRequested.
        QCOMPARE(session.pendingCount(), 3);
        list->refuseAll = false;
        // The next event flushes the queue by itself, with no retryJournal: the three waiting
        // events go first, then CallEnded and Completed.
        session.callEnded(kToken);
        QCOMPARE(list->accepted, ev({DropEvent::Requested, DropEvent::Started, DropEvent::PlaybackFinished,
                                     DropEvent::HangupRequested, DropEvent::CallEnded, DropEvent::Completed}));
        QCOMPARE(session.pendingCount(), 0);
    }

    void destroyingCancelsOnlyAnActiveSession() {
        auto port = std::make_shared<LoggingPort>();
        auto list = std::make_shared<ListJournal>();
        {
            // The inner block destroys the session while it is playing, before the checks that
            // follow. The destructor has to cancel it, or the call would stay up with the
            // microphone muted.
            DropSession session(kToken, port, list);
            QVERIFY(session.request(u"/m.wav"_s, 1000));
        }
        QCOMPARE(list->accepted.last(), int(DropEvent::Cancelled));
        QCOMPARE(port->log.last(), u"terminate"_s);
        const qsizetype journalled = list->accepted.size();
        {
            // The same port and journal are used again, so the checks below count from what the
            // first session left.
            DropSession session(kToken, port, list);
            QVERIFY(session.request(u"/m.wav"_s, 1000));
            session.callEnded(kToken);
        }
        // The four are Requested, Started, CallEnded and Interrupted. A destructor that cancelled
        // a finished session would add more.
        QCOMPARE(list->accepted.size(), journalled + 4);
        QCOMPARE(list->accepted.last(), int(DropEvent::Interrupted));
    }
};

QTEST_GUILESS_MAIN(TestVoicemailDropSession)
#include "tst_VoicemailDropSession.moc"
