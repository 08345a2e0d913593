// Turns typed credentials into registered SIP accounts through one chosen edge server: TLS
// pinning armed for the edge, one SDK account per line, and once a line registers the secrets
// stored, the older accounts retired and the first signed-in line made the default; SDK thread.
#pragma once

#include "model/auth/MultiLineSignIn.h"
#include "model/auth/SignInLifecycle.h"
#include "model/auth/SignInOutcome.h"
#include "model/edge/Edge.h"
#include "sdk/Account.h"
#include "sdk/AuthInfo.h"
#include "sdk/Enums.h"
#include "tool/thread/AbstractObject.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <utility>

namespace tavrel {
class Core;
class Dictionary;
}
class Announcer;
class AccountManagerServicesModel;

class AccountManager : public QObject, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT

public:
    // How the linking code of a new account reaches the user: PhoneNumber by SMS, Email by
    // e-mail. Only Email is tested for; any other value acts as PhoneNumber.
    enum RegisterType { PhoneNumber = 0, Email = 1 };
    Q_ENUM(RegisterType)

    struct LineCredentials {
        QString username;
        QString secret;
    };
    // One line of the running attempt; its index is its slot in the attempt tracker.
    struct AttemptLine {
        QString username; // as typed in the credentials
        QString secret;   // as typed: blanks at its ends are part of it
        QString domain;   // of the new account's identity
        std::shared_ptr<tavrel::Account> account;
        std::shared_ptr<tavrel::AuthInfo> authInfo;
        bool listening = false; // the line's registration reports reach the attempt
        bool registered = false;
        bool reported = false;
    };
    using AccountAndAuth = std::pair<std::shared_ptr<tavrel::Account>, std::shared_ptr<tavrel::AuthInfo>>;

    explicit AccountManager(QObject *parent = nullptr);
    ~AccountManager() override;

    // True when the attempt started; false with *error set when it did not. Nothing is changed
    // when the input or the edge is refused.
    bool loginToEdge(const QString &username, const QString &password, const Edge &edge, QString *error);
    bool login(const QList<LineCredentials> &lines, const Edge &edge, QString *error);
    // Direct login of one account with its own domain, registrar, outbound proxy and
    // authentication id; every address is forced to TLS (the transport is not used). With
    // replaceAccounts the account must match the registrar and, once registered, replaces
    // every other account; without it, it is refused when an account already exists.
    bool login(const QString &username, const QString &password, const QString &displayName, const QString &domain,
               tavrel::TransportType transport, QString *error, const QString &registrarUri,
               const QString &outboundProxyAddress, const QString &authenticationId, bool replaceAccounts);

    // One new account (not added to the core) for the user on the edge, with its credential.
    AccountAndAuth prepareEdgeAccount(const QString &user, const QString &secret, const Edge &edge, QString *error);
    // A new account from the preset's defaults; empty when the preset cannot be read.
    std::shared_ptr<tavrel::Account> createAccount(const QString &presetName);
    void clearAttemptLines();

    // Creates an account through the account manager: a creation token (the given one, else a
    // request token validated in the browser and converted), the account, then a linking code
    // sent to registerAddress. Results come as signals; the password is used as typed.
    void registerNewAccount(const QString &username, const QString &password, RegisterType registerType,
                            const QString &registerAddress, const QString &token);
    // Links the phone number or e-mail address with the code the user received.
    void linkNewAccountUsingCode(const QString &code, RegisterType registerType, const QString &sipAddress);
    // The conversion of a request token is retried every intervalMs while the browser has not
    // validated it, at most maxAttempts times in all (defaults 2000 ms and 150).
    void setTokenConversionRetry(int intervalMs, int maxAttempts);

    // Who hears of each line secret the sign-in stored (the application object); SDK thread.
    using LineSecretRotatedHandler = std::function<void(const QString &keyId)>;
    static void setLineSecretRotatedHandler(LineSecretRotatedHandler handler);
    static void notifyLineSecretRotated(const QString &keyId);
    // Hands a sign-in text to assistive technology on the GUI thread (politely, on the window
    // that has the focus, else the first one); any thread.
    static void announce(const QString &text);
    // The application's sign-in announcer (made on first use, owned by the application); GUI
    // thread.
    static Announcer *announcer();

    // The SDK's dial plans' choice of calling code and country for a user name that is an
    // international number of a code the edge's own table does not know.
    static std::pair<QString, QString> dialPrefix(const QString &user, const QString &edgeCode);

signals:
    void registrationStateChanged(tavrel::RegistrationState state, tavrel::Reason reason, const QString &message = QString());
    void lineRegistrationResult(const QString &username, bool ok, SignInFailure failure);
    void newAccountCreationSucceed(const QString &sipAddress, AccountManager::RegisterType registerType,
                                   const QString &registerAddress);
    void registerNewAccountFailed(const QString &error);
    void tokenConversionSucceed(const QString &convertedToken);
    void errorInField(const QString &field, const QString &error);
    void linkingNewAccountWithCodeSucceed();
    void linkingNewAccountWithCodeFailed(const QString &error);
    void phoneNumberValidationNotAvailable();

private:
    bool signInBody(const QList<LineCredentials> &lines, const Edge &edge, QString *error);
    void onLineRegistrationState(quint64 token, int line, const std::shared_ptr<tavrel::Account> &account,
                                 tavrel::RegistrationState state, const std::string &message);
    void dropLine(int line);
    void commitLines(const std::shared_ptr<tavrel::Core> &core, const QList<AttemptLine> &lines,
                     const std::list<std::shared_ptr<tavrel::Account>> &previous);
    void makeLineDefault(int line);
    void onMultiSignInFinished(bool anyOk, const QList<LineFailure> &failures);
    void reportOutcome(bool ok, SignInFailure failure);
    void onDirectRegistrationState(bool replaceAccounts, quint64 token, const std::shared_ptr<tavrel::Account> &account,
                                   tavrel::RegistrationState state, const std::string &message);
    void releaseDirectAccount();
    static std::shared_ptr<tavrel::Core> sdkCore();
    AccountManagerServicesModel *servicesModel();
    void onCreationSuccess(const QString &username, const QString &password, RegisterType registerType,
                           const QString &registerAddress, int type, const std::string &data);
    void onCreationError(int type, int status, const std::string &message,
                         const std::shared_ptr<const tavrel::Dictionary> &parameterErrors);
    void convertRequestToken();
    // Whether a URL the account manager sent may be opened: https on the account manager's host.
    bool isAccountManagerPage(const QUrl &url) const;

    SignInLifecycle m_lifecycle{30000};
    MultiLineSignIn m_multiSignIn{30000};
    QList<AttemptLine> m_attemptLines;
    quint64 m_lineToken = 0; // the tracker's token of the running attempt
    QStringList m_writtenSecretKeys;
    QStringList m_unstoredSecretUsers;
    QMetaObject::Connection m_registrationConnection;
    // The direct login's account and credential while its attempt runs.
    std::shared_ptr<tavrel::Account> m_directAccount;
    std::shared_ptr<tavrel::AuthInfo> m_directAuthInfo;
    bool m_directReplace = false;
    quint64 m_directToken = 0;

    // Account creation and linking.
    std::shared_ptr<AccountManagerServicesModel> m_servicesModel;
    QTimer m_creationTimer;
    QString m_createdSipAddress;
    QString m_requestToken;
    int m_conversionAttempts = 0;
    int m_conversionIntervalMs = 2000;
    int m_maxConversionAttempts = 150;
    // One pair of handlers per road: a repeated call replaces them instead of stacking them.
    QList<QMetaObject::Connection> m_creationConnections;
    QList<QMetaObject::Connection> m_linkConnections;
};
