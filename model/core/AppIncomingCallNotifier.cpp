/*
 * Looks up the notifier through the application port for each call and hands the call over; if the
 * port or the notifier is missing, it only logs a warning.
 */
#include "AppIncomingCallNotifier.h"

#include "model/core/IApplicationPort.h"
#include "tool/notification/Notifier.h"

#include <QDebug>

void AppIncomingCallNotifier::showIncomingCall(const std::shared_ptr<tavrel::Call> &call) {
    IApplicationPort *app = IApplicationPort::instance();
    Notifier *notifier = app ? app->getNotifier() : nullptr;
    if (!notifier) {
        qWarning().noquote() << "[CoreModel] App notifier is null ! Cannot display call notification";
        return;
    }
    qInfo().noquote() << "[CoreModel] Incoming received, display call notification";
    notifier->notifyReceivedCall(call);
}
