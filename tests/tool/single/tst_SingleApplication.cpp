/*
 * Starts the helper program as child processes on the session bus and checks what can be seen from
 * outside: printed lines, exit codes and who owns one fixed bus name. An Instance wraps one child
 * and turns its standard output into lines and messages. The usual path is startPrimary, which
 * waits for "ready", then a second process, a direct bus call or a signal, then checks on either
 * side. The bus name is the state the tests share, so init waits for it to be free.
 */
#include "tests/support/TestSupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <csignal>
#include <memory>

using Message = QPair<uint, QByteArray>;
using Messages = QList<Message>;

namespace {
const QString ServiceName = u"org.rururarezov.SingleApplication"_qs;
const QString InterfaceName = u"org.rururarezov.DBus.SingleApplication"_qs;

// One run of the helper program, with its output split into lines as it arrives.
class Instance {
public:
    // The mode travels in the environment because the command-line arguments are themselves under
    // test. The slot captures this, so the object must keep its address; QProcess cannot be moved,
    // and startPrimary therefore hands out a pointer.
    explicit Instance(const QByteArray &mode = "app", QProcessEnvironment env = QProcessEnvironment::systemEnvironment()) {
        env.insert(u"RURU_SINGLE_HELPER"_qs, QString::fromLatin1(mode));
        m_process.setProcessEnvironment(env);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] {
            m_stdout += m_process.readAllStandardOutput();
        });
    }
    // A failed check returns early from a test, so the child is ended here. The wait matters too:
    // members are destroyed in reverse order, m_stdout first, and the slot must not append to it
    // after that.
    ~Instance() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }

    bool start(const QStringList &arguments) {
        m_process.start(QStringLiteral(SINGLE_INSTANCE_HELPER), arguments);
        return m_process.waitForStarted(10000);
    }

    // Complete lines only: "role primary\nrea" gives just "role primary". New output arrives while
    // events are processed or a QProcess wait is running.
    QStringList lines() const {
        QStringList result;
        const QList<QByteArray> parts = m_stdout.split('\n');
        // The last part is empty or a line still being written.
        for (qsizetype i = 0; i + 1 < parts.size(); ++i)
            result << QString::fromUtf8(parts.at(i));
        return result;
    }

    // Keeps the order of printing. "message 1 52434d440000000473686f77" holds 12 bytes: "RCMD",
    // the length 4 and "show"; 4 equals 12 - 8, so the result is {1, "show"}.
    Messages messages() const {
        Messages result;
        for (const QString &line : lines()) {
            const QStringList fields = line.split(u' ');
            if (fields.value(0) != u"message")
                continue;
            // The application frames each text: "RCMD", its length (32 bits, big-endian), the
            // text; an unframed message (the waiting process's empty one) stays as it came.
            QByteArray bytes = QByteArray::fromHex(fields.value(2).toLatin1());
            // The size test comes first so that reading four bytes at offset 4 stays inside the
            // data.
            if (bytes.size() >= 8 && bytes.startsWith("RCMD") &&
                qFromBigEndian<quint32>(bytes.constData() + 4) == quint32(bytes.size() - 8))
                bytes = bytes.mid(8);
            result << Message(fields.value(1).toUInt(), bytes);
        }
        return result;
    }

    bool hasLine(const QString &line) const {
        return lines().contains(line);
    }

    bool isRunning() const {
        return m_process.state() != QProcess::NotRunning;
    }

    QProcess &process() {
        return m_process;
    }

    QByteArray stderrText() {
        return m_process.readAllStandardError();
    }

private:
    QProcess m_process;
    QByteArray m_stdout;
};

// interface() is null without a bus connection; initTestCase checks the connection first, and if
// that fails QtTest runs none of the tests.
bool nameIsOwned() {
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(ServiceName);
}

// The primary, once it serves the bus.
std::unique_ptr<Instance> startPrimary(const QStringList &arguments = {}, const QByteArray &mode = "app") {
    auto primary = std::make_unique<Instance>(mode);
    if (!primary->start(arguments))
        return nullptr;
    // The caller checks for "ready": a primary that failed to start shows in its lines.
    if (!QTest::qWaitFor([&] { return primary->hasLine(u"ready"_qs) || !primary->isRunning(); }, 30000))
        QTest::qFail("the primary neither served the bus nor ended", __FILE__, __LINE__);
    // qFail records the failure without leaving the function, so after a timeout the caller still
    // gets the object, whose destructor ends the child.
    return primary;
}

QByteArray utf8(const char *text) {
    return QByteArray(text);
}
} // namespace

class TestSingleApplication : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "the test needs the session bus of scripts/test");
    }

    // A primary left over from a failed test would turn every later start into a secondary.
    void init() {
        // The bus drops the name when it sees the connection close, perhaps a moment after the
        // process ended, so this polls. QtTest calls init before each data row too.
        QTRY_VERIFY_WITH_TIMEOUT(!nameIsOwned(), 10000);
    }

    void secondaryForwardsItsCommand_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<Messages>("received");
        QTest::newRow("arguments in command-line order")
            << QStringList{u"sip:a"_qs, u"sip:b"_qs} << Messages{{1, "sip:a"}, {1, "sip:b"}};
        QTest::newRow("no argument sends show") << QStringList{} << Messages{{1, "show"}};
        QTest::newRow("an argument with spaces stays one message")
            << QStringList{u"call 030 1234"_qs} << Messages{{1, "call 030 1234"}};
        QTest::newRow("non-ASCII text in the local encoding")
            << QStringList{u"sip:zoë@example.org"_qs} << Messages{{1, utf8("sip:zo\xc3\xab@example.org")}};
        // An empty text is no command: it is not handed over.
        QTest::newRow("an empty argument is not sent")
            << QStringList{QString(), u"show"_qs} << Messages{{1, "show"}};
    }

    void secondaryForwardsItsCommand() {
        QFETCH(QStringList, arguments);
        QFETCH(Messages, received);
        auto primary = startPrimary();
        QVERIFY(primary && primary->hasLine(u"role primary"_qs));
        QVERIFY(nameIsOwned());

        Instance secondary;
        QVERIFY(secondary.start(arguments));
        // Waiting for the end also passes the remaining output through readyReadStandardOutput, so
        // the role line is in m_stdout when it is checked below.
        QVERIFY(secondary.process().waitForFinished(30000));
        QCOMPARE(secondary.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(secondary.process().exitCode(), 0);
        QVERIFY(secondary.hasLine(u"role secondary"_qs));
        // Each message was delivered before the secondary's blocking call returned.
        QTRY_COMPARE(primary->messages(), received);
        QVERIFY(primary->isRunning());
    }

    // The primary's own arguments reach the same signal, with instance id 0.
    void primaryRunsItsOwnArguments_data() {
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<Messages>("received");
        QTest::newRow("each argument in order")
            << QByteArray("app") << QStringList{u"sip:own"_qs, u"show"_qs} << Messages{{0, "sip:own"}, {0, "show"}};
        // A secondary started without arguments sends "show"; a primary started the same way must
        // report no message.
        QTest::newRow("no argument runs nothing") << QByteArray("app") << QStringList{} << Messages{};
        QTest::newRow("without forwarding, the waiting process runs")
            << QByteArray("wait") << QStringList{u"sip:own"_qs} << Messages{{0, QByteArray()}};
    }

    void primaryRunsItsOwnArguments() {
        QFETCH(QByteArray, mode);
        QFETCH(QStringList, arguments);
        QFETCH(Messages, received);
        auto primary = startPrimary(arguments, mode);
        QVERIFY(primary && primary->hasLine(u"ready"_qs));
        // Compared once, without polling: the helper calls sendCommand before it prints "ready",
        // and the messages are required to be out by then.
        QCOMPARE(primary->messages(), received);
    }

    // Any client of the session bus reaches the primary under the fixed interface name.
    void anyClientOfTheBusIsHeard() {
        auto primary = startPrimary();
        QVERIFY(primary && primary->hasLine(u"ready"_qs));
        QDBusMessage call = QDBusMessage::createMethodCall(ServiceName, u"/"_qs, InterfaceName,
                                                           u"handleMessageReceived"_qs);
        // The argument types form the D-Bus signature, "u" and "ay", by which the method is found;
        // a plain int would go out as "i" instead.
        call << uint(7) << QByteArray("sip:other");
        const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 10000);
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        QTRY_COMPARE(primary->messages(), (Messages{{7, "sip:other"}}));
    }

    void killOverTheBusEndsWithZero() {
        auto primary = startPrimary();
        QVERIFY(primary && primary->hasLine(u"ready"_qs));
        const QDBusMessage call = QDBusMessage::createMethodCall(ServiceName, u"/"_qs, InterfaceName, u"kill"_qs);
        // The reply is ignored, since the process may end before it answers; its exit is what
        // counts.
        QDBusConnection::sessionBus().call(call, QDBus::Block, 10000);
        QVERIFY(primary->process().waitForFinished(30000));
        QCOMPARE(primary->process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(primary->process().exitCode(), 0);
        QTRY_VERIFY(!nameIsOwned());
    }

    void interruptEndsTheEventLoopWithTwo_data() {
        QTest::addColumn<QByteArray>("mode");
        QTest::newRow("application object") << QByteArray("app");
        QTest::newRow("base class") << QByteArray("exclusive");
    }

    void interruptEndsTheEventLoopWithTwo() {
        QFETCH(QByteArray, mode);
        auto primary = startPrimary({}, mode);
        QVERIFY(primary && primary->hasLine(u"ready"_qs));
        QCOMPARE(::kill(pid_t(primary->process().processId()), SIGINT), 0);
        QVERIFY(primary->process().waitForFinished(30000));
        // Left through the event loop, not killed by the signal.
        QCOMPARE(primary->process().exitStatus(), QProcess::NormalExit);
        // The code tells this way out from the others tested here: 0 after kill over the bus, 1
        // without a bus.
        QCOMPARE(primary->process().exitCode(), 2);
    }

    // The bus is missing or unreachable: the process ends while it is being constructed.
    void noBusEndsWithOne_data() {
        QTest::addColumn<QString>("address");
        QTest::newRow("no bus address") << QString();
        QTest::newRow("address of no bus") << u"unix:path=/nonexistent/bus"_qs;
    }

    void noBusEndsWithOne() {
        QFETCH(QString, address);
        QTemporaryDir runtimeDir;
        QVERIFY(runtimeDir.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(u"DBUS_SESSION_BUS_ADDRESS"_qs);
        // Keep the bus library from finding or launching a session bus some other way.
        env.remove(u"DISPLAY"_qs);
        // libdbus also looks for a socket named "bus" in this directory; a fresh, empty one makes
        // sure that it finds none.
        env.insert(u"XDG_RUNTIME_DIR"_qs, runtimeDir.path());
        if (!address.isEmpty())
            env.insert(u"DBUS_SESSION_BUS_ADDRESS"_qs, address);

        // The changed environment goes to the child alone; the test process keeps its own bus
        // connection.
        Instance lonely("app", env);
        QVERIFY(lonely.start({u"sip:a"_qs}));
        QVERIFY(lonely.process().waitForFinished(30000));
        QCOMPARE(lonely.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(lonely.process().exitCode(), 1);
        QVERIFY(lonely.stderrText().contains("Cannot connect to the D-Bus session bus."));
        QVERIFY(!lonely.hasLine(u"role primary"_qs) && !lonely.hasLine(u"role secondary"_qs));
    }

    // Without secondaries allowed, a later start ends with 0 and forwards nothing.
    void secondStartNotAllowedEndsWithZero() {
        auto primary = startPrimary();
        QVERIFY(primary && primary->hasLine(u"ready"_qs));

        Instance refused("exclusive");
        QVERIFY(refused.start({u"sip:refused"_qs}));
        QVERIFY(refused.process().waitForFinished(30000));
        QCOMPARE(refused.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(refused.process().exitCode(), 0);
        // The helper prints its role right after construction, so no line at all means that the
        // process ended inside the constructor.
        QVERIFY(refused.lines().isEmpty());

        // A forwarded marker after it proves the primary was reachable and got nothing else.
        Instance marker;
        QVERIFY(marker.start({u"marker"_qs}));
        QVERIFY(marker.process().waitForFinished(30000));
        // The marker is expected with id 1, like a first secondary, so the refused start must not
        // have shifted the id.
        QTRY_COMPARE(primary->messages(), (Messages{{1, "marker"}}));
    }

    void sendMessageResult_data() {
        QTest::addColumn<bool>("withPrimary");
        QTest::addColumn<QString>("result");
        QTest::newRow("a primary sends nothing") << false << u"sent 0"_qs;
        QTest::newRow("a secondary reaches the primary") << true << u"sent 1"_qs;
    }

    void sendMessageResult() {
        QFETCH(bool, withPrimary);
        QFETCH(QString, result);
        // Declared outside the if so that the primary lives until the test returns; inside, it
        // would be killed before the sender starts.
        std::unique_ptr<Instance> primary;
        if (withPrimary) {
            primary = startPrimary();
            QVERIFY(primary && primary->hasLine(u"ready"_qs));
        }
        // With no primary on the bus, this process takes that role itself and has nobody to send
        // to, hence "sent 0".
        Instance sender("raw");
        QVERIFY(sender.start({u"sip:raw"_qs}));
        QVERIFY(sender.process().waitForFinished(30000));
        QCOMPARE(sender.process().exitCode(), 0);
        QVERIFY(sender.hasLine(withPrimary ? u"role secondary"_qs : u"role primary"_qs));
        QVERIFY2(sender.hasLine(result), qPrintable(sender.lines().join(u" | ")));
        if (withPrimary)
            QTRY_COMPARE(primary->messages(), (Messages{{1, "sip:raw"}}));
    }
};

QTEST_GUILESS_MAIN(TestSingleApplication)
#include "tst_SingleApplication.moc"
