/*
 * Runs a CoreModel in the SDK thread against simulated calls and injected chat, presence and
 * friend-list events, and compares what the model emits with what the core reports. A probe
 * listener and directly connected handlers append event names to two lists under one mutex; a
 * trace list keeps message texts, notifier calls and late announcements. The fixture must install
 * the notifier, handlers and probe before the core starts, or the first events would be missed.
 * Tests touch SDK objects inside inSdk() and read the results right after it, so they rely on it
 * waiting for its job. Qt Test runs the functions in declaration order on one shared core, so
 * accounts and settings left by one are seen by the next.
 */
#include "app/App.h"
#include "tool/notification/Notifier.h"
#include "model/auth/OIDCModel.h"
#include "model/auth/SecureStorage.h"
#include "model/core/CoreModel.h"
#include "model/history/SipStore.h"
#include "model/setting/SettingsModel.h"
#include "tests/support/CoreModelFixture.h"
#include "tests/support/CrossThreadSpy.h"
#include "tests/support/TestSupport.h"
#include "tests/support/AppProgram.h"

#include "sdk/TestControl.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QtTest>
#include <functional>

using namespace Qt::StringLiterals;
using State = tavrel::Call::State;

namespace {

// Everything the application would be told, in the SDK thread.
class RecordingNotifier : public Notifier {
public:
    // Only counts the call. init() sets the counter back to 0, so a test can compare it with 0 or
    // 1 directly.
    void notifyReceivedCall(const std::shared_ptr<tavrel::Call> &) override { ++calls; }
    // Traced as "notify:" and the texts of the messages, comma-separated.
    void notifyReceivedMessages(const std::shared_ptr<tavrel::ChatRoom> &room,
                                const std::list<std::shared_ptr<tavrel::ChatMessage>> &messages) override {
        // An empty list still gives an entry, the bare "notify:", which is how a test tells a call
        // with no messages from no call at all.
        QStringList texts;
        for (const auto &message : messages)
            texts << QString::fromStdString(message->getUtf8Text());
        // Holding the shared pointer keeps the room comparable after the callback has returned.
        lastRoom = room;
        if (trace)
            trace(u"notify:"_s + texts.join(u','));
    }
    // Atomic because the SDK thread increments it while the test thread polls it.
    std::atomic<int> calls{0};
    // Optional: the notifier checks it before use. The fixture sets it before the core starts, so
    // it is not changed while the SDK thread may call it.
    std::function<void(const QString &)> trace;
    std::shared_ptr<tavrel::ChatRoom> lastRoom; // written in the SDK thread, read after a sync
};

// A second core listener, registered after the core owner: it hears every callback in the
// order the core delivers them, which is the order the owner's signals must follow.
class ProbeListener : public tavrel::CoreListener {
public:
    // These pointers are borrowed from the test object. They must be set before the probe is added
    // to the core, because add() and traceFriendList() write through them without a check.
    QMutex *mutex = nullptr;
    QStringList *names = nullptr;
    // The text must equal the name given to watch() for the signal of the same event: the two
    // lists are compared string by string.
    void add(const char *name) {
        QMutexLocker lock(mutex);
        names->append(QString::fromLatin1(name));
    }
    // The overrides drop their arguments, as only the name and its place in the order count here.
    // A callback added to this class needs a matching watch() in initTestCase(), otherwise the
    // lists can no longer be equal when it fires.
    void onGlobalStateChanged(const std::shared_ptr<tavrel::Core> &, tavrel::GlobalState, const std::string &) override { add("globalStateChanged"); }
    void onConfiguringStatus(const std::shared_ptr<tavrel::Core> &, tavrel::ConfiguringState, const std::string &) override { add("configuringStatus"); }
    void onAccountAdded(const std::shared_ptr<tavrel::Core> &, const std::shared_ptr<tavrel::Account> &) override { add("accountAdded"); }
    void onAccountRemoved(const std::shared_ptr<tavrel::Core> &, const std::shared_ptr<tavrel::Account> &) override { add("accountRemoved"); }
    void onAccountRegistrationStateChanged(const std::shared_ptr<tavrel::Core> &, const std::shared_ptr<tavrel::Account> &,
                                           tavrel::RegistrationState, const std::string &) override { add("accountRegistrationStateChanged"); }
    void onDefaultAccountChanged(const std::shared_ptr<tavrel::Core> &, const std::shared_ptr<tavrel::Account> &) override { add("defaultAccountChanged"); }
    void onAuthenticationRequested(const std::shared_ptr<tavrel::Core> &, const std::shared_ptr<tavrel::AuthInfo> &, tavrel::AuthMethod) override { add("authenticationRequested"); }
    void onCallCreated(const std::shared_ptr<tavrel::Core> &, const std::shared_ptr<tavrel::Call> &) override { add("callCreated"); }
    void onCallStateChanged(const std::shared_ptr<tavrel::Core> &, const std::shared_ptr<tavrel::Call> &, State, const std::string &) override { add("callStateChanged"); }
    void onCallLogUpdated(const std::shared_ptr<tavrel::Core> &, const std::shared_ptr<tavrel::CallLog> &) override { add("callLogUpdated"); }
    void onCallEncryptionChanged(const std::shared_ptr<tavrel::Core> &, const std::shared_ptr<tavrel::Call> &, bool, const std::string &) override { add("callEncryptionChanged"); }
    void onCallStatsUpdated(const std::shared_ptr<tavrel::Core> &, const std::shared_ptr<tavrel::Call> &, const std::shared_ptr<const tavrel::CallStats> &) override { add("callStatsUpdated"); }
    void onDtmfReceived(const std::shared_ptr<tavrel::Core> &, const std::shared_ptr<tavrel::Call> &, int) override { add("dtmfReceived"); }
    void onTransferStateChanged(const std::shared_ptr<tavrel::Core> &, const std::shared_ptr<tavrel::Call> &, State) override { add("transferStateChanged"); }
    void onFirstCallStarted(const std::shared_ptr<tavrel::Core> &) override { add("firstCallStarted"); }
    void onLastCallEnded(const std::shared_ptr<tavrel::Core> &) override { add("lastCallEnded"); }
    void onConferenceStateChanged(const std::shared_ptr<tavrel::Core> &, const std::shared_ptr<tavrel::Conference> &, tavrel::Conference::State) override { add("conferenceStateChanged"); }
    void onAudioDevicesListUpdated(const std::shared_ptr<tavrel::Core> &) override { add("audioDevicesListUpdated"); }
    void onAudioDeviceChanged(const std::shared_ptr<tavrel::Core> &, const std::shared_ptr<tavrel::AudioDevice> &) override { add("audioDeviceChanged"); }
    void onEcCalibrationResult(const std::shared_ptr<tavrel::Core> &, int, int) override { add("ecCalibrationResult"); }
    void onLogCollectionUploadStateChanged(const std::shared_ptr<tavrel::Core> &, tavrel::LogCollectionUploadState,
                                           const std::string &) override { add("logCollectionUploadStateChanged"); }
    void onChatRoomRead(const std::shared_ptr<tavrel::Core> &, const std::shared_ptr<tavrel::ChatRoom> &) override { add("chatRoomRead"); }
    void onChatRoomStateChanged(const std::shared_ptr<tavrel::Core> &, const std::shared_ptr<tavrel::ChatRoom> &,
                                tavrel::ChatRoom::State) override { add("chatRoomStateChanged"); }
    void onConferenceInfoReceived(const std::shared_ptr<tavrel::Core> &, const std::shared_ptr<const tavrel::ConferenceInfo> &) override { add("conferenceInfoReceived"); }
    void onIsComposingReceived(const std::shared_ptr<tavrel::Core> &, const std::shared_ptr<tavrel::ChatRoom> &) override { add("isComposingReceived"); }
    void onMessageReceived(const std::shared_ptr<tavrel::Core> &, const std::shared_ptr<tavrel::ChatRoom> &,
                           const std::shared_ptr<tavrel::ChatMessage> &) override { add("messageReceived"); }
    void onMessagesReceived(const std::shared_ptr<tavrel::Core> &, const std::shared_ptr<tavrel::ChatRoom> &,
                            const std::list<std::shared_ptr<tavrel::ChatMessage>> &) override { add("messagesReceived"); }
    void onNewMessageReaction(const std::shared_ptr<tavrel::Core> &, const std::shared_ptr<tavrel::ChatRoom> &,
                              const std::shared_ptr<tavrel::ChatMessage> &,
                              const std::shared_ptr<const tavrel::ChatMessageReaction> &) override { add("newMessageReaction"); }
    void onReactionRemoved(const std::shared_ptr<tavrel::Core> &, const std::shared_ptr<tavrel::ChatRoom> &,
                           const std::shared_ptr<tavrel::ChatMessage> &, const std::shared_ptr<const tavrel::Address> &) override { add("reactionRemoved"); }
    void onNotifyPresenceReceivedForUriOrTel(const std::shared_ptr<tavrel::Core> &, const std::shared_ptr<tavrel::Friend> &,
                                             const std::string &, const std::shared_ptr<const tavrel::PresenceModel> &) override { add("notifyPresenceReceivedForUriOrTel"); }
    void onNotifyPresenceReceived(const std::shared_ptr<tavrel::Core> &, const std::shared_ptr<tavrel::Friend> &) override { add("notifyPresenceReceived"); }
    void onQrcodeFound(const std::shared_ptr<tavrel::Core> &, const std::string &) override { add("qrcodeFound"); }
    // Announced later by the owner, so traced apart from the in-order records. The probe
    // hears the report after the owner and adds a friend: the owner must still announce it.
    void onFriendListCreated(const std::shared_ptr<tavrel::Core> &, const std::shared_ptr<tavrel::FriendList> &list) override { traceFriendList(list); }
    // Creation and removal take the same path, since the owner is expected to announce both in the
    // same way.
    void onFriendListRemoved(const std::shared_ptr<tavrel::Core> &, const std::shared_ptr<tavrel::FriendList> &list) override { traceFriendList(list); }

    // Points to the list that also holds the chat outcomes, so "callback" can be placed before or
    // after the owner's "list" entry.
    QStringList *trace = nullptr;
    // Changes the list while the core's report is still running. With a list that holds "ann", the
    // owner must later announce "ann" and then "late"; a copy made during its own callback would
    // miss "late".
    void traceFriendList(const std::shared_ptr<tavrel::FriendList> &list) {
        auto late = tavrel::Friend::create();
        late->setName("late");
        list->addFriend(late);
        // QMutex is not recursive, so the lock is taken only after addFriend(): a record made from
        // within that call would otherwise block the SDK thread for good.
        QMutexLocker lock(mutex);
        trace->append(u"callback"_s);
    }
};

} // namespace

// The core owner's fan-out over the real SDK thread and the simulated network: every core
// callback becomes its signal in the SDK thread and in the core's order; outgoing outcomes
// are stored; blocked incoming calls are declined a turn later; auto-answer; bearer requests;
// received messages reach the notifier only for registered lines with chat on; reactions only
// with chat on; friend lists are announced later, with their friends.
class TestCoreModelEvents : public QObject, private CoreModelFixture {
    Q_OBJECT

private:
    // Shared because the core takes listeners as shared pointers. The same probe serves all tests
    // and is removed in cleanupTestCase().
    std::shared_ptr<ProbeListener> m_probe = std::make_shared<ProbeListener>();
    // App is given the address of this member, so the pointer must be cleared there before the
    // test object goes away.
    RecordingNotifier m_notifier;

    // Guards the three lists below, which are written in the SDK thread and read in the test
    // thread.
    QMutex m_mutex;
    QStringList m_callbacks;             // as the probe heard them
    QStringList m_signals;               // as the model emitted them
    QStringList m_trace;                 // chat outcomes and delayed friend lists, in order
    // Not reset by clearRecords(): a single emission from a wrong thread makes all later checks of
    // this counter fail too.
    std::atomic<int> m_offThread{0};     // signals emitted outside the SDK thread
    // Set by a handler in initTestCase() when a call announced as incoming has already left that
    // state. Only the blocked-call test clears and reads it.
    std::atomic<bool> m_declinedBeforeSignal{false};

    // Runs in the thread that emits, because watch() connects directly, so the current thread is
    // the emitter's. A mismatch is counted here and checked later by the test thread.
    void record(const QString &name) {
        if (QThread::currentThread() != App::getTavrelThread())
            ++m_offThread;
        QMutexLocker lock(&m_mutex);
        m_signals.append(name);
    }
    // In the SDK thread, so never between an owner's signal and the probe's callback of the
    // same event.
    void clearRecords() {
        inSdk([&] {
            QMutexLocker lock(&m_mutex);
            // All lists go in one locked step. If the clearing fell between a signal and its
            // callback, one list would keep an entry the other lacks, and settle() could never
            // succeed.
            m_callbacks.clear();
            m_signals.clear();
            m_trace.clear();
        });
    }
    // Shared by the signal handlers and the notifier, so the thread check covers calls to the
    // notifier as well.
    void trace(const QString &entry) {
        if (QThread::currentThread() != App::getTavrelThread())
            ++m_offThread;
        QMutexLocker lock(&m_mutex);
        m_trace.append(entry);
    }
    // Returns a copy made under the lock, so the caller can compare it while the SDK thread goes
    // on appending.
    QStringList traced() {
        QMutexLocker lock(&m_mutex);
        return m_trace;
    }
    // The configuration key is the negative of the argument: enabled = true writes 0, enabled =
    // false writes 1.
    void setChatEnabled(bool enabled) { setUiInt("disable_chat_feature", enabled ? 0 : 1); }
    // Also called from inside inSdk() jobs, for instance in messageNotification(). inSdk() must
    // therefore run a nested job in place; waiting for its own thread would never end.
    std::shared_ptr<tavrel::Address> address(const std::string &user) {
        return inSdk([&] { return m_core->interpretUrl("sip:" + user + "@example.com", false); });
    }
    // Messages from bob to the user, written "+text" (received) or "-text" (our own).
    std::list<std::shared_ptr<tavrel::ChatMessage>> messages(const QString &layout, const std::string &to) {
        std::list<std::shared_ptr<tavrel::ChatMessage>> list;
        const auto from = address("bob");
        const auto toAddress = address(to);
        // "+a -b +c" gives three messages in that order with the texts a, b and c, and only b is
        // marked as ours. mid(1) drops the sign, so each item needs one, and a text cannot contain
        // a space because spaces separate the items.
        for (const QString &item : layout.split(u' ', Qt::SkipEmptyParts))
            list.push_back(tavrel::TestControl::createChatMessage(from, toAddress, item.startsWith(u'-'),
                                                                  item.mid(1).toStdString()));
        return list;
    }
    // A line whose registration is off: the account exists but is never registered.
    std::shared_ptr<tavrel::Account> addSilentLine(const std::string &user) {
        // Returns null when the core refuses the account. Callers test the pointer before they
        // remove the line again.
        return inSdk([&] {
            auto params = m_core->createAccountParams();
            params->setIdentityAddress(m_core->interpretUrl("sip:" + user + "@example.com", false));
            params->setServerAddress(m_core->interpretUrl("sip:example.com;transport=tls", false));
            // Registration must be off in the parameters before the account is made from them. A
            // line that registered would have its messages announced, which the "line not
            // registered" rows rule out.
            params->enableRegister(false);
            auto account = m_core->createAccount(params);
            // addAccount() reports success as 0.
            return m_core->addAccount(account) == 0 ? account : nullptr;
        });
    }
    QStringList callbacks() {
        QMutexLocker lock(&m_mutex);
        return m_callbacks;
    }
    // callbacks() and emitted() lock separately, so an event may land between the two copies and
    // make them differ for a moment. Comparisons of the two therefore use QTRY_COMPARE, which
    // tries again.
    QStringList emitted() {
        QMutexLocker lock(&m_mutex);
        return m_signals;
    }
    // Waits until the core has nothing live and both records agree.
    void settle() {
        // The calls must be gone first: a live call can still produce state, log or statistics
        // events, and lists that agree now could grow again.
        QTRY_VERIFY(callsNb() == 0);
        QTRY_COMPARE(emitted(), callbacks());
    }
    // The party plays the far end. Tests keep the pointer to make it answer, refuse, send tones or
    // call in.
    std::shared_ptr<tavrel::SimulatedCallParty> party(const std::string &user) {
        std::shared_ptr<tavrel::SimulatedCallParty> p;
        inSdk([&] { p = tavrel::TestControl::party(m_core, user, "example.com"); });
        return p;
    }
    // Returns as soon as the invitation is made, without waiting for ringing. Tests poll stateOf()
    // for OutgoingRinging before they let the other side act.
    std::shared_ptr<tavrel::Call> dial(const std::string &user) {
        std::shared_ptr<tavrel::Call> call;
        inSdk([&] { call = m_core->inviteAddress(m_core->interpretUrl("sip:" + user + "@example.com", false)); });
        return call;
    }
    // Rebuilds the file path the store uses for this call: root directory, then the key made from
    // the local address and the call id, then ".json". It works after the call has ended, because
    // the caller's shared pointer keeps the call and its log available.
    QString outcomePath(const std::shared_ptr<tavrel::Call> &call) {
        QString path;
        inSdk([&] {
            const auto log = call->getCallLog();
            // The URI-only form leaves out a display name, which would change the key and so the
            // path.
            path = m_model->getSipStore()->rootDirectory() + u'/' +
                   CallHistory::SipStore::key(QString::fromStdString(log->getLocalAddress()->asStringUriOnly()),
                                              QString::fromStdString(log->getCallId())) +
                   u".json"_s;
        });
        return path;
    }
    // Writes to the [ui] section, where both the chat switch and auto_answer are read from, in the
    // SDK thread that uses the configuration.
    void setUiInt(const char *key, int value) {
        inSdk([&] { m_core->getConfig()->setInt("ui", key, value); });
    }

    // Args is deduced from the signal's type, so one helper fits signals of any signature and the
    // handler can ignore the values. The direct connection is essential: a queued one would run
    // later, losing both the emitter's thread and the order against the probe. With the model as
    // context object, the connection ends with the model.
    template <typename... Args>
    void watch(void (CoreModel::*signal)(Args...), const QString &name) {
        connect(m_model.get(), signal, m_model.get(), [this, name](Args...) { record(name); }, Qt::DirectConnection);
    }

private slots:
    void initTestCase() {
        // Creating and starting are two steps here. Between them the model exists but the core has
        // delivered nothing, which is the time to connect and register everything below.
        QVERIFY(createCoreModel(u"ruruevents"_s,
                                "[proxy_0]\nreg_identity=sip:alice@example.com\n"
                                "reg_proxy=sip:example.com;transport=tls\nreg_sendregister=1\n[ui]\nrc_version=10\n"));
        // Installed before the start, so that no announcement finds App without a notifier.
        App::getInstance()->setNotifier(&m_notifier);
        m_notifier.trace = [this](const QString &entry) { trace(entry); };
        // The probe gets its targets before it becomes a listener at the end of this function.
        m_probe->mutex = &m_mutex;
        m_probe->names = &m_callbacks;
        m_probe->trace = &m_trace;
        // One entry for each callback the probe records by name. The friend-list signals are left
        // out on purpose: they come later than their callback and would break the comparison of
        // the two lists, so they go to the trace further down.
        watch(&CoreModel::globalStateChanged, u"globalStateChanged"_s);
        watch(&CoreModel::configuringStatus, u"configuringStatus"_s);
        watch(&CoreModel::accountAdded, u"accountAdded"_s);
        watch(&CoreModel::accountRemoved, u"accountRemoved"_s);
        watch(&CoreModel::accountRegistrationStateChanged, u"accountRegistrationStateChanged"_s);
        watch(&CoreModel::defaultAccountChanged, u"defaultAccountChanged"_s);
        watch(&CoreModel::authenticationRequested, u"authenticationRequested"_s);
        watch(&CoreModel::callCreated, u"callCreated"_s);
        watch(&CoreModel::callStateChanged, u"callStateChanged"_s);
        watch(&CoreModel::callLogUpdated, u"callLogUpdated"_s);
        watch(&CoreModel::callEncryptionChanged, u"callEncryptionChanged"_s);
        watch(&CoreModel::callStatsUpdated, u"callStatsUpdated"_s);
        watch(&CoreModel::dtmfReceived, u"dtmfReceived"_s);
        watch(&CoreModel::transferStateChanged, u"transferStateChanged"_s);
        watch(&CoreModel::firstCallStarted, u"firstCallStarted"_s);
        watch(&CoreModel::lastCallEnded, u"lastCallEnded"_s);
        watch(&CoreModel::conferenceStateChanged, u"conferenceStateChanged"_s);
        watch(&CoreModel::audioDevicesListUpdated, u"audioDevicesListUpdated"_s);
        watch(&CoreModel::audioDeviceChanged, u"audioDeviceChanged"_s);
        watch(&CoreModel::ecCalibrationResult, u"ecCalibrationResult"_s);
        watch(&CoreModel::logCollectionUploadStateChanged, u"logCollectionUploadStateChanged"_s);
        watch(&CoreModel::chatRoomRead, u"chatRoomRead"_s);
        watch(&CoreModel::chatRoomStateChanged, u"chatRoomStateChanged"_s);
        watch(&CoreModel::conferenceInfoReceived, u"conferenceInfoReceived"_s);
        watch(&CoreModel::isComposingReceived, u"isComposingReceived"_s);
        watch(&CoreModel::messageReceived, u"messageReceived"_s);
        watch(&CoreModel::messagesReceived, u"messagesReceived"_s);
        watch(&CoreModel::newMessageReaction, u"newMessageReaction"_s);
        watch(&CoreModel::reactionRemoved, u"reactionRemoved"_s);
        watch(&CoreModel::notifyPresenceReceivedForUriOrTel, u"notifyPresenceReceivedForUriOrTel"_s);
        watch(&CoreModel::notifyPresenceReceived, u"notifyPresenceReceived"_s);
        watch(&CoreModel::qrcodeFound, u"qrcodeFound"_s);
        // Outcomes that have no callback of their own, traced with the notifier's calls.
        const auto direct = Qt::DirectConnection;
        // Direct here as well: the place of "unread" relative to the notifier's entry is part of
        // what the message tests compare.
        connect(m_model.get(), &CoreModel::unreadNotificationsChanged, m_model.get(), [this] { trace(u"unread"_s); }, direct);
        // A second handler on a watched signal. watch() records just the name for the order check,
        // while this one puts the text in the trace, next to the notifier's entries.
        connect(
            m_model.get(), &CoreModel::messageReceived, m_model.get(),
            [this](const auto &, const auto &, const std::shared_ptr<tavrel::ChatMessage> &message) {
                trace(u"messageReceived:"_s + QString::fromStdString(message->getUtf8Text()));
            },
            direct);
        connect(
            m_model.get(), &CoreModel::messagesReceived, m_model.get(),
            [this](const auto &, const auto &, const std::list<std::shared_ptr<tavrel::ChatMessage>> &list) {
                // Joined in the same way as in the notifier, so "+a -b +c" shows up as
                // "messagesReceived:a,c" and "notify:a,c" and both can be read side by side.
                QStringList texts;
                for (const auto &message : list)
                    texts << QString::fromStdString(message->getUtf8Text());
                trace(u"messagesReceived:"_s + texts.join(u','));
            },
            direct);
        // The entry holds the reaction's body, so a "+1" appears as "reaction:+1".
        connect(
            m_model.get(), &CoreModel::newMessageReaction, m_model.get(),
            [this](const auto &, const auto &, const auto &,
                   const std::shared_ptr<const tavrel::ChatMessageReaction> &reaction) {
                trace(u"reaction:"_s + QString::fromStdString(reaction->getBody()));
            },
            direct);
        // The entry names the user who withdrew the reaction, taken from the address in the
        // signal.
        connect(
            m_model.get(), &CoreModel::reactionRemoved, m_model.get(),
            [this](const auto &, const auto &, const auto &, const std::shared_ptr<const tavrel::Address> &who) {
                trace(u"reactionRemoved:"_s + QString::fromStdString(who->getUsername()));
            },
            direct);
        // Both signals have the same type, so one loop connects them. The entry does not say which
        // one fired; friendListIsAnnouncedLater() injects just one kind per row.
        for (auto signal : {&CoreModel::friendListCreated, &CoreModel::friendListRemoved})
            connect(m_model.get(), signal, m_model.get(), [this] { trace(u"list"_s); }, direct);
        for (auto signal : {&CoreModel::friendCreated, &CoreModel::friendRemoved})
            connect(
                m_model.get(), signal, m_model.get(),
                [this](const std::shared_ptr<tavrel::Friend> &contact) {
                    // The name tells the friends apart, which makes their order visible in the
                    // trace.
                    trace(u"friend:"_s + QString::fromStdString(contact->getName()));
                },
                direct);
        // Whether a blocked call is still ringing when its arrival is announced.
        connect(
            m_model.get(), &CoreModel::callStateChanged, m_model.get(),
            [this](const auto &, const std::shared_ptr<tavrel::Call> &call, State state, const auto &) {
                // Compares the state carried by the signal with the call's state at this moment.
                // If the model declined the call before it emitted, the signal would still say
                // IncomingReceived while the call had moved on, and the flag would be set.
                if (state == State::IncomingReceived && call->getState() != State::IncomingReceived)
                    m_declinedBeforeSignal = true;
            },
            Qt::DirectConnection);

        // Same job as start(): no event has been delivered yet.
        QVERIFY(startCoreModel([this] { m_model->getCore()->addListener(m_probe); }));
        // Ends at the first registration change, whichever state it carries. It shows that the
        // core runs and that its events reach the handlers before the first test begins.
        QTRY_VERIFY(emitted().contains(u"accountRegistrationStateChanged"_s));
    }

    // Nothing of the SDK thread may still run into a finished test function.
    void cleanup() { waitSdkIdle(); }

    void cleanupTestCase() {
        // Listener and notifier are detached before the core stops, so events of the shutdown do
        // not reach them. The removal runs in the SDK thread, where no callback to the probe can
        // be under way.
        inSdk([&] { m_core->removeListener(m_probe); });
        App::getInstance()->setNotifier(nullptr);
        stopCoreModel();
    }

    // Qt Test calls this before each test function and again before each data row. Tests may
    // therefore leave auto-answer on or new calls blocked, but other settings they change, such as
    // notifications_allowed, they must put back themselves.
    void init() {
        m_notifier.calls = 0;
        setUiInt("auto_answer", 0);
        App::getInstance()->getUpdateCallPolicy()->newCallsBlocked = false;
    }

    // The start itself: the global state and the registration arrive as signals, in order.
    void startEventsAreForwardedInOrder() {
        // Runs first, before clearRecords() is called anywhere, so both lists still hold
        // everything since the start. Registration may still be going on, hence the repeated
        // comparison.
        QTRY_COMPARE(emitted(), callbacks());
        // Two empty lists would be equal as well, so a name that the start must produce is asked
        // for explicitly.
        QVERIFY(emitted().contains(u"globalStateChanged"_s));
        QCOMPARE(m_offThread.load(), 0);
    }

    // A call with every call-level event: each callback gives its signal, in the SDK thread
    // and in the core's order.
    void callEventsAreForwardedInOrder() {
        // Drops what earlier tests recorded, so that the names looked for at the end must come
        // from this call.
        clearRecords();
        auto bob = party("bob");
        auto call = dial("bob");
        QVERIFY(call);
        // The other side may answer only once the call has reached it.
        QTRY_COMPARE(stateOf(call), State::OutgoingRinging);
        inSdk([&] { bob->answer(); });
        QTRY_COMPARE(stateOf(call), State::StreamsRunning);
        // Requests the events that a plain call is not relied on to give: statistics, encryption,
        // a tone, echo calibration and a device reload. The list at the end of the test demands
        // their names.
        inSdk([&] {
            tavrel::TestControl::fireStatsUpdated(call, 64, 64, 0, 0, 2, 0.05f);
            tavrel::TestControl::fireEncryptionChanged(call, tavrel::MediaEncryption::SRTP, "", {}, "", false);
            bob->sendDtmf('5', true);
            m_core->startEchoCancellerCalibration();
            m_core->reloadSoundDevices();
        });
        // The tone travels through the simulated network and arrives in a later turn. Hanging up
        // before it is heard could end the call first and lose it.
        QTRY_VERIFY(emitted().contains(u"dtmfReceived"_s));
        inSdk([&] { call->terminate(); });
        settle();

        // settle() has already compared the order. This loop shows that each kind of event really
        // happened, because a name missing from both lists would go unnoticed there. QVERIFY2
        // prints the one that is absent.
        const QStringList seen = emitted();
        for (const QString &name : {u"callCreated"_s, u"firstCallStarted"_s, u"callStateChanged"_s, u"callStatsUpdated"_s,
                                    u"callEncryptionChanged"_s, u"dtmfReceived"_s, u"ecCalibrationResult"_s,
                                    u"audioDevicesListUpdated"_s, u"callLogUpdated"_s, u"lastCallEnded"_s})
            QVERIFY2(seen.contains(name), qPrintable(name));
        QCOMPARE(m_offThread.load(), 0);
    }

    // Account presence follows the number of calls: Busy while a call is left, Online once
    // the last one is gone, asked at every call state change.
    void presenceFollowsTheCalls() {
        // A mutex of its own, because the handler below fills the local list in the SDK thread
        // while this function reads it.
        QMutex guard;
        QList<TavrelEnums::Presence> asked;
        const auto connection = connect(
            m_model.get(), &CoreModel::accountsPresenceRequested, m_model.get(),
            [&](TavrelEnums::Presence presence) {
                QMutexLocker lock(&guard);
                asked << presence;
            },
            Qt::DirectConnection);
        auto bob = party("bob");
        auto call = dial("bob");
        QVERIFY(call);
        QTRY_COMPARE(stateOf(call), State::OutgoingRinging);
        inSdk([&] { bob->answer(); });
        QTRY_COMPARE(stateOf(call), State::StreamsRunning);
        {
            // The block ends the lock before the call is terminated. Terminating emits the signal
            // again, and the handler would wait for this mutex while inSdk() waits for the
            // handler.
            QMutexLocker lock(&guard);
            QVERIFY(!asked.isEmpty());
            // Requests repeat at each state change, so only the latest one is compared, not their
            // number.
            QCOMPARE(int(asked.last()), int(TavrelEnums::Presence::Busy));
        }
        inSdk([&] { call->terminate(); });
        settle();
        // Disconnecting in the SDK thread means the handler cannot be running at that moment.
        // After that nothing refers to the local list and mutex, which end with this function.
        inSdk([&] { disconnect(connection); });
        QMutexLocker lock(&guard);
        // settle() has waited for the number of calls to drop to 0, so the last request must
        // belong to the state without calls.
        QCOMPARE(int(asked.last()), int(TavrelEnums::Presence::Online));
    }

    // An upload report keeps its state and text.
    void logUploadStateIsForwarded() {
        clearRecords();
        // Starts at a value that stands for "nothing reported", so the wait below ends only after
        // the handler has run.
        std::atomic<int> state{-1};
        QString info;
        QMutex infoMutex;
        auto connection = connect(
            m_model.get(), &CoreModel::logCollectionUploadStateChanged, m_model.get(),
            [&](const auto &, tavrel::LogCollectionUploadState s, const std::string &text) {
                // The text is stored before the state and under the lock. Once the waiting test
                // sees the state, locking the mutex gives it the finished text.
                QMutexLocker lock(&infoMutex);
                info = QString::fromStdString(text);
                state = int(s);
            },
            Qt::DirectConnection);
        inSdk([&] {
            tavrel::TestControl::injectLogCollectionUploadState(m_core, tavrel::LogCollectionUploadState::Delivered,
                                                                "https://logs.example.com/1");
        });
        QTRY_COMPARE(state.load(), int(tavrel::LogCollectionUploadState::Delivered));
        // Removed in the SDK thread before the locals captured by reference go out of scope.
        inSdk([&] { disconnect(connection); });
        {
            QMutexLocker lock(&infoMutex);
            QCOMPARE(info, u"https://logs.example.com/1"_s);
        }
        // The injected report must also appear in both lists, at the same place.
        QTRY_COMPARE(emitted(), callbacks());
        QCOMPARE(m_offThread.load(), 0);
    }

    // The first remaining account becomes the default before accountRemoved is emitted.
    void removingTheDefaultAccountPicksAnother() {
        // The count of accountRemoved further down starts from here, so earlier removals must not
        // be in the list.
        clearRecords();
        std::shared_ptr<tavrel::Account> defaultAfter, second;
        inSdk([&] {
            auto params = m_core->createAccountParams();
            params->setIdentityAddress(m_core->interpretUrl("sip:carol@example.com", false));
            params->setServerAddress(m_core->interpretUrl("sip:example.com;transport=tls", false));
            second = m_core->createAccount(params);
            QCOMPARE(m_core->addAccount(second), 0);
        });
        // The second account has to be in place before the default one goes, or there would be
        // nothing to pick.
        QTRY_VERIFY(emitted().contains(u"accountAdded"_s));
        std::shared_ptr<tavrel::Account> first;
        inSdk([&] {
            // Looked up and removed in one job, so the default cannot change in between. The
            // pointer is kept because its parameters are needed to bring the account back.
            first = m_core->getDefaultAccount();
            m_core->removeAccount(first);
        });
        QTRY_VERIFY(emitted().contains(u"accountRemoved"_s));
        // Read once accountRemoved has been recorded. With the old default gone, the second
        // account is the only one left to choose.
        inSdk([&] { defaultAfter = m_core->getDefaultAccount(); });
        QCOMPARE(defaultAfter, second);
        QTRY_COMPARE(emitted(), callbacks());
        // Back to one account, alice, the default.
        inSdk([&] {
            // A new account is made from a copy of the old parameters. It is added before the
            // second one is removed, so there is an account to become the default when that one
            // goes.
            QCOMPARE(m_core->addAccount(m_core->createAccount(first->getParams()->clone())), 0);
            m_core->removeAccount(second);
        });
        // Counts from the clearRecords() at the top: the first removal took the old default, the
        // second takes the temporary account.
        QTRY_VERIFY(emitted().count(u"accountRemoved"_s) == 2);
        settle();
    }

    void outgoingOutcomeIsStored_data() {
        // 486 and 603 are the SIP answers for busy and declined. An answered call has no refusal
        // to store, so its expected code is 0 and "connected" tells it apart.
        QTest::addColumn<int>("refuseCode"); // 0: answered, then hung up by us
        QTest::addColumn<int>("storedCode");
        QTest::addColumn<bool>("connected");
        QTest::newRow("busy") << 486 << 486 << false;
        QTest::newRow("declined") << 603 << 603 << false;
        QTest::newRow("answered") << 0 << 0 << true;
    }
    // Drives one outgoing call to each kind of end, then reads back the record written for it. The
    // code comes from the other side's refusal, "connected" from whether the call was ever
    // answered.
    void outgoingOutcomeIsStored() {
        QFETCH(int, refuseCode);
        QFETCH(int, storedCode);
        QFETCH(bool, connected);
        auto dave = party("dave");
        auto call = dial("dave");
        QVERIFY(call);
        // Both branches act on a ringing call, so a refusal always ends a call that was never
        // connected.
        QTRY_COMPARE(stateOf(call), State::OutgoingRinging);
        if (refuseCode) {
            inSdk([&] { dave->refuse(refuseCode); });
        } else {
            inSdk([&] { dave->answer(); });
            QTRY_COMPARE(stateOf(call), State::StreamsRunning);
            inSdk([&] { call->terminate(); });
        }
        // The outcome is not final before the call has ended, so the file is read only when no
        // call is left and the records agree.
        settle();
        // The outcome files are encrypted at rest.
        QByteArray stored;
        // An exception is turned into a failure that names the path; left uncaught it would end
        // the whole test run.
        try {
            stored = SecureStorage::readEncrypted(outcomePath(call));
        } catch (const std::exception &) {
            QFAIL(qPrintable(u"unreadable %1"_s.arg(outcomePath(call))));
        }
        // Text that is not valid JSON gives an empty object, which reads as code 0 and connected
        // false. That fails the refused rows on the code and the answered row on "connected".
        const QJsonObject entry = QJsonDocument::fromJson(stored).object();
        QCOMPARE(entry.value(u"code"_s).toInt(), storedCode);
        QCOMPARE(entry.value(u"connected"_s).toBool(), connected);
    }

    // The store keeps outgoing calls only.
    void incomingCallIsNotStored() {
        // The incoming counterpart: it looks for a file where an outgoing call would have left
        // one.
        auto erin = party("erin");
        std::shared_ptr<tavrel::Call> call;
        inSdk([&] { erin->call("alice", "example.com"); });
        QTRY_VERIFY(callsNb() == 1);
        inSdk([&] {
            // Exactly one call is live, so the front one is erin's. The pointer is kept beyond the
            // end of the call, because outcomePath() needs its log.
            call = m_core->getCalls().front();
            call->decline(tavrel::Reason::Declined);
        });
        settle();
        // Checked after settle(), when the call is over and a record would be due. The path
        // follows the store's own naming, so a missing file means nothing was kept for this call.
        QVERIFY(!QFile::exists(outcomePath(call)));
    }

    // While new calls are blocked, an incoming call is announced by callStateChanged, then
    // declined with 603 in a later turn; neither auto-answer nor the notifier sees it.
    void blockedIncomingCallIsDeclinedLater() {
        // Set from the start, so the call arrives while blocking is in force. init() lifts it
        // again before the next test.
        App::getInstance()->getUpdateCallPolicy()->newCallsBlocked = true;
        // Auto-answer is turned on deliberately: blocking has to win over it.
        setUiInt("auto_answer", 1);
        m_declinedBeforeSignal = false;
        clearRecords();
        auto frank = party("frank");
        inSdk([&] { frank->call("alice", "example.com"); });
        // The answer is checked at the caller's end, and polled because the decline comes in a
        // later turn than the arrival.
        QTRY_COMPARE(frank->lastFinalResponse(), 603);
        settle();
        QVERIFY(emitted().contains(u"callStateChanged"_s));
        // Still false means the call was in its incoming state when the signal ran, so the handler
        // in initTestCase() saw nothing out of order.
        QVERIFY(!m_declinedBeforeSignal);
        QCOMPARE(m_notifier.calls.load(), 0);
    }

    // The call is taken only if auto-answer is on, the called account allows notifications and no
    // other call exists. Each of the other rows breaks exactly one of these conditions.
    void autoAnswer_data() {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("notificationsAllowed");
        QTest::addColumn<bool>("otherCall");
        QTest::addColumn<bool>("answered");
        QTest::newRow("off") << false << true << false << false;
        QTest::newRow("on") << true << true << false << true;
        QTest::newRow("on, account notifications off") << true << false << false << false;
        QTest::newRow("on, another call running") << true << true << true << false;
    }
    void autoAnswer() {
        QFETCH(bool, enabled);
        QFETCH(bool, notificationsAllowed);
        QFETCH(bool, otherCall);
        QFETCH(bool, answered);
        setUiInt("auto_answer", enabled ? 1 : 0);
        // Settings of one account live in a section named "ui_" followed by its address. init()
        // does not reset this one, so the last line of the test does.
        inSdk([&] { m_core->getConfig()->setBool("ui_sip:alice@example.com", "notifications_allowed", notificationsAllowed); });
        // Starts before the call comes in, because the reason for taking or leaving the call is
        // logged as it arrives.
        LogCapture logs;
        std::shared_ptr<tavrel::Call> running;
        auto gina = party("gina");
        // An outgoing call that is merely ringing is enough to count as another call; hank never
        // has to answer.
        if (otherCall) {
            auto hank = party("hank");
            running = dial("hank");
            QTRY_COMPARE(stateOf(running), State::OutgoingRinging);
        }
        inSdk([&] { gina->call("alice", "example.com"); });
        QTRY_COMPARE(callsNb(), otherCall ? 2 : 1);
        std::shared_ptr<tavrel::Call> incoming;
        // The newest call is at the back. With hank's call present the list holds two, hank's in
        // front and gina's behind it.
        inSdk([&] { incoming = m_core->getCalls().back(); });
        if (answered) {
            QTRY_VERIFY(stateOf(incoming) == State::StreamsRunning);
            // A call that is answered automatically is not announced as well: the notifier is told
            // only when the user has to act.
            QCOMPARE(m_notifier.calls.load(), 0);
            QCOMPARE(logs.count(QtInfoMsg, u"Auto answer is enabled, accepting incoming call"_s), 1);
        } else {
            // Wait for the notifier first, as the checks below are meaningful only after the model
            // has decided to let the call ring.
            QTRY_COMPARE(m_notifier.calls.load(), 1);
            QCOMPARE(stateOf(incoming), State::IncomingReceived);
            QCOMPARE(logs.count(QtInfoMsg, u"accepting incoming call"_s), 0);
            // When a condition other than the switch itself prevents the answer, the log names it.
            // The row with auto-answer off has no such message to look for.
            if (otherCall)
                QCOMPARE(logs.count(QtInfoMsg, u"another call is running"_s), 1);
            if (!notificationsAllowed)
                QCOMPARE(logs.count(QtInfoMsg, u"notifications are disabled for the called account"_s), 1);
        }
        inSdk([&] { m_core->terminateAllCalls(); });
        settle();
        inSdk([&] { m_core->getConfig()->setBool("ui_sip:alice@example.com", "notifications_allowed", true); });
    }

    // Asked directly while calls are blocked: the acceptance is logged, the call is not taken.
    void autoAnswerRefusedWhileBlocked() {
        // init() has left auto-answer off and calls unblocked, so this call rings and is announced
        // in the normal way.
        auto ivan = party("ivan");
        inSdk([&] { ivan->call("alice", "example.com"); });
        QTRY_VERIFY(m_notifier.calls.load() == 1);
        setUiInt("auto_answer", 1);
        // Blocked only now: a call arriving while blocking is on would be declined, and there
        // would be none to pass to autoAnswer().
        App::getInstance()->getUpdateCallPolicy()->newCallsBlocked = true;
        LogCapture logs;
        // Starts as true, so that false afterwards can only come from the model.
        bool result = true;
        inSdk([&] { result = m_model->autoAnswer(m_core->getCalls().front()); });
        QVERIFY(!result);
        QCOMPARE(logs.count(QtInfoMsg, u"Auto answer is enabled, accepting incoming call"_s), 1);
        QCOMPARE(stateOf(m_core->getCalls().front()), State::IncomingReceived);
        inSdk([&] { m_core->terminateAllCalls(); });
        settle();
    }

    // Only a bearer request that names a server starts a connection, so one row fails on the
    // method and one on the server.
    void authenticationRequest_data() {
        QTest::addColumn<int>("method");
        QTest::addColumn<QString>("server");
        QTest::addColumn<bool>("connection");
        QTest::newRow("digest") << int(tavrel::AuthMethod::HttpDigest) << u"https://id.example.com"_s << false;
        QTest::newRow("bearer without server") << int(tavrel::AuthMethod::Bearer) << QString() << false;
        QTest::newRow("bearer with server") << int(tavrel::AuthMethod::Bearer) << u"https://id.example.com"_s << true;
    }
    void authenticationRequest() {
        QFETCH(int, method);
        QFETCH(QString, server);
        QFETCH(bool, connection);
        QStringList order;
        // The list needs no mutex: it is written only while the inSdk() job below runs and read
        // after that job has returned.
        const auto a = connect(m_model.get(), &CoreModel::timeoutTimerStarted, m_model.get(),
                               [&] { order << u"started"_s; }, Qt::DirectConnection);
        const auto b = connect(m_model.get(), &CoreModel::authenticationRequested, m_model.get(),
                               [&] { order << u"requested"_s; }, Qt::DirectConnection);
        int before = 0, after = 0;
        inSdk([&] {
            // Connections are children of the model and those of earlier rows may still be there,
            // so only the difference is compared.
            before = m_model->findChildren<OIDCModel *>().size();
            auto info = tavrel::AuthInfo::create("zoe", "", "", "", "realm", "example.com");
            info->setAuthorizationServer(server.toStdString());
            // Calls the model's handler directly, past the core, so the probe hears nothing and
            // the model's list gains an entry without a partner. A test that compares both lists
            // after this one has to call clearRecords() first.
            m_model->onAuthenticationRequested(m_core, info, tavrel::AuthMethod(method));
            after = m_model->findChildren<OIDCModel *>().size();
        });
        // In the SDK thread: no emission is then running into this function's locals.
        inSdk([&] {
            disconnect(a);
            disconnect(b);
        });
        QCOMPARE(after - before, connection ? 1 : 0);
        // The timer has to be running before the request is announced, so "started" comes first.
        // Without a connection there is no timer and only the request is seen.
        const QStringList expected = connection ? QStringList{u"started"_s, u"requested"_s} : QStringList{u"requested"_s};
        QCOMPARE(order, expected);
    }

    // Running connections report their remaining milliseconds; a failure relays the error
    // and times the connection out; forceOidcTimeout stops every running one.
    void oidcRelay() {
        QList<int> remaining;
        QStringList failures;
        // The stop signal is emitted in the SDK thread and counted from this one, which is why it
        // gets a cross-thread spy and the two handlers below do not.
        CrossThreadSpy stopped(m_model.get(), &CoreModel::timeoutTimerStopped);
        QVERIFY(stopped.isValid());
        const auto a = connect(m_model.get(), &CoreModel::oidcRemainingTimeBeforeTimeoutChanged, m_model.get(),
                               [&](int ms) { remaining << ms; }, Qt::DirectConnection);
        const auto b = connect(m_model.get(), &CoreModel::oidcRequestFailed, m_model.get(),
                               [&](const QString &e) { failures << e; }, Qt::DirectConnection);
        LogCapture logs;
        // The configured issuer is a loopback server that accepts and never answers: the
        // connections wait in discovery for as long as the test needs them.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        // listen() was given no port, so the system picks a free one, and the address can be built
        // only afterwards.
        const std::string issuer = "https://127.0.0.1:" + std::to_string(silent.serverPort());
        inSdk([&] {
            // The issuer has to be configured before the requests below create their connections.
            m_core->getConfig()->setString("app", OIDCModel::IssuerKey, issuer);
            m_model->forceOidcTimeout(); // earlier tests' connections
            auto info = tavrel::AuthInfo::create("yan", "", "", "", "realm", "example.com");
            info->setAuthorizationServer(issuer);
            m_model->onAuthenticationRequested(m_core, info, tavrel::AuthMethod::Bearer);
            // A second request with another user name gives a second connection. Two are needed to
            // show that the failure of one leaves the other running.
            auto other = info->clone();
            other->setUsername("xia");
            m_model->onAuthenticationRequested(m_core, other, tavrel::AuthMethod::Bearer);
        });
        // Stops caused by the clean-up above have to be part of the starting count, otherwise the
        // +1 and +2 further down would be off.
        stopped.settle();
        const int stoppedBefore = int(stopped.size());
        // Each running connection reports once, so two connections give two values.
        inSdk([&] { m_model->refreshOidcRemainingTime(); });
        QCOMPARE(remaining.size(), 2);
        for (int ms : remaining)
            QVERIFY2(ms > 0 && ms <= OIDCModel::TimeoutMs, qPrintable(QString::number(ms)));

        inSdk([&] {
            for (OIDCModel *model : m_model->findChildren<OIDCModel *>()) {
                // Stopped connections may still be children of the model, so the first running one
                // is picked. The break leaves the other one alone.
                if (model->isTimerRunning()) {
                    emit model->requestFailed(u"E-broken"_s);
                    break;
                }
            }
        });
        // No waiting needed: the failure was emitted and relayed within the job that has just
        // returned.
        QCOMPARE(failures, QStringList{u"E-broken"_s});
        QTRY_COMPARE(stopped.size(), stoppedBefore + 1);
        QCOMPARE(logs.count(QtWarningMsg, u"E-broken"_s), 1);
        // Emptied so that the next refresh can be counted by itself: one of the two connections is
        // left.
        remaining.clear();
        inSdk([&] { m_model->refreshOidcRemainingTime(); });
        QCOMPARE(remaining.size(), 1);

        // forceOidcTimeout is a signal; emit only marks that, and the plain call earlier in this
        // test does the same. It stops the second connection, which brings the total to two above
        // the starting count.
        inSdk([&] { emit m_model->forceOidcTimeout(); });
        QTRY_COMPARE(stopped.size(), stoppedBefore + 2);
        remaining.clear();
        inSdk([&] { m_model->refreshOidcRemainingTime(); });
        // With no connection running, a refresh reports nothing.
        QVERIFY(remaining.isEmpty());
        // The handlers refer to local lists, so they go before the function returns, in the thread
        // that would call them.
        inSdk([&] {
            disconnect(a);
            disconnect(b);
        });
    }

    // Chat, scheduled-conference, presence and QR-code events: each callback gives its signal
    // with its own arguments, in the SDK thread and in the core's order.
    void chatAndPresenceEventsAreForwardedInOrder() {
        // Messages and reactions are passed on only with chat on. With it off their callbacks
        // would have no signal and the lists would differ.
        setChatEnabled(true);
        // Also drops the requests that the authentication tests sent past the core, for which the
        // probe has no entry.
        clearRecords();
        std::shared_ptr<tavrel::ChatRoom> room;
        std::shared_ptr<tavrel::Friend> contact;
        std::shared_ptr<const tavrel::ConferenceInfo> info;
        std::shared_ptr<const tavrel::PresenceModel> presence;
        std::atomic<int> state{-1};
        QString qrcode, uriOrTel;
        // Guards the values below, which the handlers store in the SDK thread and the checks at
        // the end read in this one.
        QMutex argsMutex;
        std::shared_ptr<tavrel::ChatRoom> roomSeen;
        std::shared_ptr<tavrel::Friend> contactSeen;
        std::shared_ptr<const tavrel::ConferenceInfo> infoSeen;
        std::shared_ptr<const tavrel::PresenceModel> presenceSeen;
        const auto direct = Qt::DirectConnection;
        // The handles are collected so that all the handlers can be removed in one job before the
        // locals they refer to end.
        const QList<QMetaObject::Connection> connections{
            connect(
                m_model.get(), &CoreModel::chatRoomStateChanged, m_model.get(),
                [&](const auto &, const std::shared_ptr<tavrel::ChatRoom> &r, tavrel::ChatRoom::State s) {
                    QMutexLocker lock(&argsMutex);
                    roomSeen = r;
                    state = int(s);
                },
                direct),
            connect(
                m_model.get(), &CoreModel::conferenceInfoReceived, m_model.get(),
                [&](const auto &, const std::shared_ptr<const tavrel::ConferenceInfo> &i) {
                    QMutexLocker lock(&argsMutex);
                    infoSeen = i;
                },
                direct),
            connect(
                m_model.get(), &CoreModel::notifyPresenceReceivedForUriOrTel, m_model.get(),
                [&](const auto &, const std::shared_ptr<tavrel::Friend> &f, const std::string &uri,
                    const std::shared_ptr<const tavrel::PresenceModel> &p) {
                    QMutexLocker lock(&argsMutex);
                    contactSeen = f;
                    uriOrTel = QString::fromStdString(uri);
                    presenceSeen = p;
                },
                direct),
            connect(
                m_model.get(), &CoreModel::qrcodeFound, m_model.get(),
                [&](const auto &, const std::string &text) {
                    QMutexLocker lock(&argsMutex);
                    qrcode = QString::fromStdString(text);
                },
                direct),
        };
        const auto alice = address("alice");
        const auto bob = address("bob");
        const auto received = messages(u"+one +two +three"_s, "alice");
        // One job injects the events in exactly the order of the expected list below.
        inSdk([&] {
            using TC = tavrel::TestControl;
            room = TC::createChatRoom(alice, bob);
            contact = tavrel::Friend::create();
            info = tavrel::ConferenceInfo::create();
            presence = tavrel::PresenceModel::create();
            TC::injectIsComposingReceived(m_core, room);
            TC::injectMessageReceived(m_core, room, received.front());
            // The first message was injected alone, so the batch is made of the rest: "two" and
            // "three".
            TC::injectMessagesReceived(m_core, room, {std::next(received.begin()), received.end()});
            TC::injectNewMessageReaction(m_core, room, received.front(), TC::createReaction(bob, "+1"));
            TC::injectReactionRemoved(m_core, room, received.front(), bob);
            TC::injectChatRoomRead(m_core, room);
            TC::injectChatRoomStateChanged(m_core, room, tavrel::ChatRoom::State::Terminated);
            TC::injectConferenceInfoReceived(m_core, info);
            TC::injectNotifyPresenceReceivedForUriOrTel(m_core, contact, "tel:+4930123456", presence);
            TC::injectNotifyPresenceReceived(m_core, contact);
            TC::injectQrcodeFound(m_core, "sip:bob@example.com");
        });
        const QStringList expected{u"isComposingReceived"_s,
                                   u"messageReceived"_s,
                                   u"messagesReceived"_s,
                                   u"newMessageReaction"_s,
                                   u"reactionRemoved"_s,
                                   u"chatRoomRead"_s,
                                   u"chatRoomStateChanged"_s,
                                   u"conferenceInfoReceived"_s,
                                   u"notifyPresenceReceivedForUriOrTel"_s,
                                   u"notifyPresenceReceived"_s,
                                   u"qrcodeFound"_s};
        // The QR code is injected last, so once the probe has it the earlier events have been
        // reported too.
        QTRY_VERIFY(callbacks().contains(u"qrcodeFound"_s));
        QTRY_COMPARE(emitted(), callbacks());
        // Unrelated events, such as a registration change, may fall in between. They are filtered
        // out, and what is left must match in order and number, so a signal emitted twice fails as
        // well.
        QStringList ours = emitted();
        ours.removeIf([&](const QString &name) { return !expected.contains(name); });
        QCOMPARE(ours, expected);
        QCOMPARE(m_offThread.load(), 0);
        // Done before argsMutex is locked: a handler waiting for that mutex would hold up the SDK
        // thread, and this job could then never run.
        inSdk([&] {
            for (const auto &connection : connections)
                disconnect(connection);
        });
        QMutexLocker lock(&argsMutex);
        // Shared pointers compare by identity, so the signal has to carry the very object that was
        // injected, not an equal copy.
        QCOMPARE(roomSeen, room);
        QCOMPARE(state.load(), int(tavrel::ChatRoom::State::Terminated));
        QCOMPARE(infoSeen, info);
        QCOMPARE(contactSeen, contact);
        QCOMPARE(uriOrTel, u"tel:+4930123456"_s);
        QCOMPARE(presenceSeen, presence);
        QCOMPARE(qrcode, u"sip:bob@example.com"_s);
    }

    void messageNotification_data() {
        // An empty trace means nothing was announced. The log column separates a line that is not
        // registered from chat being off or a message of our own, which are dropped without that
        // text.
        QTest::addColumn<bool>("chatEnabled");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("message"); // "+text" received, "-text" our own
        QTest::addColumn<QStringList>("trace");
        QTest::addColumn<bool>("notRegisteredLog");
        QTest::newRow("received on a registered line")
            << true << u"alice"_s << u"+hello"_s
            << QStringList{u"unread"_s, u"notify:hello"_s, u"messageReceived:hello"_s} << false;
        QTest::newRow("chat off") << false << u"alice"_s << u"+hello"_s << QStringList() << false;
        QTest::newRow("no line for the address") << true << u"nobody"_s << u"+hello"_s << QStringList() << true;
        QTest::newRow("line not registered") << true << u"silent"_s << u"+hello"_s << QStringList() << true;
        QTest::newRow("our own message") << true << u"alice"_s << u"-hello"_s << QStringList() << false;
    }
    // One message: announced (unread, notifier, signal, in this order) only with chat on, a
    // registered line for its To address, and a message we did not send.
    void messageNotification() {
        QFETCH(bool, chatEnabled);
        QFETCH(QString, to);
        QFETCH(QString, message);
        QFETCH(QStringList, trace);
        QFETCH(bool, notRegisteredLog);
        // Only the row that needs it gets the extra account; "nobody" has none on purpose, to
        // cover an address without a line.
        const auto silent = to == u"silent"_s ? addSilentLine("silent") : nullptr;
        setChatEnabled(chatEnabled);
        const auto list = messages(message, to.toStdString());
        std::shared_ptr<tavrel::ChatRoom> room;
        // Comes after the account has been added, so the lists start with the message itself.
        clearRecords();
        LogCapture logs;
        inSdk([&] {
            room = tavrel::TestControl::createChatRoom(address(to.toStdString()), address("bob"));
            tavrel::TestControl::injectMessageReceived(m_core, room, list.front());
        });
        // The probe hears the callback after the owner has handled it.
        QTRY_VERIFY(callbacks().contains(u"messageReceived"_s));
        QCOMPARE(traced(), trace);
        QCOMPARE(emitted().contains(u"messageReceived"_s), !trace.isEmpty());
        QCOMPARE(logs.count(QtInfoMsg, u"Account not registered, do not display message notification."_s),
                 notRegisteredLog ? 1 : 0);
        // Compared only if the notifier was called; otherwise lastRoom still holds the room of an
        // earlier row.
        if (!trace.isEmpty())
            QCOMPARE(m_notifier.lastRoom, room);
        QCOMPARE(m_offThread.load(), 0);
        if (silent)
            inSdk([&] { m_core->removeAccount(silent); });
        // Where the message was not announced, the probe has a callback without a signal. Dropping
        // the records keeps that difference out of later comparisons.
        clearRecords();
    }

    void messagesNotification_data() {
        QTest::addColumn<bool>("chatEnabled");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("messages");
        QTest::addColumn<QStringList>("trace");
        QTest::addColumn<bool>("notRegisteredLog");
        // In a batch the signal comes before the notifier, the other way round from a single
        // message.
        QTest::newRow("our own ones dropped, order kept")
            << true << u"alice"_s << u"+a -b +c"_s
            << QStringList{u"unread"_s, u"messagesReceived:a,c"_s, u"notify:a,c"_s} << false;
        // With nothing kept there is no line to look up, so neither "unread" nor the signal
        // appears, only a notifier call with an empty list.
        QTest::newRow("all our own: the notifier hears none")
            << true << u"alice"_s << u"-a -b"_s << QStringList{u"notify:"_s} << false;
        QTest::newRow("no line for the address") << true << u"nobody"_s << u"+a"_s << QStringList() << true;
        // Our own message is dropped first, so the line is looked up for "b", the first one kept,
        // and that line is not registered.
        QTest::newRow("line not registered") << true << u"silent"_s << u"-a +b"_s << QStringList() << true;
        QTest::newRow("chat off") << false << u"alice"_s << u"+a"_s << QStringList() << false;
    }
    // A batch: our own messages are dropped; the rest is announced once for the line of the
    // first one, and the notifier hears what was kept even when nothing was.
    void messagesNotification() {
        QFETCH(bool, chatEnabled);
        QFETCH(QString, to);
        QFETCH(QString, messages);
        QFETCH(QStringList, trace);
        QFETCH(bool, notRegisteredLog);
        const auto silent = to == u"silent"_s ? addSilentLine("silent") : nullptr;
        setChatEnabled(chatEnabled);
        // The fetched column named messages hides the member function, so this-> is needed to call
        // it.
        const auto list = this->messages(messages, to.toStdString());
        clearRecords();
        LogCapture logs;
        inSdk([&] {
            const auto room = tavrel::TestControl::createChatRoom(address(to.toStdString()), address("bob"));
            tavrel::TestControl::injectMessagesReceived(m_core, room, list);
        });
        // The probe is registered after the owner, so when it has the batch the owner is done with
        // it and the trace can be compared without waiting.
        QTRY_VERIFY(callbacks().contains(u"messagesReceived"_s));
        QCOMPARE(traced(), trace);
        QCOMPARE(logs.count(QtInfoMsg, u"Account not registered, do not display messages notification."_s),
                 notRegisteredLog ? 1 : 0);
        QCOMPARE(m_offThread.load(), 0);
        if (silent)
            inSdk([&] { m_core->removeAccount(silent); });
        clearRecords();
    }

    void reactions_data() {
        QTest::addColumn<bool>("chatEnabled");
        QTest::newRow("chat on") << true;
        QTest::newRow("chat off") << false;
    }
    // A reaction added or withdrawn reaches the application only while chat is on.
    void reactions() {
        QFETCH(bool, chatEnabled);
        setChatEnabled(chatEnabled);
        const auto bob = address("bob");
        // The reactions need a message to refer to; its direction and text play no part in the
        // checks.
        const auto list = messages(u"-mine"_s, "bob");
        clearRecords();
        inSdk([&] {
            const auto room = tavrel::TestControl::createChatRoom(address("alice"), bob);
            tavrel::TestControl::injectNewMessageReaction(m_core, room, list.front(),
                                                          tavrel::TestControl::createReaction(bob, "+1"));
            tavrel::TestControl::injectReactionRemoved(m_core, room, list.front(), bob);
        });
        // The removal is injected second, so hearing it means the reaction before it has been
        // handled as well.
        QTRY_VERIFY(callbacks().contains(u"reactionRemoved"_s));
        // With chat off the probe hears both callbacks, yet neither leaves an entry.
        QCOMPARE(traced(), chatEnabled ? QStringList({u"reaction:+1"_s, u"reactionRemoved:bob"_s}) : QStringList());
        QCOMPARE(m_offThread.load(), 0);
        clearRecords();
    }

    void friendListIsAnnouncedLater_data() {
        QTest::addColumn<bool>("created");
        QTest::newRow("created") << true;
        QTest::newRow("removed") << false;
    }
    // A friend list is announced after the core's report (its friends are filled meanwhile),
    // then each of its friends in the list's order, in the SDK thread.
    void friendListIsAnnouncedLater() {
        QFETCH(bool, created);
        clearRecords();
        // The list already holds "ann" when it is reported; the probe adds "late" during the
        // report.
        inSdk([&] {
            auto list = tavrel::FriendList::create();
            auto ann = tavrel::Friend::create();
            ann->setName("ann");
            list->addFriend(ann);
            if (created)
                tavrel::TestControl::injectFriendListCreated(m_core, list);
            else
                tavrel::TestControl::injectFriendListRemoved(m_core, list);
        });
        // Nothing announced from inside the report (the probe hears it after the owner), and the
        // friend the probe added then is announced too: the list is read when the timer fires.
        QTRY_COMPARE(traced(), (QStringList{u"callback"_s, u"list"_s, u"friend:ann"_s, u"friend:late"_s}));
        // The delayed announcement has to come from the SDK thread too, although it no longer runs
        // inside a callback.
        QCOMPARE(m_offThread.load(), 0);
        clearRecords();
    }

    // With the settings model in place, its chat switch decides.
    void settingsModelChatSwitchDecides() {
        // The configuration says off, while the settings model created below says on. A reaction
        // that gets through then shows which of the two was asked.
        setChatEnabled(false);
        std::shared_ptr<tavrel::ChatRoom> room;
        const auto bob = address("bob");
        const auto list = messages(u"-mine"_s, "bob");
        // Sends one reaction and returns whether the probe heard it before the wait ran out. The
        // records are cleared first, so an entry from the previous run cannot satisfy the wait.
        // The caller can then compare the trace at once, as the owner was served before the probe.
        const auto react = [&] {
            clearRecords();
            inSdk([&] {
                room = tavrel::TestControl::createChatRoom(address("alice"), bob);
                tavrel::TestControl::injectNewMessageReaction(m_core, room, list.front(),
                                                              tavrel::TestControl::createReaction(bob, "+1"));
            });
            return QTest::qWaitFor([&] { return callbacks().contains(u"newMessageReaction"_s); });
        };
        inSdk([&] {
            SettingsModel::create(m_core);
            SettingsModel::getInstance()->setDisableChatFeature(false);
        });
        QVERIFY(react());
        QCOMPARE(traced(), QStringList{u"reaction:+1"_s});
        // The same reaction again with only the switch changed: the callback still arrives, but
        // nothing may be passed on.
        inSdk([&] { SettingsModel::getInstance()->setDisableChatFeature(true); });
        QVERIFY(react());
        QCOMPARE(traced(), QStringList());
        // Released while the core it was created with is still running, and in the SDK thread,
        // where it was made.
        inSdk([&] { SettingsModel::releaseInstance(); });
        clearRecords();
    }
};

int main(int argc, char *argv[]) {
    // The tests use App::getInstance() from initTestCase() on, so the run goes through this helper
    // and not through a plain Qt Test main.
    return runWithApp<TestCoreModelEvents>(argc, argv);
}

#include "tst_CoreModelEvents.moc"
