// Listener of one account manager request's outcome; called in the SDK thread from Core::iterate().
#pragma once

#include "sdk/Listener.h"

#include <list>
#include <memory>
#include <string>

namespace tavrel {

class AccountDevice;
class AccountManagerServicesRequest;
class Dictionary;

class AccountManagerServicesRequestListener : public Listener {
public:
    virtual void onRequestSuccessful(const std::shared_ptr<const AccountManagerServicesRequest> &request,
                                     const std::string &data) {}
    // statusCode is the HTTP status, 0 when no answer came (network, TLS, refused URL).
    virtual void onRequestError(const std::shared_ptr<const AccountManagerServicesRequest> &request, int statusCode,
                                const std::string &errorMessage,
                                const std::shared_ptr<const Dictionary> &parameterErrors) {}
    virtual void onDevicesListFetched(const std::shared_ptr<const AccountManagerServicesRequest> &request,
                                      const std::list<std::shared_ptr<AccountDevice>> &devices) {}
};

} // namespace tavrel
