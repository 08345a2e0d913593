// The account manager's services of one core: builds the requests for account creation, linking
// a phone number or an e-mail address, and the devices of an account; SDK thread.
#pragma once

#include "sdk/AccountManagerServicesRequest.h"
#include "sdk/Object.h"

#include <memory>
#include <string>

class QNetworkAccessManager;

namespace tavrel {

class AccountDevice;
class Address;
class Core;

// Wire contract with the account manager (JSON over HTTPS below [account_creator] url):
//   POST account-creation-request-tokens                          -> {"token","validation_url"}
//   POST account-creation-tokens/using-account-creation-request-token {"account_creation_request_token"} -> {"token"}
//   POST accounts/with-account-creation-token {"username","password","algorithm","account_creation_token"}
//                                                                 -> {"sip_address"}
//   POST accounts/me/phone/request {"phone"}, accounts/me/phone {"code"}      (digest)
//   POST accounts/me/email/request {"email"}, accounts/me/email {"code"}      (digest)
//   GET accounts/me/devices -> {"devices":[{"uuid","name","user_agent","last_update"}]}  (digest)
//   DELETE accounts/me/devices/{uuid}                                         (digest)
// Errors: {"message", "errors": {parameter: [texts]}}. The server is verified against the
// process's default TLS configuration. "digest": the account manager answers 401
// with an HTTP digest challenge (RFC 7616), answered once with the core's credential of the account.
class AccountManagerServices : public Object {
public:
    static std::shared_ptr<AccountManagerServices> create(const std::shared_ptr<Core> &core);
    ~AccountManagerServices() override;

    std::shared_ptr<AccountManagerServicesRequest> createGetAccountCreationRequestTokenRequest();
    std::shared_ptr<AccountManagerServicesRequest>
    createGetAccountCreationTokenFromRequestTokenRequest(const std::string &requestToken);
    std::shared_ptr<AccountManagerServicesRequest> createNewAccountUsingTokenRequest(const std::string &username,
                                                                                     const std::string &password,
                                                                                     const std::string &algorithm,
                                                                                     const std::string &token);
    std::shared_ptr<AccountManagerServicesRequest>
    createSendPhoneNumberLinkingCodeBySmsRequest(const std::shared_ptr<const Address> &account, const std::string &phoneNumber);
    std::shared_ptr<AccountManagerServicesRequest>
    createLinkPhoneNumberToAccountUsingCodeRequest(const std::shared_ptr<const Address> &account, const std::string &code);
    std::shared_ptr<AccountManagerServicesRequest>
    createSendEmailLinkingCodeByEmailRequest(const std::shared_ptr<const Address> &account, const std::string &email);
    std::shared_ptr<AccountManagerServicesRequest>
    createLinkEmailToAccountUsingCodeRequest(const std::shared_ptr<const Address> &account, const std::string &code);
    std::shared_ptr<AccountManagerServicesRequest> createGetDevicesListRequest(const std::shared_ptr<const Address> &account);
    std::shared_ptr<AccountManagerServicesRequest> createDeleteDeviceRequest(const std::shared_ptr<const Address> &account,
                                                                             const std::shared_ptr<const AccountDevice> &device);

    // [account_creator] url of the core's configuration; empty without a core.
    std::string getServerUrl() const;
    std::shared_ptr<Core> getCore() const { return m_core.lock(); }

private:
    friend class AccountManagerServicesRequest;
    AccountManagerServices() = default;
    // Made on first use in the SDK thread, where its replies are delivered.
    QNetworkAccessManager &network();

    std::weak_ptr<Core> m_core;
    std::unique_ptr<QNetworkAccessManager> m_network;
};

} // namespace tavrel
