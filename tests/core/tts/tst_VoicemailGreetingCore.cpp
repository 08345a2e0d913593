// The greeting editor over the real client against the simulated platform: types and
// templates, refusals that send nothing, idempotency keys kept only for a change whose outcome
// is unknown (and a retry that the platform applies once), answers for another type or from
// before a reset dropped, the stale-state notice, names filled into templates, the masked line.
#include "core/tts/HttpTtsApi.h"
#include "core/tts/VoicemailGreetingCore.h"
#include "sim/PlatformSim.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
const QString GreetingPath = u"/api/phone/v1/voicemail/greeting"_s;
}

class TestVoicemailGreetingCore : public QObject {
    Q_OBJECT

    sim::PlatformSim m_platform;
    std::unique_ptr<HttpTtsApi> m_api;
    QByteArray m_token;

    // Loaded, with the state of the "unavailable" type and a previewed text.
    std::unique_ptr<VoicemailGreetingCore> editor(const QString &text = u"Hello, leave a message."_s) {
        auto g = std::make_unique<VoicemailGreetingCore>(nullptr, m_api.get());
        g->setAvailable(true);
        [&] {
            QVERIFY(g->load());
            QTRY_VERIFY(g->voicesLoaded() && g->stateLoaded());
            g->setText(text);
            if (g->ready()) {
                QVERIFY(g->preview());
                QTRY_VERIFY(g->previewed());
            }
        }();
        m_platform.clearRequests();
        return g;
    }
    QList<QByteArray> keysSent(const QString &path) const {
        QList<QByteArray> keys;
        for (const sim::SimRequest &r : m_platform.requestsTo(path))
            if (r.method != "GET")
                keys << r.header("Idempotency-Key");
        return keys;
    }

private slots:
    void initTestCase() {
        m_platform.loadDemo();
        QVERIFY2(m_platform.start(), qPrintable(m_platform.errorString()));
        m_api = std::make_unique<HttpTtsApi>(m_platform.httpsUrl(), [this] { return m_token; },
                                             HttpTtsApi::Options{m_platform.caCertificates()});
    }
    void init() {
        m_platform.loadDemo(); // fresh greetings
        m_platform.script().clear();
        m_platform.clearRequests();
        m_token = m_platform.sessionTokenFor(u"agent1"_s);
    }

    void typesAndTemplates() {
        VoicemailGreetingCore g(nullptr, m_api.get());
        QCOMPARE(g.type(), u"unavailable"_s);
        QCOMPARE(g.types().size(), 3);
        g.setType(u"Busy"_s);
        QCOMPARE(g.type(), u"unavailable"_s);
        g.setType(u"name"_s);
        QCOMPARE(g.type(), u"name"_s);
        QCOMPARE(g.templates().first().toMap().value(u"text"_s).toString(), u"{fullname}"_s);
        QVERIFY(!g.useTemplate(2));
        QVERIFY(!g.useTemplate(-1));
        QVERIFY(g.text().isEmpty());
        QCOMPARE(g.activeSummary(), u"Active greeting: not loaded yet."_s);
    }

    // Names go into templates only when they read as names; {company} stays for the user.
    void templatesFilled_data() {
        QTest::addColumn<QString>("displayName");
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("text");
        QTest::newRow("two words, busy") << u"  Ana   Agent "_s << u"busy"_s << 0
                                         << u"Hi, this is Ana. I'm on another call right now. Leave a message and I'll call you back as soon as I can."_s;
        QTest::newRow("full name") << u"Ana Agent"_s << u"name"_s << 1 << u"Ana Agent, {company}"_s;
        QTest::newRow("address") << u"ana@example.org"_s << u"name"_s << 0 << u"{fullname}"_s;
        QTest::newRow("no letter") << u"+1 555 0100"_s << u"busy"_s << 1
                                   << u"You've reached {name} at {company}. All lines are busy. Please try again shortly."_s;
    }
    void templatesFilled() {
        QFETCH(QString, displayName);
        QFETCH(QString, type);
        QFETCH(int, index);
        QFETCH(QString, text);
        VoicemailGreetingCore g(nullptr, m_api.get());
        g.setDisplayName(displayName);
        g.setType(type);
        QVERIFY(g.useTemplate(index));
        QCOMPARE(g.text(), text);
    }

    // Refused changes name their reason and send nothing.
    void refusedChanges() {
        auto g = editor(u"Hi from {company}"_s);
        QVERIFY(!g->apply());
        QCOMPARE(g->error(), u"Replace {company} with your words."_s);
        g->setText(u"Hello there"_s);
        QVERIFY(!g->apply());
        QCOMPARE(g->error(), u"Preview the greeting first, then use it."_s);
        QVERIFY(!g->restore());
        QCOMPARE(g->error(), u"There is no previous greeting to restore."_s);
        QVERIFY(!g->remove());
        QCOMPARE(g->error(), u"There is no custom greeting to remove."_s);
        QCOMPARE(m_platform.requests().size(), 0);
        // After a preview, a voice change makes it refuse again.
        QVERIFY(g->preview());
        QTRY_VERIFY(g->canApply());
        g->setVoice(u"en-us-leo"_s);
        QVERIFY(!g->canApply());
        QVERIFY(!g->apply());
        QCOMPARE(g->error(), u"Preview the greeting first, then use it."_s);
    }

    // A 503 leaves the outcome unknown: the key is kept, the same press resends it, and the
    // platform applies the change once.
    void unconfirmedChangeRetriedWithSameKey() {
        auto g = editor();
        m_platform.script().next("PUT", GreetingPath, sim::SimAnswer::error(503, u"unavailable"_s));
        QVERIFY(g->apply());
        QTRY_VERIFY(!g->busy());
        QCOMPARE(g->error(), u"The service has a problem right now. Try again later. Your change is not confirmed yet. Try again."_s);
        const QString key = g->intentKey();
        QVERIFY(!key.isEmpty());
        QVERIFY(g->apply());
        QTRY_COMPARE(g->notice(), u"Greeting in use."_s);
        QTRY_VERIFY(!g->checkingState());
        const QList<QByteArray> keys = keysSent(GreetingPath);
        QCOMPARE(keys, (QList<QByteArray>{key.toUtf8(), key.toUtf8()}));
        QVERIFY(g->intentKey().isEmpty());
        QVERIFY(g->stateLoaded());
        QVERIFY(g->canRemove());
        QCOMPARE(g->activeText(), u"Hello, leave a message."_s);
        QCOMPARE(g->activeSummary(), u"Active now: custom AI voice (en-us-ava)"_s);
        // The greeting the platform kept as previous is the default one: applied once.
        QVERIFY(g->canRestore());
        QVERIFY(g->restore());
        QTRY_COMPARE(g->notice(), u"Previous greeting restored."_s);
        QTRY_COMPARE(g->activeSummary(), u"Active now: default greeting"_s);
    }

    // A definite refusal forgets the key: the next press is a new change.
    void refusedChangeForgetsKey() {
        auto g = editor();
        m_platform.script().next("PUT", GreetingPath, sim::SimAnswer::error(422, u"unknown_voice"_s));
        QVERIFY(g->apply());
        QTRY_VERIFY(!g->busy());
        QCOMPARE(g->error(), u"The text or voice was refused. Change the text and try again."_s);
        QVERIFY(g->intentKey().isEmpty());
        QVERIFY(g->apply());
        QTRY_COMPARE(g->notice(), u"Greeting in use."_s);
        const QList<QByteArray> keys = keysSent(GreetingPath);
        QCOMPARE(keys.size(), 2);
        QVERIFY(keys.at(0) != keys.at(1));
    }

    // An edit after an unconfirmed change makes a new key.
    void editMakesNewKey() {
        auto g = editor();
        m_platform.script().next("PUT", GreetingPath, sim::SimAnswer::error(408, u"slow"_s));
        QVERIFY(g->apply());
        QTRY_VERIFY(!g->busy());
        const QString first = g->intentKey();
        QVERIFY(!first.isEmpty());
        g->setText(u"Hello, leave a message please."_s);
        QVERIFY(g->intentKey().isEmpty());
    }

    // The answer to a change for "unavailable" after a switch to "busy": its notice shows, its
    // state is not stored and no refresh of the other type follows.
    void answerForAnotherType() {
        auto g = editor();
        m_platform.script().delay("PUT", GreetingPath, 300);
        QVERIFY(g->apply());
        g->setType(u"busy"_s);
        QTRY_COMPARE(g->notice(), u"Greeting in use."_s);
        QTRY_VERIFY(!g->checkingState());
        QCOMPARE(g->activeSummary(), u"Active now: default greeting"_s);
        for (const sim::SimRequest &r : m_platform.requestsTo(GreetingPath))
            if (r.method == "GET")
                QCOMPARE(r.query.queryItemValue(u"type"_s), u"busy"_s);
    }

    // A failed state query marks the state stale and says so once; the next good one mends it.
    void staleStateNotice() {
        auto g = editor();
        m_platform.script().next("GET", GreetingPath, sim::SimAnswer::error(500, u"down"_s));
        QVERIFY(g->apply());
        QTRY_COMPARE(g->notice(), u"Greeting in use. The latest details could not be loaded."_s);
        QTRY_VERIFY(g->staleState());
        QVERIFY(g->load());
        QTRY_VERIFY(!g->staleState());
        QCOMPARE(g->notice(), u"Greeting in use."_s);
    }

    // A reset drops a state answer still on its way and forgets line and text.
    void resetDropsLateState() {
        auto g = editor();
        g->setLineNumber(u"+15550100201"_s);
        g->setPrivacyMode(true);
        QVERIFY(g->maskedLine() != g->lineNumber());
        QVERIFY(!g->maskedLine().contains(u"0100201"_s));
        m_platform.script().delay("GET", GreetingPath, 300);
        g->setType(u"busy"_s);
        QVERIFY(g->checkingState());
        g->reset();
        QVERIFY(!g->checkingState());
        QTest::qWait(600);
        QVERIFY(!g->stateLoaded());
        QVERIFY(g->text().isEmpty());
        QVERIFY(g->lineNumber().isEmpty());
        QVERIFY(!g->voicesLoaded()); // the next line loads its own
        QCOMPARE(g->type(), u"busy"_s);
    }
};

QTEST_GUILESS_MAIN(TestVoicemailGreetingCore)
#include "tst_VoicemailGreetingCore.moc"
