// The application's side of the cores' port: the calls window and the shared lists of the
// application object. GUI thread.
#pragma once

#include "core/IGuiApplicationPort.h"

class App;

class AppGuiApplicationPort : public IGuiApplicationPort {
public:
    // The application outlives this adapter (it owns it and unregisters it first).
    explicit AppGuiApplicationPort(App &app);

    QObject *getOrCreateCallsWindow(const QVariant &call = QVariant()) override;
    QObject *getCallsWindow() const override;
    QSharedPointer<CallList> getCallList() const override;
    QSharedPointer<AccountList> getOrCreateAccountList() override;
    QSharedPointer<CallHistoryList> getCallHistoryList() const override;
    void setCallHistoryList(QSharedPointer<CallHistoryList> list) override;
    QMetaObject::Connection onCurrentDateChanged(QObject *context, std::function<void()> step) override;
    QSharedPointer<SettingsCore> getSettings() const override;
    QSharedPointer<ConferenceInfoList> getConferenceInfoList() const override;
    void setConferenceInfoList(QSharedPointer<ConferenceInfoList> list) override;

private:
    App &m_app;
};
