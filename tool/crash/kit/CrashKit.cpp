/*
 * Turns messages and dumps into envelope files and hands their paths to a detached thread that
 * sends and then deletes them. One process-wide Kit, guarded by its own mutex, holds the tags,
 * breadcrumbs and run directory, and its sender pointer doubles as the sign that the kit is open.
 * A capture builds the event under that lock, commits the file and only then queues the path, so a
 * report survives on disk until the thread has dealt with it. Where both locks are needed, the
 * kit's is taken before the sender's; the waits for the sender happen with the kit's lock
 * released.
 */
#include "CrashKit.h"

#include "CrashDumpWriter.h"
#include "HttpsCrashTransport.h"
#include "tool/crash/kit/CrashEnvelope.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QMap>
#include <QMutex>
#include <QSaveFile>
#include <QCoreApplication>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype kMaxBreadcrumbs = 100;
// Bounds each single wait for the sender; the exit routine waits twice, so it can take up to
// double this.
constexpr int kCloseWaitMs = 2000;
constexpr QFile::Permissions kOwnerOnlyDir = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
constexpr QFile::Permissions kOwnerOnlyFile = QFile::ReadOwner | QFile::WriteOwner;

// The queue of envelope files and the thread that sends them. The thread holds it as long as it
// runs, so a close that stops waiting for a slow send leaves it safely behind.
struct Sender {
    std::mutex mutex;
    // Signals every change of queue, busy, closed and finished; since the sender thread and
    // waiting callers share it, changes are announced with notify_all.
    std::condition_variable changed;
    std::deque<QString> queue;
    // Set under the same lock as the pop, so nobody can see an empty queue while an envelope is
    // still in flight and take that for done.
    bool busy = false;
    bool closed = false;
    bool finished = false; // the thread is past its last use of Qt
    std::unique_ptr<CrashTransport> transport;
    QString ownDirectory; // this run's: it stays while the kit runs

    static void run(std::shared_ptr<Sender> self) {
        std::unique_lock lock(self->mutex);
        for (;;) {
            self->changed.wait(lock, [&] { return self->closed || !self->queue.empty(); });
            // Checked before the queue is touched: after a close, paths still queued are dropped
            // from memory, but their files stay on disk for the next init to find.
            if (self->closed) {
                // The transport is destroyed here, before finished is set, so whoever waits for
                // finished knows that its destructor has run too.
                self->transport.reset();
                self->finished = true;
                self->changed.notify_all();
                return;
            }
            const QString path = self->queue.front();
            self->queue.pop_front();
            self->busy = true;
            // The lock is released for the file access and the send, which may block for long;
            // captures can go on queueing meanwhile.
            lock.unlock();
            QFile file(path);
            if (file.open(QIODevice::ReadOnly)) {
                const QByteArray envelope = file.readAll();
                file.close();
                self->transport->send(envelope);
            }
            // One attempt per envelope: a report that did not go is not retried behind the
            // user's back.
            QFile::remove(path);
            const QString dir = QFileInfo(path).absolutePath();
            // Both sides are absolute paths, because ownDirectory was made absolute in init; a
            // relative database path would otherwise never match.
            if (dir != self->ownDirectory)
                QDir().rmdir(dir); // an earlier run's directory goes once empty
            lock.lock();
            self->busy = false;
            self->changed.notify_all();
        }
    }
};

// The state of the open kit. A null sender means closed; close takes the pointer out, while the
// sender thread keeps its own reference to the Sender.
struct Kit {
    QMutex mutex;
    std::shared_ptr<Sender> sender;
    QString runDirectory;
    QString release;
    QString environment;
    QMap<QString, QString> tags;
    QList<QJsonObject> breadcrumbs;
};

Kit &kitState() {
    static Kit k;
    return k;
}

// Stops the sender before the application object goes: a thread still removing a sent file
// while Qt tears down would crash the exit. The kit itself stays initialised to the end.
void stopSenderAtExit() {
    std::shared_ptr<Sender> sender;
    {
        Kit &k = kitState();
        QMutexLocker lock(&k.mutex);
        sender = k.sender;
    }
    // Null after an earlier close, or when init never succeeded: there is nothing to wait for.
    if (!sender)
        return;
    std::unique_lock lock(sender->mutex);
    // First lets an envelope in flight complete, then closes and waits for the thread to leave its
    // loop. A send slower than both waits is left running.
    sender->changed.wait_for(lock, std::chrono::milliseconds(kCloseWaitMs), [&] { return !sender->busy; });
    sender->closed = true;
    sender->changed.notify_all();
    sender->changed.wait_for(lock, std::chrono::milliseconds(kCloseWaitMs), [&] { return sender->finished; });
}

QString eventIdText(const QUuid &id) {
    return id.toString(QUuid::Id128);
}

bool makeOwnerOnlyDir(const QString &path) {
    if (!QDir().mkpath(path))
        return false;
    // mkpath also succeeds for a directory that exists already, so its permissions are narrowed to
    // the owner here as well.
    return QFile::setPermissions(path, kOwnerOnlyDir);
}

// The event every report carries, under the kit's lock.
QJsonObject baseEvent(const Kit &k, const QUuid &id, const QString &level) {
    QJsonObject tags;
    for (auto it = k.tags.cbegin(); it != k.tags.cend(); ++it)
        tags.insert(it.key(), it.value());
    QJsonArray crumbs;
    for (const QJsonObject &crumb : k.breadcrumbs)
        crumbs.append(crumb);
    return QJsonObject{
        {u"event_id"_s, eventIdText(id)},
        {u"timestamp"_s, QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
        {u"level"_s, level},
        {u"platform"_s, u"native"_s},
        {u"release"_s, k.release},
        {u"environment"_s, k.environment},
        {u"tags"_s, tags},
        {u"breadcrumbs"_s, crumbs},
    };
}

// Stores the envelope in this run's directory and queues it; under the kit's lock.
QUuid queueEnvelope(Kit &k, const QUuid &id, const QByteArray &envelope) {
    const QString path = QDir(k.runDirectory).filePath(eventIdText(id) + u".envelope"_s);
    QSaveFile file(path);
    // A short write counts as a failure. QSaveFile writes to a temporary file until commit, so no
    // partial envelope appears under the final name.
    if (!file.open(QIODevice::WriteOnly) || file.write(envelope) != envelope.size()) {
        file.cancelWriting();
        return QUuid();
    }
    file.setPermissions(kOwnerOnlyFile);
    if (!file.commit())
        return QUuid();
    {
        // The path is queued only after the commit, so the thread cannot open a file that is not
        // there yet. The sender's mutex nests inside the kit's here; the sender thread never takes
        // the kit's, which rules out a deadlock.
        std::lock_guard lock(k.sender->mutex);
        k.sender->queue.push_back(path);
    }
    k.sender->changed.notify_all();
    return id;
}

QUuid captureEnvelope(const QString &level, const QString &logger, const QString &text, const QByteArray &attachment,
              const QString &attachmentName, const QString &attachmentType) {
    Kit &k = kitState();
    QMutexLocker lock(&k.mutex);
    if (!k.sender)
        return QUuid();
    // One id serves the envelope header, the event and the file name, and is what the caller gets
    // back.
    const QUuid id = QUuid::createUuid();
    QJsonObject event = baseEvent(k, id, level);
    if (!logger.isEmpty())
        event.insert(u"logger"_s, logger);
    // Null and empty differ here: captureMinidump passes a null text and gets no message, while an
    // empty but non-null text still produces one.
    if (!text.isNull())
        event.insert(u"message"_s, QJsonObject{{u"formatted"_s, text}});
    CrashEnvelope envelope(eventIdText(id));
    envelope.addEvent(event);
    if (!attachmentName.isEmpty())
        envelope.addAttachment(attachment, attachmentName, attachmentType);
    return queueEnvelope(k, id, envelope.bytes());
}

} // namespace

CrashKit::Endpoint CrashKit::endpointOf(const QByteArray &dsn) {
    const QUrl url(QString::fromUtf8(dsn), QUrl::StrictMode);
    // Drops the leading slash: the path "/42" gives "42", which passes the number test and ends up
    // as "/api/42/envelope/". An empty project or one with a further slash fails the test.
    const QString project = url.path().mid(1);
    bool numeric = false;
    project.toULongLong(&numeric);
    if (!url.isValid() || url.scheme() != u"https"_s || url.host().isEmpty() || url.userName().isEmpty()
        || !numeric || url.hasQuery() || url.hasFragment())
        return {};
    QUrl endpoint;
    endpoint.setScheme(u"https"_s);
    endpoint.setHost(url.host());
    // A DSN without a port yields -1, which leaves the port unset in the endpoint too.
    endpoint.setPort(url.port());
    endpoint.setPath(u"/api/%1/envelope/"_s.arg(project));
    return {endpoint, url.userName().toUtf8()};
}

bool CrashKit::init(Options options) {
    Kit &k = kitState();
    QMutexLocker lock(&k.mutex);
    // A second init while open changes nothing; close has to come first.
    if (k.sender)
        return false;
    const Endpoint endpoint = endpointOf(options.dsn);
    if (endpoint.url.isEmpty() || options.databasePath.isEmpty() || !makeOwnerOnlyDir(options.databasePath))
        return false;
    // Each run gets a directory with a fresh UUID, so envelopes of different runs cannot collide
    // and leftovers can be told from this run's files by their directory.
    const QString runDirectory =
        QDir(options.databasePath).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + u".run"_s);
    if (!makeOwnerOnlyDir(runDirectory))
        return false;
    auto sender = std::make_shared<Sender>();
    sender->ownDirectory = QFileInfo(runDirectory).absoluteFilePath();
    sender->transport = options.transport ? std::move(options.transport)
                                          : std::make_unique<HttpsCrashTransport>(endpoint.url, endpoint.publicKey);
    // What earlier runs left queued goes first.
    QDirIterator runs(options.databasePath, {u"*.run"_s}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    // The queue is filled without the sender's lock, which is fine only because the thread starts
    // after this loop.
    while (runs.hasNext()) {
        const QString dir = runs.next();
        if (dir == runDirectory)
            continue;
        QDirIterator envelopes(dir, {u"*.envelope"_s}, QDir::Files | QDir::Hidden);
        while (envelopes.hasNext())
            sender->queue.push_back(envelopes.next());
    }
    // Detached, so no one joins it; the shared pointer passed in keeps the Sender alive until run
    // returns.
    std::thread(&Sender::run, sender).detach();
    static std::once_flag atExit;
    // init can succeed again after a close, yet the exit routine must be registered once; it looks
    // up the current sender when it runs.
    std::call_once(atExit, [] { qAddPostRoutine(&stopSenderAtExit); });
    // Crashes are recorded only from here on, while reports may leave.
    CrashDumpWriter::install(options.databasePath, options.handlerPath);
    k.sender = sender;
    k.runDirectory = runDirectory;
    k.release = options.release;
    k.environment = options.environment;
    return true;
}

void CrashKit::close() {
    Kit &k = kitState();
    std::shared_ptr<Sender> sender;
    {
        QMutexLocker lock(&k.mutex);
        // Emptying the pointer under the lock closes the kit at once: captures arriving during the
        // wait below return a null id.
        sender = std::move(k.sender);
        if (sender)
            CrashDumpWriter::uninstall();
        k.breadcrumbs.clear();
        k.tags.clear();
        if (!sender)
            return;
        // Succeeds only on an empty directory, so unsent envelopes keep theirs.
        QDir().rmdir(k.runDirectory);
    }
    std::unique_lock lock(sender->mutex);
    // Waits for the envelope in flight, not for the whole queue; a caller who wants the queue sent
    // calls flush first.
    sender->changed.wait_for(lock, std::chrono::milliseconds(kCloseWaitMs), [&] { return !sender->busy; });
    sender->closed = true;
    sender->changed.notify_all();
}

bool CrashKit::isInitialised() {
    Kit &k = kitState();
    QMutexLocker lock(&k.mutex);
    return bool(k.sender);
}

void CrashKit::setTag(const QString &name, const QString &value) {
    Kit &k = kitState();
    QMutexLocker lock(&k.mutex);
    if (k.sender)
        k.tags.insert(name, value);
}

void CrashKit::removeTag(const QString &name) {
    Kit &k = kitState();
    QMutexLocker lock(&k.mutex);
    k.tags.remove(name);
}

void CrashKit::addBreadcrumb(const QString &message, const QString &category, const QString &level) {
    Kit &k = kitState();
    QMutexLocker lock(&k.mutex);
    if (!k.sender)
        return;
    k.breadcrumbs.append(QJsonObject{
        {u"type"_s, u"default"_s},
        {u"timestamp"_s, QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
        {u"message"_s, message},
        {u"category"_s, category},
        {u"level"_s, level},
    });
    // The 101st breadcrumb pushes out the first, so reports carry the latest 100 in the order they
    // were added.
    while (k.breadcrumbs.size() > kMaxBreadcrumbs)
        k.breadcrumbs.removeFirst();
}

QList<QJsonObject> CrashKit::breadcrumbs() {
    Kit &k = kitState();
    QMutexLocker lock(&k.mutex);
    return k.breadcrumbs;
}

QUuid CrashKit::captureMessage(const QString &level, const QString &logger, const QString &text) {
    return captureEnvelope(level, logger, text, {}, {}, {});
}

QUuid CrashKit::captureMessageWithAttachment(const QString &level, const QString &logger, const QString &text,
                                             const QString &filePath, const QString &attachmentName) {
    // The file is opened and read before captureEnvelope takes the kit's lock, so a slow disk does
    // not hold up other threads.
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return QUuid();
    return captureEnvelope(level, logger, text, file.readAll(), attachmentName, QString());
}

QUuid CrashKit::captureMinidump(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QUuid();
    const QByteArray dump = file.readAll();
    // A minidump starts with this signature; an empty, truncated or foreign file is turned away
    // before it becomes a fatal report.
    if (!dump.startsWith("MDMP"))
        return QUuid();
    return captureEnvelope(u"fatal"_s, QString(), QString(), dump, u"minidump.dmp"_s, u"event.minidump"_s);
}

bool CrashKit::flush(int timeoutMs) {
    std::shared_ptr<Sender> sender;
    {
        Kit &k = kitState();
        QMutexLocker lock(&k.mutex);
        sender = k.sender;
    }
    if (!sender)
        return false;
    std::unique_lock lock(sender->mutex);
    // A negative timeout becomes 0 and merely tests the current state. True means that each
    // envelope had its attempt, not that the service accepted it, since the thread ignores the
    // result of send. A close during the wait ends it with false.
    return sender->changed.wait_for(lock, std::chrono::milliseconds(std::max(0, timeoutMs)),
                                    [&] { return sender->closed || (sender->queue.empty() && !sender->busy); })
        && !sender->closed;
}
