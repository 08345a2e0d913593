#include "core/outcome/AfterCallOutcomeCore.h"
#include "core/outcome/HttpOutcomeSender.h"
#include "core/outcome/OutcomeQueue.h"
#include "sim/PlatformSim.h"

#include <QtTest>

using namespace Qt::StringLiterals;

// The after-call form and the outcome queue against the simulated platform over HTTPS: the
// form offers the call's outcomes, a saved outcome is in the file before anything is sent, it
// leaves the file only once the platform recorded it, and a retry is the same request.
class TestOutcomeQueue : public QObject {
    Q_OBJECT

    sim::PlatformSim m_platform;
    QByteArray m_token;
    QTemporaryDir m_dir;

    std::unique_ptr<HttpOutcomeSender> sender() {
        auto s = std::make_unique<HttpOutcomeSender>(m_platform.httpsUrl(), [this] { return m_token; });
        s->setCaCertificates(m_platform.caCertificates());
        return s;
    }
    QString queueFile() const { return m_dir.filePath(u"outcomes/pending.json"_s); }
    // The items the file holds.
    QJsonArray fileItems() const {
        QFile file(queueFile());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object().value(u"items"_s).toArray();
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        m_platform.loadDemo();
        QVERIFY2(m_platform.start(), qPrintable(m_platform.errorString()));
    }
    void init() {
        m_token = m_platform.sessionTokenFor(u"agent1"_s);
        m_platform.clearRequests();
        QFile::remove(queueFile());
    }
    void cleanupTestCase() { m_platform.stop(); }

    // A manual call's end opens the form with the platform's outcomes; a saved choice reaches
    // the platform with its notes and leaves the queue.
    void formToPlatform() {
        auto s = sender();
        OutcomeQueue queue(s.get(), queueFile());
        AfterCallOutcomeCore form(s.get(), &queue);
        QSignalSpy saved(&form, &AfterCallOutcomeCore::saved);
        QVERIFY(saved.isValid());

        form.onCallEnded(u"call-form"_s, false);
        QVERIFY(form.callId().isEmpty());
        form.onCallEnded(u"call-form"_s, true);
        QTRY_VERIFY_WITH_TIMEOUT(form.visible(), 20000);
        const QVariantList outcomes = form.outcomes();
        QCOMPARE(outcomes.size(), 5);
        QCOMPARE(outcomes.at(1).toMap().value(u"number"_s).toInt(), 2);
        QCOMPARE(outcomes.at(1).toMap().value(u"label"_s).toString(), u"Call back later"_s);
        QVERIFY(!form.save());
        QVERIFY(!form.select(0));
        QVERIFY(!form.select(6));
        QVERIFY(form.select(2));
        form.setNotes(u"after five"_s);
        QVERIFY(form.save());
        QCOMPARE(saved.size(), 1);
        QCOMPARE(saved.at(0).at(0).toString(), u"call-form"_s);
        QVERIFY(!form.visible());
        QTRY_COMPARE_WITH_TIMEOUT(queue.pendingCount(), 0, 20000);
        const auto posts = m_platform.requestsTo(u"/api/phone/v1/calls/call-form/outcome"_s);
        QCOMPARE(posts.size(), 1);
        const auto body = posts.at(0).jsonObject();
        QVERIFY(body);
        QCOMPARE(body->value(u"outcomeId"_s).toString(), u"callback"_s);
        QCOMPARE(body->value(u"notes"_s).toString(), u"after five"_s);
        QVERIFY(fileItems().isEmpty());
    }

    // A context that arrives after the next call started, or after the form was dismissed,
    // belongs to no form; one that offers no outcome opens none.
    void lateOrEmptyContext_data() {
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("offered");
        QTest::addColumn<bool>("opens");
        QTest::newRow("in time") << 0 << true << true;
        QTest::newRow("next call started") << 1 << true << false;
        QTest::newRow("dismissed") << 2 << true << false;
        QTest::newRow("no outcome offered") << 0 << false << false;
    }
    void lateOrEmptyContext() {
        QFETCH(int, step);
        QFETCH(bool, offered);
        QFETCH(bool, opens);
        // The port held by the test, which answers when it chooses.
        struct HeldFetcher : IContextFetcher {
            Done pending;
            void fetchContext(const QString &, Done done) override { pending = std::move(done); }
        } fetcher;
        OutcomeQueue queue(nullptr, queueFile());
        AfterCallOutcomeCore form(&fetcher, &queue);
        form.onCallEnded(u"call-late"_s, true);
        QVERIFY(fetcher.pending);
        if (step == 1)
            form.onCallStarted();
        if (step == 2)
            form.dismiss();
        QJsonArray outcomes;
        if (offered)
            outcomes.append(QJsonObject{{u"id"_s, u"sale"_s}, {u"label"_s, u"Sale"_s}});
        fetcher.pending(true, QJsonObject{{u"outcomes"_s, outcomes}});
        QCOMPARE(form.visible(), opens);
        QCOMPARE(form.outcomes().size(), opens ? 1 : 0);
    }

    // Without a session the outcome stays in the owner-only file, nothing is sent; a new queue
    // over the same file (the next start) sends it once a session exists, under the same key.
    void keptUntilSent() {
        const QByteArray token = m_token;
        m_token.clear();
        {
            auto s = sender();
            OutcomeQueue queue(s.get(), queueFile());
            QVERIFY(queue.enqueue(u"call-kept"_s, QJsonObject{{u"outcomeId"_s, u"sale"_s}}));
            QCoreApplication::processEvents();
            QCOMPARE(queue.pendingCount(), 1);
            QVERIFY(!queue.inFlight());
        }
        QCOMPARE(m_platform.requests().size(), 0);
        QCOMPARE(fileItems().size(), 1);
        const QString key = fileItems().at(0).toObject().value(u"key"_s).toString();
        QVERIFY(!key.isEmpty());
        QCOMPARE(QFile::permissions(queueFile()) & 0x0077, QFileDevice::Permissions());
        QCOMPARE(QFileInfo(QFileInfo(queueFile()).path()).permissions() & 0x0077, QFileDevice::Permissions());

        m_token = token;
        auto s = sender();
        OutcomeQueue queue(s.get(), queueFile());
        QCOMPARE(queue.pendingCount(), 1);
        // A server failure keeps the item; the next flush sends the same request again.
        m_platform.script().next("POST", u"/api/phone/v1/calls/call-kept/outcome"_s,
                                 sim::SimAnswer::error(503, u"busy"_s));
        queue.flush();
        QTRY_COMPARE_WITH_TIMEOUT(m_platform.requestsTo(u"/api/phone/v1/calls/call-kept/outcome"_s).size(), 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!queue.inFlight(), 20000);
        QCOMPARE(queue.pendingCount(), 1);
        queue.flush();
        QTRY_COMPARE_WITH_TIMEOUT(queue.pendingCount(), 0, 20000);
        const auto posts = m_platform.requestsTo(u"/api/phone/v1/calls/call-kept/outcome"_s);
        QCOMPARE(posts.size(), 2);
        for (const auto &post : posts) {
            QCOMPARE(QString::fromUtf8(post.header("Idempotency-Key")), key);
            QCOMPARE(post.bearer(), token);
        }
        QVERIFY(fileItems().isEmpty());
    }

    // An outcome the platform refuses for good leaves the queue, and the next one goes out.
    void refusedDropped() {
        auto s = sender();
        OutcomeQueue queue(s.get(), queueFile());
        QVERIFY(queue.enqueue(u"call-bad"_s, QJsonObject{{u"outcomeId"_s, u"no-such-outcome"_s}}));
        QVERIFY(queue.enqueue(u"call-good"_s, QJsonObject{{u"outcomeId"_s, u"sale"_s}}));
        QTRY_COMPARE_WITH_TIMEOUT(queue.pendingCount(), 0, 20000);
        QCOMPARE(m_platform.requestsTo(u"/api/phone/v1/calls/call-good/outcome"_s).size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestOutcomeQueue)
#include "tst_OutcomeQueue.moc"
