#include "sdk/AccountManagerServices.h"

#include "sdk/AccountDevice.h"
#include "sdk/Address.h"
#include "sdk/Core.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QUrl>

namespace tavrel {

namespace {
std::string jsonBody(const QJsonObject &object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}
QString q(const std::string &s) {
    return QString::fromStdString(s);
}
} // namespace

std::shared_ptr<AccountManagerServices> AccountManagerServices::create(const std::shared_ptr<Core> &core) {
    auto services = std::shared_ptr<AccountManagerServices>(new AccountManagerServices());
    services->m_core = core;
    return services;
}

AccountManagerServices::~AccountManagerServices() = default;

QNetworkAccessManager &AccountManagerServices::network() {
    if (!m_network) {
        m_network = std::make_unique<QNetworkAccessManager>();
        // Redirects are not followed: a credential or a token never leaves for another server.
        m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    }
    return *m_network;
}

std::string AccountManagerServices::getServerUrl() const {
    const auto core = m_core.lock();
    return core ? core->getConfig()->getString("account_creator", "url", "") : std::string();
}

using Request = AccountManagerServicesRequest;

std::shared_ptr<Request> AccountManagerServices::createGetAccountCreationRequestTokenRequest() {
    return Request::make(selfAs<AccountManagerServices>(), Request::Type::AccountCreationRequestToken,
                         {"POST", "account-creation-request-tokens", "{}", nullptr});
}

std::shared_ptr<Request> AccountManagerServices::createGetAccountCreationTokenFromRequestTokenRequest(const std::string &requestToken) {
    return Request::make(selfAs<AccountManagerServices>(), Request::Type::AccountCreationTokenFromAccountCreationRequestToken,
                         {"POST", "account-creation-tokens/using-account-creation-request-token",
                          jsonBody({{QStringLiteral("account_creation_request_token"), q(requestToken)}}), nullptr});
}

std::shared_ptr<Request> AccountManagerServices::createNewAccountUsingTokenRequest(const std::string &username,
                                                                                  const std::string &password,
                                                                                  const std::string &algorithm,
                                                                                  const std::string &token) {
    return Request::make(selfAs<AccountManagerServices>(), Request::Type::CreateAccountUsingToken,
                         {"POST", "accounts/with-account-creation-token",
                          jsonBody({{QStringLiteral("username"), q(username)},
                                    {QStringLiteral("password"), q(password)},
                                    {QStringLiteral("algorithm"), q(algorithm)},
                                    {QStringLiteral("account_creation_token"), q(token)}}),
                          nullptr});
}

std::shared_ptr<Request> AccountManagerServices::createSendPhoneNumberLinkingCodeBySmsRequest(
    const std::shared_ptr<const Address> &account, const std::string &phoneNumber) {
    return Request::make(selfAs<AccountManagerServices>(), Request::Type::SendPhoneNumberLinkingCodeBySms,
                         {"POST", "accounts/me/phone/request", jsonBody({{QStringLiteral("phone"), q(phoneNumber)}}), account});
}

std::shared_ptr<Request> AccountManagerServices::createLinkPhoneNumberToAccountUsingCodeRequest(
    const std::shared_ptr<const Address> &account, const std::string &code) {
    return Request::make(selfAs<AccountManagerServices>(), Request::Type::LinkPhoneNumberUsingCode,
                         {"POST", "accounts/me/phone", jsonBody({{QStringLiteral("code"), q(code)}}), account});
}

std::shared_ptr<Request> AccountManagerServices::createSendEmailLinkingCodeByEmailRequest(
    const std::shared_ptr<const Address> &account, const std::string &email) {
    return Request::make(selfAs<AccountManagerServices>(), Request::Type::SendEmailLinkingCodeByEmail,
                         {"POST", "accounts/me/email/request", jsonBody({{QStringLiteral("email"), q(email)}}), account});
}

std::shared_ptr<Request> AccountManagerServices::createLinkEmailToAccountUsingCodeRequest(
    const std::shared_ptr<const Address> &account, const std::string &code) {
    return Request::make(selfAs<AccountManagerServices>(), Request::Type::LinkEmailUsingCode,
                         {"POST", "accounts/me/email", jsonBody({{QStringLiteral("code"), q(code)}}), account});
}

std::shared_ptr<Request> AccountManagerServices::createGetDevicesListRequest(const std::shared_ptr<const Address> &account) {
    return Request::make(selfAs<AccountManagerServices>(), Request::Type::GetDevicesList,
                         {"GET", "accounts/me/devices", std::string(), account});
}

std::shared_ptr<Request> AccountManagerServices::createDeleteDeviceRequest(const std::shared_ptr<const Address> &account,
                                                                          const std::shared_ptr<const AccountDevice> &device) {
    // The id goes into the path percent-encoded, so no id can name another resource.
    const QByteArray id = QUrl::toPercentEncoding(device ? q(device->getUuid()) : QString());
    return Request::make(selfAs<AccountManagerServices>(), Request::Type::DeleteDevice,
                         {"DELETE", "accounts/me/devices/" + id.toStdString(), std::string(), account});
}

} // namespace tavrel
