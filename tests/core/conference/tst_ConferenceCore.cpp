// The conference core over a conference of the simulated focus: the active speaker it shows
// as devices join and speak, the screen-sharing flags, and the share request re-negotiating
// the call to the focus; the chat flag following the room the focus names.
#include "app/App.h"
#include "core/conference/ConferenceCore.h"
#include "core/conference/ParticipantDeviceGui.h"
#include "core/conference/ParticipantGui.h"
#include "sdk/Call.h"
#include "sdk/CallParams.h"
#include "sdk/Conference.h"
#include "sdk/conference/FocusSession.h"
#include "tests/core/conference/FocusDocuments.h"
#include "tests/support/AppProgram.h"
#include "tests/support/CoreModelFixture.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>
#include <atomic>

using namespace Qt::StringLiterals;
using namespace FocusDocuments;

namespace {
const QByteArray Tavrelrc = "[proxy_0]\nreg_identity=sip:alice@example.com\n"
                            "reg_proxy=sip:example.com;transport=tls\nreg_sendregister=1\n"
                            // Chat on: the focus's chat room is joined only then.
                            "[ui]\nrc_version=10\ndisable_chat_feature=0\n";
const std::string Me = "sip:alice@example.com";

std::string me(const std::string &extra = {}) {
    return user(Me, endpoint("sip:alice@desk.example.com", "connected", extra));
}
} // namespace

class TestConferenceCore : public QObject, private CoreModelFixture {
    Q_OBJECT

    std::shared_ptr<tavrel::Conference> m_conference;

    // A conference of the focus, in the state the documents describe, and its core.
    QSharedPointer<ConferenceCore> conferenceOf(const QStringList &documents,
                                                const std::shared_ptr<tavrel::Call> &call = nullptr,
                                                QString *speakerAtCreation = nullptr) {
        QString atCreation;
        auto core = inSdk([&] {
            m_conference = tavrel::Conference::createForFocus(
                m_core, nullptr, tavrel::Address::parse("sip:conf-1@focus.example.org;isfocus"), call);
            for (const QString &document : documents)
                m_conference->focus()->applyNotification(document.toStdString());
            auto made = ConferenceCore::create(m_conference);
            const auto speaker = made->getActiveSpeakerDevice();
            atCreation = speaker ? speaker->getAddress() : QString();
            return made;
        });
        if (speakerAtCreation)
            *speakerAtCreation = atCreation;
        return core;
    }
    void notify(const QStringList &documents) {
        inSdk([&] {
            for (const QString &document : documents)
                m_conference->focus()->applyNotification(document.toStdString());
        });
    }
    static QString speakerOf(const QSharedPointer<ConferenceCore> &core) {
        const auto speaker = core->getActiveSpeakerDevice();
        return speaker ? speaker->getAddress() : QString();
    }
    static QStringList list(std::initializer_list<std::string> documents) {
        QStringList out;
        for (const auto &d : documents)
            out << QString::fromStdString(d);
        return out;
    }

private slots:
    void initTestCase() {
        QVERIFY(startCoreModel(u"ruruconferencecore"_s, Tavrelrc));
        QTRY_COMPARE(defaultAccountState(), tavrel::RegistrationState::Ok);
    }
    void cleanup() {
        inSdk([&] {
            if (m_conference)
                m_conference->terminate();
            m_conference.reset();
            m_core->terminateAllCalls();
        });
        QTRY_COMPARE(callsNb(), 0);
        waitSdkIdle();
    }
    void cleanupTestCase() { stopCoreModel(); }

    // Without a speaker named by the focus the core shows a device that is not ours: the last
    // one when it is made, the first once the conference is created; one device shows none; a
    // speaker the focus names wins, and a later one replaces it, each change told once.
    void activeSpeaker_data() {
        QTest::addColumn<QStringList>("documents");
        QTest::addColumn<QString>("atCreation");
        QTest::addColumn<QString>("settled");
        QTest::addColumn<QStringList>("later");
        QTest::addColumn<QString>("finally");
        const std::string bob = person("bob"), carol = person("carol");
        QTest::newRow("no speaker named") << list({document(1, "full", me() + bob + carol)})
                                          << u"sip:carol@pc.example.org"_s << u"sip:bob@pc.example.org"_s
                                          << QStringList() << u"sip:bob@pc.example.org"_s;
        QTest::newRow("only our device") << list({document(1, "full", me())}) << QString() << QString()
                                         << QStringList() << QString();
        QTest::newRow("the focus names carol")
            << list({document(1, "full", me() + bob + person("carol", speaking(true)))})
            << u"sip:carol@pc.example.org"_s << u"sip:carol@pc.example.org"_s << QStringList()
            << u"sip:carol@pc.example.org"_s;
        QTest::newRow("bob speaks after carol")
            << list({document(1, "full", me() + bob + person("carol", speaking(true)))})
            << u"sip:carol@pc.example.org"_s << u"sip:carol@pc.example.org"_s
            << list({document(2, "full", me() + person("bob", speaking(true)) + person("carol", speaking(false)))})
            << u"sip:bob@pc.example.org"_s;
        QTest::newRow("a joining device does not move a named speaker")
            << list({document(1, "full", me() + person("bob", speaking(true)))}) << u"sip:bob@pc.example.org"_s
            << u"sip:bob@pc.example.org"_s << list({document(2, "full", me() + person("bob", speaking(true)) + carol)})
            << u"sip:bob@pc.example.org"_s;
    }
    void activeSpeaker() {
        QFETCH(QStringList, documents);
        QFETCH(QString, atCreation);
        QFETCH(QString, settled);
        QFETCH(QStringList, later);
        QFETCH(QString, finally);
        QString created;
        const auto core = conferenceOf(documents, nullptr, &created);
        QCOMPARE(created, atCreation);
        QSignalSpy changes(core.data(), &ConferenceCore::activeSpeakerDeviceChanged);
        QVERIFY(changes.isValid());
        QTRY_COMPARE(speakerOf(core), settled);
        waitSdkIdle();
        // The settling change may come before the spy could see it; later ones are counted.
        const int settledChanges = int(changes.count());
        // Two reads are two handles over one core, or none at all.
        QObject *first = core->property("activeSpeakerDevice").value<QObject *>();
        QObject *second = core->property("activeSpeakerDevice").value<QObject *>();
        QCOMPARE(first == nullptr, settled.isEmpty());
        if (first) {
            QVERIFY(first != second);
            QCOMPARE(qobject_cast<ParticipantDeviceGui *>(first)->getCore(),
                     qobject_cast<ParticipantDeviceGui *>(second)->getCore());
        }
        delete first;
        delete second;
        if (later.isEmpty())
            return;
        notify(later);
        QTRY_COMPARE(speakerOf(core), finally);
        waitSdkIdle();
        QCOMPARE(int(changes.count()), settledChanges + (finally == settled ? 0 : 1));
    }

    // Who shares: nobody, another participant, or ourselves; the flags follow as the focus
    // starts and stops a share, and our own participant is the conference's.
    void screenSharing_data() {
        QTest::addColumn<QStringList>("documents");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("local");
        QTest::newRow("nobody shares") << list({document(1, "full", me() + person("bob"))}) << false << false;
        QTest::newRow("bob shares") << list({document(1, "full", me() + person("bob", sharedScreen()))}) << true
                                    << false;
        QTest::newRow("we share") << list({document(1, "full", me(sharedScreen()) + person("bob"))}) << true << true;
        QTest::newRow("bob stops")
            << list({document(1, "full", me() + person("bob", sharedScreen())), document(2, "full", me() + person("bob"))})
            << false << false;
        QTest::newRow("the sharing device leaves")
            << list({document(1, "full", me() + person("bob", sharedScreen())), document(2, "full", me())}) << false
            << false;
    }
    void screenSharing() {
        QFETCH(QStringList, documents);
        QFETCH(bool, enabled);
        QFETCH(bool, local);
        // Made before the documents, so that every change reaches the core as the focus sends it.
        const auto core = conferenceOf({});
        notify(documents);
        QTRY_COMPARE(core->isScreenSharingEnabled(), enabled);
        QTRY_COMPARE(core->isLocalScreenSharing(), local);
        waitSdkIdle();
        QCOMPARE(core->isScreenSharingEnabled(), enabled);
        QCOMPARE(core->isLocalScreenSharing(), local);
        ParticipantGui *me = core->getMeGui();
        QVERIFY(me->getCore());
        QCOMPARE(me->getCore()->getSipAddress(), QString::fromStdString(Me));
        QVERIFY(me->getCore()->isMe());
        delete me;
    }

    // The share request (the screen-share panel's button and the banner's stop button): with
    // nobody sharing the call to the focus is re-negotiated with the screen shared, in the
    // active-speaker layout with video; while we share, without it; while another shares, not
    // at all.
    void shareRequest_data() {
        QTest::addColumn<QString>("sharing");
        QTest::addColumn<bool>("updated");
        QTest::addColumn<bool>("shareAfter");
        QTest::newRow("nobody shares: start") << u"nobody"_s << true << true;
        QTest::newRow("we share: stop") << u"us"_s << true << false;
        QTest::newRow("bob shares: nothing") << u"bob"_s << false << false;
    }
    void shareRequest() {
        QFETCH(QString, sharing);
        QFETCH(bool, updated);
        QFETCH(bool, shareAfter);
        const auto call = connectedCall("focus");
        QVERIFY(call);
        QTRY_COMPARE_WITH_TIMEOUT(stateOf(call), tavrel::Call::State::StreamsRunning, 20000);
        // The re-negotiations of the call, counted as each comes back to running streams. The
        // state is read across threads: a wait for StreamsRunning alone may pass before the
        // conference's own re-negotiation has even begun, and see it begin right after.
        std::atomic<int> renegotiated{0};
        std::atomic<bool> updating{false};
        const auto watch = QObject::connect(
            m_model.get(), &CoreModel::callStateChanged, m_model.get(),
            [&, watched = call.get()](const std::shared_ptr<tavrel::Core> &, const std::shared_ptr<tavrel::Call> &changed,
                                      tavrel::Call::State state, const std::string &) {
                if (changed.get() != watched)
                    return;
                if (state == tavrel::Call::State::Updating)
                    updating = true;
                else if (state == tavrel::Call::State::StreamsRunning && updating.exchange(false))
                    ++renegotiated;
            },
            Qt::DirectConnection);
        const auto unwatch = qScopeGuard([&] {
            QObject::disconnect(watch);
            waitSdkIdle();
        });
        const std::string users = sharing == u"us"_s    ? me(sharedScreen()) + person("bob")
                                  : sharing == u"bob"_s ? me() + person("bob", sharedScreen())
                                                        : me() + person("bob");
        const auto core = conferenceOf(list({document(1, "full", users)}), call);
        QTRY_COMPARE(core->isScreenSharingEnabled(), sharing != u"nobody"_s);
        // A share that is there already re-negotiates the call by itself: wait for it.
        if (sharing != u"nobody"_s)
            QTRY_VERIFY_WITH_TIMEOUT(renegotiated > 0, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(stateOf(call), tavrel::Call::State::StreamsRunning, 20000);
        waitSdkIdle();
        const auto updates = [&] { return inSdk([&] { return call->getParams()->screenSharingEnabled(); }); };
        const bool before = updates();
        QVERIFY(!before || sharing == u"us"_s);
        emit core->lToggleScreenSharing();
        waitSdkIdle();
        if (updated) {
            QTRY_COMPARE(updates(), shareAfter);
            if (shareAfter) {
                const auto [layout, video] = inSdk([&] {
                    const auto params = call->getParams();
                    return std::make_pair(params->getConferenceVideoLayout(), params->videoEnabled());
                });
                QCOMPARE(layout, tavrel::Conference::Layout::ActiveSpeaker);
                QVERIFY(video);
            }
        } else {
            QCOMPARE(updates(), before);
        }
        QTRY_COMPARE_WITH_TIMEOUT(stateOf(call), tavrel::Call::State::StreamsRunning, 20000);
    }

    // The chat button's flag: whether the focus names a chat room, read at construction and
    // followed as the focus's notifications name one or withdraw it.
    void chatRoomOfTheFocus() {
        const std::string room = chatRoomAt("sip:conf-1-chat@focus.example.org");
        const auto core = conferenceOf({});
        QVERIFY(!core->isChatEnabled());
        QSignalSpy changes(core.data(), &ConferenceCore::isChatEnabledChanged);
        QVERIFY(changes.isValid());
        notify(list({document(1, "full", me() + person("bob"), room)}));
        QTRY_VERIFY(core->isChatEnabled());
        notify(list({document(2, "partial", person("bob", {}, admin()))}));
        waitSdkIdle();
        QCOMPARE(changes.count(), 1);
        notify(list({document(3, "full", me() + person("bob"))}));
        QTRY_VERIFY(!core->isChatEnabled());
        QCOMPARE(changes.count(), 2);
        inSdk([&] { m_conference->terminate(); });

        // A core made after the room was named has it from the start.
        const auto later = conferenceOf(list({document(1, "full", me() + person("bob"), room)}));
        QVERIFY(later->isChatEnabled());
    }

    // The subject the focus tells after the core is made (the call window's title), and again
    // when it changes it.
    void subjectOfTheFocus() {
        const auto core = conferenceOf({});
        QCOMPARE(core->getSubject(), QString());
        notify(list({document(1, "full", me() + person("bob"), subjectOnly("Weekly review"))}));
        QTRY_COMPARE(core->getSubject(), u"Weekly review"_s);
        notify(list({document(2, "full", me() + person("bob"), subjectOnly("Quarterly review"))}));
        QTRY_COMPARE(core->getSubject(), u"Quarterly review"_s);
    }

    // A core for no conference (QML's own handle) holds nothing and asks the SDK nothing.
    void noConference() {
        const auto core = ConferenceCore::create(nullptr);
        QVERIFY(!core->getModel());
        QCOMPARE(core->getParticipantDeviceCount(), 0);
        QVERIFY(!core->getActiveSpeakerDeviceGui());
        QCOMPARE(core->getUri(), QString());
        ParticipantGui *me = core->getMeGui();
        QVERIFY(me && me->getCore());
        QCOMPARE(me->getCore()->getSipAddress(), QString());
        delete me;
        emit core->lToggleScreenSharing(); // nowhere to go: nothing happens
    }
};

int main(int argc, char *argv[]) {
    return runWithApp<TestConferenceCore>(argc, argv);
}

#include "tst_ConferenceCore.moc"
