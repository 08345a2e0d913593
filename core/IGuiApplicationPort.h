// What the cores need of the application object above them: the calls window and the shared
// lists; the application registers its adapter at start. GUI thread.
#pragma once

#include <QSharedPointer>
#include <QVariant>
#include <atomic>

#include <QMetaObject>
#include <functional>

class AccountList;
class CallHistoryList;
class CallList;
class SettingsCore;
class ChatList;
class ConferenceInfoList;
class QObject;

// The cores depend downwards only: they reach the application through this port, never through
// its class. Without a registered application (tests of the cores alone) every answer is the
// neutral one: no window, no list.
class IGuiApplicationPort {
public:
    virtual ~IGuiApplicationPort() = default;

    // The registered application, or null. Any thread.
    static IGuiApplicationPort *instance();
    // Registered by the application object when it is built, cleared when it goes.
    static void setInstance(IGuiApplicationPort *port);

    // The calls window, loaded when missing, with the call handle (a CallGui or nothing) handed
    // to it; null when it cannot be loaded.
    virtual QObject *getOrCreateCallsWindow(const QVariant &call = QVariant()) = 0;
    // The calls window when it is loaded, else null.
    virtual QObject *getCallsWindow() const = 0;
    // The application's list of calls; null before the start-up job made it.
    virtual QSharedPointer<CallList> getCallList() const = 0;
    // The application's list of accounts, made (and kept) on the first ask.
    virtual QSharedPointer<AccountList> getOrCreateAccountList() = 0;
    // The application's one call history; null until a history view made it.
    virtual QSharedPointer<CallHistoryList> getCallHistoryList() const = 0;
    virtual void setCallHistoryList(QSharedPointer<CallHistoryList> list) = 0;
    // Calls the step in the context's thread each time the local date changes; the connection
    // ends with the context.
    virtual QMetaObject::Connection onCurrentDateChanged(QObject *context, std::function<void()> step) = 0;
    // The application's settings object; null before it is made and after it is dropped.
    virtual QSharedPointer<SettingsCore> getSettings() const { return {}; }
    // The application's list of conversations; null before it is made.
    virtual QSharedPointer<ChatList> getChatList() const { return {}; }
    // The application's one meetings list; null until a meetings view made it.
    virtual QSharedPointer<ConferenceInfoList> getConferenceInfoList() const { return {}; }
    virtual void setConferenceInfoList(QSharedPointer<ConferenceInfoList> list) { Q_UNUSED(list) }

private:
    static std::atomic<IGuiApplicationPort *> s_instance;
};
