#include "app/App.h"
#include "core/agent/AgentStatsCore.h"
#include "core/agent/HttpLineDetailsSource.h"
#include "core/agent/LineDetailsCore.h"
#include "core/call/CallList.h"
#include "core/outcome/AfterCallOutcomeCore.h"
#include "core/outcome/HttpOutcomeSender.h"
#include "core/outcome/OutcomeQueue.h"
#include "core/predial/HttpPreDialFetcher.h"
#include "core/predial/SessionWaitFetcher.h"
#include "tool/predial/PreDialCache.h"
#include "core/predial/PreDialCore.h"
#include "tool/predial/PreDialGate.h"
#include "core/tts/HttpTtsApi.h"
#include "core/tts/VoicemailGreetingCore.h"
#include "core/voicemail/HttpVoicemailApi.h"
#include "core/voicemail/VoicemailInboxCore.h"
#include "core/voicemaildrop/VoicemailDropCore.h"
#include "tool/number/ConfiguredCountry.h"
#include "platform/PhoneRoleClient.h"
#include "sim/PlatformSim.h"
#include "tests/support/AppOnPrivateBus.h"
#include "tests/support/RoleForTests.h"
#include "tests/support/TestPlatformOrigin.h"
#include "tests/support/TestSupport.h"

#include <QJSEngine>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
using quillet::platform::PhoneRoleClient;

enum class Client { OutcomeContext, OutcomePost, LineDetails, TtsVoices, PreDialContext };

// A line that sits in the demo world's call centre.
const QString User = u"agent1"_s;
const QString Domain = u"example.org"_s;

// The path a client's request goes to.
QString pathOf(Client client) {
    switch (client) {
    case Client::OutcomeContext:
        return u"/api/agent/calls/call-7/context"_s;
    case Client::OutcomePost:
        return u"/api/phone/v1/calls/call-7/outcome"_s;
    case Client::LineDetails:
        return u"/api/phone/v1/me/line"_s;
    case Client::TtsVoices:
        return u"/api/phone/v1/tts/voices"_s;
    case Client::PreDialContext:
        return u"/api/phone/v1/context"_s;
    }
    return {};
}
} // namespace

Q_DECLARE_METATYPE(Client)

// The call-centre features as the application object builds and binds them: each factory
// builds once, every REST client asks for the session token at each request (against the
// simulated platform over HTTPS), a registered line binds the features and a role change
// re-applies the voicemail role, and sign-out leaves nothing of the user working or cached.
class TestAppFeatures : public QObject {
    Q_OBJECT

    sim::PlatformSim m_platform;
    App *app() { return App::getInstance(); }
    PhoneRoleClient *role() { return app()->getRoleClient(); }

    // The application's session for a user of the world, by the real role proof of that line.
    bool prove(const QString &user, const QString &domain = Domain) {
        return RoleForTests::proveSession(m_platform.caCertificates(), user, m_platform.world().findUser(user)->password,
                                          domain);
    }
    // One request of the client kind over the application's token function, pointed at the
    // simulator; whether it reported success. Waits for its answer.
    bool ask(Client client) {
        const auto token = app()->sessionTokenFunction();
        const QUrl base = m_platform.httpsUrl();
        int outcome = -1;
        auto finish = [&outcome](bool ok) { outcome = ok ? 1 : 0; };
        std::unique_ptr<QObject> owner;
        switch (client) {
        case Client::OutcomeContext:
        case Client::OutcomePost: {
            auto *sender = new HttpOutcomeSender(base, token, {m_platform.caCertificates(), 20000});
            owner.reset(sender);
            if (client == Client::OutcomeContext)
                sender->fetch(u"call-7"_s, [&finish](bool ok, const QByteArray &) { finish(ok); });
            else
                sender->send(u"call-7"_s, R"({"outcomeId":"sale"})", u"key-%1"_s.arg(m_keys++).toUtf8(),
                             [&finish](int status) { finish(status >= 200 && status <= 299); });
            break;
        }
        case Client::LineDetails: {
            auto *source = new HttpLineDetailsSource(base, token);
            owner.reset(source);
            source->setCaCertificates(m_platform.caCertificates());
            source->fetch([&finish](bool ok, const QByteArray &) { finish(ok); });
            break;
        }
        case Client::TtsVoices: {
            auto *api = new HttpTtsApi(base, token, HttpTtsApi::Options{m_platform.caCertificates()});
            owner.reset(api);
            api->voices([&finish](const Tts::Result &result) { finish(result.ok); });
            break;
        }
        case Client::PreDialContext: {
            auto fetcher = std::make_unique<HttpPreDialFetcher>(
                base, token, HttpPreDialFetcher::Options{m_platform.caCertificates(), 5000});
            fetcher->fetch(u"+12125550101"_s, {}, [&finish](int status, const QByteArray &, const QString &) {
                finish(status == 200);
            });
            [&] { QTRY_VERIFY_WITH_TIMEOUT(outcome >= 0, 20000); }();
            return outcome == 1;
        }
        }
        [&] { QTRY_VERIFY_WITH_TIMEOUT(outcome >= 0, 20000); }();
        return outcome == 1;
    }
    int m_keys = 0;

    // The statistics cache file as an object; empty when there is none.
    QJsonObject statsCache() {
        QFile file(app()->agentStats()->cachePath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }
    // The statistics cache of the day for one line, as the statistics object writes it.
    void writeStatsCache(const QString &identity, int calls) {
        QSaveFile file(app()->agentStats()->cachePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(QJsonObject{{u"day"_s, QDate::currentDate().toString(u"yyyy-MM-dd"_s)},
                                             {u"identity"_s, hashOf(identity)},
                                             {u"stats"_s, QJsonObject{{u"calls"_s, calls}}}})
                       .toJson());
        QVERIFY(file.commit());
    }
    static QString hashOf(const QString &text) {
        return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
    }

private slots:
    void initTestCase() {
        m_platform.loadDemo();
        sim::PlatformSim::Options options;
        options.httpsPort = TestPlatformOrigin::port();
        QVERIFY2(m_platform.start(options), qPrintable(m_platform.errorString()));
        // Without a core owner setSelf wires nothing: the steps it runs are run here.
        app()->initConsoleSupervision();
        app()->createVoicemailComposers();
    }

    void init() {
        role()->endSession();
        app()->signOut();
        m_platform.clearRequests();
    }

    void cleanupTestCase() {
        app()->setCallList(nullptr);
        // The features' own requests (a session change refreshes the bound line's details, its
        // statistics and its voicemail list) end against the running simulator before the
        // application object does: a transfer still running when its client goes is aborted, and
        // Qt's network thread, told to stop at once, could leave it half torn down at exit.
        const auto *details = dynamic_cast<PlatformHttpClient *>(app()->lineDetails()->source());
        const auto *stats = dynamic_cast<PlatformHttpClient *>(app()->agentStats()->source());
        const auto *inbox = dynamic_cast<VoicemailInbox::HttpVoicemailApi *>(app()->voicemailInbox()->api());
        QVERIFY(details && stats && inbox);
        QTRY_COMPARE_WITH_TIMEOUT(details->pendingRequests() + stats->pendingRequests() + inbox->pendingRequests(), 0,
                                  30000);
        m_platform.stop();
    }

    // Every factory ran once in the constructor with the figures it is given; a second call of
    // any of them keeps every object; QML reads the same objects and never owns them.
    void factoriesBuildOnce() {
        auto *outcome = app()->afterCallOutcome();
        auto *sender = app()->outcomeSender();
        auto *queue = app()->outcomeQueue();
        auto *tts = app()->ttsApi();
        auto *details = app()->lineDetails();
        auto *fetcher = app()->preDialFetcher();
        const auto gate = app()->preDialGate();
        auto *preDial = app()->preDial();
        auto *drop = app()->voicemail();
        auto *greeting = app()->voicemailGreeting();
        QVERIFY(outcome && sender && queue && tts && details && fetcher && gate && preDial && drop && greeting);

        QCOMPARE(outcome->contextFetcher(), static_cast<IContextFetcher *>(sender));
        QCOMPARE(outcome->queue(), queue);
        QVERIFY(queue->filePath().endsWith(u"/outcomes/pending.json"_s));
        QVERIFY(details->cachePath().endsWith(u"/line-details.json"_s));
        QVERIFY(details->options().countryIso.isEmpty());
        QVERIFY(QDir(QFileInfo(details->cachePath()).path()).exists());
        QCOMPARE(gate->cache()->ttlMs(), qint64(600000));
        QCOMPARE(gate->cache()->maxEntries(), 200);
        QVERIFY(gate->cache()->hasOwnClock());
        QCOMPARE(fetcher->transferTimeoutMs(), 5000);
        QVERIFY(fetcher->caCertificates().isEmpty());
        QCOMPARE(preDial->gate(), gate);
        // The screens' fetches wait for a session being opened, then go over HTTPS.
        auto *sessionWait = app()->preDialSessionWait();
        QVERIFY(sessionWait);
        QCOMPARE(preDial->fetcher(), static_cast<IPreDialFetcher *>(sessionWait));
        QCOMPARE(sessionWait->transport(), static_cast<IPreDialFetcher *>(fetcher));
        QCOMPARE(greeting->previewPlayer(), static_cast<Tts::PreviewPlayer *>(drop));
        QCOMPARE(greeting->api(), static_cast<Tts::Api *>(tts));
        QCOMPARE(drop->tts()->api(), static_cast<Tts::Api *>(tts));
        for (const QUrl &url : {sender->baseUrl(), tts->baseUrl(), fetcher->baseUrl()})
            QCOMPARE(url, app()->platformBaseUrl());
        // The click-to-call path and the screens gate with one cache.
        QCOMPARE(PreDialGate::shared(), gate);

        const QUrl other = m_platform.httpsUrl();
        app()->createAfterCallOutcome(other);
        app()->createVoicemailGreeting(other);
        app()->createLineDetails(other);
        app()->createPreDial(other);
        app()->createVoicemailComposers();
        QCOMPARE(app()->afterCallOutcome(), outcome);
        QCOMPARE(app()->outcomeQueue(), queue);
        QCOMPARE(app()->outcomeSender(), sender);
        QCOMPARE(app()->ttsApi(), tts);
        QCOMPARE(app()->lineDetails(), details);
        QCOMPARE(app()->preDialFetcher(), fetcher);
        QCOMPARE(app()->preDialGate(), gate);
        QCOMPARE(app()->preDial(), preDial);
        QCOMPARE(app()->voicemail(), drop);
        QCOMPARE(app()->voicemailGreeting(), greeting);
        QCOMPARE(PreDialGate::shared(), gate);

        const QList<std::pair<const char *, QObject *>> published = {
            {"afterCallOutcome", outcome}, {"voicemailGreeting", greeting}, {"lineDetails", details},
            {"preDial", preDial}, {"agentStats", app()->agentStats()}};
        for (const auto &[name, object] : published) {
            QCOMPARE(app()->property(name).value<QObject *>(), object);
            QCOMPARE(QJSEngine::objectOwnership(object), QJSEngine::CppOwnership);
        }
        QCOMPARE(app()->property("voicemail").value<VoicemailDropCore *>(), drop);
        QCOMPARE(QJSEngine::objectOwnership(drop), QJSEngine::CppOwnership);
    }

    // QML reaches the features through AppCpp, down to the drop's composer.
    void featuresFromQml() {
        App::initCppInterfaces();
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Tavrel\nQtObject {\n"
                          "  property bool all: AppCpp.afterCallOutcome !== null && AppCpp.lineDetails !== null\n"
                          "      && AppCpp.preDial !== null && AppCpp.voicemailGreeting !== null\n"
                          "  property bool composer: AppCpp.voicemail.tts.available === false\n"
                          "  property string gate: AppCpp.preDial.gateFor(\"+15550100000\")\n}\n",
                          QUrl(u"qrc:/features.qml"_s));
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        QVERIFY(object->property("all").toBool());
        QVERIFY(object->property("composer").toBool());
        // Nothing is known of the number yet: it is checked before any dial.
        QCOMPARE(object->property("gate").toString(), u"checking"_s);
    }

    // No session: the client fails and nothing reaches the platform. A session: its token, read
    // afresh at each request, with no re-wiring when it changes.
    void everyClientCarriesTheTokenOfTheMoment_data() {
        QTest::addColumn<Client>("client");
        QTest::newRow("call context") << Client::OutcomeContext;
        QTest::newRow("call outcome") << Client::OutcomePost;
        QTest::newRow("line details") << Client::LineDetails;
        QTest::newRow("text-to-speech voices") << Client::TtsVoices;
        QTest::newRow("pre-dial context") << Client::PreDialContext;
    }
    void everyClientCarriesTheTokenOfTheMoment() {
        QFETCH(Client, client);
        const QString path = pathOf(client);
        QVERIFY(!ask(client));
        QCOMPARE(m_platform.requests().size(), 0);

        QVERIFY(prove(u"agent1"_s));
        const QByteArray first = role()->sessionToken();
        ask(client);
        QVERIFY(prove(u"agent2"_s));
        const QByteArray second = role()->sessionToken();
        QVERIFY(second != first);
        QVERIFY(ask(client) || client == Client::OutcomePost);
        const auto sent = m_platform.requestsTo(path);
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.at(0).bearer(), first);
        QCOMPARE(sent.at(1).bearer(), second);
        if (client == Client::OutcomePost)
            QVERIFY(!sent.at(1).header("Idempotency-Key").isEmpty());
    }

    // The default-country function hands the gate the configured country of the moment.
    void gateReadsTheConfiguredCountry() {
        const QString before = ConfiguredCountry::get();
        ConfiguredCountry::set(u"FR"_s);
        QCOMPARE(app()->preDialGate()->defaultCountry(), u"FR"_s);
        ConfiguredCountry::set(QString());
        QCOMPARE(app()->preDialGate()->defaultCountry(), QString());
        ConfiguredCountry::set(before);
    }

    // What the card fetched decides a later click-to-call dial through the shared gate; a new
    // platform session forgets it, so the number is fetched again: the application's card, which
    // shows it, at once under the new session.
    void preDialSessionReset() {
        QVERIFY(prove(u"agent1"_s));
        // A card of the test's own over the application's gate, pointed at the simulator.
        HttpPreDialFetcher fetcher(m_platform.httpsUrl(), app()->sessionTokenFunction(),
                                   {m_platform.caCertificates(), 5000});
        PreDialCore card(app()->preDialGate(), &fetcher);
        const QString dnc = u"+1 713 555 0199"_s;

        // Nothing fetched yet: the gate cannot tell, so it refuses until it can.
        QCOMPARE(PreDialGate::shared()->decide(dnc), PreDialGate::Decision::Unverified);
        card.showNumber(dnc);
        QTRY_VERIFY_WITH_TIMEOUT(!card.loading() && card.fieldStates().value(u"dnc"_s) == u"present"_s, 20000);
        QCOMPARE(card.dnc(), true);
        QCOMPARE(PreDialGate::shared()->decide(dnc), PreDialGate::Decision::BlockDnc);
        QCOMPARE(app()->preDial()->gateFor(dnc), u"block-dnc"_s);
        card.showNumber(dnc);
        QCOMPARE(card.dnc(), true);
        QCOMPARE(m_platform.requestsTo(u"/api/phone/v1/context"_s).size(), 1);
        QCOMPARE(m_platform.requestsTo(u"/api/phone/v1/context"_s).at(0).query.queryItemValue(
                     u"number"_s, QUrl::FullyDecoded),
                 u"+17135550199"_s);

        app()->preDial()->showNumber(dnc);
        QCOMPARE(app()->preDial()->currentNumber(), u"+17135550199"_s);
        const QByteArray firstSession = app()->sessionTokenFunction()();
        QVERIFY(prove(u"agent2"_s));
        const QByteArray secondSession = app()->sessionTokenFunction()();
        QVERIFY(!secondSession.isEmpty() && secondSession != firstSession);
        QCOMPARE(app()->preDialGate()->cache()->size(), 0);
        QVERIFY(!app()->preDial()->dnc());
        QCOMPARE(PreDialGate::shared()->decide(dnc), PreDialGate::Decision::Unverified);
        // The application's card keeps the number and asks for it again (its fetcher here is
        // not handed the simulator's certificate authority: it gets no answer).
        QCOMPARE(app()->preDial()->currentNumber(), u"+17135550199"_s);
        QVERIFY(app()->preDial()->loading());
        QTRY_VERIFY_WITH_TIMEOUT(!app()->preDial()->loading(), 20000);
        card.clear();
        card.showNumber(dnc);
        QTRY_VERIFY_WITH_TIMEOUT(!card.loading() && card.fieldStates().value(u"dnc"_s) == u"present"_s, 20000);
        const auto asked = m_platform.requestsTo(u"/api/phone/v1/context"_s);
        QCOMPARE(asked.size(), 2);
        QCOMPARE(asked.at(0).bearer(), firstSession);
        QCOMPARE(asked.at(1).bearer(), secondSession);
        app()->preDial()->clear();
    }

    // A registered line binds every line-bound feature; each role the session brings reaches
    // the voicemail features, available only with a session and no detection running.
    void lineBindsFeatures_data() {
        QTest::addColumn<QString>("roleName");
        QTest::newRow("agent") << u"agent"_s;
        QTest::newRow("team lead") << u"team_lead"_s;
        QTest::newRow("supervisor") << u"supervisor"_s;
    }
    void lineBindsFeatures() {
        QFETCH(QString, roleName);
        app()->detectRole(User, u"Example.ORG"_s);
        const QString key = App::identityKey(User, Domain);
        QCOMPARE(app()->getLineKey(), key);
        // The domain is written in lower case, the user name keeps its case.
        QCOMPARE(app()->lineDetails()->identity(), u"agent1@example.org"_s);
        QCOMPARE(app()->agentStats()->identity(), u"agent1@example.org"_s);
        QCOMPARE(app()->voicemail()->lineKey(), key);
        QVERIFY(!app()->voicemail()->available());
        QCOMPARE(app()->voicemail()->state().value(u"enabled"_s).toBool(), false);
        QCOMPARE(app()->voicemailGreeting()->lineNumber(), User);
        QVERIFY(!app()->voicemailGreeting()->available());

        // The platform grants the user the row's role; the line's own proof brings it.
        m_platform.world().findUser(User)->role = roleName;
        QVERIFY(prove(User, u"Example.ORG"_s));
        m_platform.world().findUser(User)->role = u"agent"_s;
        QCOMPARE(role()->role(), roleName);
        QCOMPARE(app()->voicemail()->lineKey(), key);
        QCOMPARE(app()->voicemail()->role(), roleName);
        QVERIFY(app()->voicemail()->available());
        QVERIFY(app()->voicemail()->tts()->available());
        QVERIFY(app()->voicemailGreeting()->available());

        role()->endSession();
        QVERIFY(!app()->voicemail()->available());
        QVERIFY(!app()->voicemail()->tts()->available());
        QVERIFY(!app()->voicemailGreeting()->available());
    }

    // Sign-out unbinds every feature and forgets what was typed, shown or cached for the line;
    // whatever still asks afterwards sends nothing.
    void signOutUnbindsEveryFeature() {
        const QString identity = u"agent1@example.org"_s;
        writeStatsCache(u"agent2@example.org"_s, 3);
        // Another line's cached figures are not this line's to remove.
        app()->detectRole(User, Domain);
        QVERIFY(!app()->agentStats()->hasData());
        app()->signOut();
        QCOMPARE(statsCache().value(u"identity"_s).toString(), hashOf(u"agent2@example.org"_s));
        writeStatsCache(identity, 7);
        app()->detectRole(User, Domain);
        QCOMPARE(app()->agentStats()->callsTodayText(), u"7"_s);
        m_platform.world().findUser(User)->role = u"supervisor"_s;
        QVERIFY(prove(User));
        m_platform.world().findUser(User)->role = u"agent"_s;
        app()->voicemailGreeting()->setText(u"Hello, you reached the sales line"_s);
        app()->voicemail()->tts()->setText(u"Sorry we missed you"_s);
        app()->preDialGate()->cache()->store(u"+12125550101"_s, "{\"dnc\":true}", {});
        app()->preDial()->showNumber(u"+12125550101"_s);
        QVERIFY(app()->preDial()->dnc());
        m_platform.clearRequests();

        app()->signOut();
        QVERIFY(app()->getLineKey().isNull());
        QVERIFY(app()->voicemail()->lineKey().isEmpty());
        QVERIFY(app()->voicemail()->role().isEmpty());
        QVERIFY(!app()->voicemail()->available());
        QVERIFY(app()->voicemail()->tts()->text().isEmpty());
        QVERIFY(!app()->voicemailGreeting()->available());
        QVERIFY(!app()->voicemailGreeting()->stateLoaded());
        QVERIFY(app()->voicemailGreeting()->text().isEmpty());
        QVERIFY(app()->lineDetails()->identity().isEmpty());
        QVERIFY(!app()->lineDetails()->hasData());
        QVERIFY(app()->agentStats()->identity().isEmpty());
        QVERIFY(!app()->agentStats()->hasData());
        QVERIFY(role()->sessionToken().isEmpty());
        QCOMPARE(app()->preDialGate()->cache()->size(), 0);
        QVERIFY(!app()->preDial()->active());
        QVERIFY(!app()->preDial()->dnc());
        // The signed-out line's figures left the disk.
        QVERIFY(!QFile::exists(app()->agentStats()->cachePath()));

        // Whatever still asks: the features themselves and clients of their own.
        app()->lineDetails()->refresh();
        app()->agentStats()->refresh();
        app()->voicemailGreeting()->loadVoices();
        app()->outcomeQueue()->flush();
        for (Client client : {Client::OutcomeContext, Client::LineDetails, Client::TtsVoices, Client::PreDialContext})
            QVERIFY(!ask(client));
        QCOMPARE(m_platform.requests().size(), 0);
    }

    // The call list feeds the after-call form: a manual call's end opens it for that call.
    void callListFeedsTheOutcomeForm() {
        QSharedPointer<CallList> list(new CallList(), &QObject::deleteLater);
        app()->setCallList(list);
        emit list->manualCallEnded(u"call-42"_s);
        // Without a session the context fetch fails on the next loop turn: the form stays
        // closed and holds no call.
        QCoreApplication::processEvents();
        QVERIFY(!app()->afterCallOutcome()->visible());
        QVERIFY(app()->afterCallOutcome()->callId().isEmpty());
        app()->setCallList(nullptr);
    }
};

int main(int argc, char *argv[]) {
    if (!TestPlatformOrigin::reserve())
        return 1;
    return runWithAppOnPrivateBus<TestAppFeatures>(argc, argv);
}

#include "tst_AppFeatures.moc"
