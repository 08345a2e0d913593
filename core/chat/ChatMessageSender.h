// The chat messages the conversation objects do not send themselves: a reply, an edited
// version, a forward and a voice message; entry points on the GUI thread, SDK work in the SDK thread.
#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>

class ChatGui;
class ChatMessageGui;
class RecorderGui;

// The handles come from QML and may be null or of another type (then counted as missing). The
// models are taken out of them here, on the GUI thread; the SDK step holds them, so a handle
// QML drops meanwhile changes nothing. Every failure is an error popup on the main window, and
// nothing is sent then.
class ChatMessageSender {
public:
    // Text (also when empty) and then the files' contents, in the list's order; an entry that is
    // not a content handle is skipped. A sent reply is inserted in the conversation's history
    // (its eventsInserted, once, with that one event).
    static void sendReplyMessage(QObject *message, QObject *chat, const QString &text, const QVariantList &files);
    // An edit is a message of its own that the edited message's core gets as its lastEdit; the
    // edited message takes the text once the edit is delivered, and a refused one is an error popup.
    static void sendReplaceMessage(QObject *message, QObject *chat, const QString &text, const QVariantList &files);
    // The message alone: a forward carries no text or file of its own.
    static void forwardMessageTo(QObject *message, QObject *chat);
    static void sendVoiceRecordingMessage(QObject *recorder, QObject *chat);
    // GUI thread: the SDK-thread step that makes an unsent voice message of the recorder's
    // recording in the conversation, as a new ChatMessageGui owned by the value that carries it;
    // no value when a core or a model is missing or the SDK refuses. The step holds the cores.
    static std::function<QVariant()> voiceRecordingMessageStep(QObject *recorder, QObject *chat);
};
