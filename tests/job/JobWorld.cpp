/*
 * Runs a private demo world for a test: an X server and a launcher script as child processes, a
 * local socket into the demo program, and a notification service on its bus. JobWorld::start
 * brings them up in a fixed order, because the display number goes into the launcher's environment
 * and the launcher's output names the folder, FIFO and socket used next. Screen queries and input
 * then go through ask, one JSON line out and one back, while control writes to the launcher's
 * FIFO. m_output gathers what the launcher prints, to be searched for pids, answers and
 * diagnostics. m_failed latches a failure until stop, which ends the launcher, then saves the
 * logs, then closes the display.
 */
#include "JobWorld.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDateTime>
#include <QDebug>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QTest>
#include <QThread>

#include <csignal>
#include <sys/prctl.h>

using namespace Qt::StringLiterals;

namespace {
// The world goes with the test: one that ends without its teardown (QtTest's watchdog, a crash)
// would leave the launcher and its servers, or the X server, running. Each is told SIGTERM then;
// the launcher stops its parts by their pids.
void endWithTheTest(QProcess &process) {
    // The modifier runs in the child between fork and exec, and the setting survives the exec. A
    // process forked later does not inherit it, so it covers the direct child alone. It must be
    // installed before QProcess::start.
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

const QString NotificationsPath = u"/org/freedesktop/Notifications"_s;
const QString NotificationsService = u"org.freedesktop.Notifications"_s;

// Spins the test's event loop while waiting: the notification service answers from it.
void pause(int ms) {
    QDeadlineTimer deadline(ms);
    // processEvents returns once no events are pending, so it is called again until the deadline.
    // The limit passed is at least 1 ms, even when the remaining time rounds down to 0.
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, int(qMax<qint64>(1, deadline.remainingTime())));
}

// A file that is missing or unreadable gives the same empty string as an empty one; startDisplay
// counts on that while it polls for the display number.
QString readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
} // namespace

// Searches from the newest entry back. The pointer leads into `shown`, so use it before the event
// loop runs again: a Notify that appends may move the list's storage.
const RecordingNotifications::Shown *RecordingNotifications::openWith(const QString &action) const {
    for (auto it = shown.crbegin(); it != shown.crend(); ++it)
        if (!it->closed && it->actions.contains(action))
            return &*it;
    return nullptr;
}

// Qt D-Bus sends the return value first and then the reference parameters as further output
// values, so the order of the parameters is the order of the reply: name, vendor, version,
// specification version.
QString RecordingNotifications::GetServerInformation(QString &vendor, QString &version, QString &specVersion) const {
    vendor = u"job test"_s;
    version = u"1"_s;
    specVersion = u"1.2"_s;
    return u"recording notifications"_s;
}

// An entry whose id equals a nonzero `replaces` is rewritten in place and keeps its id and its
// position in the list. Zero, or an id that is not found, adds a new entry.
uint RecordingNotifications::Notify(const QString &, uint replaces, const QString &, const QString &summary,
                                    const QString &body, const QStringList &actions, const QVariantMap &, int) {
    for (Shown &old : shown) {
        if (replaces != 0 && old.id == replaces) {
            old.summary = summary;
            old.body = body;
            old.actions = actions;
            return old.id;
        }
    }
    Shown entry;
    // Ids count from 1, since 0 means "replaces nothing" in the protocol: with two entries noted,
    // the next gets 3. They stay unique as long as no entry is taken out of `shown`.
    entry.id = uint(shown.size()) + 1;
    entry.summary = summary;
    entry.body = body;
    entry.actions = actions;
    shown.append(entry);
    return entry.id;
}

// The signal goes out once for an entry, as a second close finds it closed already; an unknown id
// does nothing. Reason 3 is the protocol's code for a notification closed by this very call.
void RecordingNotifications::CloseNotification(uint id) {
    for (Shown &entry : shown) {
        if (entry.id == id && !entry.closed) {
            entry.closed = true;
            emit NotificationClosed(id, 3);
        }
    }
}

// A test may have called stop itself: the second run finds the bus name empty, the processes ended
// and the logs folder released, and passes over them.
JobWorld::~JobWorld() {
    stop();
}

bool JobWorld::startDisplay(QString *error) {
    QTemporaryFile displayFile;
    if (!displayFile.open()) {
        *error = u"no temporary file for the display number"_s;
        return false;
    }
    // Xvfb picks a free display itself and writes its number once it listens.
    endWithTheTest(m_display);
    // The file name is passed as the shell's $0, so it needs no quoting inside the script. exec
    // puts Xvfb in the shell's place, so the death signal and a later terminate reach Xvfb itself.
    // With -noreset the server does not reset when its last client leaves, as when the program is
    // started again.
    m_display.start(u"sh"_s, {u"-c"_s,
                              u"exec Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>\"$0\" 2>/dev/null"_s,
                              displayFile.fileName()});
    if (!m_display.waitForStarted()) {
        *error = u"Xvfb did not start"_s;
        return false;
    }
    // Up to 200 looks, 50 ms apart, give Xvfb about 10 seconds. A file holding "99" and a line end
    // becomes the display name ":99".
    for (int i = 0; i < 200; ++i) {
        const QString number = readAll(displayFile.fileName()).trimmed();
        if (!number.isEmpty()) {
            m_displayName = u":"_s + number;
            return true;
        }
        pause(50);
    }
    *error = u"Xvfb gave no display"_s;
    return false;
}

// The setters for scenario, chat and updates take effect here and not later, as their values go
// into the launcher's arguments and environment. On false, parts already started keep running
// until stop or the destructor.
bool JobWorld::start(const QString &signInUser, QString *error) {
    if (!startDisplay(error))
        return false;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"DISPLAY"_s, m_displayName);
    // The tester's own desktop session may have set this; it is taken out so that the program has
    // the private X server as its one display.
    environment.remove(u"WAYLAND_DISPLAY"_s);
    environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    // Drawn by the software renderer: a window renders without OpenGL on the X server.
    environment.insert(u"QT_QUICK_BACKEND"_s, qEnvironmentVariable("RURU_JOB_QUICK_BACKEND", u"software"_s));
    // The test tree's demo program, or another tree's (scripts/soak --optimised).
    environment.insert(u"RURU_DEMO_BUILD"_s, qEnvironmentVariable("RURU_JOB_DEMO_BUILD", QStringLiteral(RURU_BUILD_DIR)));
    // The launcher's --keep-logs copies its folder's logs (not its keys, passwords or profile)
    // under XDG_STATE_HOME when it ends: a failure seen under load is read in full afterwards.
    m_logsHome = std::make_unique<QTemporaryDir>();
    if (m_logsHome->isValid())
        environment.insert(u"XDG_STATE_HOME"_s, m_logsHome->path());
    // No update is offered unless the test asks for one: the banner of an offer takes the top
    // of the window, and the stories of the other tests are told without it.
    if (m_updates)
        environment.remove(u"RURURAREZOV_UPDATE_DISABLED"_s);
    else
        environment.insert(u"RURURAREZOV_UPDATE_DISABLED"_s, u"1"_s);
    m_launcher.setProcessEnvironment(environment);
    endWithTheTest(m_launcher);
    // Standard error joins standard output, so the messages of both reach m_output, and with it
    // the diagnostics, in one stream.
    m_launcher.setProcessChannelMode(QProcess::MergedChannels);
    QStringList arguments{QStringLiteral(RURU_SOURCE_DIR) + u"/scripts/demo"_s};
    if (!signInUser.isEmpty())
        arguments << u"--sign-in"_s << signInUser;
    if (!m_simScenario.isEmpty())
        arguments << u"--sim-scenario"_s << m_simScenario;
    if (m_chat)
        arguments << u"--chat"_s;
    if (m_logsHome->isValid())
        arguments << u"--keep-logs"_s;
    m_launcher.start(u"bash"_s, arguments);
    if (!m_launcher.waitForStarted()) {
        *error = u"the launcher did not start"_s;
        return false;
    }
    if (!readLauncher(300000, error) || !connectInspector(error))
        return false;
    // The bus socket lies in the launcher's folder, so its path is known only after readLauncher.
    // The connection is private to this address and kept under a name, which stop needs to
    // disconnect it.
    QDBusConnection bus = QDBusConnection::connectToBus(u"unix:path=%1/runtime/bus"_s.arg(m_folder), u"job-demo-bus"_s);
    m_busName = bus.name();
    if (!bus.isConnected()) {
        *error = u"the program's bus cannot be reached: %1"_s.arg(bus.lastError().message());
        return false;
    }
    // The object is registered before the service name is claimed, so a caller that finds the name
    // finds the object behind it. Calls are answered from the test's event loop, which is why the
    // waits in this class keep spinning it.
    if (!bus.registerObject(NotificationsPath, &m_notifications,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals) ||
        !bus.registerService(NotificationsService)) {
        *error = u"the notification service could not be offered: %1"_s.arg(bus.lastError().message());
        return false;
    }
    return true;
}

// Gathers output until a line that is exactly "ready", then reads the settings out of all of it. A
// timeout is not reported on its own: parsing still runs, and the call fails if the folder,
// control or inspect path is absent.
bool JobWorld::readLauncher(int timeoutMs, QString *error) {
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        m_launcher.waitForReadyRead(200);
        m_output += QString::fromUtf8(m_launcher.readAll());
        // Looked for before the state check, so a launcher that said "ready" and ended at once
        // still has its lines parsed here; connectInspector then reports the end.
        if (m_output.split(u'\n').contains(u"ready"_s))
            break;
        if (m_launcher.state() == QProcess::NotRunning) {
            *error = u"the launcher ended: %1"_s.arg(m_output.right(3000));
            return false;
        }
    }
    bool inUsers = false;
    for (const QString &line : m_output.split(u'\n')) {
        if (line.startsWith(u"folder "_s))
            m_folder = line.mid(7).trimmed();
        else if (line.startsWith(u"control "_s))
            m_controlPath = line.mid(8).trimmed();
        else if (line.startsWith(u"inspect "_s))
            m_inspectPath = line.mid(8).trimmed();
        if (line.startsWith(u"Demo users"_s)) {
            inUsers = true;
            continue;
        }
        // The user list is the indented block after its heading and ends at the first line not
        // indented by two spaces. "  anna pw1" is trimmed and split into "anna" and "pw1", stored
        // as user and password; a line with a single field is passed over.
        if (inUsers && line.startsWith(u"  "_s)) {
            const QStringList fields = line.trimmed().split(u' ');
            if (fields.size() >= 2)
                m_users.insert(fields.at(0), fields.at(1));
        } else {
            inUsers = false;
        }
    }
    if (m_folder.isEmpty() || m_inspectPath.isEmpty() || m_controlPath.isEmpty()) {
        *error = u"the launcher did not get ready: %1"_s.arg(m_output.right(3000));
        return false;
    }
    return true;
}

bool JobWorld::connectInspector(QString *error) {
    // The program opens it once its main window is made: a sanitizer build on two loaded cores
    // takes minutes to get there.
    QDeadlineTimer deadline(420000);
    while (!deadline.hasExpired()) {
        m_output += QString::fromUtf8(m_launcher.readAll());
        if (m_launcher.state() == QProcess::NotRunning) {
            // Its folder went with it: what it said, the ends of the logs of its parts included,
            // is all there is to read.
            *error = u"the launcher ended (exit %1) before the program's inspection channel opened: %2"_s
                         .arg(m_launcher.exitCode())
                         .arg(m_output.right(8000));
            return false;
        }
        m_inspector.connectToServer(m_inspectPath);
        if (m_inspector.waitForConnected(1000))
            return true;
        // Brings the socket back to its unconnected state, which the next connectToServer needs.
        // An attempt waits up to 1 s for the connection and then pauses 250 ms.
        m_inspector.abort();
        pause(250);
    }
    *error = u"the program's inspection channel did not open: %1"_s.arg(diagnostics());
    return false;
}

// The order matters: the launcher copies its logs as it ends, so they can be kept only afterwards,
// and the display outlives the program that draws on it.
bool JobWorld::stop() {
    if (!m_busName.isEmpty()) {
        QDBusConnection::disconnectFromBus(m_busName);
        m_busName.clear();
    }
    m_inspector.abort();
    bool clean = true;
    if (m_launcher.state() != QProcess::NotRunning) {
        // The launcher gives the program up to 240 s to end after its interrupt (a leak check of
        // a sanitizer build on loaded cores), then stops its parts.
        const qsizetype from = m_output.size();
        const bool asked = !m_controlPath.isEmpty() && control(u"quit"_s);
        // The wait of 300 s is longer than the 240 s the launcher itself may take. If the quit
        // line could not be written or the time runs out, SIGTERM follows, with 120 s to stop the
        // parts, and then SIGKILL.
        if (!asked || !m_launcher.waitForFinished(300000)) {
            clean = false;
            m_launcher.terminate();
            if (!m_launcher.waitForFinished(120000)) {
                m_launcher.kill();
                m_launcher.waitForFinished(10000);
            }
        }
        m_output += QString::fromUtf8(m_launcher.readAll());
        clean = clean && m_launcher.exitStatus() == QProcess::NormalExit && m_launcher.exitCode() == 0;
        if (!clean) {
            m_failed = true;
            qWarning().noquote() << u"The demo program did not end cleanly (launcher exit %1):\n%2"_s
                                        .arg(m_launcher.exitCode())
                                        .arg(m_output.mid(from));
        }
    }
    // Must come before keepLogsOfFailure, which decides by m_failed whether the logs are kept or
    // dropped.
    noteFailure();
    keepLogsOfFailure();
    if (m_display.state() != QProcess::NotRunning) {
        m_display.terminate();
        if (!m_display.waitForFinished(10000)) {
            m_display.kill();
            m_display.waitForFinished(10000);
        }
    }
    return clean;
}

// Opening a FIFO for writing waits until the other end is open for reading, so this relies on the
// launcher listening. Unbuffered makes the result that of the actual write.
bool JobWorld::control(const QString &line) {
    QFile fifo(m_controlPath);
    if (!fifo.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    return fifo.write((line + u'\n').toUtf8()) > 0;
}

bool JobWorld::controlAndWait(const QString &line, const QString &answer, int timeoutMs) {
    m_output += QString::fromUtf8(m_launcher.readAll());
    // Output already waiting is drained first and the search starts behind it, so an earlier
    // occurrence of the same answer does not count. With 500 characters gathered, a match must
    // start at index 500 or later. The answer may be any part of a line.
    const qsizetype from = m_output.size();
    if (!control(line))
        return false;
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        m_launcher.waitForReadyRead(200);
        m_output += QString::fromUtf8(m_launcher.readAll());
        if (m_output.indexOf(answer, from) >= 0)
            return true;
        if (m_launcher.state() == QProcess::NotRunning)
            return false;
    }
    return false;
}

// The last matching line wins, as a restarted part is recorded again: "pid kamailio 412" followed
// by "pid kamailio 977" gives 977. The space that ends the prefix keeps a name from matching a
// longer one that begins with it.
qint64 JobWorld::pidOf(const QString &name) const {
    m_output += QString::fromUtf8(m_launcher.readAll());
    qint64 pid = 0;
    const QString prefix = u"pid %1 "_s.arg(name);
    for (const QString &line : m_output.split(u'\n'))
        if (line.startsWith(prefix))
            pid = line.mid(prefix.size()).trimmed().toLongLong();
    return pid;
}

// The old socket is dropped together with any unread data, and the same path is tried again with
// connectInspector's long deadline.
bool JobWorld::reconnect(QString *error) {
    m_inspector.abort();
    return connectInspector(error);
}

void JobWorld::noteFailure() const {
    // A failed check ends its function: the world is asked again, or stopped, after it.
    m_failed = m_failed || QTest::currentTestFailed();
}

QString JobWorld::rendersFolder() const {
    return m_logsHome && m_logsHome->isValid() ? m_logsHome->path() + u"/renders"_s : QString();
}

void JobWorld::keepFailure(const QString &label) {
    // Set before the early return, so the logs are kept even when there is nowhere to put the
    // pictures.
    m_failed = true;
    const QString folder = rendersFolder();
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return;
    const QJsonArray windows = ask({{u"op"_s, u"windows"_s}}).value(u"windows"_s).toArray();
    for (const QJsonValue &value : windows) {
        const QJsonObject entry = value.toObject();
        const QString name = entry.value(u"name"_s).toString();
        if (!entry.value(u"visible"_s).toBool() || name.isEmpty())
            continue;
        QString fileName = label + u'-' + name;
        // Window names may hold spaces or slashes. A run of other characters becomes one hyphen:
        // label "shift 3" and window "Call: main" give "shift-3-Call-main.png".
        fileName.replace(QRegularExpression(u"[^A-Za-z0-9_.-]+"_s), u"-"_s);
        const QString file = u"%1/%2.png"_s.arg(folder, fileName);
        if (!ask({{u"op"_s, u"grab"_s}, {u"window"_s, name}, {u"file"_s, file}}).value(u"ok"_s).toBool())
            qWarning().noquote() << "The window" << name << "could not be rendered to" << file;
    }
}

void JobWorld::keepLogsOfFailure() {
    if (!m_logsHome)
        return;
    const QString kept = m_logsHome->path() + u"/rururarezov/demo-logs"_s;
    // Sorted by name, QDir's default, so constLast below takes the copy whose name sorts last.
    const QStringList copies = QDir(kept).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    if (m_failed && !copies.isEmpty()) {
        const QString parent = QStringLiteral(RURU_BUILD_DIR) + u"/job-logs"_s;
        QDir().mkpath(parent);
        // Logs of a run can hold what passed between the parts, so the folder is opened to its
        // owner alone.
        QFile::setPermissions(parent, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString name = u"%1-%2-%3"_s.arg(QCoreApplication::applicationName(),
                                                 QDateTime::currentDateTimeUtc().toString(u"yyyyMMddThhmmss"_s))
                                 .arg(QCoreApplication::applicationPid());
        const QString from = kept + u'/' + copies.constLast();
        const QString to = parent + u'/' + name;
        // A temporary folder on another file system cannot be renamed into the tree.
        if (QDir().rename(from, to) || QProcess::execute(u"cp"_s, {u"-a"_s, from, to}) == 0) {
            m_keptLogsFolder = to;
            // The pictures lie beside the copied logs, not inside them, and need a copy of their
            // own before the temporary folder goes.
            if (QDir(rendersFolder()).exists())
                QProcess::execute(u"cp"_s, {u"-a"_s, rendersFolder(), to + u"/renders"_s});
            qWarning().noquote() << "The world's logs are kept in" << m_keptLogsFolder;
        }
    }
    // Deletes the temporary folder with whatever is left in it. A later call then returns at the
    // top, and rendersFolder gives an empty path.
    m_logsHome.reset();
}

QString JobWorld::diagnostics() const {
    noteFailure();
    m_output += QString::fromUtf8(m_launcher.readAll());
    QString logs = readAll(file(u"program.log"_s));
    // The program's own log, redacted as it writes it: what its lines sent and were answered
    // after a start (the output above ends once the log goes to the profile).
    const QString own = readAll(file(u"data/rururarezov-demo/logs/rururarezov.log"_s));
    QString peers;
    for (const QString &name : QDir(file(u"sipp"_s)).entryList({u"*-messages.log"_s, u"*-errors.log"_s}))
        peers += u"--- sipp/%1 (tail)\n%2\n"_s.arg(name, readAll(file(u"sipp/"_s + name)).right(1200));
    // The four texts go into one arg call, which fills the places in a single pass; in a chain of
    // calls, a "%2" inside a log would be taken for a placeholder.
    return u"--- launcher\n%1\n--- program.log (tail)\n%2\n--- the program's own log (tail)\n%3\n%4"_s.arg(
        m_output.right(2000), logs.right(4000), own.right(6000), peers);
}

// Compact JSON holds no line break, so the newline marks the end of a request, and the answer is
// read as one line too. Failures come back as "ok" false; a line that is not a JSON object gives
// an empty object, which the callers' toBool and toString read as false and empty.
QJsonObject JobWorld::ask(const QJsonObject &request) {
    noteFailure();
    if (m_inspector.state() != QLocalSocket::ConnectedState)
        return {{u"ok"_s, false}, {u"error"_s, u"the inspection channel is closed"_s}};
    m_inspector.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
    m_inspector.flush();
    QDeadlineTimer deadline(60000);
    while (!m_inspector.canReadLine() && !deadline.hasExpired()) {
        // When 100 ms bring no data, the event loop gets a turn: the program may itself be waiting
        // for the notification service, which this thread plays.
        if (!m_inspector.waitForReadyRead(100))
            QCoreApplication::processEvents();
        // A connection closed after its answer arrived still has a line to read, so the loop gives
        // up only when there is none.
        if (m_inspector.state() != QLocalSocket::ConnectedState && !m_inspector.canReadLine())
            break;
    }
    if (!m_inspector.canReadLine())
        return {{u"ok"_s, false}, {u"error"_s, u"no answer from the program"_s}};
    return QJsonDocument::fromJson(m_inspector.readLine()).object();
}

// False also when the channel is closed or does not answer, so waiting for an item to be gone can
// be met by a program that has ended.
bool JobWorld::shown(const QString &name) {
    const QJsonObject found = ask({{u"op"_s, u"find"_s}, {u"name"_s, name}});
    return found.value(u"found"_s).toBool() && found.value(u"shown"_s).toBool();
}

// An item that is enabled but not shown counts as not enabled, as a person could not use it.
bool JobWorld::enabled(const QString &name) {
    const QJsonObject found = ask({{u"op"_s, u"find"_s}, {u"name"_s, name}});
    return found.value(u"shown"_s).toBool() && found.value(u"enabled"_s).toBool();
}

QString JobWorld::text(const QString &name) {
    return ask({{u"op"_s, u"find"_s}, {u"name"_s, name}}).value(u"text"_s).toString();
}

QRectF JobWorld::rect(const QString &name) {
    const QJsonObject found = ask({{u"op"_s, u"find"_s}, {u"name"_s, name}});
    if (!found.value(u"found"_s).toBool() || !found.value(u"shown"_s).toBool())
        return {};
    return QRectF(found.value(u"x"_s).toDouble(), found.value(u"y"_s).toDouble(), found.value(u"width"_s).toDouble(),
                  found.value(u"height"_s).toDouble());
}

// The value is undefined, not null, when the answer carries none, so a caller can tell the two
// apart.
QJsonValue JobWorld::property(const QString &name, const QString &property) {
    return ask({{u"op"_s, u"property"_s}, {u"name"_s, name}, {u"property"_s, property}}).value(u"value"_s);
}

bool JobWorld::click(const QString &name, const QString &window) {
    QJsonObject request{{u"op"_s, u"click"_s}, {u"name"_s, name}};
    if (!window.isEmpty())
        request.insert(u"window"_s, window);
    const QJsonObject answer = ask(request);
    // Why a press was refused (not shown, disabled, no answer) is in the output of a test that fails.
    if (!answer.value(u"ok"_s).toBool())
        qInfo().noquote() << u"click %1: %2"_s.arg(name, answer.value(u"error"_s).toString());
    return answer.value(u"ok"_s).toBool();
}

bool JobWorld::typeInto(const QString &name, const QString &text) {
    return ask({{u"op"_s, u"type"_s}, {u"name"_s, name}, {u"text"_s, text}}).value(u"ok"_s).toBool();
}

bool JobWorld::key(const QString &sequence, const QString &name) {
    QJsonObject request{{u"op"_s, u"key"_s}, {u"key"_s, sequence}};
    if (!name.isEmpty())
        request.insert(u"name"_s, name);
    return ask(request).value(u"ok"_s).toBool();
}

// textsNamed takes these lines apart again, so the ": " after the name and the " | " between the
// fields must stay the same in both.
QStringList JobWorld::texts(const QString &window) {
    QStringList lines;
    const QJsonArray items = ask({{u"op"_s, u"texts"_s}, {u"window"_s, window}}).value(u"items"_s).toArray();
    for (const QJsonValue &value : items) {
        const QJsonObject item = value.toObject();
        lines << u"%1: %2 | %3 | %4"_s.arg(item.value(u"name"_s).toString(), item.value(u"text"_s).toString(),
                                          item.value(u"accessibleName"_s).toString(),
                                          item.value(u"accessibleDescription"_s).toString());
    }
    return lines;
}

// For the name "status", the line "status: Ringing | Call status | " loses its first 6 + 2
// characters and is cut at the first " | ", which leaves "Ringing". The colon in the prefix keeps
// "statusBar" from matching.
QStringList JobWorld::textsNamed(const QString &window, const QString &name) {
    QStringList found;
    for (const QString &line : texts(window))
        if (line.startsWith(name + u": "_s))
            found << line.mid(name.size() + 2).section(u" | "_s, 0, 0);
    return found;
}

QString JobWorld::screenText(const QString &window) {
    return texts(window).join(u'\n');
}

// Either the object name or the title may match, and the match must be exact. A hidden window does
// not end the search, as another of that name may be visible.
bool JobWorld::windowShown(const QString &window) {
    const QJsonArray windows = ask({{u"op"_s, u"windows"_s}}).value(u"windows"_s).toArray();
    for (const QJsonValue &value : windows) {
        const QJsonObject entry = value.toObject();
        if ((entry.value(u"objectName"_s).toString() == window || entry.value(u"title"_s).toString() == window) &&
            entry.value(u"visible"_s).toBool())
            return true;
    }
    return false;
}

// The program writes the picture itself, so it is given the full path, and the folder is made
// beforehand. An existing folder is no error.
bool JobWorld::render(const QString &window, const QString &name) {
    const QString dir = QStringLiteral(RURU_RENDER_DIR) + u"/job"_s;
    QDir().mkpath(dir);
    return ask({{u"op"_s, u"grab"_s}, {u"window"_s, window}, {u"file"_s, dir + u'/' + name + u".png"_s}})
        .value(u"ok"_s)
        .toBool();
}

// Gives the whole text, empty while the log does not exist. JobSteps::since cuts the length of an
// earlier reading off the front, which holds as long as the log only grows.
QString JobWorld::log(const QString &name) const {
    return readAll(file(name));
}
