// The Voicemail tab of the signed-in application on the demo world, over real peers on loopback:
// the platform simulator with the demo's voicemails and pre-dial contexts (its authority handed
// to the application's clients, as the demo program does), the core owner with its own policy on
// the real engine (TLS line at kamailio, mandatory SRTP), the demo's number registered at
// kamailio under its phone number and answered by sipp, and a PulseAudio server of the test's
// own. Driven through the main window's objects; checked where the outcomes land: the tone on
// the null sink (Goertzel, not the player's code), the heard mark and the deletion at the
// simulator, the INVITEs at sipp and at kamailio.
#include "app/App.h"
#include "core/call/CallCore.h"
#include "core/call/CallList.h"
#include "core/setting/SettingsCore.h"
#include "core/voicemail/VoicemailInboxCore.h"
#include "sim/PlatformSim.h"
#include "sim/SimWav.h"
#include "tests/sdk/engine/libre/SippMediaPeer.h"
#include "tests/support/AppOnPrivateBus.h"
#include "tests/support/CoreModelFixture.h"
#include "tests/support/RealLineWorld.h"
#include "tests/support/RoleForTests.h"
#include "tests/support/SignalAnalysis.h"
#include "tests/support/SippPeer.h"
#include "tests/support/SoundServer.h"
#include "tests/support/TestPlatformOrigin.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QtTest>

#include <cstring>

using namespace Qt::StringLiterals;
using VoicemailInbox::VoicemailInboxCore;

namespace {
// The demo's number: the caller of vm-1, and the number the demo's sipp answers as.
const QString DemoNumber = u"+12125550101"_s;
const QString DemoNumberPassword = u"number-pw-7"_s;
// The demo world's do-not-call number, which leaves a message here for the test.
const QString DoNotCallNumber = u"+17135550199"_s;
const QString MessagesPath = u"/api/phone/v1/voicemail"_s;
constexpr int RecordRate = 16000;
} // namespace

class TestVoicemailPageInterop : public QObject, private CoreModelFixture {
    Q_OBJECT

    QTemporaryDir m_dir;
    SoundServer m_sound;
    RealLineWorld m_world;
    sim::PlatformSim m_platform;
    QSharedPointer<App> m_app;
    SippPeer m_number;

    VoicemailInboxCore *inbox() const { return m_app->voicemailInbox(); }
    QQuickWindow *window() const { return qobject_cast<QQuickWindow *>(m_app->getMainWindow()); }

    static QQuickItem *findIn(QQuickItem *from, const QString &name) {
        if (!from)
            return nullptr;
        if (from->objectName() == name)
            return from;
        for (QQuickItem *child : from->childItems())
            if (QQuickItem *found = findIn(child, name))
                return found;
        return nullptr;
    }
    // From the window's root item, so that popups in the overlay are found too.
    QQuickItem *item(const QString &name) const {
        QQuickWindow *w = window();
        if (!w)
            return nullptr;
        QQuickItem *root = w->contentItem();
        while (root->parentItem())
            root = root->parentItem();
        return findIn(root, name);
    }
    bool shown(const QString &name) const {
        QQuickItem *found = item(name);
        return found && found->isVisible();
    }
    QVariant eval(const QString &expression) {
        QQmlExpression e(qmlContext(window()), window(), expression);
        const QVariant value = e.evaluate();
        if (e.hasError())
            qWarning() << e.error().toString();
        return value;
    }
    void click(const QString &name) {
        QQuickItem *target = item(name);
        QVERIFY2(target, qPrintable(u"no item "_s + name));
        QTRY_VERIFY2_WITH_TIMEOUT(target->isVisible() && target->isEnabled() && target->width() > 0, qPrintable(name),
                                  10000);
        const QPoint centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
        QTest::mouseClick(window(), Qt::LeftButton, {}, centre);
    }
    void render(const QString &name) {
        const QString dir = QString::fromUtf8(RURU_RENDER_DIR) + u"/voicemailinterop"_s;
        QDir().mkpath(dir);
        QTest::qWait(150); // a frame for the bindings changed just before
        const QImage image = window()->grabWindow();
        QVERIFY(!image.isNull());
        QVERIFY(image.save(dir + u"/"_s + name + u".png"_s));
    }
    int requests(const QString &path) const { return int(m_platform.requestsTo(path).size()); }
    // The distinct calls (Call-IDs) of that method kamailio received whose Request-URI names text.
    int arrived(const QString &method, const QString &text) {
        QSet<QString> calls;
        for (const QString &line : m_world.kamailio().received()) {
            const QStringList fields = line.split(u' ');
            if (fields.size() >= 6 && fields.at(1) == method && fields.at(3).contains(text))
                calls.insert(fields.at(4));
        }
        return int(calls.size());
    }
    // The requests of that method in sipp's trace of what it received.
    static int received(const QString &messages, const QString &method) {
        const QRegularExpression request(u"message received[^\\n]*\\n+"_s + method + u" sip:"_s);
        int count = 0;
        for (auto it = request.globalMatch(messages); it.hasNext(); it.next())
            ++count;
        return count;
    }
    static QString sipFile(const QString &file) {
        QFile scenario(QFileInfo(RealLineWorld::callerScenarioFile()).dir().filePath(file));
        return scenario.open(QIODevice::ReadOnly) ? QString::fromUtf8(scenario.readAll()) : QString();
    }
    // The demo's number as the demo runs it: sipp answering on its port, registered at kamailio
    // under the number with that port as its contact (the registering sipp runs elsewhere).
    bool startDemoNumber() {
        const QString folder = m_dir.filePath(u"number"_s);
        const QString answer = sipFile(u"demo-number.xml"_s);
        QString registration = sipFile(u"register.xml"_s);
        if (!QDir().mkpath(folder) || answer.isEmpty() || registration.isEmpty())
            return false;
        if (!m_number.start(folder, answer, {}, QStringList{u"-s"_s, DemoNumber} + rtpEchoArguments(freeSippMediaPorts()))) {
            qWarning().noquote() << m_number.error();
            return false;
        }
        registration.replace(u"Contact: <sip:[service]@[local_ip]:[local_port];"_s,
                             u"Contact: <sip:[service]@127.0.0.1:%1;"_s.arg(m_number.port()));
        const QString registerFolder = m_dir.filePath(u"register"_s);
        SippPeer registrar;
        if (!QDir().mkpath(registerFolder) ||
            !registrar.start(registerFolder, registration, m_world.kamailioUdpAddress(),
                             {u"-s"_s, DemoNumber, u"-au"_s, DemoNumber, u"-ap"_s, DemoNumberPassword})) {
            qWarning().noquote() << registrar.error();
            return false;
        }
        if (!registrar.finishedWithSuccess()) {
            qWarning().noquote() << registrar.messages();
            return false;
        }
        return true;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        QVERIFY2(m_sound.start(m_dir.filePath(u"pulse"_s), 1000), qPrintable(m_sound.error()));
        // Before the first media object: playback and the engine's audio go to the test's server.
        qputenv("PULSE_SERVER", m_sound.address().toUtf8());
        QVERIFY2(m_world.start(m_dir.path(), {{DemoNumber, DemoNumberPassword}}), qPrintable(m_world.error()));
        QVERIFY(startDemoNumber());

        m_platform.loadDemo();
        sim::PlatformWorld &world = m_platform.world();
        // The demo number's calling hours would make the call-back's verdict hang on the hour
        // the test runs at: without them its context allows.
        world.contexts[DemoNumber].remove(u"callingHours"_s);
        sim::PlatformWorld::Voicemail blocked;
        blocked.id = u"vm-dnc"_s;
        blocked.caller = DoNotCallNumber;
        blocked.receivedAt = QDateTime::currentDateTimeUtc();
        blocked.durationSeconds = 3;
        blocked.transcript = u"Please call me."_s;
        blocked.audio = sim::SimWav::tone(600, 3000);
        world.findUser(u"agent1"_s)->voicemails.append(blocked);
        sim::PlatformSim::Options options;
        options.httpsPort = TestPlatformOrigin::port();
        QVERIFY2(m_platform.start(options), qPrintable(m_platform.errorString()));
        // The simulator's authority beside the system's for every client of the application.
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(m_platform.caCertificates());
        QSslConfiguration::setDefaultConfiguration(tls);

        QVERIFY(makeProfile(u"ruruvoicemailinterop"_s, RealLineWorld::tavrelrc()));
        m_app = QSharedPointer<App>(App::getInstance(), [](App *) {});
        QVERIFY(pairApp(m_app));
        QTRY_VERIFY(m_app->getCoreStarted());
        QVERIFY(inSdk([&] { return m_world.addLine(*m_core) != nullptr; }));
        QTRY_VERIFY_WITH_TIMEOUT(m_app->getMainWindow(), 60000);
        QTRY_COMPARE_WITH_TIMEOUT(defaultAccountState(), tavrel::RegistrationState::Ok, 30000);
        // The registered line binds the inbox; the agent's platform session follows it.
        QTRY_COMPARE(inbox()->sessionKey(), App::identityKey(u"alice"_s, u"127.0.0.1"_s));
        m_app->getSettings()->setPrivacyMode(false);
        QVERIFY(RoleForTests::proveSession(m_platform.caCertificates(), u"agent1"_s,
                                           m_platform.world().findUser(u"agent1"_s)->password));
        // The line came in below the sign-in page: the window is shown its main page as the
        // navigation does.
        eval(u"mainWindow.showPage(\"mainPage\")"_s);
        QTRY_VERIFY_WITH_TIMEOUT(eval(u"mainWindow.mainPage() !== null"_s).toBool(), 10000);
    }

    void cleanupTestCase() {
        if (m_app) {
            inSdk([&] { m_core->terminateAllCalls(); });
            QTRY_COMPARE_WITH_TIMEOUT(callsNb(), 0, 15000);
            QVERIFY(releaseApp(m_app));
        }
        m_number.stop();
        m_platform.stop();
        m_world.stop();
        m_sound.stop();
    }

    // Rail tab 3 shows the inbox; a message is played and its tone reaches the null sink; it is
    // marked heard and deleted, each seen at the simulator.
    void playMarkHeardAndDelete() {
        window()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window()));
        render(u"main"_s);
        click(u"mainTab3"_s);
        QTRY_VERIFY(shown(u"voicemailPage"_s));
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"voicemailRow_vm-3"_s), 30000);
        QVERIFY(shown(u"voicemailRow_vm-1"_s) && shown(u"voicemailRow_vm-dnc"_s));
        render(u"inbox"_s);

        // vm-3 (9 s of 330 Hz, not heard): played briefly, then paused before the three
        // seconds of listening that would mark it heard by themselves.
        click(u"voicemailRow_vm-3"_s);
        QTRY_COMPARE(inbox()->selectedId(), u"vm-3"_s);
        QVERIFY(m_sound.startRecording(u"speakers"_s, RecordRate));
        click(u"voicemailPlay"_s);
        QTRY_VERIFY_WITH_TIMEOUT(inbox()->playing(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(inbox()->position() >= 1000 && m_sound.recordedBytes() >= RecordRate, 15000);
        render(u"playing"_s);
        click(u"voicemailPlay"_s);
        QTRY_VERIFY(!inbox()->playing());
        const QByteArray recorded = m_sound.stopRecording();
        std::vector<int16_t> samples(size_t(recorded.size() / 2));
        std::memcpy(samples.data(), recorded.constData(), samples.size() * 2);
        QVERIFY(samples.size() >= size_t(RecordRate / 2));
        const double tone = SignalAnalysis::tonePower(samples, 330, RecordRate);
        const double other = SignalAnalysis::tonePower(samples, 700, RecordRate);
        QVERIFY2(tone > 100 * other && tone > 1000,
                 qPrintable(u"tone %1, other %2"_s.arg(tone).arg(other)));
        QCOMPARE(requests(MessagesPath + u"/vm-3/audio"_s), 1);

        QCOMPARE(requests(MessagesPath + u"/vm-3/heard"_s), 0);
        click(u"voicemailMarkHeard"_s);
        QTRY_VERIFY(!shown(u"voicemailMarkHeard"_s));
        QTRY_COMPARE_WITH_TIMEOUT(requests(MessagesPath + u"/vm-3/heard"_s), 1, 15000);
        sim::PlatformWorld::User *agent = m_platform.world().findUser(u"agent1"_s);
        QTRY_VERIFY(m_platform.world().findVoicemail(*agent, u"vm-3"_s)->heard);

        click(u"voicemailDelete"_s);
        QTRY_VERIFY(shown(u"voicemailDeleteConfirm"_s));
        render(u"confirm-delete"_s);
        click(u"voicemailDeleteConfirm"_s);
        QTRY_VERIFY(!item(u"voicemailRow_vm-3"_s));
        QTRY_VERIFY_WITH_TIMEOUT(!m_platform.world().findVoicemail(*agent, u"vm-3"_s), 15000);
        QCOMPARE(m_platform.requestsTo(MessagesPath + u"/vm-3"_s).size(), 1);
        QVERIFY(m_platform.world().findVoicemail(*agent, u"vm-1"_s));
        QVERIFY(shown(u"voicemailPickHint"_s));
    }

    // Call back through the gate: the demo number is allowed and rings at sipp once, through
    // kamailio; the do-not-call number is refused with the reason and reaches no one.
    void callBackThroughTheGate() {
        QTRY_VERIFY(shown(u"voicemailPage"_s));
        QQuickItem *page = item(u"voicemailPage"_s);
        // Both messages are called back in one test: the page's own latch is let go sooner.
        page->property("callBackUnlatch").value<QObject *>()->setProperty("interval", 300);

        click(u"voicemailRow_vm-1"_s);
        QTRY_COMPARE(inbox()->selectedId(), u"vm-1"_s);
        const int contextsBefore = requests(u"/api/phone/v1/context"_s);
        click(u"voicemailCallBack"_s);
        QTRY_COMPARE_WITH_TIMEOUT(m_app->getCallList()->rowCount(), 1, 20000);
        QTRY_VERIFY2_WITH_TIMEOUT(received(m_number.messages(), u"INVITE"_s) >= 1,
                                  qPrintable(m_world.kamailio().received().join(u'\n')), 20000);
        QVERIFY(requests(u"/api/phone/v1/context"_s) > contextsBefore); // the gate asked the platform
        const auto call = m_app->getCallList()->getSharedList<CallCore>().first();
        QTRY_COMPARE_WITH_TIMEOUT(call->getState(), TavrelEnums::CallState::StreamsRunning, 20000);
        inSdk([&] { m_core->terminateAllCalls(); });
        QTRY_COMPARE_WITH_TIMEOUT(callsNb(), 0, 15000);
        QTRY_COMPARE_WITH_TIMEOUT(m_app->getCallList()->rowCount(), 0, 15000);
        QVERIFY2(m_number.finishedWithSuccess(), qPrintable(m_number.output()));
        QCOMPARE(received(m_number.messages(), u"INVITE"_s), 1);
        QCOMPARE(arrived(u"INVITE"_s, DemoNumber), 1);

        // The do-not-call number: the verdict comes from the platform's context, the user reads
        // why, and nothing leaves.
        QTRY_VERIFY(shown(u"voicemailPage"_s));
        const int toastsBefore = eval(u"popupLayout.popupList.length"_s).toInt();
        click(u"voicemailRow_vm-dnc"_s);
        QTRY_COMPARE(inbox()->selectedId(), u"vm-dnc"_s);
        click(u"voicemailCallBack"_s);
        QTRY_VERIFY_WITH_TIMEOUT(eval(u"popupLayout.popupList.some(p => p.description === "
                                      "\"Not called: this number is on the do-not-call list.\")"_s)
                                     .toBool(),
                                 20000);
        QCOMPARE(eval(u"popupLayout.popupList.length"_s).toInt(), toastsBefore + 1);
        render(u"call-back-refused"_s);
        waitSdkIdle();
        QCOMPARE(callsNb(), 0);
        QCOMPARE(m_app->getCallList()->rowCount(), 0);
        QCOMPARE(arrived(u"INVITE"_s, DoNotCallNumber), 0);
        QCOMPARE(arrived(u"INVITE"_s, u"199999"_s), 0);
    }
};

int main(int argc, char *argv[]) {
    if (!TestPlatformOrigin::reserve())
        return 1;
    return runWithAppOnPrivateBus<TestVoicemailPageInterop>(argc, argv);
}

#include "tst_VoicemailPageInterop.moc"
