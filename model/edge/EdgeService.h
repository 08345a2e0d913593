// Owner of the edge subsystem: edge list, pin state, manager, picker and sign-in selection, published to the status object; SDK thread.
#pragma once

#include "Edge.h"
#include "EdgeAccountApplier.h"
#include "EdgeManagerCore.h"
#include "IEdgeStatusPort.h"
#include "SdkAccountPort.h"
#include "ServerPickerDecision.h"
#include "TavrelAccountApi.h"
#include "TlsEdgeProber.h"

#include "sdk/Account.h"
#include "sdk/Core.h"
#include "sdk/Enums.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class EdgeClock;
class EdgeListStore;

class EdgeService : public QObject {
    Q_OBJECT
public:
    using SignInCallback = std::function<void(std::optional<Edge>)>;

    // The status object lives in the GUI thread and may be null; it is reached only through
    // queued jobs that check it when they run. A manual clock is for tests.
    explicit EdgeService(IEdgeStatusPort *status, QObject *parent = nullptr, EdgeClock *clock = nullptr);
    ~EdgeService() override;

    void start();
    void publish();
    void publishChoices();
    void savePreference();
    void setExpectedPeerForEdge(const Edge &edge);
    void switchEdge(const QString &name);
    void applyEdgeList();
    void syncAccount();
    void onRegistration(const std::shared_ptr<tavrel::Account> &account, tavrel::RegistrationState state);

    // Sign-in selection and the picker's requests.
    void finishSignInSelection();
    void cancelSignInSelection();
    void pickerAction(const QString &action, const QString &value);

    EdgeManagerCore &manager() { return m_manager; }
    const ServerPickerDecision &decision() const { return m_decision; }

    // The process-wide edge-list store, made and loaded on first use.
    static EdgeListStore *edgeListStore();
    // For tests: a store to use instead of the one made from the program's paths (not owned).
    static void setEdgeListStoreForTests(EdgeListStore *store);
    static QList<Edge> provisionedEdges();
    static std::optional<Edge> provisionedEdge(const QString &name);
    // The edge behind a name as the status object shows it: the running service's current edge
    // when the status shows it under that name (an edge is shown by its city, "Madrid" for
    // "Madrid A"), else the provisioned edge of that name.
    static std::optional<Edge> shownEdge(const QString &name);
    static QString lastUsedEdgeName();
    static void rememberEdge(const QString &name);
    // Pins TLS to the provisioned edge at the default account's endpoint, or clears the pin.
    static void prepareTlsPinState(const std::shared_ptr<tavrel::Core> &core);
    static bool repairEmptyPinState();
    // Answers once with the edge a sign-in shall use, or with none when refused.
    static void selectForSignIn(SignInCallback callback);
    static void expectEdgeForSignIn(const Edge &edge);

private:
    static std::shared_ptr<tavrel::Core> sdkCore();

    ServerPickerDecision m_decision;
    std::shared_ptr<tavrel::Account> m_trackedAccount;
    QPointer<IEdgeStatusPort> m_statusCore;
    SdkAccountPort<TavrelAccountApi> m_accountPort;
    EdgeAccountApplier m_applier;
    TlsEdgeProber m_scanProber;
    TlsEdgeProber m_adoptionProber;
    EdgeManagerCore m_manager;
    QTimer m_refreshTimer;
};
