// platform-sim: runs the platform simulator until SIGINT or SIGTERM.

#include "sim/CrashIntakeService.h"
#include "sim/DemoWorld.h"
#include "sim/PlatformSim.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSocketNotifier>

#include <csignal>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
// A connected socket pair: the signal handler writes to [1] and the event loop watches [0]. It is
// global because a signal handler gets no argument of its own, and stays -1 until main() opens it.
int g_signalPipe[2] = {-1, -1};

// SIGINT and SIGTERM end the simulator; SIGUSR1 makes the platform fail outcomes, SIGUSR2 ends
// that (the demo launcher's "platform fails" and "platform returns").
void onSignal(int signal) {
    const char byte = signal == SIGUSR1 ? 'F' : signal == SIGUSR2 ? 'R' : 'Q';
    // write() is among the few calls allowed within a signal handler, Qt's are not. So the handler
    // only passes on one byte, and the work is done later in the event loop.
    [[maybe_unused]] const auto written = ::write(g_signalPipe[1], &byte, 1);
}

int fail(const QString &text) {
    QTextStream(stderr) << "platform-sim: " << text << Qt::endl;
    return 1;
}

bool writeText(const QString &path, const QByteArray &data) {
    // QSaveFile writes to a temporary file and puts it in place at commit(). A reader never meets
    // a half-written file, and after a failure an older one is still there.
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit();
}
} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"platform-sim"_s);

    QCommandLineParser parser;
    parser.setApplicationDescription(u"Simulated call-centre platform, OIDC provider, edge-list and update servers on loopback."_s);
    parser.addHelpOption();
    const QCommandLineOption demo(u"demo"_s, u"Serve the demo call centre."_s);
    const QCommandLineOption scenario(u"scenario"_s, u"Load a JSON scenario file (world and script)."_s, u"file"_s);
    const QCommandLineOption printDemo(u"print-demo"_s, u"Print the demo world as JSON and exit."_s);
    const QCommandLineOption printDemoUsers(u"print-demo-users"_s,
                                            u"Print the demo world's users, one \"user password role\" line each, and exit."_s);
    const QCommandLineOption bind(u"bind"_s, u"Address to listen on (default 127.0.0.1)."_s, u"address"_s, u"127.0.0.1"_s);
    const QCommandLineOption httpsPort(u"https-port"_s, u"HTTPS port (0: any free one)."_s, u"port"_s, u"0"_s);
    const QCommandLineOption httpPort(u"http-port"_s, u"Plain HTTP port (0: any free one)."_s, u"port"_s, u"0"_s);
    const QCommandLineOption dnsPort(u"dns-port"_s, u"DNS responder UDP port (0: any free one)."_s, u"port"_s, u"0"_s);
    const QCommandLineOption stateDir(u"state-dir"_s, u"Folder for ca.pem, server.pem, server.key, signing-key.pub and sim.json."_s, u"dir"_s);
    const QCommandLineOption requestLog(u"request-log"_s,
                                        u"Append each request received (method, path and query) to this file."_s, u"file"_s);
    const QCommandLineOption outcomeLog(u"outcome-log"_s,
                                        u"Append one line per outcome recorded, CALL-ID OUTCOME-ID, to this file."_s,
                                        u"file"_s);
    const QCommandLineOption sipLog(u"sip-log"_s,
                                    u"The SIP registrar's request log: connected calls and talk time come from it."_s,
                                    u"file"_s);
    parser.addOptions({demo, scenario, printDemo, printDemoUsers, bind, httpsPort, httpPort, dnsPort, stateDir, requestLog,
                       outcomeLog, sipLog});
    // Ends the program itself for --help or an unknown option, so the code below sees only options
    // that parsed.
    parser.process(app);

    // Both print options finish before a simulator is built, so they open no port and write no
    // file.
    if (parser.isSet(printDemo)) {
        QTextStream(stdout) << QJsonDocument(sim::PlatformWorld::demoJson()).toJson(QJsonDocument::Indented);
        return 0;
    }

    if (parser.isSet(printDemoUsers)) {
        // For the demo's launcher, which shares these lines with its SIP server.
        sim::PlatformWorld world;
        QString error;
        // The world is loaded rather than its JSON read directly, so the lines show the users as
        // the simulator would hold them.
        if (!world.load(sim::PlatformWorld::demoJson(), &error)) return fail(u"demo world refused: %1"_s.arg(error));
        QTextStream out(stdout);
        for (const auto &user : world.users)
            out << user.user << ' ' << QString::fromUtf8(user.password) << ' ' << user.role << Qt::endl;
        return 0;
    }

    sim::PlatformSim simulator;
    std::optional<sim::DemoWorld::OutOfHoursNumber> outOfHours;
    if (parser.isSet(demo))
        simulator.loadDemo();
    if (parser.isSet(scenario)) {
        QFile file(parser.value(scenario));
        if (!file.open(QIODevice::ReadOnly)) return fail(u"cannot read %1"_s.arg(file.fileName()));
        QJsonParseError parseError{};
        const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
        // A parse failure leaves a null document, so this one test turns away broken JSON as well
        // as a valid array.
        if (!doc.isObject()) return fail(u"%1 is not a JSON object: %2"_s.arg(file.fileName(), parseError.errorString()));
        QString error;
        QJsonObject object = doc.object();
        // With --demo, a scenario that brings no world of its own asks for the demo world, and one
        // that has a world keeps it.
        if (parser.isSet(demo) && !object.contains(u"world"_s)) object.insert(u"demo"_s, true);
        if (!simulator.loadScenario(object, &error)) return fail(u"scenario refused: %1"_s.arg(error));
    }
    // After a scenario, which may load the demo world afresh.
    if (parser.isSet(demo)) {
        // One moment is used for both calls, so the opened hours and the number outside its hours
        // are worked out from the same time.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        sim::DemoWorld::openDemoNumberHours(simulator.world(), now);
        outOfHours = sim::DemoWorld::addOutOfHoursNumber(simulator.world(), now);
    }

    sim::PlatformSim::Options options;
    bool ok1 = false, ok2 = false, ok3 = false;
    options.address = QHostAddress(parser.value(bind));
    // toUShort() returns 0 for text or for 70000, and 0 means any free port here. Only the flag
    // tells such a mistake from a 0 that was asked for.
    options.httpsPort = parser.value(httpsPort).toUShort(&ok1);
    options.httpPort = parser.value(httpPort).toUShort(&ok2);
    options.resolverPort = parser.value(dnsPort).toUShort(&ok3);
    // QHostAddress takes literal addresses and looks up no names, so "localhost" is null and ends
    // here. Checking this first gives it its own message.
    if (options.address.isNull()) return fail(u"--bind needs an IP address"_s);
    // Keeps the simulator reachable from this machine only.
    if (!options.address.isLoopback()) return fail(u"--bind must be a loopback address"_s);
    if (!ok1 || !ok2 || !ok3) return fail(u"ports must be numbers from 0 to 65535"_s);
    // Empty when the option is absent.
    options.sipLogFile = parser.value(sipLog);
    QFile requests;
    if (parser.isSet(requestLog)) {
        requests.setFileName(parser.value(requestLog));
        // Append keeps the lines of earlier runs, so a reader that wants only this run must note
        // the size first. The file is then limited to its owner.
        if (!requests.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text) ||
            !requests.setPermissions(QFile::ReadOwner | QFile::WriteOwner))
            return fail(u"cannot write %1"_s.arg(requests.fileName()));
        // A line as each request arrives, flushed at once: a test reads the file while it grows.
        QObject::connect(&simulator, &sim::PlatformSim::requestReceived, &app, [&requests](const QString &description) {
            requests.write(description.toUtf8() + '\n');
            requests.flush();
        });
    }
    QFile outcomes;
    if (parser.isSet(outcomeLog)) {
        outcomes.setFileName(parser.value(outcomeLog));
        if (!outcomes.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text) ||
            !outcomes.setPermissions(QFile::ReadOwner | QFile::WriteOwner))
            return fail(u"cannot write %1"_s.arg(outcomes.fileName()));
        QObject::connect(&simulator, &sim::PlatformSim::outcomeRecorded, &app,
                         [&outcomes](const QString &callId, const QString &outcomeId) {
                             // The id and the outcome are parted by one blank. The flush makes the
                             // line visible to a reader at once, as with the request log.
                             outcomes.write((callId + u' ' + outcomeId).toUtf8() + '\n');
                             outcomes.flush();
                         });
    }
    // Both logs are connected by now, so the first request is logged too.
    if (!simulator.start(options)) return fail(simulator.errorString());

    // Collected after start(), because with port 0 the real port numbers, and so the URLs, are
    // known only then.
    QJsonObject info{{u"https"_s, simulator.httpsUrl().toString()}, {u"http"_s, simulator.httpUrl().toString()},
                     {u"dnsPort"_s, simulator.resolverPort()},
                     {u"edgeListBaseUrl"_s, simulator.edgeListBaseUrl().toString()},
                     {u"updateBaseUrl"_s, simulator.updateBaseUrl().toString()},
                     {u"oidcIssuer"_s, simulator.oidcIssuer().toString()},
                     {u"signingPublicKey"_s, simulator.signer().publicKeyBase64()},
                     {u"serverPin"_s, simulator.certificates().serverSpkiPin()},
                     {u"realm"_s, simulator.world().realm},
                     {u"fileShare"_s, simulator.fileShareUrl().toString()}};
    if (parser.isSet(stateDir)) {
        const QString dir = parser.value(stateDir);
        QString error;
        if (!simulator.certificates().writeFiles(dir, &error)) return fail(error);
        // Inserted before sim.json is written, so both that file and the line on stdout carry it.
        // Without --state-dir the key is missing.
        info.insert(u"caFile"_s, QDir(dir).filePath(u"ca.pem"_s));
        // The certificates and the key come before sim.json, so they are there once it appears.
        // guarded-numbers follows later; a launcher that needs that as well should wait for the
        // line on stdout.
        if (!writeText(QDir(dir).filePath(u"signing-key.pub"_s), simulator.signer().publicKeyBase64().toLatin1()) ||
            !writeText(QDir(dir).filePath(u"sim.json"_s), QJsonDocument(info).toJson()))
            return fail(u"cannot write into %1"_s.arg(dir));
        // The numbers the pre-dial gate guards, for the demo's launcher to list: "NUMBER do-not-call"
        // and "NUMBER outside-calling-hours ZONE LOCAL-TIME START-END", one a line.
        QByteArray guarded;
        QStringList dnc;
        for (auto it = simulator.world().contexts.cbegin(); it != simulator.world().contexts.cend(); ++it)
            if (it.value().value(u"dnc"_s).toBool())
                dnc.append(it.key());
        // Sorted, so the file's order does not depend on how the contexts are stored.
        dnc.sort();
        for (const QString &number : dnc)
            guarded += (number + u" do-not-call\n"_s).toUtf8();
        // Set only with --demo. The hours are padded to two digits, so an hour of 8 is written as
        // 08:00.
        if (outOfHours && !outOfHours->number.isEmpty())
            guarded += u"%1 outside-calling-hours %2 %3 %4:00-%5:00\n"_s.arg(outOfHours->number, outOfHours->zone,
                                                                            outOfHours->localTime)
                           .arg(sim::DemoWorld::kCallingHoursStart, 2, 10, QChar(u'0'))
                           .arg(sim::DemoWorld::kCallingHoursEnd, 2, 10, QChar(u'0'))
                           .toUtf8();
        // Written even when no number is guarded: an empty file then says so.
        if (!writeText(QDir(dir).filePath(u"guarded-numbers"_s), guarded))
            return fail(u"cannot write into %1"_s.arg(dir));
        // Each crash report the intake accepts, as received: crash-reports/NNNN.envelope.
        const QString reports = QDir(dir).filePath(u"crash-reports"_s);
        // mkpath() also succeeds when the folder is already there, so a state folder can be used
        // again.
        if (!QDir().mkpath(reports))
            return fail(u"cannot make %1"_s.arg(reports));
        // The path is copied into the callback because it outlives this block; the simulator is
        // held by reference and lives until main() returns.
        simulator.crashIntake().setAccepted([reports, &simulator](const sim::CrashIntakeService::Report &report) {
            // Named by the intake's report count at that moment: 7 gives 0007.envelope. Past 9999
            // the name grows a digit, and a file of the same name is replaced.
            const QString name = u"%1.envelope"_s.arg(simulator.crashIntake().reports().size(), 4, 10, QChar(u'0'));
            if (!writeText(QDir(reports).filePath(name), report.envelope))
                QTextStream(stderr) << "platform-sim: cannot keep crash report " << name << Qt::endl;
        });
    }
    // One compact line, flushed by endl, so a launcher reading through a pipe gets it at once. By
    // now the servers run and the state files are complete.
    QTextStream(stdout) << QJsonDocument(info).toJson(QJsonDocument::Compact) << Qt::endl;

    // Must come before the notifier, which needs the descriptor, and before the handlers, which
    // write to the other end.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0) return fail(u"cannot set up signal handling"_s);
    QSocketNotifier notifier(g_signalPipe[0], QSocketNotifier::Read);
    // While the platform fails, every outcome posted is answered 503 as an overloaded platform
    // answers; the rule goes when it returns, and the outcomes the phone sends again are recorded.
    int failingOutcomes = 0;
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [&simulator, &failingOutcomes] {
        // Preset to quit, so a read that brings nothing ends the simulator instead of acting on a
        // stray value.
        char byte = 'Q';
        // One byte is one signal. Should more be waiting, the notifier fires again for the next.
        [[maybe_unused]] const auto got = ::read(g_signalPipe[0], &byte, 1);
        if (byte == 'F') {
            // 0 means no rule is set. A second SIGUSR1 therefore adds no second rule, whose
            // predecessor's id would be lost and could not be removed.
            if (failingOutcomes == 0)
                failingOutcomes = simulator.script().always(
                    "POST", u"/api/phone/v1/calls/*/outcome"_s, sim::SimAnswer::error(503, u"unavailable"_s));
            QTextStream(stdout) << "platform-sim: failing outcomes" << Qt::endl;
        } else if (byte == 'R') {
            // SIGUSR2 without an earlier SIGUSR1 removes nothing and only prints the line.
            if (failingOutcomes != 0)
                simulator.script().remove(failingOutcomes);
            failingOutcomes = 0;
            QTextStream(stdout) << "platform-sim: outcomes answered again" << Qt::endl;
        } else {
            // Makes exec() return, so the shutdown below runs in normal code and not in the signal
            // handler.
            QCoreApplication::quit();
        }
    });
    // Installed last, when the socket pair is open and watched. A signal that arrives before
    // exec() leaves its byte in the socket and is handled once the loop runs.
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    std::signal(SIGUSR1, onSignal);
    std::signal(SIGUSR2, onSignal);
    const int code = app.exec();
    // Stopped while the log files still exist: they are declared after the simulator, so they are
    // destroyed before it, and its signals write to them.
    simulator.stop();
    return code;
}
