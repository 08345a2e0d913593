#include "AccountManagerServicesModel.h"

#include "tool/Utils.h"
#include "tool/thread/Thread.h"

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(AccountManagerServicesModel)

AccountManagerServicesModel::AccountManagerServicesModel(const std::shared_ptr<tavrel::AccountManagerServices> &services,
                                                         QObject *parent)
    : QObject(parent), m_services(services) {
    Thread::mustBeInTavrelThread(getClassName());
}

AccountManagerServicesModel::~AccountManagerServicesModel() {
    Thread::mustBeInTavrelThread(u"~"_s + getClassName());
    if (m_request)
        m_request->setSelf(nullptr);
    m_request.reset();
    m_services.reset();
}

void AccountManagerServicesModel::releaseRequest() {
    if (!m_request)
        return;
    disconnect(m_request.get(), nullptr, this, nullptr);
    // Detached, the SDK request reports nothing more to it; the deleter defers the deletion.
    m_request->setSelf(nullptr);
    m_request.reset();
}

void AccountManagerServicesModel::setRequestAndSubmit(const std::shared_ptr<tavrel::AccountManagerServicesRequest> &request) {
    releaseRequest();
    if (!request)
        return;
    m_request = Utils::makeQObject_ptr<AccountManagerServicesRequestModel>(request);
    m_request->setSelf(m_request);
    connect(m_request.get(), &AccountManagerServicesRequestModel::requestSuccessfull, this,
            &AccountManagerServicesModel::requestSuccessfull);
    connect(m_request.get(), &AccountManagerServicesRequestModel::requestError, this,
            [this](const std::shared_ptr<const tavrel::AccountManagerServicesRequest> &failed, int statusCode,
                   const std::string &errorMessage, const std::shared_ptr<const tavrel::Dictionary> &parameterErrors) {
                releaseRequest();
                emit requestError(failed, statusCode, errorMessage, parameterErrors);
            });
    connect(m_request.get(), &AccountManagerServicesRequestModel::devicesListFetched, this,
            &AccountManagerServicesModel::devicesListFetched);
    m_request->submit();
}

void AccountManagerServicesModel::requestToken() {
    setRequestAndSubmit(m_services->createGetAccountCreationRequestTokenRequest());
}

void AccountManagerServicesModel::convertCreationRequestTokenIntoCreationToken(const std::string &requestToken) {
    setRequestAndSubmit(m_services->createGetAccountCreationTokenFromRequestTokenRequest(requestToken));
}

void AccountManagerServicesModel::createAccountUsingToken(const std::string &username, const std::string &password,
                                                          const std::string &token, const std::string &algorithm) {
    setRequestAndSubmit(m_services->createNewAccountUsingTokenRequest(username, password, algorithm, token));
}

void AccountManagerServicesModel::linkPhoneNumberBySms(const std::shared_ptr<tavrel::Address> &address,
                                                       const std::string &phoneNumber) {
    setRequestAndSubmit(m_services->createSendPhoneNumberLinkingCodeBySmsRequest(address, phoneNumber));
}

void AccountManagerServicesModel::linkPhoneNumberToAccountUsingCode(const std::shared_ptr<tavrel::Address> &address,
                                                                    const std::string &code) {
    setRequestAndSubmit(m_services->createLinkPhoneNumberToAccountUsingCodeRequest(address, code));
}

void AccountManagerServicesModel::linkEmailByEmail(const std::shared_ptr<tavrel::Address> &address, const std::string &email) {
    setRequestAndSubmit(m_services->createSendEmailLinkingCodeByEmailRequest(address, email));
}

void AccountManagerServicesModel::linkEmailToAccountUsingCode(const std::shared_ptr<tavrel::Address> &address,
                                                              const std::string &code) {
    setRequestAndSubmit(m_services->createLinkEmailToAccountUsingCodeRequest(address, code));
}

void AccountManagerServicesModel::getDeviceList(const std::shared_ptr<const tavrel::Address> &address) {
    setRequestAndSubmit(m_services->createGetDevicesListRequest(address));
}

void AccountManagerServicesModel::deleteDevice(const std::shared_ptr<const tavrel::Address> &address,
                                               const std::shared_ptr<tavrel::AccountDevice> &device) {
    setRequestAndSubmit(m_services->createDeleteDeviceRequest(address, device));
}
