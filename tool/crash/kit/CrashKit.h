// Our crash-report kit: keeps reports as envelopes in the crash database and sends them through
// a transport on a sender thread of its own while initialised; process-wide, any thread.
#pragma once

#include "CrashTransport.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <memory>

class CrashKit {
public:
    struct Options {
        QByteArray dsn; // https://<public key>@<host>[:port]/<project id>
        QString databasePath;
        QString handlerPath;
        QString release;
        QString environment;
        std::unique_ptr<CrashTransport> transport; // null: the kit's HTTPS transport
    };

    // False for a DSN that is not https with a key, a host and a numeric project, or when the
    // database cannot be made; the kit stays closed then. Envelopes left queued by earlier runs
    // are sent as well.
    static bool init(Options options);
    // Stops sending (waiting up to 2000 ms for the envelope in flight); unsent envelopes stay
    // in the database.
    static void close();
    static bool isInitialised();

    static void setTag(const QString &name, const QString &value);
    static void removeTag(const QString &name);
    // Kept for the next reports, the oldest dropped past 100; ignored while closed.
    static void addBreadcrumb(const QString &message, const QString &category, const QString &level);
    static QList<QJsonObject> breadcrumbs();

    // Queues a message event; a null id when closed or when it could not be stored.
    static QUuid captureMessage(const QString &level, const QString &logger, const QString &text);
    // The same with the file attached (read now).
    static QUuid captureMessageWithAttachment(const QString &level, const QString &logger, const QString &text,
                                              const QString &filePath, const QString &attachmentName);
    // Queues the dump file as a crash report; null when closed or unreadable.
    static QUuid captureMinidump(const QString &path);
    // Waits until every queued envelope was handed over: true in time, false otherwise or closed.
    static bool flush(int timeoutMs);

    // The parts of a DSN; empty when it is not usable.
    struct Endpoint {
        QUrl url;
        QByteArray publicKey;
    };
    static Endpoint endpointOf(const QByteArray &dsn);
};
