// The voicemail inbox's view of the platform's voicemail REST service; GUI thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

namespace VoicemailInbox {

// One request's result. status: the HTTP status; 0 when there is none to report (transport or
// request failure); -1 when no session token was available (nothing was sent).
struct ApiReply {
    int status = 0;
    QByteArray body;
    QString contentType;
};

// The callbacks of one audio download; an empty one is skipped. onDone comes exactly once, last.
struct AudioHandlers {
    std::function<void(const QString &mime, qint64 total)> onStart;
    std::function<void(const QByteArray &)> onChunk;
    std::function<void(const ApiReply &)> onDone;
};

class IVoicemailApi {
public:
    using Callback = std::function<void(const ApiReply &)>;

    virtual ~IVoicemailApi() = default;
    // Every callback comes later, on the GUI thread, never inside the call.
    virtual void list(Callback callback) = 0;
    virtual void streamAudio(const QString &id, AudioHandlers handlers) = 0;
    virtual void markHeard(const QString &id, Callback callback) = 0;
    virtual void remove(const QString &id, Callback callback) = 0;
};

} // namespace VoicemailInbox
