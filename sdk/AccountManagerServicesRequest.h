// One request to the account manager (creation, linking, devices), sent over HTTPS when submitted
// and answered to its listeners from Core::iterate(); SDK thread.
#pragma once

#include "sdk/AccountManagerServicesRequestListener.h"
#include "sdk/Object.h"

#include <functional>
#include <list>
#include <memory>
#include <string>

class QNetworkReply;
class QUrl;

namespace tavrel {

class AccountDevice;
class AccountManagerServices;
class Address;
class Dictionary;

class AccountManagerServicesRequest : public Object {
public:
    // The SDK contract's numbers; never renumber.
    enum class Type {
        SendAccountCreationTokenByPush = 0,
        AccountCreationRequestToken = 1,
        AccountCreationTokenFromAccountCreationRequestToken = 2,
        CreateAccountUsingToken = 3,
        SendPhoneNumberLinkingCodeBySms = 4,
        LinkPhoneNumberUsingCode = 5,
        SendEmailLinkingCodeByEmail = 6,
        LinkEmailUsingCode = 7,
        GetDevicesList = 8,
        DeleteDevice = 9,
        GetCreationTokenAsAdmin = 100,
        GetAccountInfoAsAdmin = 101,
        DeleteAccountAsAdmin = 102
    };

    ~AccountManagerServicesRequest() override;

    Type getType() const { return m_type; }
    // Sends the request to the account manager ([account_creator] url, https only). The outcome
    // reaches the listeners from a later Core::iterate(): success, the device list, or an error
    // (status 0 when no answer came). A request still waiting for its answer ignores a second
    // submit; a finished one may be submitted again.
    void submit();
    bool isPending() const { return m_reply != nullptr; }

    void addListener(const std::shared_ptr<AccountManagerServicesRequestListener> &listener);
    void removeListener(const std::shared_ptr<AccountManagerServicesRequestListener> &listener);

private:
    friend class AccountManagerServices;
    AccountManagerServicesRequest() = default;

    // The HTTP form: method, path below the base URL, JSON body (empty: none) and whether the
    // account manager wants the account's credential (HTTP digest with the core's auth info).
    struct Wire {
        std::string method;
        std::string path;
        std::string body;
        std::shared_ptr<const Address> account; // set: the request acts on this account
    };
    static std::shared_ptr<AccountManagerServicesRequest>
    make(const std::shared_ptr<AccountManagerServices> &services, Type type, Wire wire);

    void send(const std::string &authorization);
    void onFinished();
    void reportError(int status, const std::string &message, const std::shared_ptr<const Dictionary> &errors);
    void reportSuccess(const std::string &data);
    void reportDevices(const std::list<std::shared_ptr<AccountDevice>> &devices);
    // Queues the call for every listener still registered when the core delivers it.
    void deliver(std::function<void(AccountManagerServicesRequestListener &,
                                    const std::shared_ptr<const AccountManagerServicesRequest> &)> fn);
    // The Authorization value answering a digest challenge with the account's credential;
    // empty when there is none.
    std::string answerChallenge(const std::string &challenge, const QUrl &url) const;

    Type m_type = Type::AccountCreationRequestToken;
    Wire m_wire;
    std::shared_ptr<AccountManagerServices> m_services;
    std::list<std::shared_ptr<AccountManagerServicesRequestListener>> m_listeners;
    // Set while the answer is awaited; a request released before it comes aborts it, so the
    // outcome of a dropped request is never reported.
    QNetworkReply *m_reply = nullptr;
    bool m_answeredChallenge = false;
};

} // namespace tavrel
