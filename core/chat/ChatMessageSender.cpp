/*
 * Sends replies, edits, forwards and voice recordings, crossing between two threads to do so. On
 * the GUI thread an entry point takes the models out of the handles, lets bothPresent report a
 * missing one, and queues a step on CoreModel through postToSdk. There sendInSdk makes, fills and
 * sends the message, with the wording of one Operation. What must show afterwards (an inserted
 * reply, the state of an edit, a popup) comes back through a queued call on the application
 * object. voiceRecordingMessageStep leaves this path: it hands its step to the caller and sends
 * nothing.
 */
#include "ChatMessageSender.h"

#include "core/chat/ChatCore.h"
#include "core/chat/ChatGui.h"
#include "core/chat/message/ChatMessageContentCore.h"
#include "core/chat/message/ChatMessageContentGui.h"
#include "core/chat/message/ChatMessageCore.h"
#include "core/chat/message/ChatMessageGui.h"
#include "core/chat/message/EventLogCore.h"
#include "core/media/RecorderCore.h"
#include "core/media/RecorderGui.h"
#include "model/chat/ChatMessageContentModel.h"
#include "model/chat/ChatMessageModel.h"
#include "model/chat/ChatModel.h"
#include "model/core/CoreModel.h"
#include "model/media/RecorderModel.h"
#include "tool/Utils.h"
#include "tool/thread/Thread.h"
#include "tool/thread/VariantObject.h"

#include "sdk/ChatMessage.h"
#include "sdk/ChatRoom.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

namespace {

// The catalogue's text in the facade's context, or the English one while it has no translation.
QString utilsText(const char *id, const char *english) {
    // Qt returns the id itself when it finds no translation, so an unchanged result selects the
    // English text: an untranslated "chat_error" gives "Error in the chat".
    const QString translated = QCoreApplication::translate("Utils", id);
    return translated == QLatin1String(id) ? QString::fromUtf8(english) : translated;
}

void showError(const QString &text) {
    Utils::showInformationPopup(utilsText("info_popup_error_title", "Error"), text, false);
}

// Popups go to the main window from the GUI thread only.
void showErrorLater(const QString &text) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), [text]() { showError(text); }, Qt::QueuedConnection);
}

// Queues the step in the thread CoreModel lives in. It runs after the caller has returned, so it
// must own what it captures. False means that there is no CoreModel or that the call could not be
// queued.
bool postToSdk(std::function<void()> step) {
    const auto coreModel = CoreModel::getInstance();
    if (!coreModel)
        return false;
    return QMetaObject::invokeMethod(coreModel.get(), std::move(step), Qt::QueuedConnection);
}

// One null result covers a null handle, a handle of another type, a missing core and a missing
// model; callers need no separate checks.
std::shared_ptr<ChatModel> chatModelOf(QObject *chat) {
    auto *gui = qobject_cast<ChatGui *>(chat);
    return gui && gui->getCore() ? gui->getCore()->getModel() : nullptr;
}

std::shared_ptr<ChatMessageModel> messageModelOf(QObject *message) {
    auto *gui = qobject_cast<ChatMessageGui *>(message);
    return gui && gui->getCore() ? gui->getCore()->getModel() : nullptr;
}

std::shared_ptr<RecorderModel> recorderModelOf(QObject *recorder) {
    auto *gui = qobject_cast<RecorderGui *>(recorder);
    return gui && gui->getCore() ? gui->getCore()->getModel() : nullptr;
}

QList<std::shared_ptr<ChatMessageContentModel>> contentModelsOf(const QVariantList &files) {
    QList<std::shared_ptr<ChatMessageContentModel>> contents;
    for (const QVariant &file : files) {
        // A value of another type converts to a null pointer and is skipped, so the result can be
        // shorter than the files given.
        auto *gui = file.value<ChatMessageContentGui *>();
        if (const auto model = gui && gui->getCore() ? gui->getCore()->getContentModel() : nullptr)
            contents << model;
    }
    return contents;
}

// What one operation says when it fails: the reason when its source is missing, the popup's
// text around a reason, the step's name in the thread check, and the refusal of the SDK.
struct Operation {
    // Each id is followed by its English fallback. The failed text must keep its %1, which
    // bothPresent and followEdit replace with the reason.
    const char *sourceMissingId;
    const char *sourceMissing;
    const char *failedId;
    const char *failed;
    const char *step;
    const char *notCreatedId;
    const char *notCreated;
};

// The values fill the fields by position, so the order of the struct matters. An invalid message
// reads "Could not send reply message : Cannot reply to invalid message".
constexpr Operation Reply{"chat_message_reply_error", "Cannot reply to invalid message", "info_popup_reply_message_error",
                          "Could not send reply message : %1",
                          "Utils::sendReplyMessage(ChatMessageGui*, ChatGui*, QString, QVariantList)::<lambda()>",
                          "info_popup_send_reply_message_error_message", "Failed to create reply message"};
// The failed text serves twice here: for a missing model before the send, and in followEdit for an
// edit that was not delivered.
constexpr Operation Replace{"chat_message_edit_error", "Cannot modify invalid message", "info_popup_edited_message_error",
                            "Could not send edited message : %1",
                            "Utils::sendReplaceMessage(ChatMessageGui*, ChatGui*, QString, QVariantList)::<lambda()>",
                            "info_popup_send_edited_message_error_message", "Failed to create edited message"};
constexpr Operation Forward{"chat_message_forward_error", "Cannot forward an invalid message", "info_popup_forward_message_error",
                            "Could not forward message : %1", "Utils::forwardMessageTo(ChatMessageGui*, ChatGui*)::<lambda()>",
                            "info_popup_send_forward_message_error_message", "Failed to create forward message"};
constexpr Operation Voice{"recorder_error", "Error with the recorder", "info_popup_send_voice_message_error_message",
                          "Could not send voice message : %1", "Utils::sendVoiceRecordingMessage(RecorderGui*, ChatGui*)::<lambda()>",
                          "info_popup_send_voice_message_sending_error_message", "Failed to create message from record"};

// Step 1 to 3 of every send: the popup when a model is missing, the reason being the chat's
// only when the source is there. True when both are present.
bool bothPresent(const Operation &op, bool chatPresent, bool sourcePresent) {
    if (chatPresent && sourcePresent)
        return true;
    // A valid message forwarded to a null chat gives "Could not forward message : Error in the
    // chat"; with both missing, the message's reason is the one shown.
    const QString reason = sourcePresent ? utilsText("chat_error", "Error in the chat") : utilsText(op.sourceMissingId, op.sourceMissing);
    showError(utilsText(op.failedId, op.failed).arg(reason));
    return false;
}

// The SDK step: make the message, fill and send it; the popup when the SDK made none.
void sendInSdk(const Operation &op, const std::function<std::shared_ptr<tavrel::ChatMessage>()> &make,
               const std::function<void(const std::shared_ptr<tavrel::ChatMessage> &)> &fill,
               const std::function<void(const std::shared_ptr<tavrel::ChatMessage> &)> &afterSend) {
    Thread::mustBeInTavrelThread(u"[%1]: %2"_s.arg(u"Utils"_s, QString::fromLatin1(op.step)));
    const auto message = make();
    if (!message) {
        // This runs in the SDK thread, so the popup has to be queued; bothPresent runs in the GUI
        // thread and can call showError directly.
        showErrorLater(utilsText(op.notCreatedId, op.notCreated));
        return;
    }
    // The contents must be in the message before send(). Forwards and voice messages pass no
    // filler, as createForwardMessage and createVoiceRecordingMessage get all they need.
    if (fill)
        fill(message);
    message->send();
    // Runs as soon as send() returns, whatever becomes of the delivery; an edit's outcome is
    // therefore watched separately in followEdit.
    if (afterSend)
        afterSend(message);
}

std::function<void(const std::shared_ptr<tavrel::ChatMessage> &)> textAndFiles(const QString &text,
                                                                             const QList<std::shared_ptr<ChatMessageContentModel>> &files) {
    // Text and files are captured by value because the filler runs in the SDK thread, when the GUI
    // call that built it is over.
    return [text, files](const std::shared_ptr<tavrel::ChatMessage> &message) {
        message->addUtf8TextContent(Utils::appStringToCoreString(text));
        for (const auto &file : files)
            if (file->getContent())
                message->addFileContent(file->getContent());
    };
}

bool notDelivered(TavrelEnums::ChatMessageState state) {
    return state == TavrelEnums::ChatMessageState::StateNotDelivered || state == TavrelEnums::ChatMessageState::StateFileTransferError;
}

// GUI thread: the edit goes with the edited message's core; one the network refused is said in
// the error popup (the message keeps its text, the body its edit for another try).
void followEdit(const QSharedPointer<ChatMessageCore> &edited, const QSharedPointer<ChatMessageCore> &edit) {
    const auto tell = []() {
        showError(utilsText(Replace.failedId, Replace.failed).arg(utilsText("chat_message_edit_not_delivered", "the edit was not delivered")));
    };
    // The edit may have been refused before this queued call ran. Its present state is looked at
    // first, since a signal emitted earlier would be missed.
    if (notDelivered(edit->getMessageState()))
        tell();
    else
        QObject::connect(edit.get(), &ChatMessageCore::messageStateChanged, edit.get(), [raw = edit.get(), tell]() {
            // The raw pointer is enough because the edit is also the context object, so the
            // connection ends with it. A shared pointer held by the edit's own connection would
            // keep the edit alive.
            if (notDelivered(raw->getMessageState()))
                tell();
        });
    // A refusal is reported even without an edited core; only the handing over needs one.
    if (edited)
        edited->setLastEdit(edit);
}

} // namespace

void ChatMessageSender::sendReplyMessage(QObject *message, QObject *chat, const QString &text, const QVariantList &files) {
    // A non-null model also proves that the handle is a ChatGui with a core, which the unchecked
    // cast further down relies on.
    const auto chatModel = chatModelOf(chat);
    const auto messageModel = messageModelOf(message);
    if (!bothPresent(Reply, bool(chatModel), bool(messageModel)))
        return;
    // The conversation's core is held for the insertion that follows the send.
    const QSharedPointer<ChatCore> chatCore = qobject_cast<ChatGui *>(chat)->getSharedCore();
    const auto replied = messageModel->getMonitor();
    // The filler is built while the lambda is created, still in the GUI thread, so the file
    // handles are not touched by the SDK step.
    postToSdk([chatModel, replied, chatCore, fill = textAndFiles(text, contentModelsOf(files))]() {
        sendInSdk(
            Reply, [&]() { return chatModel->createReplyMessage(replied); }, fill,
            [chatModel, chatCore](const std::shared_ptr<tavrel::ChatMessage> &sent) {
                // By now the reply has been sent. A missing event log only skips the insertion in
                // the history and does not undo the send.
                const auto event = sent->getEventLog();
                if (!event) {
                    qWarning().noquote() << u"[Utils]: the reply has no associated event log, not inserted"_s;
                    return;
                }
                // The core is made here in the SDK thread, and only the finished object crosses to
                // the GUI thread, where eventsInserted is emitted.
                const auto core = EventLogCore::create(event, chatModel->getMonitor());
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(), [chatCore, core]() { emit chatCore->eventsInserted({core}); }, Qt::QueuedConnection);
            });
    });
}

void ChatMessageSender::sendReplaceMessage(QObject *message, QObject *chat, const QString &text, const QVariantList &files) {
    const auto chatModel = chatModelOf(chat);
    const auto messageModel = messageModelOf(message);
    // As in the reply, passing this check is what makes the later cast of the message handle
    // valid.
    if (!bothPresent(Replace, bool(chatModel), bool(messageModel)))
        return;
    const auto edited = messageModel->getMonitor();
    // The edited message's core learns of the edit, whose state tells the body how the send went.
    const QSharedPointer<ChatMessageCore> editedCore = qobject_cast<ChatMessageGui *>(message)->getSharedCore();
    postToSdk([chatModel, edited, editedCore, fill = textAndFiles(text, contentModelsOf(files))]() {
        sendInSdk(
            Replace, [&]() { return chatModel->createReplacesMessage(edited); }, fill,
            [editedCore](const std::shared_ptr<tavrel::ChatMessage> &sent) {
                // Unlike a reply, the edit is not inserted as an event: its new core goes to
                // followEdit, queued because that may open a popup.
                const auto edit = ChatMessageCore::create(sent);
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(), [editedCore, edit]() { followEdit(editedCore, edit); }, Qt::QueuedConnection);
            });
    });
}

void ChatMessageSender::forwardMessageTo(QObject *message, QObject *chat) {
    const auto chatModel = chatModelOf(chat);
    const auto messageModel = messageModelOf(message);
    if (!bothPresent(Forward, bool(chatModel), bool(messageModel)))
        return;
    const auto forwarded = messageModel->getMonitor();
    postToSdk([chatModel, forwarded]() {
        // With neither filler nor follow-up, the only failure reported from this step is that no
        // message could be created.
        sendInSdk(Forward, [&]() { return chatModel->createForwardMessage(forwarded); }, nullptr, nullptr);
    });
}

void ChatMessageSender::sendVoiceRecordingMessage(QObject *recorder, QObject *chat) {
    const auto chatModel = chatModelOf(chat);
    const auto recorderModel = recorderModelOf(recorder);
    if (!bothPresent(Voice, bool(chatModel), bool(recorderModel)))
        return;
    postToSdk([chatModel, recorderModel]() {
        // The recorder is asked for only in the SDK step; the captured model keeps it reachable
        // until then.
        sendInSdk(Voice, [&]() { return chatModel->createVoiceRecordingMessage(recorderModel->getRecorder()); }, nullptr, nullptr);
    });
}

std::function<QVariant()> ChatMessageSender::voiceRecordingMessageStep(QObject *recorder, QObject *chat) {
    // The handles are resolved now, because QML may drop them before the step runs. The models are
    // read from the held cores only when it does.
    auto *recorderGui = qobject_cast<RecorderGui *>(recorder);
    auto *chatGui = qobject_cast<ChatGui *>(chat);
    const QSharedPointer<RecorderCore> recorderCore = recorderGui ? recorderGui->getSharedCore() : nullptr;
    const QSharedPointer<ChatCore> chatCore = chatGui ? chatGui->getSharedCore() : nullptr;
    return [recorderCore, chatCore]() -> QVariant {
        const auto recorderModel = recorderCore ? recorderCore->getModel() : nullptr;
        const auto chatModel = chatCore ? chatCore->getModel() : nullptr;
        // An empty value is the only sign of failure on this path; no popup is shown, so the
        // caller has to check for it.
        if (!recorderModel || !chatModel)
            return {};
        const auto message = chatModel->createVoiceRecordingMessage(recorderModel->getRecorder());
        if (!message)
            return {};
        // The value owns the new handle, so nobody else should delete it.
        return VariantObject::ownedValue(new ChatMessageGui(ChatMessageCore::create(message)));
    };
}
