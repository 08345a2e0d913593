// The call window over a conference hosted here on the real engine, its parties real: baresip
// peers behind kamailio (the line over TLS, SRTP), one sending a tone, the others silence. The
// window is driven by its controls' objectNames; what the parties get is read in their own
// logs and kamailio's, never through our SIP code: the merge, an invitation from the
// participants page that the pre-dial gate refuses and then lets through (the INVITE at that
// peer), a participant removed (the BYE at that peer), and the speaking party's device shown
// as the active speaker. The main states are rendered for a person to look at.
#include "app/App.h"
#include "core/call/CallCore.h"
#include "core/call/CallList.h"
#include "core/conference/ConferenceCore.h"
#include "core/conference/ParticipantDeviceCore.h"
#include "core/predial/PreDialCore.h"
#include "model/tool/ToolModel.h"
#include "sdk/Friend.h"
#include "sdk/FriendList.h"
#include "tests/app/ScriptedGate.h"
#include "tests/support/AppOnPrivateBus.h"
#include "tests/support/BaresipPeer.h"
#include "tests/support/RealLineWorld.h"
#include "tests/support/SignedInAppFixture.h"

#include <QDir>
#include <QLoggingCategory>
#include <QPointer>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;
using State = TavrelEnums::CallState;
using Decision = PreDialGate::Decision;

namespace {
// Real peers while the rest of the suite runs beside them: long waits, each over as soon as its
// condition holds.
constexpr int kWait = 30000;
} // namespace

class TestConferenceWindowInterop : public QObject, private SignedInAppFixture {
    Q_OBJECT

    QSharedPointer<App> m_app;
    std::shared_ptr<ScriptedGate> m_gate = std::make_shared<ScriptedGate>();
    PreDialCore *m_preDial = nullptr;
    QTemporaryDir m_dir;
    RealLineWorld m_world;
    // carol speaks (a 440 Hz sine); dave and erin send silence. erin is a phone number: the
    // pre-dial gate judges numbers.
    BaresipPeer m_carol, m_dave, m_erin;
    const QString m_erinNumber = u"+33655501234"_s;

    static QString addressOf(const BaresipPeer &peer, const QString &user) {
        return u"sip:%1@127.0.0.1:%2;transport=udp"_s.arg(user).arg(peer.port());
    }
    QQuickWindow *window() { return qobject_cast<QQuickWindow *>(m_app->getCallsWindow()); }
    static void collect(QQuickItem *from, const QString &name, QList<QQuickItem *> &out) {
        if (!from)
            return;
        if (from->objectName() == name)
            out << from;
        for (QQuickItem *child : from->childItems())
            collect(child, name, out);
    }
    // The items of that name in the window, popups included (they sit in the overlay).
    QList<QQuickItem *> items(const QString &name, QQuickItem *under = nullptr) {
        QList<QQuickItem *> found;
        if (!under && window()) {
            under = window()->contentItem();
            while (under->parentItem())
                under = under->parentItem();
        }
        collect(under, name, found);
        return found;
    }
    QQuickItem *shownItem(const QString &name, QQuickItem *under = nullptr) {
        for (QQuickItem *item : items(name, under))
            if (item->isVisible())
                return item;
        return nullptr;
    }
    QVariant eval(const QString &expression) {
        if (!window())
            return {};
        QQmlExpression e(qmlContext(window()), window(), expression);
        const QVariant value = e.evaluate();
        if (e.hasError())
            qWarning() << e.error().toString();
        return value;
    }
    void click(QQuickItem *target) {
        QVERIFY(target);
        QTRY_VERIFY_WITH_TIMEOUT(target->isVisible() && target->isEnabled(), kWait);
        const QPoint centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
        QTest::mouseClick(target->window(), Qt::LeftButton, {}, centre);
    }
    // Every shown avatar has its content: they load asynchronously (a Loader, Ready).
    static bool avatarsReady(QQuickItem *from) {
        if (from->isVisible() && from->property("displayNameVal").isValid() && from->property("status").toInt() != 1)
            return false;
        for (QQuickItem *child : from->childItems())
            if (!avatarsReady(child))
                return false;
        return true;
    }
    void render(const QString &name) {
        const QString dir = QString::fromUtf8(RURU_RENDER_DIR) + u"/conferencewindow"_s;
        QDir().mkpath(dir);
        QVERIFY(window());
        QTRY_VERIFY_WITH_TIMEOUT(avatarsReady(window()->contentItem()), kWait);
        QTest::qWait(200); // a frame for the icons and the layout
        QVERIFY(window());
        const QImage image = window()->grabWindow();
        QVERIFY(!image.isNull());
        QVERIFY(image.save(dir + u"/"_s + name + u".png"_s));
    }
    ConferenceCore *conference() {
        const auto calls = m_app->getCallList()->getSharedList<CallCore>();
        for (const auto &call : calls)
            if (call->getConferenceCore())
                return call->getConferenceCore().data();
        return nullptr;
    }
    // The device the conference names the active speaker, by its address's user.
    QString activeSpeaker() {
        ConferenceCore *core = conference();
        const auto device = core ? core->getActiveSpeakerDevice() : nullptr;
        return device ? device->getAddress().section(u':', 1).section(u'@', 0, 0) : QString();
    }
    // The rows of the participants page whose participant's address is at that peer.
    QQuickItem *participantRow(QQuickItem *view, const BaresipPeer &peer) {
        const int count = view->property("count").toInt();
        for (int i = 0; i < count; ++i) {
            QQuickItem *row = nullptr;
            QMetaObject::invokeMethod(view, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, row), Q_ARG(int, i));
            QObject *core = row ? row->property("participantCore").value<QObject *>() : nullptr;
            if (core && core->property("sipAddress").toString().contains(u":"_s + QString::number(peer.port())))
                return row;
        }
        return nullptr;
    }
    // baresip's word for a call it took, and for one that ended.
    static bool tookCall(const BaresipPeer &peer) { return peer.log().contains(u"call: answering call"_s); }
    static bool callClosed(const BaresipPeer &peer) { return peer.log().contains(u"terminated"_s); }
    // The dialogs in which kamailio took a request of that method for the peer's port (an
    // INVITE it challenged comes again in the same dialog).
    int relayed(const QString &method, const BaresipPeer &peer) {
        const QRegularExpression line(u"^IN "_s + method + u" \\S+ sip:[^ ]*@127\\.0\\.0\\.1:"_s +
                                      QString::number(peer.port()) + u"(?![0-9])[^ ]* (\\S+)"_s);
        QSet<QString> dialogs;
        for (const QString &request : m_world.kamailio().received())
            if (const auto match = line.match(request); match.hasMatch())
                dialogs.insert(match.captured(1));
        return int(dialogs.size());
    }
    // What each side knows of the peer's call, on one line for a failure's message to say where
    // it stopped: the calls here at its address and their states, the requests kamailio took
    // for it.
    QString peerCallState(const BaresipPeer &peer) {
        QStringList parts;
        const QString port = u":"_s + QString::number(peer.port());
        for (const auto &call : m_app->getCallList()->getSharedList<CallCore>())
            if (call->getRemoteAddress().contains(port))
                parts << u"call here: state %1, in a conference: %2"_s.arg(int(call->getState())).arg(bool(call->getConferenceCore()));
        if (parts.isEmpty())
            parts << u"no call here"_s;
        for (const QString &request : m_world.kamailio().received())
            if (request.contains(u"@127.0.0.1"_s + port))
                parts << u"kamailio: "_s + request;
        return parts.join(u" | "_s);
    }
    // A peer of the user's contacts, under that name.
    void startPeer(BaresipPeer &peer, const QString &user, const QString &name, int toneHz) {
        const QString folder = m_dir.filePath(user);
        QVERIFY2(peer.startedAndReady(folder, u"g711.so"_s, toneHz, true, 0, user, 60000), qPrintable(peer.log().right(3000)));
        const std::string address = addressOf(peer, user).toStdString();
        inSdk([&] {
            auto contact = tavrel::Friend::create();
            contact->createVcard(name.toStdString());
            contact->setName(name.toStdString());
            contact->addAddress(m_core->interpretUrl(address, false));
            ToolModel::getAppFriendList()->addFriend(contact);
        });
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        // The real engine's sound goes to no server of the session's: none listens there.
        qputenv("PULSE_SERVER", QFile::encodeName(u"unix:"_s + m_dir.filePath(u"no-sound-server"_s)));
        QVERIFY2(m_world.start(m_dir.path()), qPrintable(m_world.error()));
        QVERIFY(makeProfile(u"ruruconferencewindowinterop"_s, RealLineWorld::tavrelrc()));
        m_app = QSharedPointer<App>(App::getInstance(), [](App *) {});
        QVERIFY(pairApp(m_app));
        QTRY_VERIFY(m_app->getCoreStarted());
        QVERIFY(inSdk([&] { return m_world.addLine(*m_core) != nullptr; }));
        QTRY_VERIFY_WITH_TIMEOUT(m_app->getMainWindow(), 60000);
        QTRY_VERIFY(m_app->getCallList());
        QTRY_COMPARE_WITH_TIMEOUT(defaultAccountState(), tavrel::RegistrationState::Ok, kWait);
        m_preDial = new PreDialCore(m_gate, nullptr, this);
        PreDialGate::setShared(m_gate);
        startPeer(m_carol, u"carol"_s, u"Carol Jones"_s, 440);
        startPeer(m_dave, u"dave"_s, u"Dave Brown"_s, 0);
        startPeer(m_erin, m_erinNumber, u"Erin Wood"_s, 0);
    }
    void cleanupTestCase() {
        // The application lets its core go before kamailio stops: the line's connection is
        // closed by the engine, not left open at the program's end.
        if (m_app) {
            inSdk([&] { m_core->terminateAllCalls(); });
            QTRY_COMPARE_WITH_TIMEOUT(callsNb(), 0, kWait);
            QVERIFY(releaseApp(m_app));
        }
        m_carol.stop();
        m_dave.stop();
        m_erin.stop();
        m_world.stop();
    }
    void init() { QLoggingCategory::setFilterRules(u"*.debug=false\n*.info=false"_s); }

    void conferenceOfRealParties() {
        // Two calls placed below the screens, answered by the peers; the window's merge makes
        // them a conference hosted here.
        for (const auto &[peer, user] : {std::pair{&m_carol, u"carol"_s}, std::pair{&m_dave, u"dave"_s}}) {
            const std::string address = addressOf(*peer, user).toStdString();
            const int before = m_app->getCallList()->rowCount();
            inSdk([&] { m_core->inviteAddress(m_core->interpretUrl(address, false)); });
            QTRY_COMPARE_WITH_TIMEOUT(m_app->getCallList()->rowCount(), before + 1, kWait);
            const auto core = m_app->getCallList()->getSharedList<CallCore>().last();
            QTRY_COMPARE_WITH_TIMEOUT(core->getState(), State::StreamsRunning, kWait);
            QVERIFY2(tookCall(*peer), qPrintable(peer->log().right(2000)));
        }
        QTRY_VERIFY_WITH_TIMEOUT(window() && window()->isVisible(), kWait);
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        window()->setProperty("preDial", QVariant::fromValue<QObject *>(m_preDial));
        // A second call opens the call list by itself; its Calls button otherwise.
        if (!QTest::qWaitFor([&] { return eval(u"rightPanel.loadedPageName()"_s).toString() == u"callListPanel"_s; }, 3000))
            click(shownItem(u"callListButton"_s));
        QTRY_COMPARE_WITH_TIMEOUT(eval(u"rightPanel.loadedPageName()"_s).toString(), u"callListPanel"_s, kWait);
        QTRY_VERIFY2_WITH_TIMEOUT(shownItem(u"mergeCallsButton"_s),
                                  qPrintable(eval(u"rightPanel.loadedPageName() + ' ' + callCount + '/' + connectedCallCount"
                                                  u" + ' ' + callsModel.haveNonAdminMeeting"_s)
                                                 .toString()),
                                  kWait);
        click(shownItem(u"mergeCallsButton"_s));
        QTRY_VERIFY_WITH_TIMEOUT(conference(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(eval(u"conference !== null"_s).toBool(), kWait);
        // Our own device and the two peers'.
        QTRY_COMPARE_WITH_TIMEOUT(conference()->getParticipantDeviceCount(), 3, kWait);

        // The mix measures who speaks: carol's tone makes her device the active speaker, and
        // hers is the grid's tile drawn as speaking; the silent ones are not.
        QTRY_COMPARE_WITH_TIMEOUT(activeSpeaker(), u"carol"_s, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(shownItem(u"gridView"_s), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(items(u"stickerBackground"_s, shownItem(u"gridView"_s)).size(), 3, kWait);
        const auto speakingTiles = [&] {
            QStringList names;
            for (QQuickItem *tile : items(u"stickerBackground"_s, shownItem(u"gridView"_s))) {
                QQuickItem *sticker = tile->parentItem();
                if (sticker && sticker->property("displayBorder").toBool())
                    names << sticker->property("displayName").toString();
            }
            return names;
        };
        QTRY_COMPARE_WITH_TIMEOUT(speakingTiles(), QStringList{u"Carol Jones"_s}, kWait);
        // Every tile within the window.
        for (QQuickItem *tile : items(u"stickerBackground"_s, shownItem(u"gridView"_s))) {
            const QRectF area = tile->mapRectToScene(QRectF(0, 0, tile->width(), tile->height()));
            QVERIFY2(area.right() <= window()->width() && area.bottom() <= window()->height() && area.left() >= 0,
                     qPrintable(u"a tile at %1,%2 %3x%4"_s.arg(area.x()).arg(area.y()).arg(area.width()).arg(area.height())));
        }
        render(u"grid-of-three-carol-speaking"_s);

        // The participants page: our own row and the peers', with a remove button on theirs.
        eval(u"rightPanel.visible = true, rightPanel.replace(participantListPanel)"_s);
        QPointer<QQuickItem> page;
        QTRY_VERIFY_WITH_TIMEOUT((page = shownItem(u"participantListPanel"_s)), kWait);
        QPointer<QQuickItem> view = shownItem(u"participantListView"_s, page);
        QVERIFY(view);
        QTRY_COMPARE_WITH_TIMEOUT(view->property("count").toInt(), 3, kWait);

        // The gate refuses the invitee: the user is told, and nothing reaches erin.
        m_gate->decision = Decision::BlockDnc;
        const int toastsBefore = eval(u"popupLayout.popupList.length"_s).toInt();
        QMetaObject::invokeMethod(page, "inviteThroughGate", Q_ARG(QVariant, QVariant(QStringList{addressOf(m_erin, m_erinNumber)})));
        QTRY_VERIFY_WITH_TIMEOUT(eval(u"popupLayout.popupList.length"_s).toInt() > toastsBefore, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(eval(u"invitations.invitee"_s).toString(), QString(), kWait);
        QCOMPARE(relayed(u"INVITE"_s, m_erin), 0);
        QVERIFY(!tookCall(m_erin));

        // Let through, the invitation calls erin, who answers and joins: four devices.
        m_gate->decision = Decision::Allow;
        QMetaObject::invokeMethod(page, "inviteThroughGate", Q_ARG(QVariant, QVariant(QStringList{addressOf(m_erin, m_erinNumber)})));
        QTRY_VERIFY2_WITH_TIMEOUT(tookCall(m_erin), qPrintable(m_erin.log().right(2000)), kWait);
        QCOMPARE(relayed(u"INVITE"_s, m_erin), 1);
        QTRY_COMPARE_WITH_TIMEOUT(conference()->getParticipantDeviceCount(), 4, kWait);
        if (!page) { // the window moved to erin's call for a moment and closed the page
            eval(u"rightPanel.visible = true, rightPanel.replace(participantListPanel)"_s);
            QTRY_VERIFY_WITH_TIMEOUT((page = shownItem(u"participantListPanel"_s)), kWait);
            view = shownItem(u"participantListView"_s, page);
        }
        QTRY_COMPARE_WITH_TIMEOUT(view->property("count").toInt(), 4, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(participantRow(view, m_erin), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(activeSpeaker(), u"carol"_s, kWait);
        render(u"participants-as-admin"_s);

        // dave removed from his row: the BYE reaches him, his call and row go; carol and erin stay.
        QVERIFY(!callClosed(m_dave));
        click(shownItem(u"participantRemoveButton"_s, participantRow(view, m_dave)));
        // Qt Test cuts a failure's message at a thousand characters: the peer's log is a warning.
        if (!QTest::qWaitFor([&] { return callClosed(m_dave); }, kWait))
            qWarning().noquote() << m_dave.log().right(4000);
        QVERIFY2(callClosed(m_dave), qPrintable(peerCallState(m_dave)));
        QCOMPARE(relayed(u"BYE"_s, m_dave), 1);
        QTRY_COMPARE_WITH_TIMEOUT(view->property("count").toInt(), 3, kWait);
        QVERIFY(!participantRow(view, m_dave));
        QVERIFY(participantRow(view, m_carol));
        QVERIFY(participantRow(view, m_erin));
        QTRY_COMPARE_WITH_TIMEOUT(conference()->getParticipantDeviceCount(), 3, kWait);
        QVERIFY(!callClosed(m_carol) && !callClosed(m_erin));
        QCOMPARE(relayed(u"BYE"_s, m_carol), 0);
        render(u"participant-removed"_s);

        inSdk([&] { m_core->terminateAllCalls(); });
        QTRY_COMPARE_WITH_TIMEOUT(m_app->getCallList()->rowCount(), 0, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->getCallsWindow(), kWait);
    }
};

int main(int argc, char *argv[]) {
    return runWithAppOnPrivateBus<TestConferenceWindowInterop>(argc, argv);
}

#include "tst_ConferenceWindowInterop.moc"
