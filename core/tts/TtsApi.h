// What the composers ask of the platform's text-to-speech and greeting service, and the record
// of one finished request; GUI thread.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <functional>

namespace Tts {

// One finished request. status 0: no HTTP reply arrived or nothing was sent. networkError is
// numbered as QNetworkReply::NetworkError (0 none, 4 and 5 time-outs, 204 no session).
struct Result {
    bool ok = false;
    int status = 0;
    QByteArray body;
    QJsonObject json;
    int networkError = 0;
    // The user-facing English sentence of a failure; empty when ok.
    QString message;
};

class Api {
public:
    using Callback = std::function<void(const Result &)>;

    virtual ~Api() = default;
    // Each operation returns at once and calls its callback exactly once, later, on the GUI
    // thread's event loop (never inside the call); not at all once the client is gone.
    virtual void voices(Callback callback) = 0;
    virtual void preview(const QString &text, const QString &voice, const QString &language, Callback callback) = 0;
    virtual void dropMessage(const QString &text, const QString &voice, const QString &language,
                             Callback callback) = 0;
    virtual void greetingState(const QString &type, Callback callback) = 0;
    virtual void applyGreeting(const QString &type, const QString &text, const QString &voice,
                               const QString &language, const QString &idempotencyKey, Callback callback) = 0;
    virtual void revertGreeting(const QString &type, const QString &idempotencyKey, Callback callback) = 0;
    virtual void removeGreeting(const QString &type, const QString &idempotencyKey, Callback callback) = 0;
};

} // namespace Tts
