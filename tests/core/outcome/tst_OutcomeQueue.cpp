#include "core/outcome/HttpOutcomeSender.h"
#include "core/outcome/OutcomeQueue.h"
#include "sim/PlatformSim.h"
#include "tests/support/TestSupport.h"

#include <QElapsedTimer>
#include <QtTest>

#include <cstdio>

using namespace Qt::StringLiterals;

// The outcome queue over the real client against the simulated platform over HTTPS, driven by
// the simulator's script, with short delays and a clock of the test's own: what is resent and
// when, what counts as delivered or refused, what the file holds at each step, and that an
// outcome is acknowledged only once the file holds it.
class TestOutcomeQueue : public QObject {
    Q_OBJECT

    sim::PlatformSim m_platform;
    QByteArray m_token;
    std::unique_ptr<QTemporaryDir> m_dir;
    qint64 m_now = 1'750'000'000'000;
    QList<qint64> m_postTimes;
    QElapsedTimer m_elapsed;

    std::unique_ptr<HttpOutcomeSender> sender() {
        return std::make_unique<HttpOutcomeSender>(m_platform.httpsUrl(), [this] { return m_token; },
                                                   HttpOutcomeSender::Options{m_platform.caCertificates(), 20000});
    }
    OutcomeQueue::Options options(int firstRetryMs = 60000) {
        OutcomeQueue::Options o;
        o.firstRetryMs = firstRetryMs;
        o.maxRetryMs = firstRetryMs * 8;
        o.clock = [this] { return m_now; };
        return o;
    }
    QString queueFile() const { return m_dir->filePath(u"outcomes/pending.json"_s); }
    // The file as an independent reader sees it.
    QJsonArray fileItems() const {
        const QJsonDocument document = QJsonDocument::fromJson(readFileBytes(queueFile()));
        return document.array();
    }
    // The first item's attempts as the file holds them; -1 without an item.
    int attemptsInFile() const {
        const QJsonArray items = fileItems();
        return items.isEmpty() ? -1 : items.at(0)[u"attempts"_s].toInt();
    }
    static QByteArray body(const QString &outcome) {
        return QJsonDocument(QJsonObject{{u"outcomeId"_s, outcome}}).toJson(QJsonDocument::Compact);
    }
    QList<sim::SimRequest> posts(const QString &callId) const {
        return m_platform.requestsTo(u"/api/phone/v1/calls/%1/outcome"_s.arg(callId));
    }

private slots:
    void initTestCase() {
        m_platform.loadDemo();
        QVERIFY2(m_platform.start(), qPrintable(m_platform.errorString()));
        connect(&m_platform, &sim::PlatformSim::requestReceived, this, [this](const QString &description) {
            if (description.startsWith(u"POST"_s))
                m_postTimes.append(m_elapsed.elapsed());
        });
        m_elapsed.start();
    }
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_token = m_platform.sessionTokenFor(u"agent1"_s);
        m_platform.clearRequests();
        m_platform.script().clear();
        m_postTimes.clear();
    }
    void cleanupTestCase() { m_platform.stop(); }

    void delay_data() {
        QTest::addColumn<int>("attempts");
        QTest::addColumn<qint64>("delay");
        QTest::newRow("none yet") << 0 << qint64(5000);
        QTest::newRow("first") << 1 << qint64(5000);
        QTest::newRow("second") << 2 << qint64(10000);
        QTest::newRow("fifth") << 5 << qint64(80000);
        QTest::newRow("sixth capped") << 6 << qint64(120000);
        QTest::newRow("many") << 1000 << qint64(120000);
    }
    void delay() {
        QFETCH(int, attempts);
        QFETCH(qint64, delay);
        OutcomeQueue queue(nullptr, QString());
        QCOMPARE(queue.delayFor(attempts), delay);
    }

    void statusClass_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("delivered");
        QTest::addColumn<bool>("retryable");
        for (int s : {200, 201, 204, 299, 409})
            QTest::addRow("%d delivered", s) << s << true << false;
        for (int s : {0, 401, 408, 429, 500, 503, 599})
            QTest::addRow("%d retried", s) << s << false << true;
        for (int s : {100, 302, 400, 403, 404, 410, 422})
            QTest::addRow("%d refused", s) << s << false << false;
    }
    void statusClass() {
        QFETCH(int, status);
        QFETCH(bool, delivered);
        QFETCH(bool, retryable);
        QCOMPARE(OutcomeQueue::isDelivered(status), delivered);
        QCOMPARE(OutcomeQueue::isRetryable(status), retryable);
    }

    // 503, 503, then the platform records it: resent after the first and the second delay,
    // under the same key and body, with the attempts in the file, then delivered.
    void retriedThenDelivered() {
        auto client = sender();
        OutcomeQueue queue(client.get(), queueFile(), options(300));
        QSignalSpy delivered(&queue, &OutcomeQueue::delivered);
        QSignalSpy pending(&queue, &OutcomeQueue::pendingChanged);
        QVERIFY(delivered.isValid() && pending.isValid());
        m_platform.script().add("POST", u"/api/phone/v1/calls/*/outcome"_s, sim::SimAnswer::error(503, u"busy"_s), 2);
        const QByteArray key = queue.enqueue(u"call-retry"_s, body(u"sale"_s));
        QCOMPARE(key.size(), 36);
        QCOMPARE(key, key.toLower());
        QCOMPARE(fileItems().size(), 1);
        QCOMPARE(fileItems().at(0)[u"attempts"_s].toInt(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(attemptsInFile(), 1, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(attemptsInFile(), 2, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(delivered.size(), 1, 20000);
        QCOMPARE(delivered.at(0).at(0).toString(), u"call-retry"_s);
        QCOMPARE(pending.last().at(0).toInt(), 0);
        QCOMPARE(fileItems().size(), 0);
        const auto sent = posts(u"call-retry"_s);
        QCOMPARE(sent.size(), 3);
        for (const auto &post : sent) {
            QCOMPARE(post.header("Idempotency-Key"), key);
            QCOMPARE(post.body, body(u"sale"_s));
        }
        QCOMPARE(m_postTimes.size(), 3);
        // Coarse timers may fire up to 5 % early; the doubled delay is still well above the first.
        QVERIFY2(m_postTimes.at(1) - m_postTimes.at(0) >= 270, "resent before the first delay");
        QVERIFY2(m_postTimes.at(2) - m_postTimes.at(1) >= 540, "resent before the doubled delay");
    }

    // 409 is delivered; a refusal drops the item with dropped (not delivered) and the next one
    // goes out at once, without waiting for a delay.
    void deliveredOrDropped_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("delivered");
        QTest::newRow("409") << 409 << true;
        QTest::newRow("400") << 400 << false;
        QTest::newRow("403") << 403 << false;
        QTest::newRow("404") << 404 << false;
        QTest::newRow("302") << 302 << false;
    }
    void deliveredOrDropped() {
        QFETCH(int, status);
        QFETCH(bool, delivered);
        auto client = sender();
        OutcomeQueue queue(client.get(), queueFile(), options(600000));
        QSignalSpy deliveredSpy(&queue, &OutcomeQueue::delivered);
        QSignalSpy droppedSpy(&queue, &OutcomeQueue::dropped);
        const QString first = u"call-first-%1"_s.arg(status);
        const QString second = u"call-second-%1"_s.arg(status);
        m_platform.script().next("POST", u"/api/phone/v1/calls/%1/outcome"_s.arg(first),
                                 status == 302 ? sim::SimAnswer::redirect("https://127.0.0.1:1/")
                                               : sim::SimAnswer::error(status, u"scripted"_s));
        if (!delivered)
            QTest::ignoreMessage(QtWarningMsg, qPrintable(u"outcome refused by the server, status %1 - dropped"_s.arg(status)));
        QVERIFY(!queue.enqueue(first, body(u"sale"_s)).isEmpty());
        QVERIFY(!queue.enqueue(second, body(u"sale"_s)).isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(queue.pendingCount(), 0, 20000);
        QCOMPARE(posts(first).size(), 1);
        QCOMPARE(posts(second).size(), 1);
        QCOMPARE(deliveredSpy.size(), delivered ? 2 : 1);
        QCOMPARE(droppedSpy.size(), delivered ? 0 : 1);
        if (!delivered) {
            QCOMPARE(droppedSpy.at(0).at(0).toString(), first);
            QVERIFY(droppedSpy.at(0).at(1).toString().contains(QString::number(status)));
        }
        QCOMPARE(fileItems().size(), 0);
    }

    // A lapsed token (401) keeps the item with its backoff; the flush that follows a session
    // change sends it at once instead of after the delay.
    void unauthorisedThenFlush() {
        auto client = sender();
        OutcomeQueue queue(client.get(), queueFile(), options(600000));
        QSignalSpy delivered(&queue, &OutcomeQueue::delivered);
        m_platform.script().next("POST", u"/api/phone/v1/calls/*/outcome"_s, sim::SimAnswer::error(401, u"expired"_s));
        const QByteArray key = queue.enqueue(u"call-401"_s, body(u"sale"_s));
        QTRY_COMPARE_WITH_TIMEOUT(attemptsInFile(), 1, 20000);
        QVERIFY(!queue.inFlight());
        QCOMPARE(posts(u"call-401"_s).size(), 1);
        m_token = m_platform.sessionTokenFor(u"agent1"_s);
        queue.flush();
        QTRY_COMPARE_WITH_TIMEOUT(delivered.size(), 1, 20000);
        const auto sent = posts(u"call-401"_s);
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.at(1).header("Idempotency-Key"), key);
    }

    // An outcome goes out only in the session of the line that saved it, as the platform
    // records it as that session's agent's: while another line is signed in it waits, the
    // other line's own outcomes pass it, and it goes with its line's next session.
    void postedInItsOwnersSession() {
        auto client = sender();
        QString owner = u"line-agent1"_s;
        OutcomeQueue::Options o = options(600000);
        o.owner = [&owner] { return owner; };
        OutcomeQueue queue(client.get(), queueFile(), o);
        QSignalSpy delivered(&queue, &OutcomeQueue::delivered);
        m_platform.script().next("POST", u"/api/phone/v1/calls/*/outcome"_s, sim::SimAnswer::error(503, u"busy"_s));
        QVERIFY(!queue.enqueue(u"call-agent"_s, body(u"sale"_s)).isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(attemptsInFile(), 1, 20000);
        QCOMPARE(fileItems().at(0)[u"owner"_s].toString(), u"line-agent1"_s);

        owner = u"line-sup1"_s;
        m_token = m_platform.sessionTokenFor(u"sup1"_s);
        QVERIFY(!queue.enqueue(u"call-sup"_s, body(u"callback"_s)).isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(delivered.size(), 1, 20000);
        QCOMPARE(delivered.at(0).at(0).toString(), u"call-sup"_s);
        queue.flush();
        QTest::qWait(50);
        QVERIFY(!queue.inFlight());
        QCOMPARE(posts(u"call-agent"_s).size(), 1);
        QCOMPARE(queue.pendingCount(), 1);

        owner = u"line-agent1"_s;
        m_token = m_platform.sessionTokenFor(u"agent1"_s);
        queue.flush();
        QTRY_COMPARE_WITH_TIMEOUT(delivered.size(), 2, 20000);
        QCOMPARE(delivered.at(1).at(0).toString(), u"call-agent"_s);
        QCOMPARE(posts(u"call-agent"_s).size(), 2);
        QCOMPARE(queue.pendingCount(), 0);
    }

    // Without a token nothing is ever sent: the item is retried with growing delays until it
    // is older than its life, then dropped with dropped and the log line.
    void noTokenUntilExpiry() {
        m_token.clear();
        auto client = sender();
        OutcomeQueue::Options o = options(20);
        o.maxAgeMs = 3'600'000;
        OutcomeQueue queue(client.get(), queueFile(), o);
        QSignalSpy dropped(&queue, &OutcomeQueue::dropped);
        QVERIFY(!queue.enqueue(u"call-old"_s, body(u"sale"_s)).isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(attemptsInFile() >= 3, 20000);
        QCOMPARE(dropped.size(), 0);
        QTest::ignoreMessage(QtWarningMsg, "dropping an expired outcome");
        m_now += 3'600'001;
        QTRY_COMPARE_WITH_TIMEOUT(dropped.size(), 1, 20000);
        QCOMPARE(dropped.at(0).at(0).toString(), u"call-old"_s);
        QCOMPARE(queue.pendingCount(), 0);
        QCOMPARE(fileItems().size(), 0);
        QCOMPARE(m_platform.requests().size(), 0);
    }

    // What the file holds is what is sent after the next start, byte for byte, whatever the
    // body's text.
    void bodyKeptAcrossStarts_data() {
        QTest::addColumn<QByteArray>("saved");
        QTest::newRow("notes in several scripts")
            << QJsonDocument(QJsonObject{{u"outcomeId"_s, u"sale"_s}, {u"notes"_s, u"Grüße aus 東京 🙂"_s}})
                   .toJson(QJsonDocument::Compact);
        QTest::newRow("starting with a byte-order mark") << QByteArray("\xEF\xBB\xBF{\"outcomeId\":\"sale\"}");
        QTest::newRow("a byte-order mark alone") << QByteArray("\xEF\xBB\xBF");
    }
    void bodyKeptAcrossStarts() {
        QFETCH(QByteArray, saved);
        m_token.clear();
        auto client = sender();
        QByteArray key;
        {
            OutcomeQueue queue(client.get(), queueFile(), options(600000));
            key = queue.enqueue(u"call-text"_s, saved);
            QVERIFY(!key.isEmpty());
            QTRY_COMPARE_WITH_TIMEOUT(attemptsInFile(), 1, 20000);
        }
        OutcomeQueue restarted(client.get(), queueFile(), options(600000));
        QCOMPARE(restarted.pendingCount(), 1);
        QCOMPARE(restarted.items().at(0).body, saved);
        QCOMPARE(restarted.items().at(0).key, key);
        m_token = m_platform.sessionTokenFor(u"agent1"_s);
        restarted.flush();
        QTRY_VERIFY_WITH_TIMEOUT(!posts(u"call-text"_s).isEmpty(), 20000);
        QCOMPARE(posts(u"call-text"_s).last().body, saved);
    }

    // A full queue refuses the new outcome instead of evicting an acknowledged one.
    void fullQueueRefuses() {
        m_token.clear();
        auto client = sender();
        OutcomeQueue::Options o = options(600000);
        o.capacity = 3;
        OutcomeQueue queue(client.get(), queueFile(), o);
        QList<QByteArray> keys;
        for (int i = 0; i < 3; ++i)
            keys << queue.enqueue(u"call-full-%1"_s.arg(i), body(u"sale"_s));
        QVERIFY(!keys.contains(QByteArray()));
        OutcomeQueue::Refusal refusal = OutcomeQueue::Refusal::None;
        QTest::ignoreMessage(QtWarningMsg, "outcome queue full: refusing a new outcome");
        QVERIFY(queue.enqueue(u"call-full-3"_s, body(u"sale"_s), &refusal).isEmpty());
        QCOMPARE(refusal, OutcomeQueue::Refusal::Full);
        QVERIFY(OutcomeQueue::refusalText(refusal).startsWith(u"Outcome not saved: "_s));
        QCOMPARE(queue.pendingCount(), 3);
        const QJsonArray items = fileItems();
        QCOMPARE(items.size(), 3);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(items.at(i)[u"key"_s].toString().toUtf8(), keys.at(i));
    }

    // A write that fails acknowledges nothing and keeps nothing the file lacks; a delivery the
    // file cannot record keeps the item, which is sent again under its key once it can.
    void writeFailures() {
        auto client = sender();
        // The folder's place is taken by a file: nothing can be written there.
        QVERIFY(writeFileBytes(m_dir->filePath(u"outcomes"_s), "not a folder"));
        {
            OutcomeQueue queue(client.get(), queueFile(), options());
            OutcomeQueue::Refusal refusal = OutcomeQueue::Refusal::None;
            QTest::ignoreMessage(QtWarningMsg, "cannot commit the outcome queue");
            QVERIFY(queue.enqueue(u"call-nowhere"_s, body(u"sale"_s), &refusal).isEmpty());
            QCOMPARE(refusal, OutcomeQueue::Refusal::WriteFailed);
            QCOMPARE(queue.pendingCount(), 0);
            QCoreApplication::processEvents();
            QCOMPARE(m_platform.requests().size(), 0);
        }
        QVERIFY(QFile::remove(m_dir->filePath(u"outcomes"_s)));

        OutcomeQueue queue(client.get(), queueFile(), options(200));
        QSignalSpy delivered(&queue, &OutcomeQueue::delivered);
        m_platform.script().delay("POST", u"/api/phone/v1/calls/*/outcome"_s, 300);
        const QByteArray key = queue.enqueue(u"call-unrecorded"_s, body(u"sale"_s));
        QVERIFY(!key.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(posts(u"call-unrecorded"_s).size(), 1, 20000);
        // While the answer is on its way the file's name is taken by a folder: the delivery
        // cannot be written.
        QVERIFY(QFile::remove(queueFile()));
        QVERIFY(QDir().mkpath(queueFile()));
        QTest::ignoreMessage(QtWarningMsg, "cannot commit the outcome queue");
        QTRY_VERIFY_WITH_TIMEOUT(!queue.inFlight(), 20000);
        QCOMPARE(queue.pendingCount(), 1);
        QCOMPARE(delivered.size(), 0);
        QVERIFY(QDir().rmdir(queueFile()));
        QTRY_COMPARE_WITH_TIMEOUT(delivered.size(), 1, 20000);
        const auto sent = posts(u"call-unrecorded"_s);
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.at(1).header("Idempotency-Key"), key);
        QCOMPARE(fileItems().size(), 0);
        QCOMPARE(m_platform.world().call(u"call-unrecorded"_s).outcome.has_value(), true);
    }

    // What a start reads: items lacking a part are lost, a "created" that is not a string
    // expires at the first pump, a file that is no array is kept aside, and the earlier
    // {"items": [...]} form keeps every outcome and is rewritten as an array.
    void load_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("kept");
        QTest::addColumn<QStringList>("expired");
        QTest::addColumn<bool>("unreadable");
        const QJsonObject goodItem{{u"callId"_s, u"c-good"_s},
                                   {u"body"_s, u"{\"outcomeId\":\"sale\"}"_s},
                                   {u"key"_s, u"k-good"_s},
                                   {u"attempts"_s, 2},
                                   {u"created"_s, u"1750000000000"_s}};
        const auto file = [](const QList<QJsonObject> &entries) {
            QJsonArray array;
            for (const QJsonObject &entry : entries)
                array.append(entry);
            return QJsonDocument(array).toJson(QJsonDocument::Compact);
        };
        const auto with = [&goodItem](const QString &callId, const QJsonObject &changes, const QString &removed = {}) {
            QJsonObject entry = goodItem;
            entry[u"callId"_s] = callId;
            entry[u"key"_s] = u"k-"_s + callId;
            for (auto it = changes.begin(); it != changes.end(); ++it)
                entry[it.key()] = it.value();
            entry.remove(removed);
            return entry;
        };
        QTest::newRow("round trip") << file({goodItem}) << QStringList{u"c-good"_s} << QStringList() << false;
        QTest::newRow("missing key") << file({goodItem, with(u"c-nokey"_s, {}, u"key"_s)}) << QStringList{u"c-good"_s}
                                     << QStringList() << false;
        QTest::newRow("empty body") << file({with(u"c-empty"_s, {{u"body"_s, QString()}}), goodItem})
                                    << QStringList{u"c-good"_s} << QStringList() << false;
        QTest::newRow("created as a number")
            << file({goodItem, with(u"c-num"_s, {{u"created"_s, 1750000000000.0}})}) << QStringList{u"c-good"_s}
            << QStringList{u"c-num"_s} << false;
        QTest::newRow("object instead of an array")
            << QJsonDocument(goodItem).toJson(QJsonDocument::Compact) << QStringList() << QStringList() << true;
        QTest::newRow("not JSON") << QByteArray("[{\"callId\":") << QStringList() << QStringList() << true;
        QTest::newRow("earlier form")
            << QByteArray("{\"items\":[{\"callId\":\"c-old\",\"outcome\":{\"outcomeId\":\"sale\",\"notes\":\"n\"},"
                          "\"key\":\"k-old\"},{\"callId\":\"c-nokey\",\"outcome\":{\"outcomeId\":\"sale\"}}]}")
            << QStringList{u"c-old"_s} << QStringList() << false;
    }
    void load() {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, kept);
        QFETCH(QStringList, expired);
        QFETCH(bool, unreadable);
        m_token.clear();
        QVERIFY(writeFileBytes(queueFile(), file));
        auto client = sender();
        if (unreadable)
            QTest::ignoreMessage(QtWarningMsg, "ignoring an unreadable outcome queue file");
        for (qsizetype i = 0; i < expired.size(); ++i)
            QTest::ignoreMessage(QtWarningMsg, "dropping an expired outcome");
        OutcomeQueue queue(client.get(), queueFile(), options());
        QSignalSpy dropped(&queue, &OutcomeQueue::dropped);
        QTRY_COMPARE_WITH_TIMEOUT(dropped.size(), expired.size(), 20000);
        QStringList calls;
        for (const auto &item : queue.items())
            calls << item.callId;
        QCOMPARE(calls, kept);
        if (unreadable) {
            // Moved aside whole, never overwritten.
            const QStringList aside = QDir(m_dir->filePath(u"outcomes"_s)).entryList({u"pending.json.unreadable-*"_s});
            QCOMPARE(aside.size(), 1);
            QCOMPARE(readFileBytes(m_dir->filePath(u"outcomes/"_s + aside.at(0))), file);
            return;
        }
        // The file now holds exactly the kept items, in the current form.
        QTRY_COMPARE_WITH_TIMEOUT(fileItems().size(), kept.size(), 20000);
        const QJsonArray items = fileItems();
        if (QByteArray(QTest::currentDataTag()) == "round trip") {
            QCOMPARE(items.at(0)[u"key"_s].toString(), u"k-good"_s);
            QCOMPARE(items.at(0)[u"attempts"_s].toInt(), 2);
            QCOMPARE(items.at(0)[u"created"_s].toString(), u"1750000000000"_s);
            QCOMPARE(queue.items().at(0).created, qint64(1750000000000));
        }
        if (QByteArray(QTest::currentDataTag()) == "earlier form") {
            QCOMPARE(items.size(), 1);
            QCOMPARE(items.at(0)[u"key"_s].toString(), u"k-old"_s);
            QCOMPARE(QJsonDocument::fromJson(items.at(0)[u"body"_s].toString().toUtf8()).object(),
                     (QJsonObject{{u"outcomeId"_s, u"sale"_s}, {u"notes"_s, u"n"_s}}));
            QCOMPARE(items.at(0)[u"created"_s].toString(), QString::number(m_now));
        }
    }

    // What a killed write left beside the file is removed at the start and never read as the
    // queue; other files in the folder stay.
    void leftoverTemporaries() {
        const QByteArray good = R"([{"callId":"c-good","body":"{}","key":"k","attempts":0,"created":"1750000000000"}])";
        QVERIFY(writeFileBytes(queueFile(), good));
        const QString folder = m_dir->filePath(u"outcomes/"_s);
        for (const QString &name : {u"pending.json.new"_s, u"pending.json.privacy-new"_s, u"pending.json.Ab12Cd"_s})
            QVERIFY(writeFileBytes(folder + name, R"([{"callId":"c-half","body":"{}","key":"kh","created":"1"}])"));
        QVERIFY(writeFileBytes(folder + u"notes.txt"_s, "mine"));
        m_token.clear();
        auto client = sender();
        OutcomeQueue queue(client.get(), queueFile(), options());
        QCOMPARE(queue.pendingCount(), 1);
        QCOMPARE(queue.items().at(0).callId, u"c-good"_s);
        QCOMPARE(QDir(folder).entryList(QDir::Files), (QStringList{u"notes.txt"_s, u"pending.json"_s}));
        QCOMPARE(QFileInfo(queueFile()).permissions() & 0x0077, QFileDevice::Permissions());
    }

    // Two queues on one file, one saving while the other starts (two programs of one profile
    // folder): the start leaves the live write's temporary alone, as it is no killed write's,
    // and the save is acknowledged. Fault: the start removed it, and the save failed as "could
    // not be written to disk". Rows: the plain writer, and a writer through hooks with the
    // encrypted writer's names for its temporary and for its final copy.
    void startBesideALiveWrite_data() {
        QTest::addColumn<QString>("temporary"); // empty: the plain writer's own
        QTest::newRow("plain writer") << QString();
        QTest::newRow("encrypted writer's temporary") << u".privacy-new"_s;
        QTest::newRow("encrypted writer's final copy") << u".Ab12Cd"_s;
    }
    void startBesideALiveWrite() {
        QFETCH(QString, temporary);
        QVERIFY(writeFileBytes(queueFile(), R"([{"callId":"c-earlier","body":"{}","key":"k","attempts":0,"created":"1750000000000"}])"));
        const QString folder = m_dir->filePath(u"outcomes"_s);
        m_token.clear();
        auto client = sender();
        std::unique_ptr<OutcomeQueue> beside;
        QStringList midWrite;
        const auto startBeside = [&] {
            if (beside)
                return;
            midWrite = QDir(folder).entryList(QDir::Files | QDir::Hidden);
            beside = std::make_unique<OutcomeQueue>(client.get(), queueFile(), options());
        };
        OutcomeQueue::Options o = options();
        if (temporary.isEmpty()) {
            o.checkpoint = [&](const char *label) {
                if (QByteArray(label) == "temporary-written")
                    startBeside();
            };
        } else {
            o.storage.read = [](const QString &path) { return readFileBytes(path); };
            o.storage.write = [&](const QString &path, const QByteArray &bytes) {
                if (!writeFileBytes(path + temporary, bytes))
                    return false;
                startBeside();
                const QByteArray from = QFile::encodeName(path + temporary);
                return std::rename(from.constData(), QFile::encodeName(path).constData()) == 0;
            };
        }
        OutcomeQueue saving(client.get(), queueFile(), o);
        QCOMPARE(saving.pendingCount(), 1);
        OutcomeQueue::Refusal refusal = OutcomeQueue::Refusal::None;
        const QByteArray key = saving.enqueue(u"c-saved"_s, body(u"sale"_s), &refusal);
        QVERIFY(beside);
        QVERIFY2(midWrite.contains(u"pending.json"_s + (temporary.isEmpty() ? u".new"_s : temporary)),
                 qPrintable(midWrite.join(u", "_s)));
        QVERIFY2(!key.isEmpty(), qPrintable(OutcomeQueue::refusalText(refusal)));
        QCOMPARE(beside->pendingCount(), 1);
        const QJsonArray items = fileItems();
        QCOMPARE(items.size(), 2);
        QCOMPARE(items.at(1)[u"key"_s].toString().toUtf8(), key);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{u"pending.json"_s});
    }

    // A queue destroyed with a send in flight ignores the answer; the item is still in the file
    // and the next start sends it under the same key.
    void destroyedWhileSending() {
        auto client = sender();
        QByteArray key;
        {
            OutcomeQueue queue(client.get(), queueFile(), options());
            m_platform.script().delay("POST", u"/api/phone/v1/calls/*/outcome"_s, 500);
            key = queue.enqueue(u"call-inflight"_s, body(u"sale"_s));
            QTRY_VERIFY_WITH_TIMEOUT(queue.inFlight(), 20000);
            QTRY_COMPARE_WITH_TIMEOUT(posts(u"call-inflight"_s).size(), 1, 20000);
        }
        // The client lives on, so the answer does arrive, to a queue that is gone.
        m_platform.script().delay("GET", u"/api/agent/calls/*/context"_s, 1000);
        bool fetched = false;
        client->fetch(u"call-x"_s, [&fetched](bool, const QByteArray &) { fetched = true; });
        QTRY_VERIFY_WITH_TIMEOUT(fetched, 20000);
        QCOMPARE(fileItems().size(), 1);
        OutcomeQueue next(client.get(), queueFile(), options());
        QSignalSpy delivered(&next, &OutcomeQueue::delivered);
        QTRY_COMPARE_WITH_TIMEOUT(delivered.size(), 1, 20000);
        const auto sent = posts(u"call-inflight"_s);
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.at(1).header("Idempotency-Key"), key);
    }

    // Storage that is not ready yet (the encrypted profile before its preparation): nothing is
    // read or acknowledged until it is, then the file is read once.
    void waitsForStorage() {
        QVERIFY(writeFileBytes(queueFile(), R"([{"callId":"c-wait","body":"{}","key":"k","attempts":0,"created":"1750000000000"}])"));
        bool ready = false;
        OutcomeQueue::Options o = options();
        o.storage.ready = [&ready] { return ready; };
        m_token.clear();
        auto client = sender();
        OutcomeQueue queue(client.get(), queueFile(), o);
        QVERIFY(!queue.isOpen());
        QCOMPARE(queue.pendingCount(), 0);
        OutcomeQueue::Refusal refusal = OutcomeQueue::Refusal::None;
        QVERIFY(queue.enqueue(u"c-early"_s, body(u"sale"_s), &refusal).isEmpty());
        QCOMPARE(refusal, OutcomeQueue::Refusal::NotReady);
        ready = true;
        QVERIFY(queue.open());
        QCOMPARE(queue.pendingCount(), 1);
        QVERIFY(!queue.enqueue(u"c-later"_s, body(u"sale"_s)).isEmpty());
        QCOMPARE(fileItems().size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestOutcomeQueue)
#include "tst_OutcomeQueue.moc"
