/*
 * Ties the edge manager to the SDK core, the settings and the status object. start() restores the
 * saved picker choice, connects the signals, feeds in the edge list and the account, and only then
 * starts the manager. After that, registration results, calls, list changes and picker requests
 * arrive here, go to the manager or to the sign-in decision, and the outcome is posted to the
 * status object by publish(). The expected TLS peer is state shared through EdgeTlsPinning, so it
 * is set or worked out again whenever the edge, the account or the list changes. The static
 * functions reach the running service and the store through the globals below.
 */
#include "EdgeService.h"

#include "EdgeListStore.h"
#include "EdgeTlsPinning.h"
#include "HttpEdgeListFetcher.h"
#include "StartupPinState.h"

#include "model/auth/SignInOutcome.h"
#include "model/core/CoreModel.h"
#include "model/setting/SettingsModel.h"
#include "sdk/Config.h"
#include "tool/paths/Paths.h"
#include "tool/demo/DemoSimulator.h"

#include <QCoreApplication>
#include <QDebug>

using namespace Qt::StringLiterals;

namespace {

// The two QPointers turn null when their object is destroyed. The test store is a plain pointer,
// so whoever sets it must reset it before deleting the store.
QPointer<EdgeService> gEdgeService;
QPointer<EdgeListStore> gEdgeListStore;
EdgeListStore *gTestStore = nullptr;

const char *const kEdgeSection = "edges";

// Text that is not an unsigned number gives 0, the same as the text "0"; "12" gives 12.
quint64 unsignedValue(const QString &text) {
    bool ok = false;
    const quint64 value = text.toULongLong(&ok);
    return ok ? value : 0;
}

} // namespace

// The manager receives pointers to the applier and both probers. These are declared before it in
// the class, so they are built earlier and destroyed later than the manager; keep that order when
// adding members. The newest service becomes the one the static functions use.
EdgeService::EdgeService(IEdgeStatusPort *status, QObject *parent, EdgeClock *clock)
    : QObject(parent), m_statusCore(status), m_applier(&m_accountPort),
      m_manager(&m_scanProber, &m_applier, &m_adoptionProber, 1800000, 30000, 30000, 10000, nullptr, clock) {
    gEdgeService = this;
}

EdgeService::~EdgeService() {
    // A newer service may have taken the global already; only the service it points to clears it.
    if (gEdgeService == this)
        gEdgeService = nullptr;
    // Disconnected before the stop, so that nothing the manager emits while stopping runs a slot
    // of a service being torn down.
    m_manager.disconnect(this);
    m_decision.cancel();
    m_manager.stop();
}

// Null when there is no core model; callers check the result before use.
std::shared_ptr<tavrel::Core> EdgeService::sdkCore() {
    const auto model = CoreModel::getInstance();
    return model ? model->getCore() : nullptr;
}

// A test store wins over the real one. Otherwise the store is made on the first call, and made
// again if it has been destroyed since.
EdgeListStore *EdgeService::edgeListStore() {
    if (gTestStore)
        return gTestStore;
    if (!gEdgeListStore) {
        QString baseUrl = QString::fromLatin1(HttpEdgeListFetcher::DefaultBaseUrl);
        // With a demo simulator present, its address replaces the default one. This is looked at
        // only while a store is being made.
        if (const auto &simulator = DemoSimulator::servers())
            baseUrl = simulator->edgeListBaseUrl;
        // Built once for the process: a store made later shares this fetcher, with the address it
        // was first given.
        static HttpEdgeListFetcher *fetcher = new HttpEdgeListFetcher(baseUrl);
        auto *store = new EdgeListStore(Paths::getEdgeListFilePath(), Paths::getEdgeListCacheFilePath(), fetcher);
        // Set before load(), so a nested call during loading finds this store and does not make a
        // second one.
        gEdgeListStore = store;
        store->load();
    }
    return gEdgeListStore;
}

void EdgeService::setEdgeListStoreForTests(EdgeListStore *store) {
    gTestStore = store;
}

// Returned by value, so a caller can go on iterating over its copy when a refresh replaces the
// list in the store.
QList<Edge> EdgeService::provisionedEdges() {
    return edgeListStore()->current().edges;
}

std::optional<Edge> EdgeService::provisionedEdge(const QString &name) {
    for (const Edge &edge : provisionedEdges())
        if (edge.name == name)
            return edge;
    return std::nullopt;
}

std::optional<Edge> EdgeService::shownEdge(const QString &name) {
    // The current edge first: another edge may be named like its city.
    const EdgeService *service = gEdgeService;
    // With no running service or no current edge this is empty, and the name is then looked up
    // just as given.
    const QString current = service ? service->m_manager.currentEdgeName() : QString();
    if (!name.isEmpty() && !current.isEmpty() && (current == name || ServerPickerPolicy::city(current) == name))
        return provisionedEdge(current);
    return provisionedEdge(name);
}

QString EdgeService::lastUsedEdgeName() {
    const auto core = sdkCore();
    const auto config = core ? core->getConfig() : nullptr;
    return config ? QString::fromStdString(config->getString(kEdgeSection, "last_used", "")) : QString();
}

// Sets the value without calling sync(), unlike savePreference(). Without a core or config nothing
// is remembered.
void EdgeService::rememberEdge(const QString &name) {
    const auto core = sdkCore();
    if (const auto config = core ? core->getConfig() : nullptr)
        config->setString(kEdgeSection, "last_used", name.toStdString());
}

// Three outcomes: no host clears the expected peer, a host that belongs to a provisioned edge sets
// that edge's pins, and any other host clears it too, with a log line.
void EdgeService::prepareTlsPinState(const std::shared_ptr<tavrel::Core> &core) {
    const StartupPinState::Peer peer = StartupPinState::resolve(core, provisionedEdges());
    if (peer.host.isEmpty()) {
        EdgeTlsPinning::clearExpectedPeer();
        return;
    }
    if (peer.edge) {
        // Host and port come from the resolved peer, and only the pins come from the edge entry.
        EdgeTlsPinning::setExpectedPeer(peer.host, peer.port, peer.edge->validPins());
        qInfo("Edge list: startup expected peer %s:%u (%s)", qUtf8Printable(peer.edge->host), unsigned(peer.port),
              qUtf8Printable(peer.edge->code));
        return;
    }
    EdgeTlsPinning::clearExpectedPeer();
    qInfo("Edge list: startup endpoint %s:%u is not a pinned edge; TLS refused until adoption",
          qUtf8Printable(peer.host), unsigned(peer.port));
}

// True only when the expected peer was empty and is now filled. onRegistration relies on this to
// tell a failure worth one more registration from a real one, so an already set peer must give
// false.
bool EdgeService::repairEmptyPinState() {
    if (!EdgeTlsPinning::expectedPeer().host.isEmpty())
        return false;
    const auto core = sdkCore();
    if (!core)
        return false;
    prepareTlsPinState(core);
    return !EdgeTlsPinning::expectedPeer().host.isEmpty();
}

void EdgeService::start() {
    const auto core = sdkCore();
    EdgeListStore *store = edgeListStore();
    const auto config = core ? core->getConfig() : nullptr;
    const QString code = config ? QString::fromStdString(config->getString(kEdgeSection, "pinned_code", "")) : QString();
    // Without a config or a stored value the mode is automatic and the code empty.
    const QString mode =
        config ? QString::fromStdString(config->getString(kEdgeSection, "selection_mode", "automatic")) : u"automatic"_s;
    m_manager.picker().restore(mode, code);
    // Picker and manager each hold the mode, so they are set together here, as in pickerAction.
    m_manager.setAutomaticSelection(!m_manager.picker().manual());

    // The connections are made before the list, the account and the manager's start further down,
    // so changes raised by those steps are already published.
    connect(&m_manager, &EdgeManagerCore::scanChanged, this, &EdgeService::publish);
    connect(&m_manager, &EdgeManagerCore::scanCompleted, this, &EdgeService::finishSignInSelection);
    // Queued, because the status object lives in the GUI thread while the slot must run on the
    // service's own thread.
    if (m_statusCore)
        connect(m_statusCore, &IEdgeStatusPort::pickerRequested, this, &EdgeService::pickerAction, Qt::QueuedConnection);
    connect(&m_manager, &EdgeManagerCore::currentEdgeChanged, this, &EdgeService::publish);
    connect(&m_manager, &EdgeManagerCore::rankingChanged, this, &EdgeService::publish);
    connect(&m_manager, &EdgeManagerCore::registerRefreshRequested, this, [this] {
        if (m_trackedAccount)
            m_trackedAccount->refreshRegister();
    });
    if (m_statusCore)
        connect(m_statusCore, &IEdgeStatusPort::switchEdgeRequested, this, &EdgeService::switchEdge,
                Qt::QueuedConnection);
    connect(&m_manager, &EdgeManagerCore::failoverExhausted, this, [this] {
        qWarning("Edge failover exhausted: no untried edge remains.");
        m_manager.armRoundRestart();
    });
    // The expected peer follows the edge being adopted. When an adoption is abandoned, it is
    // worked out again from the core, otherwise the pins of the edge that was given up would stay
    // in force.
    connect(&m_manager, &EdgeManagerCore::edgeAdopting, this, &EdgeService::setExpectedPeerForEdge);
    connect(&m_manager, &EdgeManagerCore::adoptionAbandoned, this, [] { prepareTlsPinState(sdkCore()); });
    connect(&m_manager, &EdgeManagerCore::secureConnectionFailed, this, [this](const QString &) {
        qWarning("Encrypted connection failed");
        // The pins come from the edge list, so a failed secure connection asks for a newer list at
        // once instead of waiting for the timer.
        edgeListStore()->refreshNow();
        if (m_statusCore)
            QMetaObject::invokeMethod(m_statusCore, [status = m_statusCore] {
                if (status)
                    status->updateSecureError(QString());
            });
    });
    connect(store, &EdgeListStore::edgeListChanged, this, &EdgeService::applyEdgeList);
    connect(store, &EdgeListStore::refreshApplied, this,
            [](int version) { qInfo("Edge list: signed refresh applied (version %d)", version); });
    connect(store, &EdgeListStore::refreshRejected, this, [](const QString &reason) {
        // A server out of reach changes nothing the user could mend or notice: the list in
        // force stays, and the next refresh tries again. A list that came and was refused is
        // worth a warning.
        if (reason == QLatin1String(EdgeListStore::FetchFailed))
            qInfo() << "Edge list: remote refresh not reached - keeping the last good list";
        else
            qWarning() << "Edge list: remote refresh rejected:" << reason << "- keeping the last good list";
    });
    if (const auto model = CoreModel::getInstance()) {
        connect(model.get(), &CoreModel::accountRegistrationStateChanged, this,
                [this](const std::shared_ptr<tavrel::Core> &, const std::shared_ptr<tavrel::Account> &account,
                       tavrel::RegistrationState state, const std::string &) { onRegistration(account, state); });
        connect(model.get(), &CoreModel::defaultAccountChanged, this, &EdgeService::syncAccount);
        connect(model.get(), &CoreModel::accountRemoved, this, &EdgeService::syncAccount);
        connect(model.get(), &CoreModel::firstCallStarted, this, [this] {
            // A sign-in selection does not outlive the start of a call; selectForSignIn likewise
            // refuses while one is up.
            cancelSignInSelection();
            m_manager.setCallActive(true);
            publish();
        });
        connect(model.get(), &CoreModel::lastCallEnded, this, [this] {
            m_manager.setCallActive(false);
            publish();
        });
        connect(model.get(), &CoreModel::configuringStatus, this,
                [this](const std::shared_ptr<tavrel::Core> &, tavrel::ConfiguringState state, const std::string &) {
                    if (state == tavrel::ConfiguringState::Successful)
                        m_manager.probeNow();
                });
    }
    const auto settings = SettingsModel::getInstance();
    if (settings)
        connect(settings.get(), &SettingsModel::autoFailoverChanged, this,
                [this](bool enabled) { m_manager.setAutoFailover(enabled); });
    // The signal reports only later changes, so the present value is passed by hand; without
    // settings, failover is on.
    m_manager.setAutoFailover(settings ? settings->getAutoFailover() : true);

    // The order matters: the manager needs the edges before it looks at the account, and it must
    // know of a running call before it starts.
    applyEdgeList();
    syncAccount();
    m_manager.setCallActive(core && core->getCallsNb() > 0);
    m_manager.start();
    publish();
    // The fetch's TLS set-up (about 3 ms) waits for the next turn of this thread: at a start the
    // first window waits for the start-up job, which starts this service.
    QMetaObject::invokeMethod(store, &EdgeListStore::refreshNow, Qt::QueuedConnection);
    // 86400000 ms is 24 hours, so the list is fetched once a day on top of the fetches asked for
    // by events.
    m_refreshTimer.setInterval(86400000);
    connect(&m_refreshTimer, &QTimer::timeout, store, &EdgeListStore::refreshNow);
    m_refreshTimer.start();
}

// Values are read here, on the service's thread, and copied into two jobs for the status object,
// so the GUI thread never touches the manager or the picker. Does nothing without a status object.
void EdgeService::publish() {
    if (!m_statusCore)
        return;
    QString offer;
    if (!m_decision.offer().isEmpty()) {
        // The decision holds an edge code, while the user sees a city. If the code is no longer in
        // the list, the offer text stays empty.
        for (const Edge &edge : provisionedEdges()) {
            if (edge.code == m_decision.offer()) {
                offer = QCoreApplication::translate("EdgeService",
                                                    "Pinned server is unreachable. Use %1, the fastest server?")
                            .arg(ServerPickerPolicy::city(edge.name));
                break;
            }
        }
    }
    const ServerPickerPolicy &picker = m_manager.picker();
    const QVariantList rows = picker.rows();
    const QString summary = picker.summary();
    const bool scanning = picker.scanning();
    const bool callActive = m_manager.callActive();
    // Sent along with the offer; pickerAction hands the number that comes with an accept or a
    // dismiss to the decision.
    const quint64 generation = m_decision.generation();
    QPointer<EdgeService> self(this);
    QPointer<IEdgeStatusPort> status = m_statusCore;
    // The job may run after either object is gone, so it checks both pointers first.
    QMetaObject::invokeMethod(m_statusCore, [=] {
        if (status && self)
            status->updatePicker(rows, summary, scanning, callActive, offer, generation);
    });
    publishChoices();
    const auto city = [](const QString &name) { return name.isEmpty() ? name : ServerPickerPolicy::city(name); };
    const QString current = city(m_manager.currentEdgeName());
    const bool encrypted = m_manager.encrypted();
    const QString suggested = city(m_manager.suggestedEdgeName());
    const int suggestedMs = m_manager.suggestedLatencyMs();
    const int currentMs = m_manager.currentLatencyMs();
    QMetaObject::invokeMethod(m_statusCore, [=] {
        if (status)
            status->update(current, encrypted, suggested, suggestedMs, currentMs);
    });
}

void EdgeService::publishChoices() {
    if (!m_statusCore)
        return;
    // The selection is made on full names and turned into cities only inside the job, by the same
    // function as the list, so the selected text is always one of the names shown.
    const EdgeChoices choices = edgeChoices(provisionedEdges(), m_manager.currentEdgeName(), lastUsedEdgeName());
    QPointer<IEdgeStatusPort> status = m_statusCore;
    QMetaObject::invokeMethod(m_statusCore, [status, choices] {
        if (!status)
            return;
        QStringList names;
        for (const QString &name : choices.names)
            names << ServerPickerPolicy::city(name);
        status->updateChoices(names, choices.selected.isEmpty() ? QString() : ServerPickerPolicy::city(choices.selected));
    });
}

void EdgeService::savePreference() {
    const auto core = sdkCore();
    const auto config = core ? core->getConfig() : nullptr;
    // Without a config the writer reports false. Otherwise both values are set first and written
    // by one sync(), whose zero result counts as success.
    m_manager.picker().persist([config](const QString &mode, const QString &code) {
        if (!config)
            return false;
        config->setString(kEdgeSection, "selection_mode", mode.toStdString());
        config->setString(kEdgeSection, "pinned_code", code.toStdString());
        return config->sync() == 0;
    });
    if (m_statusCore) {
        // Read after persist(), so it reflects the attempt just made; it is sent after successful
        // saves as well.
        const QString error = m_manager.picker().saveError();
        QPointer<IEdgeStatusPort> status = m_statusCore;
        QMetaObject::invokeMethod(m_statusCore, [status, error] {
            if (status)
                status->updateSecureError(error);
        });
    }
}

void EdgeService::setExpectedPeerForEdge(const Edge &edge) {
    EdgeTlsPinning::setExpectedPeer(edge.host, edge.port, edge.validPins());
    qInfo("Encrypted connection: peer prepared");
}

// The edge is remembered as last used only after the move succeeded.
void EdgeService::switchEdge(const QString &name) {
    if (m_manager.switchTo(name)) {
        rememberEdge(name);
        publishChoices();
        return;
    }
    qWarning("Edge switch failed: the account was not moved to the requested edge.");
    // The attempt may have set the expected peer to the requested edge through edgeAdopting, so it
    // is worked out again from the account, which was not moved.
    prepareTlsPinState(sdkCore());
    publish();
}

// A sign-in selection in progress was made on the old list, so it ends first. The pin state is
// then computed afresh, since the new list may carry other pins for the same endpoint.
void EdgeService::applyEdgeList() {
    cancelSignInSelection();
    m_manager.setEdges(edgeListStore()->current().edges);
    if (const auto core = sdkCore())
        prepareTlsPinState(core);
    publishChoices();
}

void EdgeService::syncAccount() {
    const auto core = sdkCore();
    const auto account = core ? core->getDefaultAccount() : nullptr;
    // Compares the account objects, so no account before and none now also counts as unchanged. An
    // unchanged account gets only a light refresh, without a new fetch or an end to the selection.
    if (account == m_trackedAccount) {
        m_manager.refreshCurrent();
        return;
    }
    cancelSignInSelection();
    // Stored before the calls below, so a register refresh asked for by the manager goes to the
    // new account.
    m_trackedAccount = account;
    repairEmptyPinState();
    m_manager.onAccountChanged();
    edgeListStore()->refreshNow();
}

void EdgeService::onRegistration(const std::shared_ptr<tavrel::Account> &account, tavrel::RegistrationState state) {
    // Run first, so that a default account that has just changed is tracked before the comparison
    // below. Events of other accounts are then dropped.
    syncAccount();
    if (!account || account != m_trackedAccount)
        return;
    if (state == tavrel::RegistrationState::Ok) {
        EdgeTlsPinning::resetRejection();
        m_manager.onRegistrationOk();
        return;
    }
    if (state != tavrel::RegistrationState::Failed)
        return;
    // A failure while no peer was expected says nothing about the edge. If the peer can be filled
    // in now, the account registers again and the manager does not hear of the failure.
    if (repairEmptyPinState()) {
        EdgeTlsPinning::resetRejection();
        account->refreshRegister();
        return;
    }
    // Read before the reset on the next line, which forgets it; the reset keeps one rejection from
    // being counted for a later failure.
    const bool pinRejected = EdgeTlsPinning::lastRejection().rejected;
    EdgeTlsPinning::resetRejection();
    const tavrel::Reason reason = account->getError();
    const bool localCause = reason == tavrel::Reason::Forbidden || !signInLocalOnline();
    // A pin rejection counts as a transport failure whatever reason the account gives. With reason
    // Forbidden and a rejected pin, the manager gets Transport with both flags true; with
    // Forbidden alone, it gets Refused with only localCause true.
    const bool transport =
        pinRejected || reason == tavrel::Reason::NoResponse || reason == tavrel::Reason::IOError;
    m_manager.onRegistrationFailed(transport ? EdgeManagerCore::Transport : EdgeManagerCore::Refused, pinRejected,
                                   localCause);
}

void EdgeService::selectForSignIn(SignInCallback callback) {
    const auto core = sdkCore();
    EdgeService *service = gEdgeService;
    // A refusal runs the callback at once, inside this call, so callers must be ready for an
    // answer before it returns. A second request is refused while one is pending.
    if (!core || core->getCallsNb() >= 1 || !service || service->m_decision.pending()) {
        callback(std::nullopt);
        return;
    }
    // Accounts and edges are noted now and compared when the decision ends. If either has changed,
    // or a call is up, the answer is no edge, because the choice rests on an outdated state.
    const auto accounts = core->getAccountList();
    const QList<Edge> edges = provisionedEdges();
    QPointer<EdgeService> weak(service);
    service->m_decision.begin(service->m_manager.picker(), [core, accounts, edges, weak, callback](const QString &code) {
        std::optional<Edge> result;
        if (core->getCallsNb() == 0 && core->getAccountList() == accounts && provisionedEdges() == edges) {
            for (const Edge &edge : edges) {
                if (!code.isEmpty() && edge.code == code) {
                    result = edge;
                    break;
                }
            }
            if (result && weak) {
                // The sign-in should use the port that answered the probe. With port 5061,
                // fallback 443 and 443 answering, the result carries 443. A port that is neither
                // of the two is ignored, and so is a fallback of 0.
                const auto &answered = weak->m_manager.runner().answeredPorts();
                const auto port = answered.constFind(result->code);
                if (port != answered.constEnd() &&
                    (*port == result->port || (result->fallbackPort != 0 && *port == result->fallbackPort)))
                    result->port = *port;
            }
        }
        callback(result);
    });
    // The decision may have ended inside begin, which can end the service's life only through
    // the callback; publish only when it is still there.
    if (weak)
        weak->publish();
}

// Takes the port from the edge as passed, so pass the one selectForSignIn answered with: an edge
// looked up again by name would lose a port replaced there.
void EdgeService::expectEdgeForSignIn(const Edge &edge) {
    EdgeTlsPinning::setExpectedPeer(edge.host, edge.port, edge.validPins());
    qInfo("Encrypted connection: sign-in peer prepared");
}

// Runs after every completed scan. With a call up, the selection is cancelled rather than decided.
void EdgeService::finishSignInSelection() {
    const auto core = sdkCore();
    if (core && core->getCallsNb() > 0) {
        cancelSignInSelection();
        return;
    }
    m_decision.scanFinished(m_manager.picker());
    publish();
}

void EdgeService::cancelSignInSelection() {
    m_decision.cancel();
    publish();
}

// The checks stand in a fixed order: dismiss, accept and scan are handled before the guard against
// calls and pending decisions, while changes of mode come after it and are dropped without a
// publish.
void EdgeService::pickerAction(const QString &action, const QString &value) {
    const auto core = sdkCore();
    if (!core)
        return;
    const bool callUp = core->getCallsNb() > 0;
    if (action == u"dismiss"_s) {
        m_decision.dismiss(unsignedValue(value));
        publish();
        return;
    }
    if (action == u"accept"_s) {
        // During a call the offer is not accepted, but the state is still published.
        if (!callUp)
            m_decision.accept(m_manager.picker(), unsignedValue(value));
        publish();
        return;
    }
    if (action == u"scan"_s) {
        // A scan already running is left alone, along with any selection waiting for it.
        if (m_manager.picker().scanning())
            return;
        cancelSignInSelection();
        m_manager.testServers();
        return;
    }
    if (callUp || m_decision.pending())
        return;
    if (action == u"automatic"_s) {
        m_manager.picker().automatic();
        // The mode is set in both picker and manager before it is saved, and a probe follows so
        // the automatic choice gets new latencies.
        m_manager.setAutomaticSelection(true);
        savePreference();
        m_manager.probeNow();
        publish();
        return;
    }
    if (action == u"pin"_s) {
        // The pin is tried on a copy first, so a code the picker refuses leaves the real picker as
        // it was.
        ServerPickerPolicy trial = m_manager.picker();
        if (!trial.pin(value))
            return;
        std::optional<Edge> edge;
        for (const Edge &e : provisionedEdges())
            if (e.code == value) {
                edge = e;
                break;
            }
        if (!edge) {
            publish();
            return;
        }
        // With an account present, it must move to the edge first. If the move fails, picker, mode
        // and saved preference keep their old values. Without accounts there is nothing to move
        // and the pin alone is stored.
        if (!core->getAccountList().empty() && !m_manager.switchTo(edge->name))
            return;
        m_manager.picker().pin(value);
        m_manager.setAutomaticSelection(false);
        savePreference();
        publish();
        return;
    }
    // An unknown action changes nothing and only sends the present state again.
    publish();
}
