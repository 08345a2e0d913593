#include "AppGuiApplicationPort.h"

#include "app/App.h"
#include "core/account/AccountList.h"
#include "core/call/CallList.h"

AppGuiApplicationPort::AppGuiApplicationPort(App &app) : m_app(app) {}

QObject *AppGuiApplicationPort::getOrCreateCallsWindow(const QVariant &call) {
    return m_app.getOrCreateCallsWindow(call);
}

QObject *AppGuiApplicationPort::getCallsWindow() const {
    return m_app.getCallsWindow();
}

QSharedPointer<CallList> AppGuiApplicationPort::getCallList() const {
    return m_app.getCallList();
}

QSharedPointer<AccountList> AppGuiApplicationPort::getOrCreateAccountList() {
    if (!m_app.getAccountList())
        m_app.setAccountList(AccountList::create());
    return m_app.getAccountList();
}

QObject *AppGuiApplicationPort::dateNotifier() const {
    return &m_app;
}
