// The facade's conversation look-ups (the conversation with an address, of a call, of a call
// history entry, a new group) and the messages the conversation does not send itself; the work
// is done behind the facade's port.
#include "Utils.h"

#include "tool/IFacadePort.h"
#include "tool/thread/Thread.h"
#include "tool/thread/VariantObject.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace {
// A missing port counts as a core that has not started, so the look-ups below give null in both
// cases and create no VariantObject.
bool chatCoreStarted() {
    const IFacadePort *port = IFacadePort::instance();
    return port && port->coreStarted();
}

// Shared path of the look-ups that need only the port: it wraps ask in a request, starts it and
// returns the object before the answer is known. The label names the look-up.
VariantObject *chatLookUp(const QString &label, std::function<QVariant(IFacadePort *)> ask) {
    auto *data = new VariantObject(label);
    // ask is captured by value because the request can outlive this call. The port is fetched
    // again when the request runs, and if it is gone by then the result is an invalid QVariant,
    // that is, no value.
    data->makeRequest([ask]() -> QVariant {
        IFacadePort *port = IFacadePort::instance();
        return port ? ask(port) : QVariant();
    });
    data->requestValue();
    return data;
}
} // namespace

VariantObject *Utils::getChatForAddress(const QString &address) {
    if (!chatCoreStarted())
        return nullptr;
    // The capture copies the string, since the reference parameter may be gone when the request
    // runs.
    return chatLookUp(u"getChatForAddress"_s, [address](IFacadePort *port) { return port->chatForAddress(address); });
}

VariantObject *Utils::getChatForCallLog(QObject *callLog) {
    // An object without a "core" property, or with a null one, reads as a null pointer here and is
    // turned away like a null handle.
    if (!chatCoreStarted() || !callLog || !callLog->property("core").value<QObject *>())
        return nullptr;
    // The handle is the caller's: the SDK-thread step holds it only while it lives.
    QPointer<QObject> entry = callLog;
    return chatLookUp(u"getChatForCallLog"_s, [entry](IFacadePort *port) { return entry ? port->chatForCallLog(entry) : QVariant(); });
}

VariantObject *Utils::getCurrentCallChat(QObject *call) {
    if (!chatCoreStarted() || !call || !call->property("core").value<QObject *>())
        return nullptr;
    QPointer<QObject> handle = call;
    return chatLookUp(u"getCurrentCallChat"_s, [handle](IFacadePort *port) { return handle ? port->currentCallChat(handle) : QVariant(); });
}

VariantObject *Utils::createGroupChat(const QString &subject, const QStringList &participantAddresses) {
    if (!chatCoreStarted())
        return nullptr;
    return chatLookUp(u"createGroupChat"_s, [subject, participantAddresses](IFacadePort *port) {
        return port->createGroupChat(subject, participantAddresses);
    });
}

// Null handles are not filtered here but passed on to the port, which has to deal with them.
// Without a port the call does nothing.
void Utils::sendReplyMessage(QObject *message, QObject *chat, const QString &text, const QVariantList &files) {
    Thread::mustBeInMainThread(sLog().arg(u"void Utils::sendReplyMessage(ChatMessageGui*, ChatGui*, QString, QVariantList)"_s));
    if (IFacadePort *port = IFacadePort::instance())
        port->sendReplyMessage(message, chat, text, files);
}

void Utils::sendReplaceMessage(QObject *message, QObject *chat, const QString &text, const QVariantList &files) {
    Thread::mustBeInMainThread(sLog().arg(u"void Utils::sendReplaceMessage(ChatMessageGui*, ChatGui*, QString, QVariantList)"_s));
    if (IFacadePort *port = IFacadePort::instance())
        port->sendReplaceMessage(message, chat, text, files);
}

void Utils::forwardMessageTo(QObject *message, QObject *chat) {
    Thread::mustBeInMainThread(sLog().arg(u"void Utils::forwardMessageTo(ChatMessageGui*, ChatGui*)"_s));
    if (IFacadePort *port = IFacadePort::instance())
        port->forwardMessageTo(message, chat);
}

void Utils::sendVoiceRecordingMessage(QObject *recorder, QObject *chat) {
    Thread::mustBeInMainThread(sLog().arg(u"void Utils::sendVoiceRecordingMessage(RecorderGui*, ChatGui*)"_s));
    if (IFacadePort *port = IFacadePort::instance())
        port->sendVoiceRecordingMessage(recorder, chat);
}

VariantObject *Utils::createVoiceRecordingMessage(QObject *recorder, QObject *chat) {
    // Passing this check also means that the port exists, which the unchecked use of instance()
    // below relies on.
    if (!chatCoreStarted())
        return nullptr;
    // The cores are taken now, on the GUI thread; the step holds them until it has run.
    std::function<QVariant()> step = IFacadePort::instance()->voiceRecordingMessageStep(recorder, chat);
    // chatLookUp does not fit here: it would first reach the port inside the request, too late to
    // take the cores on the calling thread.
    auto *data = new VariantObject(u"createVoiceRecordingMessage"_s);
    // Calling an empty std::function throws, so an empty step is answered with no value instead.
    data->makeRequest([step]() -> QVariant { return step ? step() : QVariant(); });
    data->requestValue();
    return data;
}

void Utils::discardVoiceRecording(const QString &path) {
    Thread::mustBeInMainThread(sLog().arg(u"void Utils::discardVoiceRecording(const QString&)"_s));
    // An empty path names no recording, so the port is not asked.
    if (path.isEmpty())
        return;
    if (auto *port = IFacadePort::instance())
        port->discardVoiceRecording(path);
}
