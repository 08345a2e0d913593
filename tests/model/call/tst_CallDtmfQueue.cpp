/*
 * Exercises CallDtmfQueue against a fake sender to pin down how digits are paced, which go first,
 * when supervisor digits are refused and what cancelling or failing reports. The queue tests build
 * a sender, then a queue with a 200 ms digit delay and a 2000 ms pause, and read the processed
 * signals through QSignalSpy. A digit given to an idle queue is handled inside the queueing call;
 * later ones move when the test calls process(). The sender is declared before the queue, so it is
 * destroyed after it.
 */
#include "model/call/CallDtmfQueue.h"

#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// A sender behind the queue's port: records what the queue asked of it.
class RecordingSender : public CallDtmfSender {
public:
    // Same order as the bits in evaluate_data(). Once negotiation is switched on this equals
    // 0b110101, the row nothing blocks, so a test changes only the fact it is about.
    SupervisorCallFacts facts{true, true, false, true, false, false};
    bool keypadResult = true;
    bool rfcResult = true;
    QString keypadSent;
    QString rfcSent;
    QList<std::pair<QChar, int>> refused;

    SupervisorCallFacts supervisorCallFacts() const override {
        SupervisorCallFacts copy = facts;
        // Here false goes out as true. If the queue trusted that, the "not negotiated" row of
        // supervisorRefusals would send the 4 instead of refusing it with reason 6.
        copy.telephoneEventNegotiated = !copy.telephoneEventNegotiated; // the queue must overwrite it
        return copy;
    }
    bool sendRfc2833Digit(char digit) override {
        // Recorded before the result is returned, so the string holds attempts, failed ones
        // included.
        rfcSent += QLatin1Char(digit);
        return rfcResult;
    }
    bool sendKeypadDigit(QChar digit) override {
        keypadSent += digit;
        return keypadResult;
    }
    void supervisorDigitRefused(QChar digit, SupervisorDtmfBlock reason) override {
        refused.append({digit, int(reason)});
    }
};

// Ids run upwards from firstId and a comma uses one too: "1,2" gives 1 for the 1, 2 for the comma
// and 3 for the 2.
QList<std::pair<int, QChar>> keys(const QString &text, int firstId = 1) {
    QList<std::pair<int, QChar>> list;
    for (QChar c : text)
        list.append({firstId++, c});
    return list;
}
} // namespace

// The pacing of keypad and supervisor digits and the rules that hold supervisor digits back.
// Ticks are driven by calling process() where the timer would: no test waits for real time.
class TestCallDtmfQueue : public QObject {
    Q_OBJECT

private slots:
    void evaluate_data() {
        // The leftmost bit is the call itself: 0b110101 is 32 + 16 + 4 + 1, so present, streams,
        // rfc and negotiated.
        QTest::addColumn<int>("bits"); // present, streams, conference, rfc, info, negotiated
        QTest::addColumn<int>("block");
        QTest::newRow("all good") << 0b110101 << 0;
        QTest::newRow("no call") << 0b010101 << 1;
        // Two blocks hold here, conference on and streams off. Expecting 3 rather than 2 fixes
        // which one is reported.
        QTest::newRow("conference before not running") << 0b101101 << 3;
        QTest::newRow("not running") << 0b100101 << 2;
        QTest::newRow("rfc off") << 0b110001 << 4;
        QTest::newRow("info on, rfc on") << 0b110111 << 5;
        QTest::newRow("not negotiated") << 0b110100 << 6;
    }
    void evaluate() {
        QFETCH(int, bits);
        QFETCH(int, block);
        SupervisorCallFacts facts{bool(bits & 32), bool(bits & 16), bool(bits & 8),
                                  bool(bits & 4),  bool(bits & 2),  bool(bits & 1)};
        QCOMPARE(int(evaluateSupervisorDtmf(facts)), block);
    }

    void supervisorDigits() {
        // The other keys, the comma and the letter must all be turned down, not only the
        // neighbouring digits.
        for (QChar c : u"0123456789*#,A"_s)
            QCOMPARE(isSupervisorDigit(c), c == u'4' || c == u'5' || c == u'6');
    }

    // 1, comma, 2: the 1 at once, the comma reported sent one digit delay later with nothing
    // sent, then the pause before the 2.
    void keypadWithPause() {
        RecordingSender sender;
        CallDtmfQueue queue(sender, 200, 2000);
        QSignalSpy spy(&queue, &CallDtmfQueue::keypadProcessed);
        QVERIFY(spy.isValid());
        // The queue is idle, so the 1 is sent and reported before this call returns.
        queue.queueKeypad(keys(u"1,2"_s));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0), (QVariantList{1, true}));
        QCOMPARE(sender.keypadSent, u"1"_s);
        QVERIFY(!queue.isIdle());
        QCOMPARE(queue.pacingIntervalMs(), 200);
        queue.process();
        QCOMPARE(spy.at(1), (QVariantList{2, true}));
        QCOMPARE(sender.keypadSent, u"1"_s);
        QCOMPARE(queue.pacingIntervalMs(), 2000);
        queue.process();
        QCOMPARE(spy.at(2), (QVariantList{3, true}));
        QCOMPARE(sender.keypadSent, u"12"_s);
        // The tick after the last digit finds nothing and the queue goes idle.
        QTRY_VERIFY(queue.isIdle());
        // Going idle emits nothing: three keys give exactly three reports.
        QCOMPARE(spy.count(), 3);
    }

    void failedKeypadDigitIsReported() {
        RecordingSender sender;
        sender.keypadResult = false;
        CallDtmfQueue queue(sender, 200, 2000);
        QSignalSpy spy(&queue, &CallDtmfQueue::keypadProcessed);
        // Starting at 7 shows that the report carries the caller's id, not a position in the
        // queue.
        queue.queueKeypad(keys(u"9"_s, 7));
        QCOMPARE(spy.at(0), (QVariantList{7, false}));
    }

    // A supervisor digit queued while keypad digits wait leaves at the next tick, ahead of them.
    void supervisorGoesFirst() {
        RecordingSender sender;
        CallDtmfQueue queue(sender, 200, 2000);
        queue.setTelephoneEventsNegotiated(true);
        QSignalSpy keypad(&queue, &CallDtmfQueue::keypadProcessed);
        QSignalSpy supervisor(&queue, &CallDtmfQueue::supervisorProcessed);
        // The 1 leaves at once and starts the pacing that makes the 5 below wait.
        queue.queueKeypad(keys(u"123"_s));
        queue.queueSupervisor(9, u'5');
        QCOMPARE(supervisor.count(), 0); // the queue was pacing: the digit waits for the tick
        queue.process();
        QCOMPARE(supervisor.count(), 1);
        QCOMPARE(supervisor.at(0), (QVariantList{qulonglong(9), true}));
        QCOMPARE(sender.rfcSent, u"5"_s);
        // One tick handles one digit across both kinds, so the 2 has not moved yet.
        QCOMPARE(keypad.count(), 1);
        queue.process();
        queue.process();
        QCOMPARE(sender.keypadSent, u"123"_s);
    }

    void supervisorRefusals_data() {
        QTest::addColumn<QChar>("digit");
        QTest::addColumn<bool>("negotiated");
        QTest::addColumn<bool>("sipInfo");
        QTest::addColumn<int>("reason");
        QTest::newRow("not negotiated") << QChar(u'4') << false << false << 6;
        QTest::newRow("sip info on") << QChar(u'4') << true << true << 5;
        // Reason 0 is the value evaluate() gives when nothing blocks: the call is fine, the digit
        // itself is refused.
        QTest::newRow("not a mode digit") << QChar(u'7') << true << false << 0;
    }
    void supervisorRefusals() {
        QFETCH(QChar, digit);
        QFETCH(bool, negotiated);
        QFETCH(bool, sipInfo);
        QFETCH(int, reason);
        RecordingSender sender;
        sender.facts.sipInfoEnabled = sipInfo;
        CallDtmfQueue queue(sender, 200, 2000);
        queue.setTelephoneEventsNegotiated(negotiated);
        QSignalSpy spy(&queue, &CallDtmfQueue::supervisorProcessed);
        queue.queueSupervisor(3, digit);
        QCOMPARE(spy.at(0), (QVariantList{qulonglong(3), false}));
        QCOMPARE(sender.rfcSent, QString());
        QCOMPARE(sender.refused.size(), 1);
        QCOMPARE(sender.refused.at(0).second, reason);
    }

    void sdkRefusalIsNotSent() {
        RecordingSender sender;
        sender.rfcResult = false;
        CallDtmfQueue queue(sender, 200, 2000);
        queue.setTelephoneEventsNegotiated(true);
        QSignalSpy spy(&queue, &CallDtmfQueue::supervisorProcessed);
        queue.queueSupervisor(1, u'6');
        QCOMPARE(spy.at(0), (QVariantList{qulonglong(1), false}));
        // supervisorDigitRefused is for digits the rules hold back. Here the rules passed and the
        // send failed, so only the signal tells of it.
        QVERIFY(sender.refused.isEmpty());
    }

    void cancel() {
        RecordingSender sender;
        CallDtmfQueue queue(sender, 200, 2000);
        queue.setTelephoneEventsNegotiated(true);
        QSignalSpy spy(&queue, &CallDtmfQueue::supervisorProcessed);
        queue.queueSupervisor(1, u'4'); // leaves at once
        queue.queueSupervisor(2, u'5');
        // Shares id 2 with the 5 on purpose, to show that a cancel removes one digit, not every
        // digit with that id.
        queue.queueSupervisor(2, u'6');
        QVERIFY(!queue.cancelSupervisor(1)); // already sent
        QVERIFY(queue.cancelSupervisor(2));  // the first of the two only
        // One report for the sent 4 and one for the cancelled 5; the failed cancel of id 1 added
        // none.
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.at(1), (QVariantList{qulonglong(2), false}));
        queue.process();
        QCOMPARE(spy.count(), 3);
        QCOMPARE(spy.at(2), (QVariantList{qulonglong(2), true}));
        QCOMPARE(sender.rfcSent, u"46"_s);
        QVERIFY(!queue.cancelSupervisor(2));
    }

    // Every waiting digit, the comma included, is reported not sent; then a new digit goes at once.
    void failAll() {
        RecordingSender sender;
        CallDtmfQueue queue(sender, 200, 2000);
        QSignalSpy keypad(&queue, &CallDtmfQueue::keypadProcessed);
        QSignalSpy supervisor(&queue, &CallDtmfQueue::supervisorProcessed);
        // Only the 1 leaves here; the comma and the 2 are still waiting when failAll() runs.
        queue.queueKeypad(keys(u"1,2"_s));
        queue.queueSupervisor(5, u'4');
        queue.failAll();
        QVERIFY(queue.isIdle());
        QCOMPARE(supervisor.at(0), (QVariantList{qulonglong(5), false}));
        QCOMPARE(keypad.count(), 3);
        QCOMPARE(keypad.at(1), (QVariantList{2, false}));
        QCOMPARE(keypad.at(2), (QVariantList{3, false}));
        // Goes out without a tick, so failAll() must also have ended the pacing, not just emptied
        // the lists.
        queue.queueKeypad(keys(u"8"_s, 4));
        QCOMPARE(keypad.at(3), (QVariantList{4, true}));
        QCOMPARE(sender.keypadSent, u"18"_s);
    }

    void failSupervisorKeepsKeypad() {
        RecordingSender sender;
        CallDtmfQueue queue(sender, 200, 2000);
        QSignalSpy keypad(&queue, &CallDtmfQueue::keypadProcessed);
        QSignalSpy supervisor(&queue, &CallDtmfQueue::supervisorProcessed);
        queue.queueKeypad(keys(u"12"_s));
        queue.queueSupervisor(1, u'4');
        queue.queueSupervisor(2, u'5');
        queue.failSupervisor();
        QCOMPARE(supervisor.count(), 2);
        QCOMPARE(supervisor.at(0), (QVariantList{qulonglong(1), false}));
        QCOMPARE(supervisor.at(1), (QVariantList{qulonglong(2), false}));
        // The 2 still waits, so dropping the supervisor digits must not stop the pacing.
        QVERIFY(!queue.isIdle());
        queue.process();
        QCOMPARE(sender.keypadSent, u"12"_s);
        QCOMPARE(keypad.count(), 2);
    }
};

// Creates a QCoreApplication without a GUI, which gives QTRY_VERIFY the event loop it needs for
// timers.
QTEST_GUILESS_MAIN(TestCallDtmfQueue)
#include "tst_CallDtmfQueue.moc"
