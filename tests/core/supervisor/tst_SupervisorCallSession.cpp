// The supervision mode controller and the session over a scripted port (the port is the seam):
// request ids, the digit of each mode, refusals inside requestMode, cancellation when readiness
// goes, binding and unbinding, and every new call starting at Listen.
#include "ScriptedDtmfPort.h"
#include "core/supervisor/SupervisorCallSession.h"
#include "core/supervisor/SupervisorMode.h"

#include <QtTest>

using namespace Qt::StringLiterals;

class TestSupervisorCallSession : public QObject {
    Q_OBJECT

private slots:
    // The controller alone: unavailable refuses, each mode its digit, one request at a time,
    // ids counted on, results of other ids ignored.
    void modeRequests() {
        SupervisorMode mode;
        QSignalSpy send(&mode, &SupervisorMode::sendRequested);
        QCOMPARE(mode.mode(), SupervisorMode::Listen);
        QVERIFY(!mode.requestMode(SupervisorMode::Join));
        QCOMPARE(send.size(), 0);

        mode.setAvailable(true);
        const struct {
            SupervisorMode::Mode mode;
            char16_t digit;
        } table[] = {{SupervisorMode::Listen, u'4'}, {SupervisorMode::Whisper, u'5'}, {SupervisorMode::Join, u'6'}};
        quint64 id = 0;
        for (const auto &row : table) {
            QVERIFY(mode.requestMode(row.mode));
            ++id;
            QCOMPARE(send.last().at(0).toULongLong(), id);
            QCOMPARE(send.last().at(1).value<QChar>(), QChar(row.digit));
            QVERIFY(mode.pending());
            QVERIFY(!mode.requestMode(SupervisorMode::Listen));
            mode.completeRequest(id + 1, true); // another id: ignored
            QVERIFY(mode.pending());
            mode.completeRequest(id, true);
            QVERIFY(!mode.pending());
            QCOMPARE(mode.mode(), row.mode);
        }
        QVERIFY(!mode.requestMode(SupervisorMode::Mode(3)));
        QCOMPARE(send.size(), 3);

        // A failure keeps the mode and says so; the next request clears the text.
        QVERIFY(mode.requestMode(SupervisorMode::Whisper));
        mode.completeRequest(4, false);
        QCOMPARE(mode.mode(), SupervisorMode::Join);
        QCOMPARE(mode.error(), u"Could not send the mode command. Remote mode is unconfirmed."_s);
        QVERIFY(mode.requestMode(SupervisorMode::Whisper));
        QVERIFY(mode.error().isEmpty());

        // Losing readiness cancels; the late result of that id is ignored.
        QSignalSpy cancelled(&mode, &SupervisorMode::requestCancelled);
        mode.setAvailable(false);
        QCOMPARE(cancelled.size(), 1);
        QCOMPARE(cancelled.at(0).at(0).toULongLong(), 5ull);
        QCOMPARE(mode.error(), u"Mode command cancelled. Remote mode is unconfirmed."_s);
        mode.completeRequest(5, true);
        QCOMPARE(mode.mode(), SupervisorMode::Join);

        QSignalSpy state(&mode, &SupervisorMode::stateChanged);
        mode.setAvailable(true);
        mode.setAvailable(true);
        QCOMPARE(state.size(), 1);
        // Reset keeps counting ids.
        mode.reset();
        QCOMPARE(mode.mode(), SupervisorMode::Listen);
        mode.setAvailable(true);
        QVERIFY(mode.requestMode(SupervisorMode::Listen));
        QCOMPARE(send.last().at(0).toULongLong(), 6ull);
    }

    // A handler of stateChanged that resets the controller stops the digit from going.
    void resetDuringRequestSendsNothing() {
        SupervisorMode mode;
        mode.setAvailable(true);
        QSignalSpy send(&mode, &SupervisorMode::sendRequested);
        connect(&mode, &SupervisorMode::stateChanged, &mode, [&mode] {
            if (mode.pending())
                mode.reset();
        });
        QVERIFY(!mode.requestMode(SupervisorMode::Join));
        QCOMPARE(send.size(), 0);
    }

    // The session sends through its port; a port that answers not ready, or a digit refused
    // by it, completes the request before requestMode returns.
    void sendingThroughThePort_data() {
        QTest::addColumn<bool>("portReady");
        QTest::addColumn<bool>("sentAtPort");
        QTest::newRow("ready") << true << true;
        QTest::newRow("not ready, change not yet seen") << false << false;
    }
    void sendingThroughThePort() {
        QFETCH(bool, portReady);
        QFETCH(bool, sentAtPort);
        SupervisorCallSession session;
        ScriptedDtmfPort port;
        QVERIFY(session.bind(&port));
        QVERIFY(session.controller()->available());
        port.ready = portReady; // without readinessChanged
        SupervisorMode *mode = session.controller();
        QVERIFY(mode->requestMode(SupervisorMode::Whisper));
        QCOMPARE(!port.sent.isEmpty(), sentAtPort);
        if (sentAtPort) {
            QCOMPARE(port.sent.first().second, QChar(u'5'));
            QVERIFY(mode->pending());
            emit port.rfc2833Sent(port.sent.first().first, true);
            QCOMPARE(mode->mode(), SupervisorMode::Whisper);
        } else {
            QVERIFY(!mode->pending());
            QCOMPARE(mode->mode(), SupervisorMode::Listen);
            QCOMPARE(mode->error(), u"Could not send the mode command. Remote mode is unconfirmed."_s);
        }
    }

    // Readiness lost while a digit waits: the request is cancelled at the port.
    void readinessLossCancelsAtThePort() {
        SupervisorCallSession session;
        ScriptedDtmfPort port;
        QVERIFY(session.bind(&port));
        QVERIFY(session.controller()->requestMode(SupervisorMode::Join));
        port.setReady(false);
        QCOMPARE(port.cancelled, QList<quint64>{1});
        QVERIFY(!session.controller()->available());
        // The digit's later not-sent report finds no pending request.
        emit port.rfc2833Sent(1, false);
        QCOMPARE(session.controller()->error(), u"Mode command cancelled. Remote mode is unconfirmed."_s);
    }

    // Bind and unbind: one port at a time, the call's end or the port's destruction unbinds,
    // a pending digit is cancelled at the port, and a new call shows Listen again.
    void bindAndUnbind() {
        SupervisorCallSession session;
        QSignalSpy active(&session, &SupervisorCallSession::activeChanged);
        QVERIFY(!session.bind(nullptr));
        auto *first = new ScriptedDtmfPort();
        QVERIFY(session.bind(first));
        QCOMPARE(session.callId(), u"spy-call-1"_s);
        ScriptedDtmfPort second;
        QVERIFY(!session.bind(&second));
        QVERIFY(session.controller()->requestMode(SupervisorMode::Join));
        emit first->rfc2833Sent(1, true);
        QCOMPARE(session.controller()->mode(), SupervisorMode::Join);
        QVERIFY(session.controller()->requestMode(SupervisorMode::Whisper));
        active.clear();
        emit first->callEnded();
        QCOMPARE(first->cancelled, QList<quint64>{2});
        QVERIFY(!session.active());
        QVERIFY(session.callId().isEmpty());
        QCOMPARE(active.size(), 1);
        session.unbind(); // unbound: no second activeChanged
        QCOMPARE(active.size(), 1);

        QVERIFY(session.bind(&second));
        QCOMPARE(session.controller()->mode(), SupervisorMode::Listen);
        QVERIFY(session.controller()->error().isEmpty());
        QVERIFY(!session.controller()->pending());
        delete first;
        QVERIFY(session.active());

        auto *third = new ScriptedDtmfPort();
        session.unbind();
        QVERIFY(session.bind(third));
        delete third; // without callEnded
        QVERIFY(!session.active());
        QVERIFY(!session.controller()->available());
    }
};

QTEST_GUILESS_MAIN(TestSupervisorCallSession)
#include "tst_SupervisorCallSession.moc"
