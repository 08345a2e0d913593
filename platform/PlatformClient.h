// The platform portal's account client for one portal user: sign-in with a one-time code,
// shared renewal, sign-out, numbers, lines and balance; on the thread that creates it.
#pragma once

#include "PlatformAccountData.h"
#include "PlatformError.h"
#include "PlatformPipeline.h"
#include "SecretStore.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace quillet::platform {

// The refresh token lives in the secret store under kRefreshTokenKey; every store call goes
// through one queue, so the entry always ends as the last write or removal asked for (a
// sign-out behind a pending write removes what that write stored). A session generation makes
// every result of an abandoned sign-in or session harmless. Only https base URLs with a host.
class PlatformClient : public QObject {
    Q_OBJECT

public:
    enum class State { LoggedOut = 0, PendingTotp = 1, Authenticated = 2 };
    Q_ENUM(State)

    static constexpr const char *kRefreshTokenKey = "portal-refresh-token";

    PlatformClient(std::shared_ptr<SecretStore> store, const QUrl &baseUrl, QObject *parent = nullptr);
    ~PlatformClient() override;

    void login(const QString &userName, const QString &password);
    void submitTotp(const QString &code);
    // Renews the session; the callback later gets true on success. Callers that ask while a
    // renewal runs share it.
    void refresh(std::function<void(bool)> callback);
    // Resumes the session from the stored refresh token.
    void restoreSession();
    // Ends the session here at once and tells the portal.
    void logout();

    State state() const { return m_state; }
    bool sessionPersisted() const { return m_persisted; }
    void setSslConfiguration(const QSslConfiguration &configuration);

    void fetchMyNumbers();
    void fetchMyLines();
    void fetchBalance();

signals:
    void stateChanged(quillet::platform::PlatformClient::State state);
    void errorOccurred(const quillet::platform::PlatformError &error);
    void numbersReady(const QList<quillet::platform::PlatformNumber> &numbers);
    void linesReady(const QList<quillet::platform::PlatformLine> &lines);
    void balanceReady(const quillet::platform::PlatformBalance &balance);

private:
    struct Tokens {
        QByteArray accessToken;
        QByteArray refreshToken;
    };
    struct StoreQueue {
        std::deque<std::function<void()>> ops;
        bool busy = false;
        void next();
    };
    // Moves the queue on when the store's result handler is done, whatever it did.
    struct NextOnExit {
        std::shared_ptr<StoreQueue> queue;
        ~NextOnExit() {
            if (queue)
                queue->next();
        }
    };
    using ReplyCallback = std::function<void(const PlatformReplyData &)>;

    void setState(State state);
    void fail(ErrorKind kind, const QString &message, bool signInRequired = false);
    void clearSession(bool removeStored);
    void invalidate();
    bool urlAllowed() const;
    static bool tokensFrom(const QJsonObject &object, Tokens *tokens);
    static bool unreachable(int networkError);
    void completeAuth(const Tokens &tokens, std::function<void()> then);
    void startRefreshWith(const QByteArray &refreshToken);
    void finishRefresh(bool result);
    void removeStoredToken();
    void storeEnqueue(std::function<void()> op);

    void post(const QString &path, const QJsonObject &body, ReplyCallback callback);
    void get(const QString &path, bool withBearer, ReplyCallback callback);
    void send(QNetworkRequest request, const QByteArray &method, const QByteArray &body, ReplyCallback callback);
    ReplyCallback live(ReplyCallback callback);

    void onLoginReply(const PlatformReplyData &reply);
    void onTotpReply(const PlatformReplyData &reply);
    void onRefreshReply(const PlatformReplyData &reply);
    void typedGet(const QString &path, std::function<void(const QJsonObject &)> handler, bool retried);
    void readNumbers(const QJsonObject &reply);
    void readLines(const QJsonObject &reply);
    void readBalance(const QJsonObject &reply);

    std::shared_ptr<SecretStore> m_store;
    QUrl m_baseUrl;
    QNetworkAccessManager m_network;
    std::optional<QSslConfiguration> m_tls;
    State m_state = State::LoggedOut;
    bool m_persisted = false;
    QByteArray m_accessToken;
    QByteArray m_refreshToken;
    QByteArray m_pendingChallenge;
    quint64 m_generation = 0;
    std::shared_ptr<StoreQueue> m_storeQueue = std::make_shared<StoreQueue>();
    bool m_refreshing = false;
    QList<std::function<void(bool)>> m_refreshWaiters;
};

} // namespace quillet::platform
