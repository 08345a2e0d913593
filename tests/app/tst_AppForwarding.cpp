#include "tests/support/PrivateSessionBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

using namespace Qt::StringLiterals;

// Two real processes of the program on a bus of the test's own: a later start hands its command
// line or link to the running instance, which runs a typed command and refuses what a link may
// not do. The running instance's verbose log is what the test reads.
class TestAppForwarding : public QObject {
    Q_OBJECT

private:
    PrivateSessionBus m_bus;
    QTemporaryDir m_home;
    QProcess m_primary;
    QByteArray m_output;

    QProcessEnvironment environment() const { return m_bus.displayProgramEnvironment(m_home.path()); }

    // How a later start ended: its exit code (-1 when it did not end by itself) and what it
    // wrote on its error output.
    struct Handed {
        int code = -1;
        QByteArray errors;
    };
    Handed forward(const QStringList &arguments) {
        QProcess secondary;
        secondary.setProcessEnvironment(environment());
        secondary.start(QStringLiteral(RURU_EXECUTABLE), arguments);
        if (!secondary.waitForStarted(30000))
            return {};
        if (!secondary.waitForFinished(120000)) {
            secondary.kill();
            secondary.waitForFinished(30000);
            return {-1, secondary.readAllStandardError()};
        }
        return {secondary.exitStatus() == QProcess::NormalExit ? secondary.exitCode() : -1,
                secondary.readAllStandardError()};
    }

    // Reads the running instance's output until what came after the offset holds the text.
    bool heardSince(qsizetype offset, const QByteArray &text) {
        return QTest::qWaitFor(
                   [&] {
                       m_output += m_primary.readAll();
                       return m_output.indexOf(text, offset) >= 0 || m_primary.state() == QProcess::NotRunning;
                   },
                   120000) &&
               m_output.indexOf(text, offset) >= 0;
    }

    // Reads the running instance's output until it holds the text, or it ends.
    bool heard(const QByteArray &text) {
        return QTest::qWaitFor(
            [&] {
                m_output += m_primary.readAll();
                return m_output.contains(text) || m_primary.state() == QProcess::NotRunning;
            },
            120000) &&
               m_output.contains(text);
    }

private slots:
    void initTestCase() {
        QVERIFY(m_home.isValid());
        QVERIFY(m_bus.start());
        QVERIFY(m_bus.startKeyring());
        QVERIFY2(!qEnvironmentVariable("DISPLAY").isEmpty(), "the test needs the X display of scripts/test");
        m_primary.setProcessChannelMode(QProcess::MergedChannels);
        m_primary.setProcessEnvironment(environment());
        m_primary.start(QStringLiteral(RURU_EXECUTABLE), {u"--verbose"_s, u"--minimized"_s});
        QVERIFY(m_primary.waitForStarted(30000));
        QVERIFY2(heard("[Main] Running application"), m_output.right(4000).constData());
    }

    // What the running instance does with each forwarded text, and what the later start is told:
    // a refusal is its error output and exit code 1.
    void forwarded_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("reaction");
        QTest::addColumn<QByteArray>("refusal");
        const QByteArray cannotBye("Cannot find a call to bye.");
        QTest::newRow("typed bye runs") << QStringList{u"bye"_s} << cannotBye << cannotBye;
        const QByteArray cannotDecline("Cannot find a call to decline.");
        QTest::newRow("typed decline runs") << QStringList{u"decline"_s} << cannotDecline << cannotDecline;
        const QByteArray linkBye("A link may only show the window or dial; `bye` refused.");
        QTest::newRow("link bye refused")
            << QStringList{u"sip-rururarezov:carol@example.org?rururarezov-action=bye"_s} << linkBye << linkBye;
        const QByteArray linkAccept("A link may only show the window or dial; `accept` refused.");
        QTest::newRow("decoded accept refused")
            << QStringList{QString::fromLatin1(QByteArray("accept").toBase64())} << linkAccept << linkAccept;
        const QByteArray malformed("Rejected malformed click-to-call link.");
        QTest::newRow("malformed link") << QStringList{u"rururarezov:bye"_s} << malformed << malformed;
        QTest::newRow("call with no line")
            << QStringList{u"call"_s, u"sip-address=sip:bob@example.com"_s}
            << QByteArray("not placed: No line is signed in") << QByteArray("No line is signed in");
        QTest::newRow("no argument shows") << QStringList{}
                                           << QByteArray("Received command from other application: `show`.")
                                           << QByteArray();
    }
    void forwarded() {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, reaction);
        QFETCH(QByteArray, refusal);
        m_output += m_primary.readAll();
        const qsizetype before = m_output.size();
        const Handed handed = forward(arguments);
        QCOMPARE(handed.code, refusal.isEmpty() ? 0 : 1);
        QVERIFY2(handed.errors.contains(refusal), handed.errors.constData());
        QVERIFY2(heard(reaction), m_output.mid(before).right(4000).constData());
        QVERIFY(m_output.indexOf(reaction, before) >= 0);
        QCOMPARE(m_primary.state(), QProcess::Running);
    }

    // A later start's words reach the interpreter as whole commands, and whatever else calls the
    // running instance on the bus is refused whole; the console shows only printable text.
    void handOff_data() {
        QTest::addColumn<QStringList>("arguments");
        // Sent on the bus as it is, instead of a later start's arguments, when not empty.
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<QByteArray>("reaction");
        QTest::addColumn<int>("commands");
        const QByteArray received("Received command from other application: `");
        const QByteArray refused("Refused a message that is not one whole command (");
        QTest::newRow("call as two words")
            << QStringList{u"call"_s, u"sip-address=sip:bob@example.com"_s} << QByteArray()
            << QByteArray("Detecting cli command: `call sip-address=") << 1;
        QTest::newRow("call as one word")
            << QStringList{u"call sip-address=sip:bob@example.com"_s} << QByteArray()
            << QByteArray("Detecting cli command: `call sip-address=") << 1;
        QTest::newRow("value with blanks")
            << QStringList{u"call"_s, u"sip-address=sip:bob smith@example.com"_s} << QByteArray()
            << QByteArray("Detecting cli command: `call sip-address=\"") << 1;
        QTest::newRow("show") << QStringList{u"show"_s} << QByteArray() << received + "show`." << 1;
        QTest::newRow("link") << QStringList{u"sip-rururarezov:carol@example.org?rururarezov-action=bye"_s}
                              << QByteArray() << QByteArray("A link may only show the window or dial") << 1;
        QTest::newRow("unframed bytes") << QStringList{} << QByteArray("show") << refused << 0;
        QTest::newRow("truncated frame") << QStringList{} << QByteArray("RCMD\0\0\0\x10show", 12) << refused << 0;
        QByteArray oversize("RCMD\0\0\x20\x01", 8);
        oversize += QByteArray(8193, 'a');
        QTest::newRow("oversize frame") << QStringList{} << oversize << refused << 0;
        QTest::newRow("binary in a frame") << QStringList{} << QByteArray("RCMD\0\0\0\x03\x1b\x00\x07", 11)
                                           << refused << 0;
    }
    void handOff() {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, raw);
        QFETCH(QByteArray, reaction);
        QFETCH(int, commands);
        m_output += m_primary.readAll();
        const qsizetype before = m_output.size();
        if (raw.isEmpty()) {
            QVERIFY(forward(arguments).code >= 0);
        } else {
            // Any process of the session may call the running instance: here the test itself.
            QDBusConnection bus = QDBusConnection::connectToBus(m_bus.address(), u"stray-caller"_s);
            QVERIFY(bus.isConnected());
            QDBusMessage call = QDBusMessage::createMethodCall(u"org.rururarezov.SingleApplication"_s, u"/"_s,
                                                               u"org.rururarezov.DBus.SingleApplication"_s,
                                                               u"handleMessageReceived"_s);
            call << uint(1) << raw;
            const QDBusMessage reply = bus.call(call, QDBus::Block, 30000);
            QDBusConnection::disconnectFromBus(u"stray-caller"_s);
            // The caller is told its message was refused.
            QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
            QCOMPARE(reply.errorName(), u"org.rururarezov.SingleApplication.Refused"_s);
        }
        QVERIFY2(heardSince(before, reaction), m_output.mid(before).right(4000).constData());
        // Let the instance finish with the text before reading what it logged of it.
        const qsizetype marker = m_output.size();
        QCOMPARE(forward({u"show"_s}).code, 0);
        QVERIFY(heardSince(marker, "Received command from other application: `show`."));
        // The console's colours are the log writer's own escapes: only what is between them counts.
        static const QRegularExpression colours(u"\x1b\\[[0-9;]*m"_s);
        const QString after = QString::fromUtf8(m_output.mid(before)).remove(colours);
        QCOMPARE(after.count(u"Received command from other application: `"_s), qsizetype(commands + 1));
        QVERIFY2(!after.contains(u"Refused a text that is neither"_s), qPrintable(after.right(4000)));
        for (const QChar c : after)
            QVERIFY2(c.unicode() >= 0x20 || c == u'\n' || c == u'\t' || c == u'\r',
                     qPrintable(u"a control character 0x%1 on the console"_s.arg(int(c.unicode()), 2, 16, QChar(u'0'))));
        QCOMPARE(m_primary.state(), QProcess::Running);
    }

    void cleanupTestCase() {
        if (m_primary.state() != QProcess::NotRunning) {
            ::kill(pid_t(m_primary.processId()), SIGINT);
            if (!m_primary.waitForFinished(120000)) {
                m_primary.kill();
                m_primary.waitForFinished(30000);
            }
        }
        m_bus.stop();
    }
};

QTEST_GUILESS_MAIN(TestAppForwarding)
#include "tst_AppForwarding.moc"
