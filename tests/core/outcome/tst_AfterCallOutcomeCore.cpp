/*
 * Drives the after-call form through its public calls with a fetcher that keeps each request until
 * the test answers it, so a test can put other events between a call's end and the arrival of its
 * context. A call's end makes the form ask for the context, a good answer opens it, the agent's
 * choices fill it, and a save passes a JSON body to the outcome queue. Tests that check the stored
 * result give the queue no sender, so the entry stays in its file to be read back. The closing
 * test swaps the held fetcher for the HTTP sender, which then serves both the form and the queue.
 */
#include "core/outcome/AfterCallOutcomeCore.h"
#include "core/outcome/HttpOutcomeSender.h"
#include "core/outcome/OutcomeQueue.h"
#include "sim/PlatformSim.h"
#include "tests/support/TestSupport.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// The port held by the test, which answers when the test chooses.
struct HeldFetcher : IContextFetcher {
    // Requests in the order they were made. Answered entries stay in the list, so an index keeps
    // naming the same request and a later one can be answered first.
    QList<QPair<QString, Completion>> pending;
    // Returns without calling the completion, which leaves the form waiting until answer() is
    // called.
    void fetch(const QString &callId, Completion done) override { pending.append({callId, std::move(done)}); }
    // Runs the completion before returning, so the form can be checked on the next line without
    // waiting. The index must be that of a request already made.
    void answer(int i, bool ok, const QByteArray &body) { pending.at(i).second(ok, body); }
};

// The order matters: select(1) picks "sale" and select(2) picks "cb". The zone is what makes a
// callback available.
const QByteArray kTwoOutcomesNewYork =
    "{\"outcomes\":[{\"id\":\"sale\",\"label\":\"Sale\"},{\"id\":\"cb\",\"label\":\"Call back\"}],"
    "\"destinationTimeZone\":\"America/New_York\"}";
} // namespace

// The after-call form: when it opens, what the agent may do on it, what a save hands to the
// queue (read back from the queue's own file), and a save the queue cannot keep. The last
// test runs the form and the queue over the real client against the simulated platform.
class TestAfterCallOutcomeCore : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Needs the directory made by init(). The "outcomes" folder is not created here, which lets
    // saveRefused() put a plain file under that name.
    QString queueFile() const { return m_dir->filePath(u"outcomes/pending.json"_s); }
    // The outcome bodies the queue's file holds, in order.
    QList<QJsonObject> savedBodies() const {
        // Two parses are needed: the file is a JSON array whose items hold the body as a string,
        // and that string is JSON itself. A file that does not parse as an array gives an empty
        // list.
        QList<QJsonObject> bodies;
        for (const QJsonValue &item : QJsonDocument::fromJson(readFileBytes(queueFile())).array())
            bodies << QJsonDocument::fromJson(item[u"body"_s].toString().toUtf8()).object();
        return bodies;
    }
    // A form shown for "call-1" with the two New York outcomes.
    void open(AfterCallOutcomeCore &form, HeldFetcher &fetcher, const QByteArray &context = kTwoOutcomesNewYork) {
        // Expects a fetcher that has had no request yet, since it checks for exactly one and
        // answers index 0.
        form.onCallEnded(u"call-1"_s, true);
        QCOMPARE(fetcher.pending.size(), 1);
        fetcher.answer(0, true, context);
        QVERIFY(form.visible());
    }

private slots:
    // Runs before each test and each data row. Replacing the pointer deletes the previous
    // directory, so no queue file carries over from one row to the next.
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    // A manual call's end asks for its context; the form opens only with usable outcomes, for
    // the latest call, and only while no call has started or ended since.
    void opening_data() {
        QTest::addColumn<QString>("step"); // what happens before the answer
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QByteArray>("context");
        QTest::addColumn<bool>("opens");
        QTest::newRow("in time") << QString() << true << kTwoOutcomesNewYork << true;
        QTest::newRow("fetch failed") << QString() << false << kTwoOutcomesNewYork << false;
        QTest::newRow("no outcome offered") << QString() << true << QByteArray("{\"outcomes\":[]}") << false;
        // Three entries that must all be dropped: one without a label, one without an id, one
        // whose id is blank. Nothing is left to offer, so the form stays closed.
        QTest::newRow("none usable") << QString() << true
                                     << QByteArray("{\"outcomes\":[{\"id\":\"x\"},{\"label\":\"L\"},{\"id\":\" \",\"label\":\"L\"}]}")
                                     << false;
        QTest::newRow("a call started") << u"start"_s << true << kTwoOutcomesNewYork << false;
        // The answer given is the one for call-1, which is out of date once call-2 has ended.
        QTest::newRow("another call ended") << u"end"_s << true << kTwoOutcomesNewYork << false;
        // Dismissing a hidden form does not cancel the request under way, so the answer still
        // opens it.
        QTest::newRow("dismissed while waiting") << u"dismiss"_s << true << kTwoOutcomesNewYork << true;
    }
    void opening() {
        QFETCH(QString, step);
        QFETCH(bool, ok);
        QFETCH(QByteArray, context);
        QFETCH(bool, opens);
        HeldFetcher fetcher;
        // No queue is needed, because this test does not save.
        AfterCallOutcomeCore form(&fetcher, nullptr);
        QSignalSpy visible(&form, &AfterCallOutcomeCore::visibleChanged);
        form.onCallEnded(u"call-1"_s, false);
        QCOMPARE(fetcher.pending.size(), 0); // not a manual call
        form.onCallEnded(u"call-1"_s, true);
        QCOMPARE(fetcher.pending.size(), 1);
        QCOMPARE(fetcher.pending.at(0).first, u"call-1"_s);
        if (step == u"start"_s)
            form.onCallStarted();
        if (step == u"end"_s)
            form.onCallEnded(u"call-2"_s, true);
        if (step == u"dismiss"_s)
            form.dismiss(); // nothing shown yet: nothing to dismiss
        // A failed fetch comes with an empty body, so the context in the "fetch failed" row is not
        // passed on.
        fetcher.answer(0, ok, ok ? context : QByteArray());
        QCOMPARE(form.visible(), opens);
        QCOMPARE(visible.size(), opens ? 1 : 0);
        if (!opens) {
            QVERIFY(form.outcomes().isEmpty());
            return;
        }
        QCOMPARE(form.callId(), u"call-1"_s);
        QCOMPARE(form.selectedIndex(), -1);
        QVERIFY(!form.canSave());
        const QVariantList outcomes = form.outcomes();
        QCOMPARE(outcomes.size(), 2);
        // The map compares as a whole, so an outcome shows its one-based number and its label and
        // nothing else; its id is not exposed.
        QCOMPARE(outcomes.at(1).toMap(), (QVariantMap{{u"number"_s, 2}, {u"label"_s, u"Call back"_s}}));
        QVERIFY(form.callbackAvailable());
        // The first 17 characters are the zone name and the space after it. What follows is the
        // UTC offset, which for New York changes between winter and summer, so it is left out of
        // the comparison.
        QCOMPARE(form.destinationZoneLabel().left(17), u"America/New York "_s);
    }

    // Only the latest of two quick manual calls can open the form.
    void twoCallsEndQuickly() {
        HeldFetcher fetcher;
        AfterCallOutcomeCore form(&fetcher, nullptr);
        form.onCallEnded(u"call-1"_s, true);
        form.onCallEnded(u"call-2"_s, true);
        // Answered in reverse order: the latest call first, then the older one with a different,
        // shorter list, so that a late answer replacing the shown outcomes would be noticed.
        fetcher.answer(1, true, kTwoOutcomesNewYork);
        QVERIFY(form.visible());
        QCOMPARE(form.callId(), u"call-2"_s);
        fetcher.answer(0, true, "{\"outcomes\":[{\"id\":\"other\",\"label\":\"Other\"}]}");
        QCOMPARE(form.callId(), u"call-2"_s);
        QCOMPARE(form.outcomes().size(), 2);
    }

    void select_data() {
        QTest::addColumn<int>("number");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("first") << 1 << true;
        QTest::newRow("last") << 2 << true;
        QTest::newRow("zero") << 0 << false;
        QTest::newRow("negative") << -1 << false;
        QTest::newRow("one past the end") << 3 << false;
    }
    void select() {
        QFETCH(int, number);
        QFETCH(bool, accepted);
        HeldFetcher fetcher;
        AfterCallOutcomeCore form(&fetcher, nullptr);
        QVERIFY(!form.select(1)); // hidden
        open(form, fetcher);
        // Created after the form is open, so the counts cover the selection alone.
        QSignalSpy selected(&form, &AfterCallOutcomeCore::selectedIndexChanged);
        QSignalSpy canSave(&form, &AfterCallOutcomeCore::canSaveChanged);
        QCOMPARE(form.select(number), accepted);
        // Numbers start at 1 and the index at 0: choosing 2 gives index 1, while a refused 3
        // leaves it at -1.
        QCOMPARE(form.selectedIndex(), accepted ? number - 1 : -1);
        QCOMPARE(form.canSave(), accepted);
        QCOMPARE(selected.size(), accepted ? 1 : 0);
        QCOMPARE(canSave.size(), accepted ? 1 : 0);
        if (accepted) {
            QVERIFY(form.select(number)); // again: accepted, nothing changes
            QCOMPARE(selected.size(), 1);
        }
    }

    // A callback needs a usable zone, a date and a time that parse; then saving is allowed.
    void callbackRules_data() {
        QTest::addColumn<QByteArray>("zone"); // the context's destinationTimeZone, JSON
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("time");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("canSave");
        QTest::newRow("valid") << QByteArray("\"America/New_York\"") << u"2025-01-15"_s << u"09:30"_s << true << true;
        // New York clocks jump from 02:00 to 03:00 on this date, so 02:30 does not exist there.
        // The form accepts it all the same.
        QTest::newRow("skipped hour still valid")
            << QByteArray("\"America/New_York\"") << u"2025-03-09"_s << u"02:30"_s << true << true;
        QTest::newRow("empty date") << QByteArray("\"America/New_York\"") << QString() << u"09:30"_s << true << false;
        QTest::newRow("empty time") << QByteArray("\"America/New_York\"") << u"2025-01-15"_s << QString() << true << false;
        // The time must be hours and minutes alone; added seconds make it invalid and block the
        // save.
        QTest::newRow("time with seconds")
            << QByteArray("\"America/New_York\"") << u"2025-01-15"_s << u"09:30:00"_s << true << false;
        QTest::newRow("date not ISO") << QByteArray("\"America/New_York\"") << u"15/01/2025"_s << u"09:30"_s << true
                                      << false;
        // Without a usable zone the callback cannot be switched on, so its date and time no longer
        // count and the chosen outcome is enough to save.
        QTest::newRow("no zone") << QByteArray("null") << u"2025-01-15"_s << u"09:30"_s << false << true;
        QTest::newRow("unknown zone") << QByteArray("\"Nowhere/Town\"") << u"2025-01-15"_s << u"09:30"_s << false
                                      << true;
    }
    void callbackRules() {
        QFETCH(QByteArray, zone);
        QFETCH(QString, date);
        QFETCH(QString, time);
        QFETCH(bool, enabled);
        QFETCH(bool, canSave);
        HeldFetcher fetcher;
        AfterCallOutcomeCore form(&fetcher, nullptr);
        // The zone is inserted as raw JSON and brings its own quotes, which lets a row pass null
        // instead of a string.
        open(form, fetcher, "{\"outcomes\":[{\"id\":\"sale\",\"label\":\"Sale\"}],\"destinationTimeZone\":" + zone + "}");
        QVERIFY(form.select(1));
        QSignalSpy callback(&form, &AfterCallOutcomeCore::callbackChanged);
        form.setCallbackEnabled(true);
        QCOMPARE(form.callbackAvailable(), enabled);
        QCOMPARE(form.callbackEnabled(), enabled);
        QCOMPARE(callback.size(), enabled ? 1 : 0);
        form.setCallbackDate(date);
        form.setCallbackTime(time);
        // The fields keep the text as typed, even when it does not parse or the callback is off.
        QCOMPARE(form.callbackDate(), date);
        QCOMPARE(form.callbackTime(), time);
        QCOMPARE(form.canSave(), canSave);
    }

    // What a save hands to the queue, read from the queue's file, and the form after it.
    void saveBody_data() {
        QTest::addColumn<QString>("notes");
        QTest::addColumn<bool>("callback");
        QTest::addColumn<QJsonObject>("body");
        QTest::newRow("no notes") << QString() << false << QJsonObject{{u"outcomeId"_s, u"cb"_s}};
        // Notes made of blanks alone leave the key out of the body, rather than sending an empty
        // string.
        QTest::newRow("blank notes") << u"  \t "_s << false << QJsonObject{{u"outcomeId"_s, u"cb"_s}};
        QTest::newRow("padded notes") << u"  rang twice \n"_s << false
                                      << QJsonObject{{u"outcomeId"_s, u"cb"_s}, {u"notes"_s, u"rang twice"_s}};
        // 09:30 in New York in January is five hours behind UTC, hence 14:30Z. The zone is stored
        // beside it under its own id.
        QTest::newRow("callback")
            << u"after lunch"_s << true
            << QJsonObject{{u"outcomeId"_s, u"cb"_s},
                           {u"notes"_s, u"after lunch"_s},
                           {u"callback"_s, QJsonObject{{u"at"_s, u"2025-01-15T14:30:00Z"_s},
                                                       {u"timeZone"_s, u"America/New_York"_s}}}};
    }
    void saveBody() {
        QFETCH(QString, notes);
        QFETCH(bool, callback);
        QFETCH(QJsonObject, body);
        HeldFetcher fetcher;
        // With no sender the saved outcome stays pending, so both the file and items() can be
        // inspected afterwards.
        OutcomeQueue queue(nullptr, queueFile());
        AfterCallOutcomeCore form(&fetcher, &queue);
        QVERIFY(!form.save()); // hidden
        open(form, fetcher);
        QVERIFY(!form.save()); // nothing chosen
        // The second outcome, whose id "cb" is the one expected in all the rows.
        QVERIFY(form.select(2));
        form.setNotes(notes);
        if (callback) {
            form.setCallbackEnabled(true);
            form.setCallbackDate(u"2025-01-15"_s);
            form.setCallbackTime(u"09:30"_s);
        }
        QSignalSpy saved(&form, &AfterCallOutcomeCore::saved);
        QVERIFY(form.save());
        QCOMPARE(saved.size(), 1);
        // The signal carries the call id, since the form's own is cleared by the save.
        QCOMPARE(saved.at(0).at(0).toString(), u"call-1"_s);
        QCOMPARE(savedBodies(), QList<QJsonObject>{body});
        QCOMPARE(queue.items().at(0).callId, u"call-1"_s);
        // Compact: posted as stored.
        QVERIFY(!queue.items().at(0).body.contains(' ') || notes.contains(u' '));
        QVERIFY(!form.visible());
        QVERIFY(form.outcomes().isEmpty());
        QCOMPARE(form.selectedIndex(), -1);
        QVERIFY(form.notes().isEmpty());
        QVERIFY(!form.callbackEnabled());
        QVERIFY(form.callbackDate().isEmpty() && form.callbackTime().isEmpty());
        QVERIFY(form.callId().isEmpty());
        QVERIFY(!form.canSave());
    }

    // A save the queue cannot keep leaves the form open with everything typed, and says so;
    // the queue holds nothing of it.
    void saveRefused_data() {
        QTest::addColumn<QString>("cause");
        QTest::newRow("queue full") << u"full"_s;
        QTest::newRow("file not writable") << u"unwritable"_s;
    }
    void saveRefused() {
        QFETCH(QString, cause);
        HeldFetcher fetcher;
        OutcomeQueue::Options options;
        // One earlier entry is enough to fill the queue; in the other row the queue is still
        // empty, so the limit plays no part.
        options.capacity = 1;
        // A plain file takes the place of the folder that should hold the queue's file, so the
        // queue cannot write there.
        if (cause == u"unwritable"_s)
            QVERIFY(writeFileBytes(m_dir->filePath(u"outcomes"_s), "a file where the folder goes"));
        OutcomeQueue queue(nullptr, queueFile(), options);
        if (cause == u"full"_s)
            QVERIFY(!queue.enqueue(u"call-0"_s, "{\"outcomeId\":\"sale\"}").isEmpty());
        AfterCallOutcomeCore form(&fetcher, &queue);
        open(form, fetcher);
        QVERIFY(form.select(1));
        form.setNotes(u"keep me"_s);
        QSignalSpy error(&form, &AfterCallOutcomeCore::saveErrorChanged);
        // Must come before the save. It also acts as a check: Qt fails the test if the expected
        // warning does not appear.
        QTest::ignoreMessage(QtWarningMsg, cause == u"full"_s ? "outcome queue full: refusing a new outcome"
                                                              : "cannot commit the outcome queue");
        QVERIFY(!form.save());
        QCOMPARE(error.size(), 1);
        QVERIFY2(form.saveError().startsWith(u"Outcome not saved: "_s), qPrintable(form.saveError()));
        QVERIFY(form.visible());
        QCOMPARE(form.selectedIndex(), 0);
        QCOMPARE(form.notes(), u"keep me"_s);
        QVERIFY(form.canSave());
        // In the full queue the one entry is call-0. In the other row the outcome that could not
        // be written is not kept in memory either.
        QCOMPARE(queue.pendingCount(), cause == u"full"_s ? 1 : 0);
        form.dismiss();
        QVERIFY(form.saveError().isEmpty());
    }

    // Dismissing, or any call starting, hides and clears a shown form without sending; while
    // hidden it changes nothing.
    void hideWithoutSaving_data() {
        QTest::addColumn<bool>("byDismiss");
        QTest::newRow("dismiss") << true;
        QTest::newRow("incoming call") << false;
    }
    void hideWithoutSaving() {
        QFETCH(bool, byDismiss);
        HeldFetcher fetcher;
        OutcomeQueue queue(nullptr, queueFile());
        AfterCallOutcomeCore form(&fetcher, &queue);
        // Created before the form opens, to show that dismissing a hidden form emits no signal.
        QSignalSpy visible(&form, &AfterCallOutcomeCore::visibleChanged);
        QSignalSpy outcomes(&form, &AfterCallOutcomeCore::outcomesChanged);
        form.dismiss();
        QCOMPARE(visible.size(), 0);
        QCOMPARE(outcomes.size(), 0);
        open(form, fetcher);
        QVERIFY(form.select(1));
        form.setNotes(u"typed"_s);
        if (byDismiss)
            form.dismiss();
        else
            form.onCallStarted();
        QVERIFY(!form.visible());
        QVERIFY(form.notes().isEmpty());
        QCOMPARE(form.selectedIndex(), -1);
        QCOMPARE(queue.pendingCount(), 0);
        // The file is absent altogether, so neither creating the queue nor hiding the form writes
        // one.
        QVERIFY(!QFile::exists(queueFile()));
    }

    // The form, the queue and the client against the simulated platform over HTTPS: the
    // platform's outcomes are offered, and a save with a callback reaches the platform with
    // "at" in UTC and the zone, once.
    void formToPlatform() {
        sim::PlatformSim platform;
        platform.loadDemo();
        QVERIFY2(platform.start(), qPrintable(platform.errorString()));
        const QByteArray token = platform.sessionTokenFor(u"agent1"_s);
        HttpOutcomeSender sender(platform.httpsUrl(), [token] { return token; },
                                 HttpOutcomeSender::Options{platform.caCertificates(), 20000});
        // Declared after the sender and before the form, so that destruction in reverse order
        // removes the users before what they point to.
        OutcomeQueue queue(&sender, queueFile());
        AfterCallOutcomeCore form(&sender, &queue);
        QSignalSpy delivered(&queue, &OutcomeQueue::delivered);
        form.onCallEnded(u"call-form"_s, true);
        // The context now comes over the network, so the form opens only once the event loop has
        // handled the reply.
        QTRY_VERIFY_WITH_TIMEOUT(form.visible(), 20000);
        QCOMPARE(form.outcomes().size(), 5);
        QCOMPARE(form.outcomes().at(1).toMap().value(u"label"_s).toString(), u"Call back later"_s);
        QVERIFY(form.callbackAvailable());
        QVERIFY(form.select(2));
        form.setNotes(u" after five "_s);
        form.setCallbackEnabled(true);
        form.setCallbackDate(u"2025-07-04"_s);
        form.setCallbackTime(u"17:15"_s);
        // The label follows the chosen date: July is daylight time, so the offset is -04:00. It
        // shows the zone with a space, while the recorded body keeps the underscore of the id.
        QCOMPARE(form.destinationZoneLabel(), u"America/New York (UTC-04:00)"_s);
        QVERIFY(form.save());
        QTRY_COMPARE_WITH_TIMEOUT(delivered.size(), 1, 20000);
        const auto posts = platform.requestsTo(u"/api/phone/v1/calls/call-form/outcome"_s);
        QCOMPARE(posts.size(), 1);
        // A call without a recorded outcome becomes an empty object, which makes the comparison
        // below fail instead of throwing.
        const QJsonObject recorded = platform.world().call(u"call-form"_s).outcome.value_or(QJsonObject());
        // 17:15 at four hours behind UTC is 21:15Z, and the blanks around the notes are gone.
        QCOMPARE(recorded, (QJsonObject{{u"outcomeId"_s, u"callback"_s},
                                        {u"notes"_s, u"after five"_s},
                                        {u"callback"_s, QJsonObject{{u"at"_s, u"2025-07-04T21:15:00Z"_s},
                                                                    {u"timeZone"_s, u"America/New_York"_s}}}}));
        platform.stop();
    }
};

// Runs with a core application and no window system; the event loop it provides is what the waits
// in formToPlatform() rely on.
QTEST_GUILESS_MAIN(TestAfterCallOutcomeCore)
#include "tst_AfterCallOutcomeCore.moc"
