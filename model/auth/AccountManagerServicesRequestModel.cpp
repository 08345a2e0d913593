#include "AccountManagerServicesRequestModel.h"

#include "tool/thread/Thread.h"

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(AccountManagerServicesRequestModel)

AccountManagerServicesRequestModel::AccountManagerServicesRequestModel(
    const std::shared_ptr<tavrel::AccountManagerServicesRequest> &request, QObject *)
    : ::Listener<tavrel::AccountManagerServicesRequest, tavrel::AccountManagerServicesRequestListener>(request) {
    Thread::mustBeInTavrelThread(getClassName());
}

AccountManagerServicesRequestModel::~AccountManagerServicesRequestModel() {
    Thread::mustBeInTavrelThread(u"~"_s + getClassName());
}

void AccountManagerServicesRequestModel::submit() {
    if (m_monitor)
        m_monitor->submit();
}

int AccountManagerServicesRequestModel::getType() const {
    return m_monitor ? int(m_monitor->getType()) : -1;
}

void AccountManagerServicesRequestModel::onRequestSuccessful(
    const std::shared_ptr<const tavrel::AccountManagerServicesRequest> &request, const std::string &data) {
    emit requestSuccessfull(request, data);
}

void AccountManagerServicesRequestModel::onRequestError(
    const std::shared_ptr<const tavrel::AccountManagerServicesRequest> &request, int statusCode,
    const std::string &errorMessage, const std::shared_ptr<const tavrel::Dictionary> &parameterErrors) {
    emit requestError(request, statusCode, errorMessage, parameterErrors);
}

void AccountManagerServicesRequestModel::onDevicesListFetched(
    const std::shared_ptr<const tavrel::AccountManagerServicesRequest> &request,
    const std::list<std::shared_ptr<tavrel::AccountDevice>> &devices) {
    emit devicesListFetched(request, devices);
}
