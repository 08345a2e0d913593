// The supervision DTMF port over a scripted call handle (the handle is a port): readiness from
// negotiation, streams and conference; digits refused at once when not ready or not supervision
// digits; the negotiation told to the handle once and then only on a change; the call's end and
// digit results relayed; a destroyed handle leaves a port that is never ready.
#include "core/supervisor/CallSupervisorDtmfPort.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// Lets the tests drive a CallSupervisorDtmfPort from both sides: they call the port and read what
// reached the handle in the recording lists, or they set the handle's state and emit its signals
// and watch the port's signals. Setting a field here emits nothing, so a test that wants the port
// to notice a change must emit observedChanged itself. A digit handed to the handle gets no answer
// until the test emits dtmfProcessed.
class ScriptedHandle : public SpyCallHandle {
public:
    bool negotiated = false;
    bool running = false;
    bool inConference = false;
    QList<QPair<quint64, QChar>> sent;
    QList<quint64> cancelled;
    // Values in the order the port told them, including the one told while the port is
    // constructed.
    QList<bool> applied;

    QString callId() const override { return u"call-1"_s; }
    bool streamsRunning() const override { return running; }
    bool conference() const override { return inConference; }
    bool telephoneEventNegotiated() const override { return negotiated; }
    void sendSupervisorDtmf(quint64 id, QChar digit) override { sent.append({id, digit}); }
    void cancelSupervisorDtmf(quint64 id) override { cancelled.append(id); }
    void applyTelephoneEventsNegotiated(bool value) override { applied.append(value); }
};
} // namespace

class TestCallSupervisorDtmfPort : public QObject {
    Q_OBJECT

private slots:
    // One row has all three conditions right and is ready; the other three rows each break a
    // single condition, so a failing row names the condition that was missed.
    void readiness_data() {
        QTest::addColumn<bool>("negotiated");
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("conference");
        QTest::addColumn<bool>("ready");
        QTest::newRow("ready") << true << true << false << true;
        QTest::newRow("not negotiated") << false << true << false << false;
        QTest::newRow("streams not running") << true << false << false << false;
        QTest::newRow("conference") << true << true << true << false;
    }
    void readiness() {
        QFETCH(bool, negotiated);
        QFETCH(bool, running);
        QFETCH(bool, conference);
        QFETCH(bool, ready);
        // Declared before the port, so it is destroyed after it and the port does not outlive its
        // handle here.
        ScriptedHandle handle;
        handle.negotiated = negotiated;
        handle.running = running;
        handle.inConference = conference;
        CallSupervisorDtmfPort port(&handle);
        QCOMPARE(port.rfc2833Ready(), ready);
        QCOMPARE(port.callId(), u"call-1"_s);
        QSignalSpy sent(&port, &SupervisorDtmfPort::rfc2833Sent);
        // Digit 5 is one the port accepts, so a refusal in this test can come from readiness
        // alone.
        port.sendRfc2833(3, u'5');
        if (ready) {
            QCOMPARE(handle.sent.size(), 1);
            QCOMPARE(handle.sent.first().first, 3u);
            QCOMPARE(handle.sent.first().second, QChar(u'5'));
            // Handing the digit over is not a result; the port stays silent until the handle
            // reports one.
            QCOMPARE(sent.count(), 0);
        } else {
            QVERIFY(handle.sent.isEmpty());
            // No event loop runs between the send and this check, so the refusal must be emitted
            // inside sendRfc2833 itself.
            QCOMPARE(sent.count(), 1);
            QCOMPARE(sent.at(0).at(1).toBool(), false);
        }
    }

    // A digit that is no supervision digit is refused inside the call, on a ready port too.
    void otherDigitRefusedAtOnce() {
        ScriptedHandle handle;
        handle.negotiated = handle.running = true;
        CallSupervisorDtmfPort port(&handle);
        QSignalSpy sent(&port, &SupervisorDtmfPort::rfc2833Sent);
        port.sendRfc2833(7, u'8');
        QCOMPARE(sent.count(), 1);
        QCOMPARE(sent.at(0).at(0).toULongLong(), 7ull);
        QVERIFY(!sent.at(0).at(1).toBool());
        QVERIFY(handle.sent.isEmpty());
    }

    // The constructor already tells the handle false, so applied starts with one entry. The first
    // observedChanged finds the same value and adds nothing; after negotiated turns true, two more
    // signals add a single true, giving false, true.
    void negotiationToldOnceThenOnChange() {
        ScriptedHandle handle;
        CallSupervisorDtmfPort port(&handle);
        QCOMPARE(handle.applied, QList<bool>{false});
        QSignalSpy readiness(&port, &SupervisorDtmfPort::readinessChanged);
        emit handle.observedChanged();
        QCOMPARE(handle.applied, QList<bool>{false});
        // Readiness is announced on every observedChanged, even when nothing differs: one here,
        // and three after the two signals below.
        QCOMPARE(readiness.count(), 1);
        handle.negotiated = true;
        emit handle.observedChanged();
        emit handle.observedChanged();
        QCOMPARE(handle.applied, (QList<bool>{false, true}));
        QCOMPARE(readiness.count(), 3);
    }

    void relaysEndAndResults() {
        ScriptedHandle handle;
        CallSupervisorDtmfPort port(&handle);
        QSignalSpy ended(&port, &SupervisorDtmfPort::callEnded);
        QSignalSpy failed(&port, &SupervisorDtmfPort::callFailed);
        QSignalSpy sent(&port, &SupervisorDtmfPort::rfc2833Sent);
        // Id 9 was not sent through this port and the handle is not ready, yet the result is
        // relayed with its id; matching ids to requests is left to the receiver.
        emit handle.dtmfProcessed(9, true);
        emit handle.failed(u"Not Found"_s);
        emit handle.ended();
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), u"Not Found"_s);
        QCOMPARE(ended.count(), 1);
        QCOMPARE(sent.count(), 1);
        QCOMPARE(sent.at(0).at(0).toULongLong(), 9ull);
        QVERIFY(sent.at(0).at(1).toBool());
        // Cancelling is not gated by readiness: the handle still has negotiated and running false,
        // and the id reaches it.
        port.cancelRfc2833(9);
        QCOMPARE(handle.cancelled, QList<quint64>{9});
    }

    // The handle is on the heap so that it can be deleted while the port still exists.
    void destroyedHandleLeavesPortNeverReady() {
        auto *handle = new ScriptedHandle();
        handle->negotiated = handle->running = true;
        CallSupervisorDtmfPort port(handle);
        QVERIFY(port.rfc2833Ready());
        QSignalSpy readiness(&port, &SupervisorDtmfPort::readinessChanged);
        delete handle;
        // Destruction itself announces the change, so a listener learns of it without asking the
        // port again.
        QCOMPARE(readiness.count(), 1);
        QVERIFY(!port.rfc2833Ready());
        QVERIFY(port.callId().isEmpty());
        QSignalSpy sent(&port, &SupervisorDtmfPort::rfc2833Sent);
        // Digit 4 would be accepted on a ready port; with the handle gone the send still ends in
        // one result rather than in silence.
        port.sendRfc2833(1, u'4');
        QCOMPARE(sent.count(), 1);
        // Nothing is compared afterwards: the call just has to return without reaching the deleted
        // handle.
        port.cancelRfc2833(1);
    }

    // A port made without a handle gives the same answers as one whose handle was destroyed.
    void nullHandle() {
        CallSupervisorDtmfPort port(nullptr);
        QVERIFY(!port.rfc2833Ready());
        QVERIFY(port.callId().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCallSupervisorDtmfPort)
#include "tst_CallSupervisorDtmfPort.moc"
