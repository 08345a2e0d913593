// The voicemail inbox as the application assembles it, over the real start-up job, SDK thread,
// simulated network and keychain: built once and owned by the application, its cache reading
// and writing the encrypted profile only once the storage is prepared, caller names looked up
// in the SDK thread and answered later on the GUI thread, the alert silent under
// do-not-disturb and shown through the tray, the foreground hook, the line binding, the
// refresh on a new platform session, the privacy link and the tray balloon.
#include "app/App.h"
#include "core/setting/SettingsCore.h"
#include "core/voicemail/Cache.h"
#include "core/voicemail/HttpVoicemailApi.h"
#include "core/voicemail/VoicemailInboxCore.h"
#include "model/core/CoreModel.h"
#include "platform/PhoneRoleClient.h"
#include "sim/PlatformSim.h"
#include "tests/support/RoleForTests.h"
#include "tests/support/TestPlatformOrigin.h"
#include "sdk/Friend.h"
#include "sdk/FriendList.h"
#include "tests/support/AppOnPrivateBus.h"
#include "tests/support/CoreModelFixture.h"
#include "tests/support/TestSupport.h"

#include <QJSEngine>
#include <QSystemTrayIcon>
#include <QtTest>

using namespace Qt::StringLiterals;
using VoicemailInbox::VoicemailInboxCore;
using VoicemailInbox::VoicemailListModel;

namespace {
const QByteArray Tavrelrc = "[sip]\ndefault_proxy=0\n"
                            "[proxy_0]\nreg_identity=sip:alice@example.org\n"
                            "reg_proxy=sip:example.org;transport=tls\nreg_sendregister=1\n"
                            "[ui]\nrc_version=10\n";

// What a look-up answered, and whether it answered inside the call.
struct Answer {
    int calls = 0;
    QString name;
    bool onGuiThread = false;
};
} // namespace

class TestAppVoicemailInbox : public QObject, private CoreModelFixture {
    Q_OBJECT

    QSharedPointer<App> m_app;

    VoicemailInboxCore *inbox() const { return m_app->voicemailInbox(); }

    // Starts a look-up through the inbox's resolver; the answer is read by the caller later.
    std::shared_ptr<Answer> lookup(const QString &number) {
        auto answer = std::make_shared<Answer>();
        inbox()->contactNames()->lookup(number, [answer](const QString &name) {
            ++answer->calls;
            answer->name = name;
            answer->onGuiThread = QThread::currentThread() == qApp->thread();
        });
        return answer;
    }

private slots:
    void initTestCase() {
        QVERIFY(makeProfile(u"ruruappvoicemail"_s, Tavrelrc));
        m_app = QSharedPointer<App>(App::getInstance(), [](App *) {});
        QVERIFY(inbox());

        // Before the core owner and the settings exist: the alert is off, a name comes back
        // empty after the current event, and the cache neither reads nor writes.
        QVERIFY(!CoreModel::getInstance());
        QVERIFY(!m_app->getSettings());
        QVERIFY(!inbox()->alert()->dndEnabled());
        const auto early = lookup(u"+15550100"_s);
        QCOMPARE(early->calls, 0);
        QTRY_COMPARE(early->calls, 1);
        QVERIFY(early->name.isEmpty());
        QVERIFY(early->onGuiThread);
        QTest::qWait(20);
        QCOMPARE(early->calls, 1);
        bool loaded = false;
        bool loadOk = true;
        inbox()->cache()->save(u"early"_s, VoicemailInbox::CacheState());
        inbox()->cache()->load(u"early"_s, [&](const VoicemailInbox::CacheState &, bool ok) {
            loaded = true;
            loadOk = ok;
        });
        QTRY_VERIFY(loaded);
        QVERIFY(!loadOk);
        inbox()->cache()->waitForIdle();
        QVERIFY(!QFileInfo::exists(inbox()->cache()->pathFor(u"early"_s)));

        QVERIFY(pairApp(m_app));
        QTRY_VERIFY(m_app->getCoreStarted());
        QTRY_VERIFY_WITH_TIMEOUT(m_app->getMainWindow(), 60000);
        QVERIFY(m_app->getSettings());
    }

    void cleanupTestCase() {
        waitSdkIdle();
        stopCoreModel();
        m_app->clean();
        m_app.clear();
    }

    void builtOnce() {
        VoicemailInboxCore *built = inbox();
        QCOMPARE(built->parent(), m_app.get());
        QCOMPARE(m_app->getVoicemailInbox(), built);
        QCOMPARE(QJSEngine::objectOwnership(built), QJSEngine::CppOwnership);
        QCOMPARE(m_app->property("voicemailInbox").value<QObject *>(), built);
        auto *api = dynamic_cast<VoicemailInbox::HttpVoicemailApi *>(built->api());
        QVERIFY(api);
        QCOMPARE(api->baseUrl(), m_app->platformBaseUrl());
        // The folder was named when the application object was made, in its app-local folder.
        QCOMPARE(QFileInfo(QFileInfo(built->cache()->pathFor(u"k"_s)).absolutePath()).fileName(), u"voicemail-inbox"_s);
        m_app->createVoicemailInbox(QUrl(u"https://elsewhere.example"_s));
        QCOMPARE(inbox(), built);
        QCOMPARE(dynamic_cast<VoicemailInbox::HttpVoicemailApi *>(built->api())->baseUrl(), m_app->platformBaseUrl());
    }

    // The REST client reads the session token at each request: none, then the role client's.
    void apiAsksTheTokenAtEachRequest() {
        auto *roleClient = m_app->getRoleClient();
        roleClient->endSession();
        int status = 1;
        inbox()->api()->list([&](const VoicemailInbox::ApiReply &reply) { status = reply.status; });
        QCOMPARE(status, 1);
        QTRY_COMPARE(status, m_app->platformBaseUrl().scheme() == u"https"_s ? -1 : 0);
    }

    // Once the profile storage is prepared the cache writes through the encrypted layer (no
    // plain bytes on disk) and reads the same bytes back.
    void cacheUsesEncryptedStorage() {
        QVERIFY(inSdk([&] { return m_model->storageReady(); }));
        VoicemailInbox::CacheState content;
        content.page.valid = true;
        content.page.entries << VoicemailInbox::Entry{u"vm-1"_s, u"+15550100"_s, {}, 12, false, u"secret-ish"_s};
        content.pendingHeard << u"vm-1"_s;
        inbox()->cache()->save(u"line-a"_s, content);
        inbox()->cache()->waitForIdle();
        const QString path = inbox()->cache()->pathFor(u"line-a"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray onDisk = file.readAll();
        QVERIFY(!onDisk.isEmpty());
        QVERIFY(!onDisk.contains("secret-ish"));
        QCOMPARE(int(QFileInfo(QFileInfo(path).absolutePath()).permissions() & 0x0077), 0);
        VoicemailInbox::CacheState read;
        bool ok = false;
        bool loaded = false;
        inbox()->cache()->load(u"line-a"_s, [&](const VoicemailInbox::CacheState &state, bool good) {
            loaded = true;
            ok = good;
            read = state;
        });
        QVERIFY(!loaded);
        QTRY_VERIFY(loaded);
        QVERIFY(ok);
        QCOMPARE(read.page.entries, content.page.entries);
        QCOMPARE(read.pendingHeard, content.pendingHeard);
    }

    // A file the encrypted layer refuses (plain bytes) reads as nothing, without an exception
    // escaping the cache.
    void cacheRefusedFileReadsAsNothing() {
        const QString path = inbox()->cache()->pathFor(u"line-plain"_s);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not encrypted");
        file.close();
        bool loaded = false;
        bool ok = true;
        inbox()->cache()->load(u"line-plain"_s, [&](const VoicemailInbox::CacheState &, bool good) {
            loaded = true;
            ok = good;
        });
        QTRY_VERIFY(loaded);
        QVERIFY(!ok);
    }

    void lookupAnswersLaterOnGuiThread_data() {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("name");
        QTest::newRow("contact") << u"sip:carol@example.org"_s << u"Carol Vane"_s;
        QTest::newRow("no contact") << u"sip:nobody@example.org"_s << QString();
        QTest::newRow("empty") << QString() << QString();
    }
    void lookupAnswersLaterOnGuiThread() {
        QFETCH(QString, number);
        QFETCH(QString, name);
        inSdk([&] {
            auto contact = tavrel::Friend::create();
            contact->setName("Carol Vane");
            contact->addAddress(m_core->interpretUrl("sip:carol@example.org", false));
            if (!m_core->getDefaultFriendList()->findFriendByAddress(m_core->interpretUrl("sip:carol@example.org", false)))
                m_core->getDefaultFriendList()->addFriend(contact);
        });
        const auto answer = lookup(number);
        QCOMPARE(answer->calls, 0);
        QTRY_COMPARE(answer->calls, 1);
        QCOMPARE(answer->name, name);
        QVERIFY(answer->onGuiThread);
        waitSdkIdle();
        QCoreApplication::processEvents();
        QCOMPARE(answer->calls, 1);
    }

    // The alert follows the settings' do-not-disturb switch.
    void dndFollowsSettings() {
        const auto settings = m_app->getSettings();
        emit settings->lEnableDnd(true);
        QTRY_VERIFY(settings->dndEnabled());
        QVERIFY(inbox()->alert()->dndEnabled());
        emit settings->lEnableDnd(false);
        QTRY_VERIFY(!settings->dndEnabled());
        QVERIFY(!inbox()->alert()->dndEnabled());
    }

    // Where the desktop shows no tray messages (offscreen here) the alert is only logged, once
    // per call; with messages it goes to the tray icon.
    void alertShownOrLogged() {
        LogCapture logs;
        inbox()->alert()->show(u"New voicemail"_s, u"From 555"_s);
        const int logged = logs.count(QtInfoMsg, u"Voicemail alert not shown: no system tray messages on this desktop"_s);
        const bool messages = m_app->getSysTrayIcon() && QSystemTrayIcon::supportsMessages();
        QCOMPARE(logged, messages ? 0 : 1);
        inbox()->alert()->show(u"2 new voicemails"_s, u"Latest from 555"_s);
        QCOMPARE(logs.count(QtInfoMsg, u"Voicemail alert not shown"_s), messages ? 0 : 2);
    }

    void playerFactoryMakesNewPlayers() {
        const auto &factory = inbox()->playerFactory();
        QVERIFY(factory);
        auto first = factory();
        auto second = factory();
        QVERIFY(first && second);
        QVERIFY(first.get() != second.get());
        QVERIFY(!first->parent());
        // The inbox's own player is made once and kept, not one more from the factory per read.
        auto *player = inbox()->player();
        QVERIFY(player);
        QVERIFY(player != first.get() && player != second.get());
        QCOMPARE(inbox()->player(), player);
    }

    void foregroundRefreshes_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("focusCalls");
        QTest::newRow("active") << int(Qt::ApplicationActive) << 1;
        QTest::newRow("inactive") << int(Qt::ApplicationInactive) << 0;
        QTest::newRow("hidden") << int(Qt::ApplicationHidden) << 0;
        QTest::newRow("suspended") << int(Qt::ApplicationSuspended) << 0;
    }
    void foregroundRefreshes() {
        QFETCH(int, state);
        QFETCH(int, focusCalls);
        const int before = inbox()->focusCount();
        emit m_app->applicationStateChanged(Qt::ApplicationState(state));
        QCOMPARE(inbox()->focusCount() - before, focusCalls);
    }

    // The line that registers binds the inbox to its key; sign-out unbinds it.
    void sessionFollowsLine() {
        m_app->detectRole(u"alice"_s, u"Example.ORG"_s);
        QCOMPARE(inbox()->sessionKey(), App::identityKey(u"alice"_s, u"example.org"_s));
        QCOMPARE(inbox()->sessionKey(), m_app->getLineKey());
        m_app->signOut();
        QVERIFY(inbox()->sessionKey().isEmpty());
        QCOMPARE(inbox()->state(), u"unavailable"_s);
        QCOMPARE(inbox()->listModel()->rowCount(), 0);
    }

    // A new platform session refreshes the inbox once; a session that ends refreshes nothing.
    void platformSessionRefreshes() {
        auto *roleClient = m_app->getRoleClient();
        roleClient->endSession();
        const int before = inbox()->refreshCount();
        // A session by the real proof, against a platform on the address the application uses.
        sim::PlatformSim platform;
        platform.loadDemo();
        sim::PlatformSim::Options options;
        options.httpsPort = TestPlatformOrigin::port();
        QVERIFY2(platform.start(options), qPrintable(platform.errorString()));
        QVERIFY(RoleForTests::proveSession(platform.caCertificates(), u"agent1"_s,
                                           platform.world().findUser(u"agent1"_s)->password));
        QCOMPARE(inbox()->refreshCount(), before + 1);
        roleClient->endSession();
        QCOMPARE(inbox()->refreshCount(), before + 1);
    }

    // Fault: a voicemail whose caller the agent saved as a contact (from the call history,
    // say) kept showing the number: each number was asked once, when the list came.
    void savedCallerShowsByName() {
        VoicemailListModel *rows = inbox()->listModel();
        VoicemailInbox::Entry entry;
        entry.id = u"vm-saved"_s;
        entry.caller = u"+12125550101"_s;
        entry.receivedAt = QDateTime::currentDateTimeUtc();
        entry.durationSeconds = 6;
        rows->setRows({{entry, false}});
        const QModelIndex row = rows->index(0);
        const QString caller = rows->data(row, VoicemailListModel::DialNumberRole).toString();
        QVERIFY(!caller.isEmpty());
        // The list's round of look-ups: nobody by that number yet.
        const auto unknown = lookup(caller);
        QTRY_COMPARE(unknown->calls, 1);
        QVERIFY(unknown->name.isEmpty());
        const QString shown = rows->data(row, VoicemailListModel::DisplayTextRole).toString();

        // Saved as the contact editor saves one, which the core owner announces.
        const auto contact = inSdk([&] {
            auto made = tavrel::Friend::create();
            made->setName("Nia Caller");
            made->addAddress(m_core->interpretUrl("sip:+12125550101@example.org", false));
            m_core->getDefaultFriendList()->addFriend(made);
            emit m_model->friendCreated(made);
            return made;
        });
        QTRY_COMPARE_WITH_TIMEOUT(rows->data(row, VoicemailListModel::DisplayTextRole).toString(), u"Nia Caller"_s, 20000);
        QVERIFY(shown != u"Nia Caller"_s);
        inSdk([&] {
            m_core->getDefaultFriendList()->removeFriend(contact);
            emit m_model->friendRemoved(contact);
        });
        rows->setRows({});
    }

    void privacyModeFollowsSettings() {
        const auto settings = m_app->getSettings();
        QCOMPARE(inbox()->privacyMode(), settings->getPrivacyMode());
        const bool start = settings->getPrivacyMode();
        settings->setPrivacyMode(!start);
        QTRY_COMPARE(settings->getPrivacyMode(), !start);
        QTRY_COMPARE(inbox()->privacyMode(), !start);
        settings->setPrivacyMode(start);
        QTRY_COMPARE(inbox()->privacyMode(), start);
    }

    // Clicking the tray balloon brings the main window and asks for the voicemail page.
    void balloonOpensInbox() {
        // Offscreen there is no system tray, so the icon is made by hand.
        if (!m_app->getSysTrayIcon())
            m_app->setSysTrayIcon();
        QVERIFY(m_app->getSysTrayIcon());
        QSignalSpy open(inbox(), &VoicemailInboxCore::openRequested);
        QVERIFY(open.isValid());
        emit m_app->getSysTrayIcon()->messageClicked();
        QCOMPARE(open.count(), 1);
    }
};

int main(int argc, char *argv[]) {
    if (!TestPlatformOrigin::reserve())
        return 1;
    return runWithAppOnPrivateBus<TestAppVoicemailInbox>(argc, argv);
}

#include "tst_AppVoicemailInbox.moc"
