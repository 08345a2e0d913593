// The account manager's services of the SDK as Qt signals, one request at a time: a new request
// supersedes the pending one, whose outcome is then never reported; SDK thread.
#pragma once

#include "model/auth/AccountManagerServicesRequestModel.h"
#include "tool/thread/AbstractObject.h"

#include "sdk/AccountManagerServices.h"
#include "sdk/Address.h"

#include <QObject>
#include <memory>
#include <string>

class AccountManagerServicesModel : public QObject, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT

public:
    AccountManagerServicesModel(const std::shared_ptr<tavrel::AccountManagerServices> &services, QObject *parent = nullptr);
    ~AccountManagerServicesModel() override;

    void setRequestAndSubmit(const std::shared_ptr<tavrel::AccountManagerServicesRequest> &request);

    void requestToken();
    void convertCreationRequestTokenIntoCreationToken(const std::string &requestToken);
    // Takes the token third and the algorithm fourth (the SDK's factory takes them the other way).
    void createAccountUsingToken(const std::string &username, const std::string &password, const std::string &token,
                                 const std::string &algorithm);
    void linkPhoneNumberBySms(const std::shared_ptr<tavrel::Address> &address, const std::string &phoneNumber);
    void linkPhoneNumberToAccountUsingCode(const std::shared_ptr<tavrel::Address> &address, const std::string &code);
    void linkEmailByEmail(const std::shared_ptr<tavrel::Address> &address, const std::string &email);
    void linkEmailToAccountUsingCode(const std::shared_ptr<tavrel::Address> &address, const std::string &code);
    void getDeviceList(const std::shared_ptr<const tavrel::Address> &address);
    void deleteDevice(const std::shared_ptr<const tavrel::Address> &address,
                      const std::shared_ptr<tavrel::AccountDevice> &device);

    // The current request (pending, or answered with success); null when idle.
    AccountManagerServicesRequestModel *currentRequest() const { return m_request.get(); }

signals:
    void requestSuccessfull(const std::shared_ptr<const tavrel::AccountManagerServicesRequest> &request,
                            const std::string &data);
    // Emitted once the failed request is released: the model is idle again.
    void requestError(const std::shared_ptr<const tavrel::AccountManagerServicesRequest> &request, int statusCode,
                      const std::string &errorMessage, const std::shared_ptr<const tavrel::Dictionary> &parameterErrors);
    void devicesListFetched(const std::shared_ptr<const tavrel::AccountManagerServicesRequest> &request,
                            const std::list<std::shared_ptr<tavrel::AccountDevice>> &devices);

private:
    void releaseRequest();

    std::shared_ptr<tavrel::AccountManagerServices> m_services;
    std::shared_ptr<AccountManagerServicesRequestModel> m_request;
};
