/*
 * Passes each call of the cores' port on to the application object it was built with, so the cores
 * reach the calls window and the shared lists through the interface alone. The adapter's one field
 * is that reference; the lists stay the application's, and a list handed in is moved on to it.
 */
#include "AppGuiApplicationPort.h"

#include "core/setting/SettingsCore.h"

#include "app/App.h"
#include "core/account/AccountList.h"
#include "core/call/CallList.h"
#include "core/conference/ConferenceInfoList.h"
#include "core/history/CallHistoryList.h"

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

// Makes the list on the first request and stores it through App::setAccountList, which also
// connects the tray and line-naming slots and emits accountsChanged. Later requests find it there,
// so no second list is made.
QSharedPointer<AccountList> AppGuiApplicationPort::getOrCreateAccountList() {
    if (!m_app.getAccountList())
        m_app.setAccountList(AccountList::create());
    return m_app.getAccountList();
}

QSharedPointer<CallHistoryList> AppGuiApplicationPort::getCallHistoryList() const {
    return m_app.getCallHistoryList();
}

void AppGuiApplicationPort::setCallHistoryList(QSharedPointer<CallHistoryList> list) {
    m_app.setCallHistoryList(std::move(list));
}

// Qt drops the connection by itself once the context object is destroyed; the returned handle lets
// the caller end it sooner.
QMetaObject::Connection AppGuiApplicationPort::onCurrentDateChanged(QObject *context, std::function<void()> step) {
    return QObject::connect(&m_app, &App::currentDateChanged, context, std::move(step));
}

QSharedPointer<SettingsCore> AppGuiApplicationPort::getSettings() const {
    return m_app.getSettings();
}

QSharedPointer<ConferenceInfoList> AppGuiApplicationPort::getConferenceInfoList() const {
    return m_app.getConferenceInfoList();
}

void AppGuiApplicationPort::setConferenceInfoList(QSharedPointer<ConferenceInfoList> list) {
    m_app.setConferenceInfoList(std::move(list));
}
