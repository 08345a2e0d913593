// The voicemail-drop control over the real drop object, its service in the SDK thread and calls
// of the simulated engine, with the text-to-speech client against the simulated platform: when
// "Drop voicemail" is enabled, the call's status following the published state and never ahead of
// it, and the manage dialog's record, upload, delete and create-from-text reaching the service.
// Renders of the control and its dialogs go to the build folder.
#include "app/App.h"
#include "core/call/CallCore.h"
#include "core/call/CallGui.h"
#include "core/call/CallList.h"
#include "core/history/CallHistoryCore.h"
#include "core/tts/HttpTtsApi.h"
#include "core/voicemaildrop/VoicemailDropCore.h"
#include "model/core/CoreModel.h"
#include "model/voicemail/Service.h"
#include "sim/PlatformSim.h"
#include "tests/model/voicemail/WavFixture.h"
#include "tests/support/AppProgram.h"
#include "tests/support/CoreModelFixture.h"
#include "tests/support/SceneFrames.h"
#include "tests/support/TestSupport.h"

#include "sdk/TestControl.h"
#include "sdk/engine/SimulatedCallParty.h"

#include <QJSEngine>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// A stand-in of the drop object for a state the service never publishes while it holds messages
// on loopback: messages listed but none selected.
const char kNoSelectionStandIn[] = R"qml(
import QtQuick
QtObject {
    property var state: ({ "enabled": true, "canManage": true, "campaigns": ["c1"], "campaign": "c1",
                           "recordings": [{ "slot": 1, "id": "m1", "durationMs": 12001, "label": "Message 1" }],
                           "selected": "" })
    property var tts: null
    signal changed()
    function drop(call) { return false }
    function appliesTo(call) { return true }
    function offeredFor(call) { return true }
}
)qml";
// A campaign without any saved message yet.
const char kNoMessageStandIn[] = R"qml(
import QtQuick
QtObject {
    property var state: ({ "enabled": true, "canManage": true, "campaigns": ["c1"], "campaign": "c1",
                           "recordings": [], "selected": "" })
    property var tts: null
    signal changed()
    function drop(call) { return false }
    function appliesTo(call) { return true }
    function offeredFor(call) { return true }
}
)qml";
} // namespace

// QtTest runs the private slots in the order they are declared, over one simulated platform, one
// SDK core, one drop object and one window that initTestCase sets up. What a test changes there
// therefore reaches the next one: the message in slot 1 is used throughout, and tests put back the
// role, the service and the call they replaced. Objects of the SDK are reached through inSdk(),
// while the drop object, the QML engine and the window are used directly from the test's thread.
class TestVoicemailDropControl : public QObject, private CoreModelFixture {
    Q_OBJECT

    sim::PlatformSim m_platform;
    // Handed to the drop object as a raw pointer, so it has to outlive m_drop. The order of these
    // members gives that, and cleanupTestCase releases m_drop earlier still.
    std::unique_ptr<HttpTtsApi> m_api;
    QSharedPointer<CallList> m_list;
    QSharedPointer<VoicemailDropCore> m_drop;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    // Owned by the test: setParentItem() gives the item a visual parent but no owner, so make()
    // and cleanupTestCase delete it themselves. It is replaced by each make(), so an item pointer
    // taken from child() is good only until the next one.
    QQuickItem *m_control = nullptr;
    QTemporaryDir m_dir;

    // The account is read in the SDK thread; inSdk() hands the resulting key back. setRole() takes
    // this key to say which line the role belongs to.
    QString lineKey() {
        return inSdk([&] { return Voicemail::Service::accountKey(m_core->getDefaultAccount()); });
    }
    // Waits until the list is empty and not just until the calls were told to end, because a later
    // test takes the last entry of the list as its own new call.
    void endAll() {
        inSdk([&] { m_core->terminateAllCalls(); });
        QTRY_COMPARE(m_list->rowCount(), 0);
    }
    QVariantMap state() const { return m_drop->state(); }
    // Gives every message in the slot, not the first one, so that a size of 1 also proves a new
    // message did not come in beside another, and 0 proves the slot is empty.
    QVariantList slotted(int slot) const {
        QVariantList found;
        for (const QVariant &r : state().value(u"recordings"_s).toList())
            if (r.toMap().value(u"slot"_s).toInt() == slot)
                found << r;
        return found;
    }
    QQuickItem *make(QObject *service) {
        delete m_control;
        QQmlComponent component(m_engine.get());
        component.setData("import QtQuick\nimport Tavrel\nVoicemailMessagesDialog { x: 16; y: 16 }\n",
                          QUrl(u"qrc:/test/Drop.qml"_s));
        // The service is given as an initial property, so the control's bindings already see it
        // when they are first evaluated instead of starting with a null service.
        QObject *made = component.createWithInitialProperties({{u"service"_s, QVariant::fromValue(service)}});
        if (!made) {
            qWarning().noquote() << component.errorString();
            return nullptr;
        }
        m_control = qobject_cast<QQuickItem *>(made);
        // Without a parent item in the window the control would be neither drawn nor clickable,
        // and its dialogs would have no window to open in.
        m_control->setParentItem(m_window->contentItem());
        return m_control;
    }
    // A call's QML handle kept by the test: the engine would otherwise own (and delete) it.
    static std::unique_ptr<CallGui> handle(const QSharedPointer<CallCore> &call) {
        if (!call)
            return nullptr;
        auto gui = std::make_unique<CallGui>(call);
        QJSEngine::setObjectOwnership(gui.get(), QJSEngine::CppOwnership);
        return gui;
    }
    // The control gets only a plain pointer to the handle. Tests clear it with setCall(nullptr)
    // while the handle still lives, then end the call.
    void setCall(QObject *call) { m_control->setProperty("call", QVariant::fromValue(call)); }
    // Items of the control and of its dialogs (in the window's overlay).
    static QQuickItem *findItem(QQuickItem *item, const QString &name) {
        if (!item)
            return nullptr;
        // Depth first over the visual children, the item itself before its descendants, so with a
        // repeated name the first match in that order wins. Visual children are walked, not
        // QObject children, since delegates and popup contents hang in the visual tree.
        if (item->objectName() == name)
            return item;
        for (QQuickItem *child : item->childItems())
            if (QQuickItem *found = findItem(child, name))
                return found;
        return nullptr;
    }
    // The control's own items take precedence; the whole window is searched only when the name is
    // not found there, which is how the contents of an open dialog are reached.
    QQuickItem *child(const QString &name) const {
        if (QQuickItem *found = findItem(m_control, name))
            return found;
        return findItem(m_window->contentItem(), name);
    }
    // isVisible() is the effective value, so an item inside a hidden parent counts as hidden. An
    // item that does not exist reads false as well; where the difference matters a test asks
    // child() directly.
    bool shown(const QString &name) const {
        QQuickItem *item = child(name);
        return item && item->isVisible();
    }
    // Effective like shown(): a button in a disabled parent is disabled. A missing item also reads
    // false.
    bool enabled(const QString &name) const {
        QQuickItem *item = child(name);
        return item && item->isEnabled();
    }
    // A missing item yields a marker with its name instead of an empty string, so a check that a
    // text is empty cannot pass merely because the item is not there, and a failed comparison
    // names the item.
    QString textOf(const QString &name) const {
        QQuickItem *item = child(name);
        return item ? item->property("text").toString() : u"<missing %1>"_s.arg(name);
    }
    // Sends a real mouse click through the window, so whatever lies on top at that point, such as
    // a modal dialog, receives it as it would from a user. A failed check in here returns from
    // this helper only; the calling test runs on to its next line, although the test is already
    // marked as failed.
    void click(const QString &name) {
        QQuickItem *item = child(name);
        QVERIFY2(item, qPrintable(name));
        // An item just made visible may not be laid out yet. With a width of 0 the computed centre
        // would lie on its edge and the click could miss it.
        QTRY_VERIFY2(item->isVisible() && item->width() > 0, qPrintable(name));
        QTRY_VERIFY2(item->isEnabled(), qPrintable(name));
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, centre.toPoint());
    }
    // The control exposes its dialogs as properties, so they are reached by property name and not
    // by objectName. The result is null when the property holds no object.
    QObject *dialog(const char *name) const { return m_control->property(name).value<QObject *>(); }
    void render(const QString &name) {
        QTRY_VERIFY(m_window->isExposed());
        m_window->update();
        // Gives the scene time to apply pending layout and bindings before the picture is taken.
        QTest::qWait(50);
        const QImage image = m_window->grabWindow();
        QVERIFY(!image.isNull());
        const QString folder = QStringLiteral(RURU_RENDER_DIR);
        QDir().mkpath(folder);
        QVERIFY(image.save(folder + u"/VoicemailDrop_"_s + name + u".png"_s));
    }

public slots:
    // Notes each new text of the status line for statusFollowsTheStateMap; empty texts and direct
    // repeats are left out. It is a public slot because QtTest would run a private one as a test
    // of its own.
    void noteStatus() {
        if (!m_statusTexts)
            return;
        const QString text = textOf(u"voicemailCallStatus"_s);
        if (!text.isEmpty() && (m_statusTexts->isEmpty() || m_statusTexts->last() != text))
            *m_statusTexts << text;
    }

private slots:
    // The order matters: the platform must be running before its URL is handed to the client, the
    // call list must exist before the drop object is given it, and the control comes last since it
    // binds to all of them.
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        m_platform.loadDemo();
        QVERIFY2(m_platform.start(), qPrintable(m_platform.errorString()));
        const QByteArray token = m_platform.sessionTokenFor(u"agent1"_s);
        m_api = std::make_unique<HttpTtsApi>(m_platform.httpsUrl(), [token] { return token; },
                                             HttpTtsApi::Options{m_platform.caCertificates()});
        // Two campaign ids are configured on purpose: the service then leaves the choice open,
        // which the check for an empty campaign below relies on.
        QVERIFY(startCoreModel(u"rurudropcontrol"_s,
                               "[proxy_0]\nreg_identity=sip:alice@example.com\n"
                               "reg_proxy=sip:example.com;transport=tls\nreg_sendregister=1\n"
                               "[voicemail_drop]\nenabled=1\norganization_id=org\ncampaign_ids=c1,c2\n"
                               "management=agents\n"));
        QTRY_COMPARE(defaultAccountState(), tavrel::RegistrationState::Ok);
        m_list = CallList::create();
        App::getInstance()->setCallList(m_list);
        m_drop = VoicemailDropCore::create(m_api.get());
        m_drop->setCallList(m_list);
        QTRY_VERIFY(!m_drop->state().isEmpty());
        // The last argument grants the right to drop; dropEnabling passes false here to take it
        // away again.
        m_drop->setRole(lineKey(), u"agent"_s, true);
        // Of two campaigns none is chosen for the agent.
        QTest::qWait(300);
        // The wait comes first because the campaign is empty at the start anyway: only after some
        // time does an empty value show that none was chosen automatically.
        QCOMPARE(state().value(u"campaign"_s).toString(), QString());
        m_drop->campaign(u"c1"_s);
        QTRY_COMPARE(state().value(u"campaign"_s).toString(), u"c1"_s);
        QTRY_VERIFY(state().value(u"canManage"_s).toBool());
        // One channel at 8000 Hz with two bytes a sample is 16000 bytes a second, so 16000 * 12 +
        // 16 bytes last 12001 ms. The one millisecond over twelve seconds lets manageDialog see
        // that the length is rounded up, to 13 seconds. The service and its scope key are used in
        // the SDK thread.
        inSdk([&] {
            m_model->getVoicemailService()->command(
                u"importBytes"_s,
                QVariantMap{{u"wav"_s, WavFixture::wav(1, 8000, WavFixture::silence(16000 * 12 + 16))},
                            {u"scopeKey"_s, m_model->getVoicemailService()->scope().key()}},
                1);
        });
        QTRY_COMPARE(slotted(1).size(), 1);
        // No select command was sent: the service picks the imported message itself. The tests
        // that click "Drop voicemail" need this selection.
        QTRY_VERIFY(!state().value(u"selected"_s).toString().isEmpty());

        // Has to run before make(), whose QML imports the Tavrel module and its types.
        App::initCppInterfaces();
        m_engine = std::make_unique<QQmlEngine>();
        m_engine->addImportPath(u"qrc:/qt/qml"_s);
        App::initQmlEngine(m_engine.get());
        m_window = std::make_unique<QQuickWindow>();
        m_window->resize(1600, 1000);
        m_window->setColor(QColor(u"#0b0d12"_s));
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QVERIFY(make(m_drop.data()));
    }
    // Takes things down against the order of their making: the control while its engine and window
    // still live, the engine before the drop object its QML was bound to, the drop object before
    // the call list, and the SDK core last.
    void cleanupTestCase() {
        delete m_control;
        m_control = nullptr;
        // The pictures the control showed leave Qt's cache while the window still draws.
        QVERIFY(SceneFrames::dropCachedPictures(m_window.get()));
        m_window.reset();
        m_engine.reset();
        m_drop.reset();
        // App holds the list too; without this the reset below would drop only the test's own
        // reference and the list would outlive the core.
        App::getInstance()->setCallList(nullptr);
        m_list.reset();
        stopCoreModel();
    }

    // When "Drop voicemail" is enabled, from the real object where loopback reaches the state.
    void dropEnabling_data() {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<bool>("expected");
        QTest::newRow("no call") << u"no call"_s << false;
        QTest::newRow("call not eligible") << u"held call"_s << false;
        QTest::newRow("no selection") << u"no selection"_s << false;
        QTest::newRow("no rights") << u"no rights"_s << false;
        QTest::newRow("ready") << u"ready"_s << true;
        QTest::newRow("drop running") << u"dropping"_s << false;
    }
    // Each row brings the control into one situation, then all rows share the same checks and the
    // same way back. The control, the role and the drop object are shared between rows, so
    // whatever a row changes is undone at the end.
    void dropEnabling() {
        QFETCH(QString, situation);
        QFETCH(bool, expected);
        std::unique_ptr<QObject> standIn;
        QSharedPointer<CallCore> call;
        // Done before the call is set, because make() replaces the control and the new one has no
        // call.
        if (situation == u"no selection"_s) {
            QQmlComponent component(m_engine.get());
            component.setData(kNoSelectionStandIn, QUrl(u"qrc:/test/StandIn.qml"_s));
            standIn.reset(component.create());
            QVERIFY2(standIn, qPrintable(component.errorString()));
            QVERIFY(make(standIn.get()));
        }
        if (situation != u"no call"_s) {
            call = answeredCallCore(*m_list, "bob");
            QVERIFY(call);
            m_list->setCurrentCallCore(call);
        }
        // For "no call" the pointer is null, handle() returns null and the control is given a null
        // call, so that row takes the same path as the others.
        const auto gui = handle(call);
        setCall(gui.get());
        if (situation == u"held call"_s) {
            inSdk([&] { call->getModel()->getCall()->pause(); });
            QTRY_COMPARE(call->getState(), TavrelEnums::CallState::Paused);
        } else if (situation == u"no rights"_s) {
            // Withdraws the right on the shared drop object, with the call left connected, so that
            // only the missing right can disable the button.
            m_drop->setRole(lineKey(), u"agent"_s, false);
        } else if (situation == u"dropping"_s) {
            // The button must be enabled first, otherwise the row would also pass with a drop that
            // never started. The changed label then proves that the button is disabled because of
            // the running drop.
            QTRY_VERIFY(enabled(u"dropVoicemailButton"_s));
            click(u"dropVoicemailButton"_s);
            QTRY_COMPARE(textOf(u"dropVoicemailButton"_s), u"Dropping voicemail…"_s);
        }
        if (situation == u"no call"_s) {
            // Nothing to drop into: a host that makes messages between calls keeps "Messages…"
            // alone; another (a call window) shows nothing.
            QTRY_VERIFY(!shown(u"voicemailControls"_s));
            // Set on the control that the next row uses too, hence the reset to false further
            // down.
            m_control->setProperty("manageOutsideCalls", true);
            QTRY_VERIFY(shown(u"manageVoicemailButton"_s));
            QVERIFY(!shown(u"dropVoicemailButton"_s));
            QVERIFY(!shown(u"voicemailMessageSelector"_s));
        }
        QTRY_VERIFY(shown(u"voicemailControls"_s));
        // A button that should be disabled may be so for a moment simply because the state has not
        // arrived, and this first check would accept that. The second one, after the wait, catches
        // a button that is enabled late.
        QTRY_COMPARE(enabled(u"dropVoicemailButton"_s), expected);
        QTest::qWait(300); // one more publication: the state map agrees
        QCOMPARE(enabled(u"dropVoicemailButton"_s), expected);
        if (situation == u"no call"_s)
            QVERIFY(!shown(u"voicemailCallStatus"_s));
        if (situation == u"no selection"_s)
            QCOMPARE(child(u"voicemailMessageSelector"_s)->property("displayText").toString(), u"Select message"_s);
        // The situation becomes part of the file name with its spaces replaced: "held call" is
        // saved as VoicemailDrop_control-held-call.png.
        render(u"control-"_s + QString(situation).replace(u' ', u'-'));

        setCall(nullptr);
        m_control->setProperty("manageOutsideCalls", false);
        if (standIn)
            QVERIFY(make(m_drop.data()));
        if (situation == u"no rights"_s) {
            m_drop->setRole(lineKey(), u"agent"_s, true);
            // Waits for the right to be published again; otherwise the next row could start with
            // the drop still disabled.
            QTRY_VERIFY(state().value(u"enabled"_s).toBool());
        }
        if (call)
            endAll();
    }

    // The drop is offered beside a call we placed that rings out or is connected, where an
    // answering machine can pick up; not beside a call that rings in, was taken, failed or ended.
    void offeredWhereADropCanGo_data() {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<bool>("offered");
        QTest::newRow("ringing out") << u"ringing out"_s << true;
        QTest::newRow("connected, placed by us") << u"connected"_s << true;
        QTest::newRow("held, placed by us") << u"held"_s << true;
        QTest::newRow("ringing in") << u"ringing in"_s << false;
        QTest::newRow("taken") << u"taken"_s << false;
        QTest::newRow("failed") << u"failed"_s << false;
        QTest::newRow("ended") << u"ended"_s << false;
    }
    // Brings a call into the state of the row by placing, receiving, holding or ending it, and
    // only then looks at the button. "held" and "ended" start from an answered call and are
    // changed after the control has been given it, so the control has to follow the change.
    void offeredWhereADropCanGo() {
        QFETCH(QString, situation);
        QFETCH(bool, offered);
        // The shared pointer keeps the call object alive after the list has dropped it, so the
        // rows with a failed or ended call can still read its state.
        QSharedPointer<CallCore> call;
        // Null while the list is empty, so that the QTRY checks below can repeat the lookup until
        // the call made in the SDK thread has reached the list.
        const auto newest = [&] {
            return m_list->rowCount() > 0 ? m_list->getSharedList<CallCore>().last() : QSharedPointer<CallCore>();
        };
        if (situation == u"connected"_s || situation == u"held"_s || situation == u"ended"_s) {
            call = answeredCallCore(*m_list, "dave");
        } else if (situation == u"ringing out"_s || situation == u"failed"_s) {
            // The other party gets its script before the invitation goes out, within the same step
            // in the SDK thread, so it already knows whether to ring or to refuse when the call
            // arrives.
            inSdk([&] {
                auto party = tavrel::TestControl::party(m_core, "erin", "example.com");
                tavrel::SimulatedCallParty::Script script;
                script.onInvite = situation == u"failed"_s ? tavrel::SimulatedCallParty::OnInvite::Refuse
                                                            : tavrel::SimulatedCallParty::OnInvite::Ring;
                script.refuseCode = 486;
                party->setScript(script);
                m_core->inviteAddress(m_core->interpretUrl("sip:erin@example.com", false));
            });
            // The assignment is meant: each retry fetches the newest call again and succeeds once
            // there is one, leaving it in call.
            QTRY_VERIFY((call = newest()));
        } else {
            // "alice" is the identity registered in initTestCase, so this call comes in on our own
            // account.
            inSdk([&] { tavrel::TestControl::party(m_core, "frank", "example.com")->call("alice", "example.com"); });
            QTRY_VERIFY((call = newest()));
            QTRY_COMPARE(call->getState(), TavrelEnums::CallState::IncomingReceived);
            if (situation == u"taken"_s) {
                emit call->lAccept(false);
                QTRY_COMPARE(call->getState(), TavrelEnums::CallState::StreamsRunning);
            }
        }
        QVERIFY(call);
        m_list->setCurrentCallCore(call);
        const auto gui = handle(call);
        setCall(gui.get());
        // Both states count as ringing out, since which of them the call rests in depends on what
        // the other side has signalled so far.
        if (situation == u"ringing out"_s)
            QTRY_VERIFY(call->getState() == TavrelEnums::CallState::OutgoingRinging
                        || call->getState() == TavrelEnums::CallState::OutgoingProgress);
        if (situation == u"held"_s) {
            inSdk([&] { call->getModel()->getCall()->pause(); });
            QTRY_COMPARE(call->getState(), TavrelEnums::CallState::Paused);
        }
        // A refused call may move on from Error before it is looked at, so the states that follow
        // are accepted as well.
        if (situation == u"failed"_s)
            QTRY_VERIFY(call->getState() == TavrelEnums::CallState::Error || call->getState() == TavrelEnums::CallState::End
                        || call->getState() == TavrelEnums::CallState::Released);
        if (situation == u"ended"_s) {
            inSdk([&] { call->getModel()->getCall()->terminate(); });
            QTRY_VERIFY(call->getState() == TavrelEnums::CallState::End || call->getState() == TavrelEnums::CallState::Released);
        }
        // Checked twice for the same reason as in dropEnabling: a button not yet shown would
        // satisfy the rows that expect none, so the answer must still hold a little later.
        QTRY_COMPARE(shown(u"dropVoicemailButton"_s), offered);
        QTest::qWait(200);
        QCOMPARE(shown(u"dropVoicemailButton"_s), offered);
        // Ringing out it is offered, and can go once the call connects.
        if (situation == u"ringing out"_s)
            QVERIFY(!enabled(u"dropVoicemailButton"_s));
        render(u"offered-"_s + QString(situation).replace(u' ', u'-').remove(u','));
        setCall(nullptr);
        endAll();
    }

    // The status line follows the call's published drop state: "Preparing voicemail" at the
    // click, before any publication, and after it only texts the service published for the call.
    void statusFollowsTheStateMap() {
        auto call = answeredCallCore(*m_list, "carol");
        QVERIFY(call);
        m_list->setCurrentCallCore(call);
        const auto gui = handle(call);
        setCall(gui.get());
        QTRY_VERIFY(enabled(u"dropVoicemailButton"_s));
        QStringList published;
        // The key of this call in the "calls" map of the published state; the listener below reads
        // calls, then this reference, then "status".
        const QString ref = call->getCallReference();
        // Connected before the click so that no publication is missed. Each status is kept once,
        // in the order it first appeared.
        auto onState = connect(m_drop.data(), &VoicemailDropCore::changed, this, [&] {
            const QString status = state().value(u"calls"_s).toMap().value(ref).toMap().value(u"status"_s).toString();
            if (!status.isEmpty() && !published.contains(status))
                published << status;
        });
        QStringList shownTexts;
        m_statusTexts = &shownTexts;
        QQuickItem *label = child(u"voicemailCallStatus"_s);
        QVERIFY(label);
        // Connected by signal name because the label is known here only as a QQuickItem, which has
        // no textChanged of its own. A wrong name shows only at run time, hence the check that the
        // connection was made.
        auto onText = connect(label, SIGNAL(textChanged(QString)), this, SLOT(noteStatus()));
        // The listener refers to local variables and m_statusTexts points at a local list, so both
        // must be detached on every way out, a failed check included. Being declared after the
        // handle, the guard also runs before the handle is destroyed.
        const auto detach = qScopeGuard([&] {
            disconnect(onState);
            disconnect(onText);
            m_statusTexts = nullptr;
            setCall(nullptr);
        });
        QVERIFY(onText);
        click(u"dropVoicemailButton"_s);
        // Compared without waiting: the text has to be there as soon as the click has been
        // handled. A retry here would also accept a text that came only with a later publication.
        QCOMPARE(textOf(u"voicemailCallStatus"_s), u"Preparing voicemail"_s);
        QTRY_COMPARE_WITH_TIMEOUT(textOf(u"voicemailCallStatus"_s), u"Playing voicemail"_s, 20000);
        render(u"control-playing"_s);
        QVERIFY(!shownTexts.isEmpty());
        QCOMPARE(shownTexts.first(), u"Preparing voicemail"_s);
        // The first text is the control's own and is skipped. For texts "Preparing voicemail",
        // "Playing voicemail" only the second is looked up among the published ones. The lookup is
        // retried because the label may hear of a change before this test's listener does.
        for (const QString &text : shownTexts.mid(1))
            QTRY_VERIFY2(published.contains(text), qPrintable(text + u" not in "_s + published.join(u", "_s)));
        QVERIFY(!shownTexts.contains(u"Voicemail dropped"_s) || published.contains(u"Voicemail dropped"_s));
        endAll();
    }

    // A drop played to its end is said once it is over (the call, and its status line, gone by
    // then), and the call's history entry says a message was dropped into it.
    void dropConfirmedAndInHistory() {
        auto call = answeredCallCore(*m_list, "dave");
        QVERIFY(call);
        m_list->setCurrentCallCore(call);
        // Taken while the call exists: it is the only link to the history entry once the call is
        // gone.
        const QString callId = call->getCallId();
        QVERIFY(!callId.isEmpty());
        const auto gui = handle(call);
        setCall(gui.get());
        const auto detach = qScopeGuard([&] { setCall(nullptr); });
        // Set up before the click so that the signal cannot be missed.
        QSignalSpy ended(m_drop.data(), &VoicemailDropCore::dropEnded);
        QVERIFY(ended.isValid());
        click(u"dropVoicemailButton"_s);
        // The message is twelve seconds long; the service then ends the call itself.
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 120000);
        // The signal carries the text to show and whether the drop succeeded.
        QCOMPARE(ended.at(0).at(0).toString(), u"Voicemail dropped"_s);
        QCOMPARE(ended.at(0).at(1).toBool(), true);
        QTRY_COMPARE_WITH_TIMEOUT(m_list->rowCount(), 0, 20000);
        // The list is already empty here; the extra wait shows that the end of the call does not
        // announce the same drop a second time.
        QTest::qWait(300);
        QCOMPARE(ended.count(), 1);

        // The call logs belong to the core, so both the search and the making of the history
        // object happen in the SDK thread. Without a matching id the result is null, which the
        // callers check.
        auto entryFor = [&](const QString &id) {
            return inSdk([&] {
                for (const auto &log : m_core->getCallLogs())
                    if (log && QString::fromStdString(log->getCallId()) == id)
                        return CallHistoryCore::create(log);
                return QSharedPointer<CallHistoryCore>();
            });
        };
        const auto entry = entryFor(callId);
        QVERIFY(entry);
        QCOMPARE(entry->voicemailDropText(), u"Voicemail dropped"_s);
        // A call no message was dropped into says nothing of it.
        auto other = answeredCallCore(*m_list, "erin");
        QVERIFY(other);
        // Read before endAll(), as for the first call. This call was never dropped into, so its
        // entry shows that the text comes from the drop and not from having a voicemail service.
        const QString otherId = other->getCallId();
        endAll();
        const auto plain = entryFor(otherId);
        QVERIFY(plain);
        QVERIFY(plain->voicemailDropText().isEmpty());
    }

    // Record, stop, upload, delete: the manage dialog's buttons reach the service; what the
    // dialog then shows is what the next state says.
    void manageDialog() {
        QVERIFY(QMetaObject::invokeMethod(dialog("managementDialog"), "open"));
        QTRY_VERIFY(dialog("managementDialog")->property("visible").toBool());
        QTRY_VERIFY(shown(u"voicemailMessageRadio1"_s));
        // The imported message is 12001 ms long; a length rounded down or to the nearest second
        // would say 12.
        QVERIFY(textOf(u"voicemailMessageRadio1"_s).endsWith(u" · 13 seconds"_s));
        QVERIFY(child(u"voicemailMessageRadio1"_s)->property("checked").toBool());
        QVERIFY(!shown(u"voicemailRoleNotice"_s));
        render(u"manage-dialog"_s);

        // Record into slot 2 and stop: a new message is listed in that slot.
        QQuickItem *slot = child(u"voicemailSlot"_s);
        slot->setProperty("value", 2);
        click(u"recordVoicemailButton"_s);
        // Waits for the service to say that it records, not for the button: the label and the
        // locked controls checked next all follow from that state.
        QTRY_VERIFY_WITH_TIMEOUT(state().value(u"recording"_s).toBool(), 10000);
        QTRY_COMPARE(textOf(u"recordVoicemailButton"_s), u"Stop recording"_s);
        QTRY_VERIFY(shown(u"voicemailRecordingCounter"_s));
        QVERIFY(!enabled(u"uploadVoicemailButton"_s));
        QVERIFY(!enabled(u"voicemailCampaignSelector"_s));
        QTRY_VERIFY(state().value(u"elapsedMs"_s).toLongLong() >= 1000);
        // The first two characters with the space mean exactly one second; "10 " or "12 " would
        // give "10" or "12". The wording after the number is left unchecked.
        QTRY_COMPARE(textOf(u"voicemailRecordingCounter"_s).left(2), u"1 "_s);
        render(u"manage-recording"_s);
        // The same button stops the recording; the message is listed in slot 2 once the service
        // has stored it.
        click(u"recordVoicemailButton"_s);
        QTRY_COMPARE_WITH_TIMEOUT(slotted(2).size(), 1, 10000);
        QTRY_COMPARE(textOf(u"recordVoicemailButton"_s), u"Record"_s);
        QTRY_VERIFY(shown(u"voicemailMessageRadio2"_s));

        // Upload a WAV into slot 4 through the file dialog's accepted file.
        const QString file = m_dir.filePath(u"upload.wav"_s);
        // One channel at 16000 Hz is 32000 bytes a second, so this file holds two seconds of
        // silence.
        QVERIFY(writeFileBytes(file, WavFixture::wav(1, 16000, WavFixture::silence(32000 * 2))));
        slot->setProperty("value", 4);
        QObject *files = dialog("fileDialog");
        // The file dialog is never opened: its chosen file is set and its accepted signal is
        // emitted by hand, which runs the control's handler just as a user's choice would.
        QVERIFY(files->setProperty("selectedFile", QUrl::fromLocalFile(file)));
        QVERIFY(QMetaObject::invokeMethod(files, "accepted"));
        QTRY_COMPARE_WITH_TIMEOUT(slotted(4).size(), 1, 10000);
        QTRY_VERIFY(shown(u"voicemailMessageRadio4"_s));

        // An upload the service refuses shows its error line.
        const QString bad = m_dir.filePath(u"bad.wav"_s);
        // Only the four letters that open a WAV file, with no format and no audio behind them, so
        // the service has to refuse it. The target is still slot 4, whose message must survive:
        // the delete below needs its button.
        QVERIFY(writeFileBytes(bad, QByteArray("RIFF")));
        QVERIFY(files->setProperty("selectedFile", QUrl::fromLocalFile(bad)));
        QVERIFY(QMetaObject::invokeMethod(files, "accepted"));
        QTRY_COMPARE_WITH_TIMEOUT(textOf(u"voicemailError"_s), u"Upload a PCM WAV of at most 60 seconds and 8 MiB."_s, 10000);
        QVERIFY(shown(u"voicemailError"_s));
        render(u"manage-error"_s);

        // Delete at once, without a question.
        click(u"voicemailDeleteMessage4"_s);
        QTRY_COMPARE_WITH_TIMEOUT(slotted(4).size(), 0, 10000);
        // The row must be gone altogether and not only hidden, so the item itself is looked up.
        QTRY_VERIFY(!child(u"voicemailMessageRadio4"_s));
        QVERIFY(QMetaObject::invokeMethod(dialog("managementDialog"), "close"));
        QTRY_VERIFY(!dialog("managementDialog")->property("visible").toBool());
    }

    // Create from text: the composer's text is synthesised into the slot; the notice comes once
    // the slot holds a new message, and the dialog closes.
    void createFromText() {
        QVERIFY(QMetaObject::invokeMethod(dialog("managementDialog"), "open"));
        QTRY_VERIFY(dialog("managementDialog")->property("visible").toBool());
        child(u"voicemailSlot"_s)->setProperty("value", 3);
        TtsComposerCore *tts = m_drop->tts();
        tts->setAvailable(true);
        click(u"createVoicemailFromTextButton"_s);
        QTRY_VERIFY(dialog("textDialog")->property("visible").toBool());
        QTRY_VERIFY_WITH_TIMEOUT(tts->voicesLoaded(), 20000); // loaded on opening
        QTRY_VERIFY(shown(u"ttsComposer"_s));
        // An edit during the synthesis cancels it: the save is no longer tracked, no notice.
        sim::SimAnswer slow;
        // Holds the first answer back for three seconds, so that the edit below falls inside the
        // running synthesis. A quick answer could fill the slot before the edit.
        slow.delayMs = 3000;
        m_platform.script().add("POST", u"/api/phone/v1/tts/drop-message"_s, slow, 1, true);
        tts->setText(u"A first text."_s);
        click(u"createVoicemailSaveButton"_s);
        QTRY_VERIFY(m_control->property("textSaveInFlight").toBool());
        QVERIFY(tts->busy());
        tts->setText(u"A first text, edited."_s);
        // After the edit the control has stopped waiting for the save, shows no notice of success,
        // and slot 3 is still empty; the composer itself says why.
        QTRY_VERIFY(!m_control->property("textSaveInFlight").toBool());
        QCOMPARE(textOf(u"voicemailNotice"_s), QString());
        QCOMPARE(tts->notice(), u"Text changed. Preview again."_s);
        QVERIFY(slotted(3).isEmpty());

        tts->setText(u"Sorry we missed you, we will call back."_s);
        // The label names the slot chosen in the manage dialog and is back to its resting text, so
        // the cancelled save no longer holds the button.
        QTRY_COMPARE(textOf(u"createVoicemailSaveButton"_s), u"Save to slot 3"_s);
        QTRY_VERIFY(enabled(u"createVoicemailSaveButton"_s));
        render(u"create-from-text"_s);
        click(u"createVoicemailSaveButton"_s);
        // Disabled while the save runs, so a second click cannot start another synthesis; the
        // count of requests at the end would show one.
        QTRY_VERIFY(!enabled(u"createVoicemailSaveButton"_s));
        QVERIFY(m_control->property("textSaveInFlight").toBool());
        // The slot is awaited first and the notice after it, since the notice may come only once
        // the message is really there.
        QTRY_COMPARE_WITH_TIMEOUT(slotted(3).size(), 1, 30000);
        QTRY_COMPARE(textOf(u"voicemailNotice"_s), u"Message saved to slot 3."_s);
        QTRY_VERIFY(!dialog("textDialog")->property("visible").toBool());
        QVERIFY(!m_control->property("textSaveInFlight").toBool());
        // The cancelled synthesis and the saved one.
        QTRY_COMPARE(m_platform.requestsTo(u"/api/phone/v1/tts/drop-message"_s).size(), 2);
        QVERIFY(slotted(3).size() == 1);
        render(u"manage-saved"_s);
        QVERIFY(QMetaObject::invokeMethod(dialog("managementDialog"), "close"));
    }

private:
    // Points at the list of statusFollowsTheStateMap while that test runs and is null otherwise,
    // in which case noteStatus() does nothing.
    QStringList *m_statusTexts = nullptr;

    // A campaign with no saved message: beside a call the control says so and leads to where a
    // message is made (it offered a selector that opened on nothing), and the dialog says how.
    void noMessageYet() {
        QQmlComponent component(m_engine.get());
        component.setData(kNoMessageStandIn, QUrl(u"qrc:/test/StandIn.qml"_s));
        std::unique_ptr<QObject> standIn(component.create());
        QVERIFY2(standIn, qPrintable(component.errorString()));
        QVERIFY(make(standIn.get()));
        auto call = answeredCallCore(*m_list, "frank");
        QVERIFY(call);
        const auto gui = handle(call);
        setCall(gui.get());
        const auto restore = qScopeGuard([&] {
            setCall(nullptr);
            make(m_drop.data());
            endAll();
        });
        QTRY_VERIFY(shown(u"voicemailControls"_s));
        QVERIFY(!shown(u"voicemailMessageSelector"_s));
        QVERIFY(!enabled(u"dropVoicemailButton"_s));
        QTRY_VERIFY(shown(u"voicemailAddMessageButton"_s));
        render(u"control-no-message"_s);
        click(u"voicemailAddMessageButton"_s);
        QTRY_VERIFY(dialog("managementDialog")->property("visible").toBool());
        QTRY_VERIFY(shown(u"voicemailNoMessages"_s));
        QVERIFY(textOf(u"voicemailNoMessages"_s).contains(u"upload a WAV, record it, or create it from text"_s));
        render(u"manage-no-message"_s);
        // Closed before its control goes: a modal dialog deleted while open kept its dimmer.
        QVERIFY(QMetaObject::invokeMethod(dialog("managementDialog"), "close"));
        QTRY_VERIFY(!dialog("managementDialog")->property("visible").toBool());
    }


    // The messages dialog opened and closed with its own buttons leaves the drop reachable:
    // the next click on "Drop voicemail" drops.
    void dropAfterTheDialog() {
        auto call = answeredCallCore(*m_list, "grace");
        QVERIFY(call);
        m_list->setCurrentCallCore(call);
        const auto gui = handle(call);
        setCall(gui.get());
        const auto restore = qScopeGuard([&] {
            setCall(nullptr);
            endAll();
        });
        click(u"manageVoicemailButton"_s);
        QTRY_VERIFY(dialog("managementDialog")->property("visible").toBool());
        click(u"voicemailManagementDialogClose"_s);
        QTRY_VERIFY(!dialog("managementDialog")->property("visible").toBool());
        QTRY_VERIFY(enabled(u"dropVoicemailButton"_s));
        click(u"dropVoicemailButton"_s);
        QTRY_COMPARE(textOf(u"voicemailCallStatus"_s), u"Preparing voicemail"_s);
    }

};

int main(int argc, char *argv[]) {
    return runWithApp<TestVoicemailDropControl>(argc, argv);
}

#include "tst_VoicemailDropControl.moc"
