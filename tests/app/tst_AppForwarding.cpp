#include "tests/support/PrivateSessionBus.h"

#include <QProcess>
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

    // A later start: it forwards and ends with 0.
    bool forward(const QStringList &arguments) {
        QProcess secondary;
        secondary.setProcessChannelMode(QProcess::MergedChannels);
        secondary.setProcessEnvironment(environment());
        secondary.start(QStringLiteral(RURU_EXECUTABLE), arguments);
        if (!secondary.waitForStarted(30000))
            return false;
        if (!secondary.waitForFinished(120000)) {
            secondary.kill();
            secondary.waitForFinished(30000);
            return false;
        }
        return secondary.exitStatus() == QProcess::NormalExit && secondary.exitCode() == 0;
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

    // What the running instance does with each forwarded text.
    void forwarded_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("reaction");
        QTest::newRow("typed bye runs") << QStringList{u"bye"_s} << QByteArray("Cannot find a call to bye.");
        QTest::newRow("typed decline runs") << QStringList{u"decline"_s}
                                            << QByteArray("Cannot find a call to decline.");
        QTest::newRow("link bye refused")
            << QStringList{u"sip-rururarezov:carol@example.org?rururarezov-action=bye"_s}
            << QByteArray("A link may only show the window or dial; `bye` refused.");
        QTest::newRow("decoded accept refused")
            << QStringList{QString::fromLatin1(QByteArray("accept").toBase64())}
            << QByteArray("A link may only show the window or dial; `accept` refused.");
        QTest::newRow("malformed link") << QStringList{u"rururarezov:bye"_s}
                                        << QByteArray("Rejected malformed click-to-call link.");
        QTest::newRow("no argument shows") << QStringList{}
                                           << QByteArray("Received command from other application: `show`.");
    }
    void forwarded() {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, reaction);
        m_output += m_primary.readAll();
        const qsizetype before = m_output.size();
        QVERIFY(forward(arguments));
        QVERIFY2(heard(reaction), m_output.mid(before).right(4000).constData());
        QVERIFY(m_output.indexOf(reaction, before) >= 0);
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
