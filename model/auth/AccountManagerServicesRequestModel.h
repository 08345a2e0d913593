// The listener of one account manager request: re-emits its outcome as Qt signals; SDK thread.
#pragma once

#include "tool/thread/AbstractObject.h"
#include "tool/thread/Listener.h"

#include "sdk/AccountDevice.h"
#include "sdk/AccountManagerServicesRequest.h"
#include "sdk/AccountManagerServicesRequestListener.h"
#include "sdk/Dictionary.h"

#include <QObject>
#include <list>
#include <memory>
#include <string>

// Made by Utils::makeQObject_ptr; the services model registers it as the request's listener
// (setSelf with itself), after which the SDK request holds a share of it until detached.
class AccountManagerServicesRequestModel
    : public ::Listener<tavrel::AccountManagerServicesRequest, tavrel::AccountManagerServicesRequestListener>,
      public tavrel::AccountManagerServicesRequestListener,
      public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT

public:
    AccountManagerServicesRequestModel(const std::shared_ptr<tavrel::AccountManagerServicesRequest> &request,
                                       QObject *parent = nullptr);
    ~AccountManagerServicesRequestModel() override;

    void submit();
    // The request's type, a value of TavrelEnums::AccountManagerServicesRequestType.
    int getType() const;

    void onRequestSuccessful(const std::shared_ptr<const tavrel::AccountManagerServicesRequest> &request,
                             const std::string &data) override;
    void onRequestError(const std::shared_ptr<const tavrel::AccountManagerServicesRequest> &request, int statusCode,
                        const std::string &errorMessage,
                        const std::shared_ptr<const tavrel::Dictionary> &parameterErrors) override;
    void onDevicesListFetched(const std::shared_ptr<const tavrel::AccountManagerServicesRequest> &request,
                              const std::list<std::shared_ptr<tavrel::AccountDevice>> &devices) override;

signals:
    void requestSuccessfull(const std::shared_ptr<const tavrel::AccountManagerServicesRequest> &request,
                            const std::string &data);
    void requestError(const std::shared_ptr<const tavrel::AccountManagerServicesRequest> &request, int statusCode,
                      const std::string &errorMessage, const std::shared_ptr<const tavrel::Dictionary> &parameterErrors);
    void devicesListFetched(const std::shared_ptr<const tavrel::AccountManagerServicesRequest> &request,
                            const std::list<std::shared_ptr<tavrel::AccountDevice>> &devices);
};
