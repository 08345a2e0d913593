// The application object makes the desktop notifier and its notification-service client.
#include "App.h"
#include "AppNotifier.h"

#include "core/call/CallCore.h"
#include "core/call/CallGui.h"
#include "core/setting/SettingsCore.h"
#include "model/account/AccountModel.h"
#include "model/tool/ToolModel.h"
#include "sdk/Call.h"
#include "tool/notification/NotificationBackend.h"
#include "tool/thread/Thread.h"

#include <QDBusConnection>

using namespace Qt::StringLiterals;

std::optional<INotifierPort::IncomingCall>
AppNotifierPort::prepareIncomingCall(const std::shared_ptr<tavrel::Call> &call) {
    Thread::mustBeInTavrelThread(u"[Notifier] prepareIncomingCall"_s);
    if (const auto account = ToolModel::findAccount(call->getToAddress())) {
        AccountModel model(account);
        if (!model.getNotificationsAllowed()) {
            qInfo().noquote() << u"[Notifier] Notifications have been disabled for this account - not creating a "
                                 u"notification for incoming call"_s;
            if (model.forwardToVoiceMailInDndPresence()) {
                qInfo().noquote() << u"[Notifier] Transferring call to voicemail"_s;
                if (const auto address = ToolModel::interpretUrl(model.getVoicemailAddress()))
                    call->transferTo(address);
            }
            return std::nullopt;
        }
    }
    const QSharedPointer<CallCore> core = CallCore::create(call);
    if (!core)
        return std::nullopt;
    IncomingCall prepared;
    // The SDK's call log carries no conference subject: the remote party is named.
    prepared.displayName = core->getRemoteName();
    prepared.remoteNumber = core->getRemoteNumber();
    prepared.makeCallHandle = [core]() -> QObject * { return new CallGui(core); };
    return prepared;
}

void AppNotifierPort::postToGui(std::function<void()> step) {
    QMetaObject::invokeMethod(m_app, std::move(step), Qt::QueuedConnection);
}

bool AppNotifierPort::privacyMode() const {
    const auto settings = m_app->getSettings();
    return !settings || settings->getPrivacyMode();
}

bool AppNotifierPort::dndEnabled() const {
    const auto settings = m_app->getSettings();
    return settings && settings->dndEnabled();
}

void App::createNotifier() {
    if (getNotifier() || !m_engine)
        return;
    m_notifierPort = std::make_unique<AppNotifierPort>(this);
    m_notificationBackend = new NotificationBackend(QDBusConnection::sessionBus(), this);
    auto *notifier = new Notifier(m_engine, m_notifierPort.get(), m_notificationBackend);
    if (!notifier->scenesValid()) {
        // At start-up only: without its popups the program cannot announce calls.
        delete notifier;
        QCoreApplication::exit(-1);
        return;
    }
    setNotifier(notifier);
    // The notifier goes with the engine; the SDK thread then finds none.
    connect(notifier, &QObject::destroyed, this, [this] { setNotifier(nullptr); });
}
