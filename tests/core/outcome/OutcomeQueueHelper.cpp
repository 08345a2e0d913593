// A small program that owns an outcome queue over the real client, for the test that kills it:
// reads "callId notes" lines on its input, enqueues each and prints "ack <callId> <key>" only
// once enqueue answered the key ("nak <callId>" otherwise). Also prints "open <pending>" when
// the queue is up, "delivered <callId>", "unreadable" when the queue refused its file,
// "stopped <label>" when it halts at the checkpoint it was asked to stop at (it then waits to
// be killed), "held <label>" when it stops itself (SIGSTOP) at the checkpoint it was asked to
// hold at, to go on where it was once continued (SIGCONT), and "idle" each time nothing is
// pending; it ends when its input closes and nothing is pending.
#include "core/outcome/HttpOutcomeSender.h"
#include "core/outcome/OutcomeQueue.h"
#include "model/auth/NativeSecureKeyStore.h"
#include "model/auth/SecureStorage.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <QSslCertificate>

#include <csignal>
#include <cstdio>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
void say(const QByteArray &line) {
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QtMessageHandler s_previousHandler = nullptr;
void watchQueueLog(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (message.contains(u"ignoring an unreadable outcome queue file"_s))
        say("unreadable");
    s_previousHandler(type, context, message);
}
} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption file(u"file"_s, u"queue file"_s, u"path"_s);
    const QCommandLineOption base(u"base"_s, u"platform base URL"_s, u"url"_s);
    const QCommandLineOption token(u"token"_s, u"session token"_s, u"token"_s);
    const QCommandLineOption ca(u"ca"_s, u"CA certificates (PEM)"_s, u"path"_s);
    const QCommandLineOption retry(u"retry-ms"_s, u"first resend delay"_s, u"ms"_s, u"50"_s);
    const QCommandLineOption profile(u"profile"_s, u"encrypted profile root"_s, u"path"_s);
    const QCommandLineOption stopAt(u"stop-at"_s, u"checkpoint to halt at"_s, u"label"_s);
    const QCommandLineOption stopAfter(u"stop-after"_s, u"halt at its n-th pass"_s, u"n"_s, u"1"_s);
    const QCommandLineOption holdAt(u"hold-at"_s, u"checkpoint to stop at until continued, once"_s, u"label"_s);
    parser.addOptions({file, base, token, ca, retry, profile, stopAt, stopAfter, holdAt});
    parser.process(app);
    s_previousHandler = qInstallMessageHandler(watchQueueLog);

    SecureStorage storage;
    OutcomeQueue::Options options;
    options.firstRetryMs = parser.value(retry).toInt();
    options.maxRetryMs = options.firstRetryMs * 4;
    if (parser.isSet(profile)) {
        const QString root = parser.value(profile);
        SecureStorage::Profile p;
        p.dataDir = root + u"/data"_s;
        p.configFile = root + u"/config/tavrelrc"_s;
        p.logsDir = root + u"/data/logs"_s;
        NativeSecureKeyStore keys;
        if (!storage.prepare(p, keys, {})) {
            say("storage-failed " + storage.failureMessage().toUtf8());
            return 3;
        }
        options.storage.ready = [&storage] { return storage.ready(); };
        options.storage.read = [](const QString &path) { return SecureStorage::readEncrypted(path); };
        options.storage.write = [](const QString &path, const QByteArray &bytes) {
            return SecureStorage::writeEncrypted(path, bytes);
        };
    }
    const QByteArray stopLabel = parser.value(stopAt).toUtf8();
    const int stopCount = parser.value(stopAfter).toInt();
    int passes = 0;
    const QByteArray holdLabel = parser.value(holdAt).toUtf8();
    bool held = false;
    options.checkpoint = [&](const char *label) {
        if (!held && !holdLabel.isEmpty() && holdLabel == label) {
            held = true;
            say("held " + holdLabel);
            ::raise(SIGSTOP);
            return;
        }
        if (stopLabel.isEmpty() || stopLabel != label || ++passes != stopCount)
            return;
        say("stopped " + stopLabel);
        for (;;)
            pause(); // until the test kills this process
    };

    QFile caFile(parser.value(ca));
    HttpOutcomeSender::Options senderOptions;
    if (caFile.open(QIODevice::ReadOnly))
        senderOptions.caCertificates = QSslCertificate::fromData(caFile.readAll());
    const QByteArray bearer = parser.value(token).toUtf8();
    HttpOutcomeSender sender(QUrl(parser.value(base)), [bearer] { return bearer; }, senderOptions);
    OutcomeQueue queue(&sender, parser.value(file), options);
    say("open " + QByteArray::number(queue.pendingCount()));

    bool inputClosed = false;
    const auto maybeQuit = [&] {
        if (inputClosed && queue.pendingCount() == 0)
            QCoreApplication::quit();
    };
    QObject::connect(&queue, &OutcomeQueue::delivered, [](const QString &callId) { say("delivered " + callId.toUtf8()); });
    QObject::connect(&queue, &OutcomeQueue::pendingChanged, [&](int pending) {
        if (pending == 0) {
            say("idle");
            maybeQuit();
        }
    });
    QByteArray buffer;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char chunk[4096];
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n <= 0) {
            input.setEnabled(false);
            inputClosed = true;
            maybeQuit();
            return;
        }
        buffer.append(chunk, n);
        qsizetype end;
        while ((end = buffer.indexOf('\n')) >= 0) {
            const QByteArray line = buffer.left(end);
            buffer.remove(0, end + 1);
            const qsizetype blank = line.indexOf(' ');
            const QString callId = QString::fromUtf8(line.left(blank));
            const QJsonObject body{{u"outcomeId"_s, u"sale"_s}, {u"notes"_s, QString::fromUtf8(line.mid(blank + 1))}};
            const QByteArray key = queue.enqueue(callId, QJsonDocument(body).toJson(QJsonDocument::Compact));
            say(key.isEmpty() ? "nak " + callId.toUtf8() : "ack " + callId.toUtf8() + ' ' + key);
        }
    });
    if (queue.pendingCount() == 0)
        say("idle");
    return app.exec();
}
