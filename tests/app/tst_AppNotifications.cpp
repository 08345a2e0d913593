// The application announces a ringing call through the desktop's notification service when it
// offers actions (dunst, on the test's private bus under the X server), else by its own popups:
// one notification per call, masked in privacy mode; Accept and Decline chosen through dunst's
// own menu reach the simulated caller; a call answered elsewhere is closed; a look-alike signal
// from another client does nothing.
#include "app/App.h"
#include "model/core/CoreModel.h"
#include "sdk/TestControl.h"
#include "sdk/WavFile.h"
#include "model/setting/SettingsModel.h"
#include "tests/support/AppOnPrivateBus.h"
#include "tests/support/CoreModelFixture.h"
#include "tests/support/TestSupport.h"
#include "core/call/CallCore.h"
#include "core/call/CallList.h"
#include "core/setting/SettingsCore.h"
#include "tool/notification/NotificationBackend.h"
#include "tool/notification/Notifier.h"
#include "model/tool/ToolModel.h"
#include "sdk/Friend.h"
#include "sdk/FriendList.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QJSValue>
#include <QLoggingCategory>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
const QByteArray Tavrelrc = "[sip]\ndefault_proxy=0\n"
                            "[proxy_0]\nreg_identity=sip:alice@example.org\n"
                            "reg_proxy=sip:example.org;transport=tls\nreg_sendregister=1\n"
                            "[ui]\nrc_version=10\ndisable_chat_feature=0\n";
} // namespace

// The session's screen saver: a cookie for each Inhibit, which UnInhibit names to end it.
class RecordingScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    QList<uint> inhibits;
    QList<uint> uninhibits;

public slots:
    uint Inhibit(const QString &, const QString &) {
        inhibits << 900 + uint(inhibits.size());
        return inhibits.last();
    }
    void UnInhibit(uint cookie) { uninhibits << cookie; }
};

class TestAppNotifications : public QObject, private CoreModelFixture {
    Q_OBJECT

    QSharedPointer<App> m_app;
    QTemporaryDir m_dir;
    QProcess m_dunst;

    QString path(const QString &name) const { return m_dir.filePath(name); }
    QStringList lines(const QString &name) const {
        QFile file(path(name));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    void write(const QString &name, const QByteArray &data, bool executable = false) {
        QFile file(path(name));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(data);
        file.close();
        if (executable)
            QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    // dunstctl on the test's bus; its standard output.
    QString dunstctl(const QStringList &arguments) {
        QProcess process;
        process.start(u"dunstctl"_s, arguments);
        if (!process.waitForFinished(60000))
            return {};
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    }
    // Opens dunst's menu on the notification; its menu command picks the line naming the action.
    void choose(const QByteArray &action) {
        write(u"choice"_s, action);
        dunstctl({u"context"_s});
    }
    std::shared_ptr<tavrel::SimulatedCallParty> ringFrom(const std::string &user) {
        auto party = inSdk([&] { return tavrel::TestControl::party(m_core, user, "example.org"); });
        inSdk([&] { party->call("alice", "example.org"); });
        return party;
    }
    void endAllCalls() {
        inSdk([&] { m_core->terminateAllCalls(); });
        QTRY_COMPARE(callsNb(), 0);
        QTRY_VERIFY(!m_app->getCallList()->getHaveCall());
    }
    NotificationBackend *backend() const { return m_app->getNotificationBackend(); }
    Notifier *notifier() const { return m_app->getNotifier(); }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        // dunst's menu command: notes the menu it was shown and picks the chosen action's line.
        write(u"menu.sh"_s,
              "#!/bin/sh\nd=\"$(dirname \"$0\")\"\ncat > \"$d/menu\"\ngrep -m1 -i \"\\[.*,$(cat \"$d/choice\")\\]\" \"$d/menu\"\n",
              true);
        // Notes every notification dunst shows: application, summary, body.
        write(u"record.sh"_s, "#!/bin/sh\necho \"$1|$2|$3\" >> \"$(dirname \"$0\")/shown\"\n", true);
        write(u"dunstrc"_s, "[global]\n    dmenu = " + path(u"menu.sh"_s).toUtf8() +
                                 "\n[record]\n    summary = \"*\"\n    script = " + path(u"record.sh"_s).toUtf8() + "\n");
        QVERIFY(makeProfile(u"rurunotifications"_s, Tavrelrc));
        m_app = QSharedPointer<App>(App::getInstance(), [](App *) {});
        QVERIFY(pairApp(m_app));
        QTRY_VERIFY(m_app->getCoreStarted());
        QTRY_VERIFY_WITH_TIMEOUT(m_app->getMainWindow(), 60000);
        QTRY_VERIFY(m_app->getCallList());
        QTRY_COMPARE(defaultAccountState(), tavrel::RegistrationState::Ok);
        QVERIFY(notifier());
        QVERIFY(backend());
        QVERIFY(!backend()->offersActions());
    }

    void cleanupTestCase() {
        endAllCalls();
        if (m_dunst.state() != QProcess::NotRunning) {
            m_dunst.terminate();
            QVERIFY(m_dunst.waitForFinished(30000));
        }
        waitSdkIdle();
        stopCoreModel();
    }

    // Without a notification service the call is announced by one popup per screen, which goes
    // once the call stops ringing.
    void noServicePopups() {
        auto carol = ringFrom("carol");
        QTRY_COMPARE(notifier()->liveCount(), int(QGuiApplication::screens().size()));
        inSdk([&] { carol->cancel(); });
        QTRY_COMPARE(notifier()->liveCount(), 0);
        QTRY_COMPARE(callsNb(), 0);
    }

    // dunst arrives on the bus; the calls then go there, Accept and Decline chosen in its menu
    // reach the caller, and no popup is made.
    void acceptAndDeclineThroughTheService() {
        m_dunst.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_dunst.start(u"dunst"_s, {u"-config"_s, path(u"dunstrc"_s)});
        QVERIFY(m_dunst.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(backend()->offersActions(), 30000);

        QSignalSpy posted(backend(), &NotificationBackend::notificationPosted);
        auto dave = ringFrom("dave");
        QTRY_COMPARE(posted.count(), 1);
        QTRY_COMPARE(lines(u"shown"_s).size(), 1);
        // The body is the caller's name as the call shows it.
        const auto ringing = m_app->getCallList()->getCurrentCallCore();
        QVERIFY(ringing);
        QCOMPARE(lines(u"shown"_s).first(),
                 QCoreApplication::applicationName() + u"|Incoming call|"_s + ringing->getRemoteName());
        QCOMPARE(notifier()->liveCount(), 0);
        choose("accept");
        QTRY_VERIFY(inSdk([&] { return dave->inCall(); }));
        QVERIFY(lines(u"menu"_s).join(u' ').contains(u"Decline"_s));
        QTRY_COMPARE(backend()->currentCount(), 0);
        // The call window keeps the answered call once the notification has let its own handle
        // go: it names the caller and its End ends the call.
        QTest::qWait(200);
        QObject *window = m_app->getCallsWindow();
        QVERIFY(window);
        // The window's call is a QML var property: a script value holding the handle.
        const QVariant held = window->property("callCore");
        QObject *shownCoreObject = held.value<QJSValue>().toQObject();
        if (!shownCoreObject)
            shownCoreObject = held.value<QObject *>();
        QVERIFY2(shownCoreObject, "the call window lost the call answered from the notification");
        const auto *shownCore = qobject_cast<CallCore *>(shownCoreObject);
        QVERIFY(shownCore);
        QCOMPARE(shownCore, ringing.data());
        QTRY_COMPARE(shownCore->getState(), TavrelEnums::CallState::StreamsRunning);
        auto *end = window->findChild<QObject *>(u"endCallButton"_s);
        QVERIFY(end);
        QTRY_VERIFY(end->property("enabled").toBool());
        QVERIFY(QMetaObject::invokeMethod(end, "clicked"));
        QTRY_VERIFY(inSdk([&] { return !dave->inCall(); }));
        endAllCalls();

        auto erin = ringFrom("erin");
        QTRY_COMPARE(posted.count(), 2);
        choose("decline");
        QTRY_COMPARE(callsNb(), 0);
        QVERIFY(inSdk([&] { return !erin->inCall() && erin->lastFinalResponse() >= 400; }));
        QCOMPARE(posted.count(), 2);
        QCOMPARE(notifier()->liveCount(), 0);
    }

    // In privacy mode the body names no number; a call cancelled by its caller closes its
    // notification, which then no longer shows.
    void maskedAndClosedWhenAnsweredElsewhere() {
        QVERIFY(backend()->offersActions());
        m_app->getSettings()->setPrivacyMode(true);
        QFile::remove(path(u"shown"_s));
        QSignalSpy posted(backend(), &NotificationBackend::notificationPosted);
        auto caller = ringFrom("+15550123009");
        QTRY_COMPARE(posted.count(), 1);
        QTRY_COMPARE(lines(u"shown"_s).size(), 1);
        QVERIFY(!lines(u"shown"_s).first().contains(u"0123009"_s));
        QCOMPARE(dunstctl({u"count"_s, u"displayed"_s}), u"1"_s);
        inSdk([&] { caller->cancel(); });
        QTRY_COMPARE(backend()->currentCount(), 0);
        QTRY_COMPARE(dunstctl({u"count"_s, u"displayed"_s}), u"0"_s);
        QTRY_COMPARE(callsNb(), 0);
        m_app->getSettings()->setPrivacyMode(false);
    }

    // An account whose notifications are off announces no call, neither by the service nor by
    // a popup; the call rings all the same.
    void accountWithNotificationsOff() {
        inSdk([&] { m_core->getConfig()->setInt("ui_sip:alice@example.org", "notifications_allowed", 0); });
        QSignalSpy posted(backend(), &NotificationBackend::notificationPosted);
        LogCapture logs;
        auto henry = ringFrom("henry");
        QTRY_VERIFY(m_app->getCallList()->getHaveCall());
        QTRY_COMPARE(logs.count(QtInfoMsg, u"Notifications have been disabled for this account"_s), 1);
        waitSdkIdle();
        QCoreApplication::processEvents();
        QCOMPARE(posted.count(), 0);
        QCOMPARE(notifier()->liveCount(), 0);
        QCOMPARE(callsNb(), 1);
        inSdk([&] { m_core->getConfig()->setInt("ui_sip:alice@example.org", "notifications_allowed", 1); });
        inSdk([&] { henry->cancel(); });
        QTRY_COMPARE(callsNb(), 0);
    }

    // A live call holds the screen saver off: one Inhibit for the call, its cookie handed back
    // when the call is over.
    void liveCallHoldsTheScreenSaver() {
        RecordingScreenSaver service;
        QDBusConnection bus =
            QDBusConnection::connectToBus(QString::fromLocal8Bit(qgetenv("DBUS_SESSION_BUS_ADDRESS")), u"saver"_s);
        QVERIFY(bus.registerObject(u"/org/freedesktop/ScreenSaver"_s, &service, QDBusConnection::ExportAllSlots));
        QVERIFY(bus.registerService(u"org.freedesktop.ScreenSaver"_s));
        QSignalSpy posted(backend(), &NotificationBackend::notificationPosted);
        auto grace = ringFrom("grace");
        QTRY_COMPARE(service.inhibits.size(), 1);
        QTRY_COMPARE(posted.count(), 1);
        choose("accept");
        QTRY_VERIFY(inSdk([&] { return grace->inCall(); }));
        QCOMPARE(service.inhibits.size(), 1);
        QVERIFY(service.uninhibits.isEmpty());
        inSdk([&] { grace->hangUp(); });
        QTRY_COMPARE(service.uninhibits, service.inhibits);
        QTRY_COMPARE(callsNb(), 0);
        bus.unregisterService(u"org.freedesktop.ScreenSaver"_s);
        QDBusConnection::disconnectFromBus(u"saver"_s);
    }

    // An ActionInvoked for our id sent by another client, not by the service, is ignored: the
    // call rings on, and the real choice still works afterwards.
    void lookAlikeSignalIgnored() {
        QSignalSpy posted(backend(), &NotificationBackend::notificationPosted);
        auto frank = ringFrom("frank");
        QTRY_COMPARE(posted.count(), 1);
        const uint id = posted.first().first().toUInt();
        QDBusConnection other =
            QDBusConnection::connectToBus(QString::fromLocal8Bit(qgetenv("DBUS_SESSION_BUS_ADDRESS")), u"look-alike"_s);
        QVERIFY(other.isConnected());
        QDBusMessage fake = QDBusMessage::createSignal(u"/org/freedesktop/Notifications"_s,
                                                       u"org.freedesktop.Notifications"_s, u"ActionInvoked"_s);
        fake << id << u"accept"_s;
        QVERIFY(other.send(fake));
        QDBusMessage closed = QDBusMessage::createSignal(u"/org/freedesktop/Notifications"_s,
                                                         u"org.freedesktop.Notifications"_s, u"NotificationClosed"_s);
        closed << id << uint(2);
        QVERIFY(other.send(closed));
        // A round trip through the bus from that client: our process has had its signals by then.
        QDBusMessage ping = QDBusMessage::createMethodCall(u"org.freedesktop.DBus"_s, u"/org/freedesktop/DBus"_s,
                                                           u"org.freedesktop.DBus.Peer"_s, u"Ping"_s);
        QVERIFY(other.call(ping).type() == QDBusMessage::ReplyMessage);
        waitSdkIdle();
        QCoreApplication::processEvents();
        QCOMPARE(backend()->currentCount(), 1);
        QVERIFY(inSdk([&] { return !frank->inCall(); }));
        QCOMPARE(callsNb(), 1);
        QDBusConnection::disconnectFromBus(u"look-alike"_s);
        choose("decline");
        QTRY_COMPARE(callsNb(), 0);
    }

    // Do-not-disturb: a stranger's call is turned away with 486 without a word to the user (no
    // notification, no announcement, so nothing opens a window for it) and stays in the log with
    // the do-not-disturb mark; a favourite's call is announced and rings on.
    void doNotDisturbAnnouncesFavouritesOnly() {
        QVERIFY(backend()->offersActions());
        // The window of an earlier test's call closes on its own first.
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->getCallsWindow(), 10000);
        // Off again however this ends: the later tests expect calls and messages announced.
        const auto dndOff = qScopeGuard([&] {
            inSdk([&] { SettingsModel::getInstance()->enableDnd(false); });
            QTRY_VERIFY(!m_app->getSettings()->dndEnabled());
        });
        inSdk([&] {
            auto favourite = tavrel::Friend::create();
            favourite->createVcard("Fay Vourite");
            favourite->setName("Fay Vourite");
            favourite->addPhoneNumber("+15550123077");
            favourite->setStarred(true);
            ToolModel::getAppFriendList()->addFriend(favourite);
            SettingsModel::getInstance()->enableDnd(true);
        });
        QTRY_VERIFY(m_app->getSettings()->dndEnabled());
        QSignalSpy announced(notifier(), &Notifier::callAnnounced);
        QSignalSpy posted(backend(), &NotificationBackend::notificationPosted);
        QVERIFY(announced.isValid() && posted.isValid());

        auto stranger = ringFrom("+15550123078");
        QTRY_VERIFY(inSdk([&] { return stranger->lastFinalResponse() == 486; }));
        QTRY_COMPARE(callsNb(), 0);
        waitSdkIdle();
        QCoreApplication::processEvents();
        QCOMPARE(announced.count(), 0);
        QCOMPARE(posted.count(), 0);
        QVERIFY(!m_app->getCallsWindow());
        const bool marked = inSdk([&] {
            for (const auto &log : m_core->getCallLogs())
                if (log->getRemoteAddress() && log->getRemoteAddress()->asStringUriOnly().find("0123078") != std::string::npos)
                    return log->getRefKey() == "rururarezov-dnd";
            return false;
        });
        QVERIFY(marked);

        auto fay = ringFrom("+15550123077");
        QTRY_COMPARE(announced.count(), 1);
        // Posted once the notification service answers, which may come after the announcement.
        QTRY_COMPARE(posted.count(), 1);
        const auto ringing = m_app->getCallList()->getCurrentCallCore();
        QVERIFY(ringing);
        QCOMPARE(announced.first().first().toString(), ringing->getCallId());
        QVERIFY(inSdk([&] { return fay->lastFinalResponse() < 300; }));
        QCOMPARE(callsNb(), 1);
        choose("decline");
        QTRY_COMPARE(callsNb(), 0);
    }

    // A call from a stored meeting is announced by the meeting's subject, unmasked in privacy
    // mode (it is no number), and the number is left out.
    void meetingCallNamedBySubject() {
        inSdk([&] {
            auto meeting = tavrel::ConferenceInfo::create();
            meeting->setUri(tavrel::Address::parse("sip:conf-4711@example.org"));
            meeting->setSubject("Review 2024 accounts 0612345678");
            tavrel::TestControl::storeConferenceInformation(m_core, meeting);
        });
        m_app->getSettings()->setPrivacyMode(true);
        QFile::remove(path(u"shown"_s));
        QSignalSpy posted(backend(), &NotificationBackend::notificationPosted);
        ringFrom("conf-4711");
        QTRY_COMPARE(posted.count(), 1);
        QTRY_COMPARE(lines(u"shown"_s).size(), 1);
        QCOMPARE(lines(u"shown"_s).first().section(u'|', 2), u"Review 2024 accounts 0612345678"_s);
        m_app->getSettings()->setPrivacyMode(false);
        choose("decline");
        QTRY_COMPARE(callsNb(), 0);
    }

    // A received message rings the chat sound on the ringing device and is announced by what
    // it carries: its text, a file, a voice message or a meeting invitation; do-not-disturb
    // keeps the sound and the notification back.
    void messagesSoundedAndNamedByContent() {
        const QString sound = path(u"chat.wav"_s);
        // Long enough to be still playing when it is looked at.
        QVERIFY(tavrel::WavFile::writeSilence(sound.toStdString(), 20000));
        inSdk([&] { SettingsModel::getInstance()->setChatNotificationSoundPath(sound); });
        struct Case {
            std::string text;
            QString content; // file, voice, invite or empty
            QString shown;
        };
        const QList<Case> cases{
            {"are you there?", QString(), u"are you there?"_s},
            {"", u"file"_s, u"File received!"_s},
            {"", u"voice"_s, u"Voice message received!"_s},
            {"", u"invite"_s, u"Meeting invitation"_s},
        };
        const auto alice = tavrel::Address::parse("sip:alice@example.org");
        const auto bob = tavrel::Address::parse("sip:bob@example.org");
        for (const Case &c : cases) {
            QFile::remove(path(u"shown"_s));
            inSdk([&] {
                if (auto playing = tavrel::TestControl::localSound(m_core))
                    playing->close();
                const auto room = tavrel::TestControl::createChatRoom(alice, bob);
                const auto message = tavrel::TestControl::createChatMessage(bob, alice, false, c.text);
                if (!c.content.isEmpty()) {
                    auto content = std::make_shared<tavrel::Content>();
                    if (c.content == u"invite"_s) {
                        content->setType("text");
                        content->setSubtype("calendar");
                        content->setUtf8Text("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nMETHOD:REQUEST\r\nBEGIN:VEVENT\r\n"
                                             "UID:r1\r\nDTSTART:20270101T100000Z\r\nDTEND:20270101T110000Z\r\n"
                                             "SUMMARY:Review\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
                    } else {
                        content->setType("audio");
                        content->setFileTransfer(true);
                        content->setVoiceRecording(c.content == u"voice"_s);
                    }
                    tavrel::TestControl::addChatMessageContent(message, content);
                }
                tavrel::TestControl::injectMessageReceived(m_core, room, message);
            });
            QTRY_COMPARE(lines(u"shown"_s).size(), 1);
            QCOMPARE(lines(u"shown"_s).first().section(u'|', 2), c.shown);
            QVERIFY(inSdk([&] {
                const auto playing = tavrel::TestControl::localSound(m_core);
                return playing && playing->getFile() == sound.toStdString() &&
                       playing->getState() == tavrel::Player::State::Playing;
            }));
        }

        inSdk([&] {
            tavrel::TestControl::localSound(m_core)->close();
            SettingsModel::getInstance()->enableDnd(true);
        });
        QTRY_VERIFY(m_app->getSettings()->dndEnabled());
        QFile::remove(path(u"shown"_s));
        inSdk([&] {
            tavrel::TestControl::injectMessageReceived(m_core, tavrel::TestControl::createChatRoom(alice, bob),
                                                       tavrel::TestControl::createChatMessage(bob, alice, false, "hi"));
        });
        waitSdkIdle();
        QCoreApplication::processEvents();
        QTRY_VERIFY(!inSdk([&] { return bool(tavrel::TestControl::localSound(m_core)); }));
        // A round trip to dunst: a notification sent before it would have been shown by now.
        dunstctl({u"count"_s, u"displayed"_s});
        QVERIFY(lines(u"shown"_s).isEmpty());
        QCOMPARE(notifier()->liveCount(), 0);
        inSdk([&] { SettingsModel::getInstance()->enableDnd(false); });
        QTRY_VERIFY(!m_app->getSettings()->dndEnabled());
    }

    // A message in a conversation the list does not hold is announced with a conversation made
    // for it in the SDK thread, as every conversation object is: no thread check fails while it
    // is made and announced, nor once it and its models are deleted.
    void unlistedConversationMadeInTheSdkThread() {
        QLoggingCategory::setFilterRules(u"default.debug=true"_s);
        const auto restore = qScopeGuard([] { QLoggingCategory::setFilterRules(QString()); });
        // The earlier messages' notifications, and the conversations they keep, go first.
        dunstctl({u"close-all"_s});
        QTRY_COMPARE(backend()->currentCount(), 0);
        waitSdkIdle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        LogCapture logs;
        QFile::remove(path(u"shown"_s));
        const auto alice = tavrel::Address::parse("sip:alice@example.org");
        const auto dan = tavrel::Address::parse("sip:dan@example.org");
        inSdk([&] {
            tavrel::TestControl::injectMessageReceived(m_core, tavrel::TestControl::createChatRoom(alice, dan),
                                                       tavrel::TestControl::createChatMessage(dan, alice, false, "unlisted"));
        });
        QTRY_COMPARE(lines(u"shown"_s).size(), 1);
        QCOMPARE(lines(u"shown"_s).first().section(u'|', 2), u"unlisted"_s);
        QCOMPARE(logs.count(QtWarningMsg, u"[Notifier] chat was not found in chat list, create one"_s), 1);
        // The conversation stays with the notification, whose click opens it, and goes once the
        // desktop has closed it; its models after it in their own thread.
        dunstctl({u"close-all"_s});
        QTRY_COMPARE(logs.count(QtDebugMsg, u"[ChatCore] delete"_s), 1);
        waitSdkIdle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        waitSdkIdle();
        QCOMPARE(logs.count(QtDebugMsg, u"[ChatCore] new"_s), 1);
        const QStringList wrongThread = logs.lines().filter(u"[Thread] Not processing"_s);
        QVERIFY2(wrongThread.isEmpty(), qPrintable(wrongThread.join(u'\n')));
    }
};

int main(int argc, char *argv[]) {
    return runWithAppOnPrivateBus<TestAppNotifications>(argc, argv);
}

#include "tst_AppNotifications.moc"
