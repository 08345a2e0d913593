/*
 * Mirrors one SDK account for the GUI: the constructor reads the account in the SDK thread, and
 * afterwards the object lives in the GUI thread and is read there. Changes travel two ways through
 * a SafeConnection: model signals are posted to the GUI thread, where they update the fields and
 * emit change signals, and the lSet and lReset request signals are posted to the SDK thread as
 * model calls. The advanced parameters are edited locally first and reach the model only through
 * save(); undo() reads them back. Both work on a private copy of the object, so that neither
 * thread touches fields the other is using. create() is the way in, since it sets the thread and
 * the wiring in the right order.
 */
#include "AccountCore.h"

#include "model/core/CoreModel.h"
#include "model/setting/SettingsModel.h"
#include "model/tool/ToolModel.h"
#include "tool/Utils.h"
#include "tool/number/RemotePartyFormatter.h"
#include "tool/thread/Thread.h"

#include "sdk/Core.h"
#include "sdk/DialPlan.h"
#include "sdk/Factory.h"

#include <QCoreApplication>
#include <QMetaEnum>
#include <QQmlEngine>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(AccountCore)

namespace {

// Goes through the project's converter, so SDK strings enter the fields in one way.
QString sdkText(const std::string &text) {
    return Utils::coreStringToAppString(text);
}

// A missing address becomes an empty string, so the callers can pass optional addresses without a
// test of their own.
QString uriText(const std::shared_ptr<const tavrel::Address> &address) {
    return address ? sdkText(address->asStringUriOnly()) : QString();
}

// The catalogue's text of a key in this class's context, or the English text.
QString translated(const char *key, const char *english) {
    // translate() gives the key itself back when the catalogue has no entry for it, so a result
    // equal to the key means the text is missing and the English one is used.
    const QString text = QCoreApplication::translate("AccountCore", key);
    return text == QLatin1String(key) ? QString::fromUtf8(english) : text;
}

// Serves as the country text of the blank dial plan and as the answer of the state getters when a
// state has no text.
const QString OneSpace = u" "_s;

} // namespace

// Runs in the SDK thread, as the constructor and setSelf() both check. The object is built there,
// handed to the GUI thread and only then wired.
QSharedPointer<AccountCore> AccountCore::create(const std::shared_ptr<tavrel::Account> &account) {
    // The last reference may be dropped in either thread. deleteLater passes the deletion to the
    // event loop of the object's own thread, which is what the destructor's thread check relies
    // on.
    QSharedPointer<AccountCore> core(new AccountCore(account), &QObject::deleteLater);
    // Qt lets an object be moved only from the thread it currently lives in, so the move is made
    // here, right after construction in the SDK thread. Without an application object there is no
    // thread to move to, and the object stays where it was made.
    if (QCoreApplication *app = QCoreApplication::instance())
        core->moveToThread(app->thread());
    // The connections need a shared pointer to this object, which does not exist yet inside the
    // constructor; hence the separate step.
    core->setSelf(core);
    return core;
}

// Fills the fields by plain assignment, without signals: nothing can be connected to the object
// yet. A null account is accepted and gives an object with the default transport and dial plan but
// no model, on which setSelf(), save(), undo() and removeAccount() return at once.
AccountCore::AccountCore(const std::shared_ptr<tavrel::Account> &account) {
    Thread::mustBeInTavrelThread(getClassName());
    // An object without a parent that is handed to QML could otherwise be claimed and collected by
    // the engine while shared pointers still hold it.
    QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
    // Both the core model and its core may be absent. The code below tests core at each use and
    // falls back to values that do not need it.
    const auto coreModel = CoreModel::getInstance();
    const auto core = coreModel ? coreModel->getCore() : nullptr;
    m_transports = {u"TLS"_s};
    // The blank plan takes position 0 of the list and stands for no dial plan chosen. The SDK's
    // plans follow it, so a position here is the SDK's index plus one; both dial-plan conversions
    // below count on that shift.
    m_dialPlan = Utils::createDialPlanVariant(QString(), OneSpace);
    m_dialPlans = {m_dialPlan};
    if (!account)
        return;

    m_contactAddress = uriText(account->getContactAddress());
    const auto current = account->getParams();
    // The clone is only read and is not set back on the account. An account without parameters
    // gets fresh ones, so the reads below need no null test.
    const auto params = current ? current->clone() : tavrel::AccountParams::create();
    const auto identity = params->getIdentityAddress();
    m_identityAddress = uriText(identity);
    m_pictureUri = sdkText(params->getPictureUri());
    m_registrationState = TavrelEnums::fromTavrel(account->getState());
    // Without a core there is no default account to compare with, and the flag stays false.
    m_isDefaultAccount = core && core->getDefaultAccount() == account;
    // Missed calls and unread messages are added into one count: 2 missed calls and 3 unread
    // messages give 5.
    m_unreadNotifications = account->getMissedCallsCount() + account->getUnreadChatMessageCount();
    m_displayName = identity ? sdkText(identity->getDisplayName()) : QString();
    m_publishEnabled = params->publishEnabled();
    m_registerEnabled = params->registerEnabled();
    m_mwiServerAddress = uriText(params->getMwiServerAddress());
    m_transport = TavrelEnums::toString(TavrelEnums::fromTavrel(params->getTransport()));
    m_registrarUri = uriText(params->getServerAddress());
    const auto routes = params->getRoutesAddresses();
    // Only the first route is shown as the outbound proxy; front() on an empty list would be
    // undefined, hence the test.
    m_outboundProxyUri = routes.empty() ? QString() : uriText(routes.front());
    // A policy made here only supplies default values for the two reads below; it is not attached
    // to the account.
    auto nat = params->getNatPolicy();
    if (!nat)
        nat = core ? core->createNatPolicy() : tavrel::NatPolicy::create();
    m_stunServer = sdkText(nat->getStunServer());
    m_iceEnabled = nat->iceEnabled();
    m_avpfEnabled = account->avpfEnabled();
    m_bundleModeEnabled = params->rtpBundleEnabled();
    m_expire = params->getExpires();
    m_conferenceFactoryAddress = uriText(params->getConferenceFactoryAddress());
    m_audioVideoConferenceFactoryAddress = uriText(params->getAudioVideoConferenceFactoryAddress());
    m_vantaServerUrl = sdkText(params->getVantaServerUrl());
    m_ccmpServerUrl = sdkText(params->getCcmpServerUrl());

    // The model is made after the null test, so a set m_model means there is an account behind it.
    // The reads through m_model further down depend on this place in the order.
    m_model = Utils::makeQObject_ptr<AccountModel>(account);
    m_model->setSelf(m_model);

    if (core) {
        const auto config = core->getConfig();
        // Presence settings are kept per account in a configuration section whose name is derived
        // from the account, so two accounts do not share a note.
        const std::string section = ToolModel::configAccountSection(account);
        m_explicitPresence = TavrelEnums::fromString(sdkText(config->getString(section, "explicit_presence", "")));
        m_presenceNote = sdkText(config->getString(section, "presence_note", ""));
        // 140 applies when the section has no such entry, and the branch without a core uses the
        // same number; change both together.
        m_maxPresenceNoteSize = config->getInt(section, "max_presence_note_size", 140);
    } else {
        m_maxPresenceNoteSize = 140;
    }
    m_presence = m_model->getPresence();
    m_notificationsAllowed = m_model->getNotificationsAllowed();

    // Read from the account's own parameters rather than the clone; with no parameters the prefix
    // is empty.
    const std::string prefix = current ? current->getInternationalPrefix() : std::string();
    for (const auto &plan : tavrel::Factory::get()->getDialPlans()) {
        // The label joins country and calling code: a plan for France with code 33 reads "France |
        // +33". getDialPlanIndex() compares the whole entry, so this text is part of what
        // identifies a plan.
        const QVariantMap entry = Utils::createDialPlanVariant(
            sdkText(plan->getFlag()), sdkText(plan->getCountry()) + u" | +"_s + sdkText(plan->getCountryCallingCode()));
        m_dialPlans << entry;
        // The loop goes on after a match because it also fills the list. Where several plans share
        // a calling code, as with 1, the last one listed is the one selected. With no match the
        // blank plan stays.
        if (prefix == plan->getCountryCallingCode())
            m_dialPlan = entry;
    }
    m_voicemailAddress = uriText(params->getVoicemailAddress());
    // From here on the values come through the model rather than from the parameters, so they need
    // m_model to be set.
    m_voicemailCount = m_model->getVoicemailCount();
    m_showMwi = m_model->getShowMwi();
    m_callForwardingSettingsUrl = m_model->getCallForwardingSettingsUrl();
    m_voicemailSettingsUrl = m_model->getVoicemailSettingsUrl();
}

// Makes the detached copy that save() and undo() carry to the SDK thread. Signal connections are
// not copied, and the model and both SafeConnections stay null, so the copy can change its fields
// and emit without anyone hearing it. A new field that writeIntoModel() or reset() reads must be
// added here too, or the copy would carry its default value.
AccountCore::AccountCore(const AccountCore &other) : QObject(nullptr), AbstractObject(other) {
    QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
    m_contactAddress = other.m_contactAddress;
    m_identityAddress = other.m_identityAddress;
    m_pictureUri = other.m_pictureUri;
    m_displayName = other.m_displayName;
    m_dialPlans = other.m_dialPlans;
    m_dialPlan = other.m_dialPlan;
    m_registerEnabled = other.m_registerEnabled;
    m_isDefaultAccount = other.m_isDefaultAccount;
    m_registrationState = other.m_registrationState;
    m_unreadNotifications = other.m_unreadNotifications;
    m_unreadCallNotifications = other.m_unreadCallNotifications;
    m_unreadMessageNotifications = other.m_unreadMessageNotifications;
    m_devices = other.m_devices;
    m_notificationsAllowed = other.m_notificationsAllowed;
    m_mwiServerAddress = other.m_mwiServerAddress;
    m_voicemailAddress = other.m_voicemailAddress;
    m_transport = other.m_transport;
    m_transports = other.m_transports;
    m_registrarUri = other.m_registrarUri;
    m_outboundProxyUri = other.m_outboundProxyUri;
    m_stunServer = other.m_stunServer;
    m_iceEnabled = other.m_iceEnabled;
    m_avpfEnabled = other.m_avpfEnabled;
    m_bundleModeEnabled = other.m_bundleModeEnabled;
    m_expire = other.m_expire;
    m_conferenceFactoryAddress = other.m_conferenceFactoryAddress;
    m_audioVideoConferenceFactoryAddress = other.m_audioVideoConferenceFactoryAddress;
    m_vantaServerUrl = other.m_vantaServerUrl;
    m_ccmpServerUrl = other.m_ccmpServerUrl;
    m_callForwardingSettingsUrl = other.m_callForwardingSettingsUrl;
    m_voicemailSettingsUrl = other.m_voicemailSettingsUrl;
}

// Detached copies pass through here as well; they have no model, so for them the signal is skipped
// and the resets do nothing.
AccountCore::~AccountCore() {
    Thread::mustBeInMainThread(u"~AccountCore"_s);
    // Emitted while the model is still held: after the resets below there would be no model to
    // emit from.
    if (m_model)
        emit m_model->removeListener();
    m_coreModelConnection.reset();
    m_modelConnection.reset();
    m_model.reset();
}

// --- Wiring

void AccountCore::setSelf(QSharedPointer<AccountCore> me) {
    // This runs after the object has moved to the GUI thread, but the calling thread is still the
    // SDK's; the check is on the caller, not on the object's own thread.
    Thread::mustBeInTavrelThread(log().arg(u"void AccountCore::setSelf()"_s));
    if (!m_model)
        return;
    // Must exist before the two connect methods are called, since both take it from the member.
    m_modelConnection = SafeConnection<AccountCore, AccountModel>::create(me, m_model);
    connectModelEvents();
    connectRequests();
    if (const auto coreModel = CoreModel::getInstance()) {
        m_coreModelConnection = SafeConnection<AccountCore, CoreModel>::create(me, coreModel);
        // Every account refreshes its counts when any chat room is read. The handler runs in the
        // SDK thread and holds the model only weakly, never this object.
        const std::weak_ptr<AccountModel> weakModel = m_model;
        // The refresh does not look at which room was read. Its result returns through
        // unreadNotificationsChanged like any other count report, so this handler has no need of
        // the object itself.
        m_coreModelConnection->connectFromModel(&CoreModel::messageReadInChatRoom,
                                                [weakModel](const std::shared_ptr<tavrel::ChatRoom> &) {
                                                    if (const auto model = weakModel.lock())
                                                        model->refreshUnreadNotifications();
                                                });
    }
    // The weak reference keeps the handler from prolonging the connection's life. Once the
    // connection is gone, a late error is dropped instead of reaching an object that may no longer
    // exist.
    const QWeakPointer<SafeConnection<AccountCore, AccountModel>> weak = m_modelConnection.toWeakRef();
    m_modelConnection->connectFromModel(&AccountModel::setValueFailed, [this, weak](const QString &error) {
        if (const auto connection = weak.toStrongRef())
            connection->invokeToCore([this, error]() { emit setValueFailed(error); });
    });
}

// Subscribes to the model's signals. A report goes through the local toCore helper: values are
// captured by copy in the SDK thread, and the closure that uses them runs later in the GUI thread.
void AccountCore::connectModelEvents() {
    // Handlers run in the SDK thread. They hold the connection weakly and read nothing of this
    // object there: the object is used only by the closure, in the GUI thread, while the
    // connection holds it.
    const QWeakPointer<SafeConnection<AccountCore, AccountModel>> weak = m_modelConnection.toWeakRef();
    // When the connection is already gone the task is dropped unrun, so self inside it is not
    // touched.
    auto toCore = [weak](std::function<void()> task) {
        if (const auto connection = weak.toStrongRef())
            connection->invokeToCore(std::move(task));
    };
    auto connection = m_modelConnection;
    AccountCore *self = this;

// For signals with a single value whose handler takes it unchanged. The macro uses the local names
// connection, toCore and self, so these must keep their names, and it ends with its own semicolon.
#define ACCOUNT_REPORT(Signal, Type, Handler)                                                                          \
    connection->connectFromModel(&AccountModel::Signal,                                                                \
                                 [toCore, self](Type value) { toCore([self, value]() { self->Handler(value); }); });

    // The message arrives by reference and may be gone when the GUI closure runs, so it is
    // captured by value, as are the account pointer and the state.
    connection->connectFromModel(&AccountModel::registrationStateChanged,
                                 [toCore, self](const std::shared_ptr<tavrel::Account> &account,
                                                tavrel::RegistrationState state, const std::string &message) {
                                     toCore([self, account, state, message]() {
                                         self->onRegistrationStateChanged(account, state, message);
                                     });
                                 });
    // The list of conferences is not passed on: the signal only tells listeners that something
    // changed.
    connection->connectFromModel(&AccountModel::conferenceInformationUpdated,
                                 [toCore, self](const std::shared_ptr<tavrel::Account> &,
                                                const std::list<std::shared_ptr<tavrel::ConferenceInfo>> &) {
                                     toCore([self]() { emit self->conferenceInformationUpdated(); });
                                 });
    ACCOUNT_REPORT(defaultAccountChanged, bool, onDefaultAccountChanged)
    ACCOUNT_REPORT(pictureUriChanged, QString, onPictureUriChanged)
    connection->connectFromModel(&AccountModel::unreadNotificationsChanged,
                                 [toCore, self](int unreadMessages, int unreadCalls) {
                                     // The two counts travel in one closure, so they are applied
                                     // in the same turn of the GUI thread. The total is set first:
                                     // with 3 messages and 2 calls a listener of the total gets 5
                                     // while the separate counts still hold their earlier values.
                                     toCore([self, unreadMessages, unreadCalls]() {
                                         self->setUnreadNotifications(unreadMessages + unreadCalls);
                                         self->setUnreadCallNotifications(unreadCalls);
                                         self->setUnreadMessageNotifications(unreadMessages);
                                     });
                                 });
    ACCOUNT_REPORT(displayNameChanged, QString, onDisplayNameChanged)
    // The dial-plan list never changes after construction: a copy of it is read here.
    const QVariantList dialPlans = m_dialPlans;
    // The entry is looked up in the captured copy, in the SDK thread, so that this object's own
    // list is not read there.
    connection->connectFromModel(&AccountModel::dialPlanChanged, [toCore, self, dialPlans](int index) {
        // The model counts from the SDK's first plan, this list from the blank one: index -1 gives
        // position 0, the blank plan, and index 4 gives position 5.
        const int position = index + 1;
        // With 3 entries in the list the indexes -1, 0 and 1 are accepted; index 2 gives position
        // 3 and is refused. A refused report leaves the current plan as it is.
        if (position < 0 || position >= dialPlans.size()) {
            qWarning().noquote() << u"[AccountCore]: dial plan %1 is not in the list"_s.arg(index);
            return;
        }
        const QVariantMap entry = dialPlans.at(position).toMap();
        toCore([self, entry]() { self->onDialPlanChanged(entry); });
    });
    ACCOUNT_REPORT(registerEnabledChanged, bool, onRegisterEnabledChanged)
    ACCOUNT_REPORT(notificationsAllowedChanged, bool, onNotificationsAllowedChanged)
    ACCOUNT_REPORT(mwiServerAddressChanged, QString, onMwiServerAddressChanged)
    ACCOUNT_REPORT(voicemailAddressChanged, QString, onVoicemailAddressChanged)
    connection->connectFromModel(&AccountModel::transportChanged, [toCore, self](tavrel::TransportType value) {
        const QString text = TavrelEnums::toString(TavrelEnums::fromTavrel(value));
        toCore([self, text]() { self->onTransportChanged(text); });
    });
    ACCOUNT_REPORT(registrarUriChanged, QString, onRegistrarUriChanged)
    ACCOUNT_REPORT(outboundProxyUriChanged, QString, onOutboundProxyUriChanged)
    ACCOUNT_REPORT(stunServerChanged, QString, onStunServerChanged)
    ACCOUNT_REPORT(iceEnabledChanged, bool, onIceEnabledChanged)
    ACCOUNT_REPORT(avpfEnabledChanged, bool, onAvpfEnabledChanged)
    ACCOUNT_REPORT(bundleModeEnabledChanged, bool, onBundleModeEnabledChanged)
    ACCOUNT_REPORT(expireChanged, int, onExpireChanged)
    ACCOUNT_REPORT(conferenceFactoryAddressChanged, QString, onConferenceFactoryAddressChanged)
    ACCOUNT_REPORT(audioVideoConferenceFactoryAddressChanged, QString, onAudioVideoConferenceFactoryAddressChanged)
    ACCOUNT_REPORT(vantaServerUrlChanged, QString, onVantaServerUrlChanged)
    ACCOUNT_REPORT(ccmpServerUrlChanged, QString, onCcmpServerUrlChanged)
#undef ACCOUNT_REPORT

    connection->connectFromModel(&AccountModel::removed, [toCore, self]() { toCore([self]() { emit self->removed(); }); });
    // There is no test for an unchanged presence, because the same presence may come with another
    // origin: Busy set by the user makes it the explicit presence, Busy set automatically clears
    // the explicit one to Undefined.
    connection->connectFromModel(
        &AccountModel::presenceChanged, [toCore, self](TavrelEnums::Presence presence, bool userInitiated) {
            toCore([self, presence, userInitiated]() {
                self->m_presence = presence;
                self->m_explicitPresence = userInitiated ? presence : TavrelEnums::Presence::Undefined;
                emit self->presenceChanged();
            });
        });
    // This report and the three after it store and emit without comparing, so listeners may be
    // told of a value equal to the one they had.
    connection->connectFromModel(&AccountModel::voicemailCountChanged, [toCore, self](int count) {
        toCore([self, count]() {
            self->m_voicemailCount = count;
            emit self->voicemailCountChanged();
        });
    });
    connection->connectFromModel(&AccountModel::showMwiChanged, [toCore, self](bool show) {
        toCore([self, show]() {
            self->m_showMwi = show;
            emit self->showMwiChanged();
        });
    });
    connection->connectFromModel(&AccountModel::callForwardingSettingsUrlChanged, [toCore, self](const QString &url) {
        toCore([self, url]() {
            self->m_callForwardingSettingsUrl = url;
            emit self->callForwardingSettingsUrlChanged();
        });
    });
    connection->connectFromModel(&AccountModel::voicemailSettingsUrlChanged, [toCore, self](const QString &url) {
        toCore([self, url]() {
            self->m_voicemailSettingsUrl = url;
            emit self->voicemailSettingsUrlChanged();
        });
    });
}

// Wires the request signals. Emitting one changes no field here: the new value comes back as a
// model report through connectModelEvents(), so a change the model does not report is not shown.
void AccountCore::connectRequests() {
    // Handlers run in the GUI thread; each posts one model operation to the SDK thread.
    auto connection = m_modelConnection;
    AccountModel *model = m_model.get();
    // The work runs after the handler has returned, so handlers capture their arguments by value;
    // a captured reference would dangle.
    auto toModel = [connection, model](std::function<void(AccountModel *)> work) {
        connection->invokeToModel([model, work]() { work(model); });
    };

    connection->connectFromCore(&AccountCore::lSetPictureUri, [toModel](const QString &uri) {
        toModel([uri](AccountModel *m) { m->setPictureUri(uri); });
    });
    connection->connectFromCore(&AccountCore::lSetDefaultAccount,
                                [toModel]() { toModel([](AccountModel *m) { m->setDefault(); }); });
    connection->connectFromCore(&AccountCore::lResetMissedCalls,
                                [toModel]() { toModel([](AccountModel *m) { m->resetMissedCallsCount(); }); });
    // The rooms are fetched and walked in the SDK thread in one piece of work, and null entries
    // are skipped.
    connection->connectFromCore(&AccountCore::lResetUnreadMessages, [toModel]() {
        toModel([](AccountModel *m) {
            for (const auto &room : m->getChatRooms())
                if (room)
                    room->markAsRead();
        });
    });
    connection->connectFromCore(&AccountCore::lRefreshNotifications,
                                [toModel]() { toModel([](AccountModel *m) { m->refreshUnreadNotifications(); }); });
    connection->connectFromCore(&AccountCore::lSetDisplayName, [toModel](const QString &name) {
        toModel([name](AccountModel *m) { m->setDisplayName(name); });
    });
    // The plan is resolved to a position here, in the GUI thread that owns the list, and only the
    // number crosses over.
    connection->connectFromCore(&AccountCore::lSetDialPlan, [this, toModel](const QVariantMap &dialPlan) {
        const int position = getDialPlanIndex(dialPlan);
        if (position < 0) {
            qWarning().noquote() << log().arg(u"Ignoring a dial plan that is not in the list"_s);
            return;
        }
        // The inverse of the shift in the dialPlanChanged handler: the blank plan at position 0 is
        // sent as -1, position 5 as index 4. Position -1 was refused above, so -2 cannot be sent.
        toModel([position](AccountModel *m) { m->setDialPlan(position - 1); });
    });
    connection->connectFromCore(&AccountCore::lSetRegisterEnabled, [toModel](bool enabled) {
        toModel([enabled](AccountModel *m) { m->setRegisterEnabled(enabled); });
    });
    connection->connectFromCore(&AccountCore::lSetNotificationsAllowed, [toModel](bool value) {
        toModel([value](AccountModel *m) { m->setNotificationsAllowed(value); });
    });
    connection->connectFromCore(
        &AccountCore::lSetPresence, [this, toModel](TavrelEnums::Presence presence, bool userInitiated,
                                                              bool resetToAuto) {
            // The note is read in the GUI thread and travels as a copy; reading the member inside
            // the posted work would race with setPresenceNote().
            const QString note = m_presenceNote;
            toModel([presence, userInitiated, resetToAuto, note](AccountModel *m) {
                m->setPresence(presence, userInitiated, resetToAuto, note);
            });
        });
    // The presence to return to is decided when the work runs, not when it was asked for, so it
    // reflects the calls the core has at that moment. Without a core the request is dropped.
    connection->connectFromCore(&AccountCore::lResetToAutomaticPresence,
                                [this, toModel](bool userInitiated, bool resetToAuto) {
                                    const QString note = m_presenceNote;
                                    toModel([userInitiated, resetToAuto, note](AccountModel *m) {
                                        const auto coreModel = CoreModel::getInstance();
                                        const auto core = coreModel ? coreModel->getCore() : nullptr;
                                        if (!core)
                                            return;
                                        // One or more calls give Busy, none gives Online. The
                                        // core's count covers its calls altogether, not just those
                                        // of this account.
                                        const auto presence = core->getCallsNb() != 0 ? TavrelEnums::Presence::Busy
                                                                                      : TavrelEnums::Presence::Online;
                                        m->setPresence(presence, userInitiated, resetToAuto, note);
                                    });
                                });
}

// --- Getters

QString AccountCore::getDisplayName() const {
    // The stored name is only one input: the formatter also gets the identity address and the
    // configured country code, so the result can differ from m_displayName, and a listener of
    // displayNameChanged must read it through this getter.
    return RemotePartyFormatter::format(m_identityAddress, m_displayName, QString(), Utils::getConfiguredCountryCode())
        .primaryText;
}

// Gives the position in m_dialPlans, 0 for the blank plan, or -1 when nothing matches. Whole maps
// are compared, so an entry matches only with all its values equal; of equal entries the first is
// found.
int AccountCore::getDialPlanIndex(const QVariantMap &dialPlan) const {
    const QVariant wanted(dialPlan);
    for (int i = 0; i < m_dialPlans.size(); ++i)
        if (m_dialPlans.at(i) == wanted)
            return i;
    return -1;
}

// The switch has no default branch, so that a compiler with that warning on can point to a state
// added later. A value the switch does not name gives one space.
QString AccountCore::getHumanReadableRegistrationState() const {
    switch (m_registrationState) {
    case TavrelEnums::RegistrationState::None:
    case TavrelEnums::RegistrationState::Cleared:
        return translated("drawer_menu_account_connection_status_cleared", "Disabled");
    case TavrelEnums::RegistrationState::Progress:
        return translated("drawer_menu_account_connection_status_progress", "Connecting…");
    case TavrelEnums::RegistrationState::Ok:
        return translated("drawer_menu_account_connection_status_connected", "Connected");
    case TavrelEnums::RegistrationState::Failed:
        return translated("drawer_menu_account_connection_status_failed", "Error");
    case TavrelEnums::RegistrationState::Refreshing:
        return translated("drawer_menu_account_connection_status_refreshing", "Refreshing…");
    }
    return OneSpace;
}

// Progress and Refreshing have no explanation and leave the switch for the single space at the
// end, while the short text above does cover them.
QString AccountCore::getHumanReadableRegistrationStateExplained() const {
    switch (m_registrationState) {
    case TavrelEnums::RegistrationState::None:
    case TavrelEnums::RegistrationState::Cleared:
        return translated("manage_account_status_cleared_summary",
                          "Account disabled, you will not receive calls or messages.");
    case TavrelEnums::RegistrationState::Ok:
        return translated("manage_account_status_connected_summary", "You are online and reachable.");
    case TavrelEnums::RegistrationState::Failed:
        return translated("manage_account_status_failed_summary", "Connection error, check your settings.");
    case TavrelEnums::RegistrationState::Progress:
    case TavrelEnums::RegistrationState::Refreshing:
        break;
    }
    return OneSpace;
}

// Groups the states more coarsely than the texts do: Progress and Refreshing share one colour, as
// None and Cleared do. The check keeps the style lookup in the GUI thread.
QColor AccountCore::getRegistrationColor() const {
    Thread::mustBeInMainThread(log().arg(u"QColor AccountCore::getRegistrationColor() const"_s));
    switch (m_registrationState) {
    case TavrelEnums::RegistrationState::None:
    case TavrelEnums::RegistrationState::Cleared:
        return Utils::getDefaultStyleColor(u"warning_600"_s);
    case TavrelEnums::RegistrationState::Progress:
    case TavrelEnums::RegistrationState::Refreshing:
        return Utils::getDefaultStyleColor(u"main2_500_main"_s);
    case TavrelEnums::RegistrationState::Ok:
        return Utils::getDefaultStyleColor(u"success_500_main"_s);
    case TavrelEnums::RegistrationState::Failed:
        return Utils::getDefaultStyleColor(u"danger_500_main"_s);
    }
    // Reached only by a value the switch does not name, as the named cases have all returned.
    return QColor(OneSpace);
}

QUrl AccountCore::getRegistrationIcon() const {
    Thread::mustBeInMainThread(log().arg(u"QUrl AccountCore::getRegistrationIcon() const"_s));
    return Utils::getRegistrationStateIcon(m_registrationState);
}

// This getter and the two below derive from m_presence, the presence in force, and not from the
// explicit one; presenceChanged therefore announces new values for all three.
QColor AccountCore::getPresenceColor() const {
    return Utils::getPresenceColor(m_presence);
}

QUrl AccountCore::getPresenceIcon() const {
    return Utils::getPresenceIcon(m_presence);
}

QString AccountCore::getPresenceStatus() const {
    return Utils::getPresenceStatus(m_presence);
}

// Changes the local field only and sends nothing to the model. The next presence report from the
// model sets the field again.
void AccountCore::setExplicitPresence(TavrelEnums::Presence presence) {
    if (m_explicitPresence == presence)
        return;
    m_explicitPresence = presence;
    emit presenceChanged();
}

void AccountCore::setPresenceNote(const QString &note) {
    if (m_presenceNote == note)
        return;
    // Stored before the emit because the lSetPresence handler reads the note from this member; the
    // other order would send the previous note.
    m_presenceNote = note;
    // The presence itself is sent unchanged, only to carry the new note. It counts as the user's
    // own when an explicit presence is set, so that editing the note does not turn a chosen
    // presence into an automatic one.
    emit lSetPresence(m_presence, m_explicitPresence != TavrelEnums::Presence::Undefined, false);
}

// --- Editable parameters

#define ACCOUNT_EDIT(Setter, Type, Member, Signal)                                                                     \
    void AccountCore::Setter(Type value) {                                                                             \
        if (Member == value)                                                                                           \
            return;                                                                                                    \
        Member = value;                                                                                                \
        emit Signal();                                                                                                 \
        setIsSaved(false);                                                                                             \
    }

// The setters made here are for edits in the GUI: an equal value does nothing, a new one is stored
// and signalled, and the object is marked unsaved last, so a listener of the field's signal may
// still see the earlier saved flag. The model learns nothing before save().
ACCOUNT_EDIT(setMwiServerAddress, const QString &, m_mwiServerAddress, mwiServerAddressChanged)
ACCOUNT_EDIT(setRegistrarUri, const QString &, m_registrarUri, registrarUriChanged)
ACCOUNT_EDIT(setOutboundProxyUri, const QString &, m_outboundProxyUri, outboundProxyUriChanged)
ACCOUNT_EDIT(setStunServer, const QString &, m_stunServer, stunServerChanged)
ACCOUNT_EDIT(setIceEnabled, bool, m_iceEnabled, iceEnabledChanged)
ACCOUNT_EDIT(setAvpfEnabled, bool, m_avpfEnabled, avpfEnabledChanged)
ACCOUNT_EDIT(setBundleModeEnabled, bool, m_bundleModeEnabled, bundleModeEnabledChanged)
ACCOUNT_EDIT(setExpire, int, m_expire, expireChanged)
ACCOUNT_EDIT(setConferenceFactoryAddress, const QString &, m_conferenceFactoryAddress, conferenceFactoryAddressChanged)
ACCOUNT_EDIT(setAudioVideoConferenceFactoryAddress, const QString &, m_audioVideoConferenceFactoryAddress,
             audioVideoConferenceFactoryAddressChanged)
ACCOUNT_EDIT(setVantaServerUrl, const QString &, m_vantaServerUrl, vantaServerUrlChanged)
ACCOUNT_EDIT(setCcmpServerUrl, const QString &, m_ccmpServerUrl, ccmpServerUrlChanged)
ACCOUNT_EDIT(setVoicemailAddress, const QString &, m_voicemailAddress, voicemailAddressChanged)
#undef ACCOUNT_EDIT

void AccountCore::setTransport(QString value) {
    // Whatever is asked for, TLS is stored, the one entry of m_transports. On an account loaded
    // with another transport, a first call therefore changes the field and marks the object
    // unsaved; further calls do nothing.
    value = u"TLS"_s;
    if (m_transport == value)
        return;
    m_transport = value;
    emit transportChanged();
    setIsSaved(false);
}

// Signals only on a real change, so a series of edits after a save announces the unsaved state
// once.
void AccountCore::setIsSaved(bool saved) {
    if (m_isSaved == saved)
        return;
    m_isSaved = saved;
    emit isSavedChanged();
}

// --- Model reports

#define ACCOUNT_REPORTED(Handler, Type, Member, Signal)                                                                \
    void AccountCore::Handler(Type value) {                                                                            \
        if (Member == value)                                                                                           \
            return;                                                                                                    \
        Member = value;                                                                                                \
        emit Signal();                                                                                                 \
    }

// The handlers made here take values the model already holds, so unlike the edit setters they
// leave the saved flag alone. A report replaces the field even if it holds an edit not saved yet.
// They also serve writeFromModel() on a detached copy and reset() on the live object.
ACCOUNT_REPORTED(onPictureUriChanged, const QString &, m_pictureUri, pictureUriChanged)
ACCOUNT_REPORTED(onDisplayNameChanged, const QString &, m_displayName, displayNameChanged)
ACCOUNT_REPORTED(onRegisterEnabledChanged, bool, m_registerEnabled, registerEnabledChanged)
ACCOUNT_REPORTED(onNotificationsAllowedChanged, bool, m_notificationsAllowed, notificationsAllowedChanged)
ACCOUNT_REPORTED(onMwiServerAddressChanged, const QString &, m_mwiServerAddress, mwiServerAddressChanged)
ACCOUNT_REPORTED(onVoicemailAddressChanged, const QString &, m_voicemailAddress, voicemailAddressChanged)
ACCOUNT_REPORTED(onTransportChanged, const QString &, m_transport, transportChanged)
ACCOUNT_REPORTED(onRegistrarUriChanged, const QString &, m_registrarUri, registrarUriChanged)
ACCOUNT_REPORTED(onOutboundProxyUriChanged, const QString &, m_outboundProxyUri, outboundProxyUriChanged)
ACCOUNT_REPORTED(onStunServerChanged, const QString &, m_stunServer, stunServerChanged)
ACCOUNT_REPORTED(onIceEnabledChanged, bool, m_iceEnabled, iceEnabledChanged)
ACCOUNT_REPORTED(onAvpfEnabledChanged, bool, m_avpfEnabled, avpfEnabledChanged)
ACCOUNT_REPORTED(onBundleModeEnabledChanged, bool, m_bundleModeEnabled, bundleModeEnabledChanged)
ACCOUNT_REPORTED(onExpireChanged, int, m_expire, expireChanged)
ACCOUNT_REPORTED(onConferenceFactoryAddressChanged, const QString &, m_conferenceFactoryAddress,
                 conferenceFactoryAddressChanged)
ACCOUNT_REPORTED(onVantaServerUrlChanged, const QString &, m_vantaServerUrl, vantaServerUrlChanged)
ACCOUNT_REPORTED(onCcmpServerUrlChanged, const QString &, m_ccmpServerUrl, ccmpServerUrlChanged)
ACCOUNT_REPORTED(onDialPlanChanged, const QVariantMap &, m_dialPlan, dialPlanChanged)
#undef ACCOUNT_REPORTED

void AccountCore::onAudioVideoConferenceFactoryAddressChanged(const QString &value) {
    // There is no early return for an equal value, unlike in the macro's handlers: after a local
    // edit and a save the field already equals the reported address, and the meetings feature
    // still has to be evaluated again.
    if (m_audioVideoConferenceFactoryAddress != value) {
        m_audioVideoConferenceFactoryAddress = value;
        emit audioVideoConferenceFactoryAddressChanged();
    }
    // The meetings feature depends on this address: its availability is evaluated again, by the
    // settings' handlers, which read the SDK's configuration and the account's parameters and
    // so run in the SDK thread: the signal is emitted there, never on this thread.
    if (m_modelConnection)
        m_modelConnection->invokeToModel([]() {
            // Looked up when the work runs, as the settings may be gone by then.
            if (const auto settings = SettingsModel::getInstance())
                emit settings->disableMeetingsFeatureChanged();
        });
}

// Follows the model's report; lSetDefaultAccount alone does not change the flag.
void AccountCore::onDefaultAccountChanged(bool isDefault) {
    if (m_isDefaultAccount == isDefault)
        return;
    m_isDefaultAccount = isDefault;
    emit defaultAccountChanged(isDefault);
}

void AccountCore::onRegistrationStateChanged(const std::shared_ptr<tavrel::Account> &account,
                                             tavrel::RegistrationState state, const std::string &message) {
    Q_UNUSED(account)
    m_registrationState = TavrelEnums::fromTavrel(state);
    // Logs the state by its enumerator's name, which the meta-object supplies, instead of a bare
    // number.
    qDebug().noquote() << log().arg(u"onRegistrationStateChanged"_s)
                       << QMetaEnum::fromType<TavrelEnums::RegistrationState>().valueToKey(int(m_registrationState));
    // Emitted even when the state is the same as before, since the message may differ.
    emit registrationStateChanged(sdkText(message));
}

// The total is a field of its own and is not derived from the two counts below; whoever changes
// them has to set it as well, as the unreadNotificationsChanged handler does.
void AccountCore::setUnreadNotifications(int count) {
    if (m_unreadNotifications == count)
        return;
    m_unreadNotifications = count;
    emit unreadNotificationsChanged(count);
}

void AccountCore::setUnreadCallNotifications(int count) {
    if (m_unreadCallNotifications == count)
        return;
    m_unreadCallNotifications = count;
    emit unreadCallNotificationsChanged(count);
}

void AccountCore::setUnreadMessageNotifications(int count) {
    if (m_unreadMessageNotifications == count)
        return;
    m_unreadMessageNotifications = count;
    emit unreadMessageNotificationsChanged(count);
}

// --- Operations

void AccountCore::removeAccount() {
    if (!m_modelConnection)
        return;
    const QWeakPointer<SafeConnection<AccountCore, AccountModel>> weak = m_modelConnection.toWeakRef();
    m_modelConnection->invokeToModel([this, weak, model = m_model.get()]() {
        // The account is fetched in the SDK thread and named in the one-entry list given below, so
        // the secrets of other accounts are not part of the request.
        const auto account = model->getAccount();
        // The line secret goes first: an account whose secret the keychain kept stays, so that
        // nothing is reported removed while its password is still stored.
        if (!AccountModel::forgetLineSecrets({account})) {
            const QString text =
                translated("account_remove_failed_secret_kept",
                           "The account was not removed: its password could not be deleted from the keychain.");
            // With the connection gone there is nobody to tell; the account is kept all the same.
            if (const auto connection = weak.toStrongRef())
                connection->invokeToCore([this, text]() { emit removeFailed(text); });
            return;
        }
        // Reached only when the secret is gone. No success is signalled here, because the model's
        // removed signal does that.
        model->removeAccount();
    });
}

// Writes the edited parameters to the model, then marks the object saved and reads the values
// back. It returns before any of this has happened.
void AccountCore::save() {
    Thread::mustBeInMainThread(log().arg(u"void AccountCore::save()"_s));
    if (!m_model || !m_modelConnection)
        return;
    // The copy goes to the SDK thread and is deleted later in this one, whoever lets it go.
    const std::shared_ptr<AccountCore> copy(new AccountCore(*this), [](AccountCore *c) { c->deleteLater(); });
    const QWeakPointer<SafeConnection<AccountCore, AccountModel>> weak = m_modelConnection.toWeakRef();
    // The copy holds the fields as they were at the call, so edits made while the work waits are
    // not half included. The model is held by a shared pointer and outlives this object if need
    // be.
    m_modelConnection->invokeToModel([this, weak, copy, model = m_model]() {
        Thread::mustBeInTavrelThread(log().arg(u"save"_s));
        copy->writeIntoModel(model);
        // The write above is done even if the object has gone in the meantime; only the report
        // back is dropped.
        if (const auto connection = weak.toStrongRef())
            connection->invokeToCore([this]() {
                // Marked in the GUI thread after the write, so the flag does not run ahead of the
                // model. The undo() that follows then shows what the model really holds, which may
                // differ from what was typed.
                setIsSaved(true);
                undo();
            });
    });
}

// Replaces the edited parameters with the model's values. It goes to the SDK thread to read and
// comes back to apply, so the fields change some time after the call.
void AccountCore::undo() {
    if (!m_model || !m_modelConnection)
        return;
    // The copy serves as a container: it starts with the current values, writeFromModel()
    // overwrites those it reads, and the rest return unchanged.
    const std::shared_ptr<AccountCore> copy(new AccountCore(*this), [](AccountCore *c) { c->deleteLater(); });
    const QWeakPointer<SafeConnection<AccountCore, AccountModel>> weak = m_modelConnection.toWeakRef();
    m_modelConnection->invokeToModel([this, weak, copy, model = m_model]() {
        copy->writeFromModel(model);
        // The closure owns the copy as well, so the copy is still there when the GUI thread reads
        // it.
        if (const auto connection = weak.toStrongRef())
            connection->invokeToCore([this, copy]() { reset(*copy); });
    });
}

void AccountCore::resetToAutomaticPresence() {
    // Not initiated by the user, and with the reset to automatic asked for. The request handler
    // picks Busy or Online.
    emit lResetToAutomaticPresence(false, true);
}

// Called on the detached copy, whose fields no other thread changes. The fields written are those
// of the edit setters and the transport; name, picture, dial plan and the like go by their own
// requests and are not part of a save.
void AccountCore::writeIntoModel(const std::shared_ptr<AccountModel> &model) const {
    Thread::mustBeInTavrelThread(log().arg(u"void AccountCore::writeIntoModel() const"_s));
    model->setMwiServerAddress(m_mwiServerAddress);
    // Sent as TLS without looking at m_transport, so saving moves an account loaded with another
    // transport to TLS even when setTransport() was not called.
    model->setTransport(tavrel::TransportType::Tls, true);
    model->setRegistrarUri(m_registrarUri);
    model->setOutboundProxyUri(m_outboundProxyUri);
    model->setStunServer(m_stunServer);
    model->setIceEnabled(m_iceEnabled);
    model->setAvpfEnabled(m_avpfEnabled);
    model->setBundleModeEnabled(m_bundleModeEnabled);
    model->setExpire(m_expire);
    model->setConferenceFactoryAddress(m_conferenceFactoryAddress);
    model->setAudioVideoConferenceFactoryAddress(m_audioVideoConferenceFactoryAddress);
    model->setVantaServerUrl(m_vantaServerUrl);
    model->setCcmpServerUrl(m_ccmpServerUrl);
    model->setVoicemailAddress(m_voicemailAddress);
}

// The counterpart of writeIntoModel(), also run on the detached copy in the SDK thread. It can
// reuse the signalling setters because nothing is connected to the copy; on the live object they
// would emit in the wrong thread.
void AccountCore::writeFromModel(const std::shared_ptr<AccountModel> &model) {
    Thread::mustBeInTavrelThread(log().arg(u"void AccountCore::writeFromModel()"_s));
    setUnreadCallNotifications(model->getMissedCallsCount());
    setUnreadMessageNotifications(model->getUnreadMessagesCount());
    onMwiServerAddressChanged(model->getMwiServerAddress());
    // Converted by the same two steps as in the constructor, so that equal transports compare as
    // equal text.
    onTransportChanged(TavrelEnums::toString(TavrelEnums::fromTavrel(model->getTransport())));
    onRegistrarUriChanged(model->getRegistrarUri());
    onOutboundProxyUriChanged(model->getOutboundProxyUri());
    onStunServerChanged(model->getStunServer());
    onIceEnabledChanged(model->getIceEnabled());
    onAvpfEnabledChanged(model->getAvpfEnabled());
    onBundleModeEnabledChanged(model->getBundleModeEnabled());
    onExpireChanged(model->getExpire());
    onConferenceFactoryAddressChanged(model->getConferenceFactoryAddress());
    onAudioVideoConferenceFactoryAddressChanged(model->getAudioVideoConferenceFactoryAddress());
    onVantaServerUrlChanged(model->getVantaServerUrl());
    onCcmpServerUrlChanged(model->getCcmpServerUrl());
    onVoicemailAddressChanged(model->getVoicemailAddress());
}

// Applies a copy to the live object in the GUI thread. The setters compare first, so only fields
// that differ are signalled. The parameters taken are those save() writes, plus the unread counts;
// a parameter added to save() belongs here and in writeFromModel() too.
void AccountCore::reset(const AccountCore &other) {
    setUnreadNotifications(other.m_unreadNotifications);
    setUnreadCallNotifications(other.m_unreadCallNotifications);
    setUnreadMessageNotifications(other.m_unreadMessageNotifications);
    onMwiServerAddressChanged(other.m_mwiServerAddress);
    onVoicemailAddressChanged(other.m_voicemailAddress);
    onTransportChanged(other.m_transport);
    onRegistrarUriChanged(other.m_registrarUri);
    onOutboundProxyUriChanged(other.m_outboundProxyUri);
    setStunServer(other.m_stunServer);
    onIceEnabledChanged(other.m_iceEnabled);
    onAvpfEnabledChanged(other.m_avpfEnabled);
    onBundleModeEnabledChanged(other.m_bundleModeEnabled);
    onExpireChanged(other.m_expire);
    onConferenceFactoryAddressChanged(other.m_conferenceFactoryAddress);
    // Asks for a new evaluation of the meetings feature even when the address is unchanged, so
    // each undo, and each save through it, triggers one.
    onAudioVideoConferenceFactoryAddressChanged(other.m_audioVideoConferenceFactoryAddress);
    onVantaServerUrlChanged(other.m_vantaServerUrl);
    onCcmpServerUrlChanged(other.m_ccmpServerUrl);
}
