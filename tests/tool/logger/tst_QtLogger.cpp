#include "tool/logger/QtLogger.h"

#include "sdk/c/ToolboxLog.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QtTest>
#include <cstdio>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Sends one standard stream (stdout or stderr) to a temporary file while it lives.
class StreamCapture {
public:
    explicit StreamCapture(FILE *stream) : m_stream(stream), m_fd(fileno(stream)) {
        m_file.open();
        std::fflush(m_stream);
        m_saved = dup(m_fd);
        dup2(m_file.handle(), m_fd);
    }
    ~StreamCapture() { restore(); }
    QString text() {
        restore();
        m_file.seek(0);
        return QString::fromLocal8Bit(m_file.readAll());
    }

private:
    void restore() {
        if (m_saved < 0)
            return;
        std::fflush(m_stream);
        dup2(m_saved, m_fd);
        close(m_saved);
        m_saved = -1;
    }
    FILE *m_stream;
    int m_fd;
    int m_saved = -1;
    QTemporaryFile m_file;
};

const QString esc = QString(QChar(27));
// The message handler in place when main() started, before Qt Test installed its own.
QtMessageHandler handlerAtStart = nullptr;

} // namespace

class TestQtLogger : public QObject {
    Q_OBJECT

private slots:
    // The console logger is the message handler from static initialisation on. Qt Test puts
    // its own in place for the run, so the tests below put ours back.
    void initTestCase() {
        QVERIFY(handlerAtStart == &QtLogger::onQtLog);
        qInstallMessageHandler(&QtLogger::onQtLog);
    }

    void cleanup() {
        QtLogger::enableVerbose(false);
        QtLogger::setFatalAction(nullptr);
    }

    // Nobody takes the raw signal yet: warnings go to the console in the warning colour on
    // standard error, under the domain "app", verbose or not.
    void printsWhileNobodyListens() {
        StreamCapture err(stderr);
        qWarning("before the pipeline");
        const QString text = err.text();
        QVERIFY2(text.startsWith(esc + u"[1;31m "_s), qPrintable(text));
        QVERIFY(text.contains(esc + u"[1;35m[app]"_s + esc + u"[1;31m WARNING"_s + esc +
                              u"[0m before the pipeline\n"_s));
    }

    // The console never shows what the console rules remove; the raw signal keeps the line
    // for the file writer, which applies its own rules.
    void consoleLinesAreRedacted() {
        QSignalSpy raw(QtLogger::getInstance(), &QtLogger::qtLogReceivedRaw);
        QSignalSpy redacted(QtLogger::getInstance(), &QtLogger::qtLogReceived);
        QtLogger::enableVerbose(true); // the spy takes the raw signal
        StreamCapture err(stderr);
        qWarning("connect 192.168.1.20 ok");
        qWarning("User PassWord changed");
        const QString text = err.text();
        QVERIFY2(text.contains(u" connect [endpoint] ok\n"_s), qPrintable(text));
        QVERIFY(text.contains(u" [sensitive log omitted]\n"_s));
        QVERIFY(!text.contains(u"192.168"_s));
        QVERIFY(!text.contains(u"PassWord"_s));
        QCOMPARE(raw.at(0).at(1).toString(), u"connect 192.168.1.20 ok"_s);
        QCOMPARE(redacted.at(0).at(1).toString(), u"connect [endpoint] ok"_s);
    }

    // SDK lines echoed on the console are redacted too, domain included.
    void sdkLinesAreRedacted() {
        StreamCapture out(stdout);
        QString stored;
        QtLogger::printLog(&stored, "host myhost.lan", tavrel::LogLevel::Message, "to 10.0.0.1");
        const QString text = out.text();
        QVERIFY2(text.contains(u"[host [endpoint]]"_s), qPrintable(text));
        QVERIFY(text.endsWith(u" to [endpoint]\n"_s));
        QCOMPARE(stored, u"to [endpoint]"_s);
    }

    // Once the pipeline takes the raw signal, only verbose mode prints Qt messages.
    void silentWhenTakenUnlessVerbose() {
        QSignalSpy raw(QtLogger::getInstance(), &QtLogger::qtLogReceivedRaw);
        QVERIFY(raw.isValid());
        QObject pipeline;
        connect(QtLogger::getInstance(), &QtLogger::qtLogReceivedRaw, &pipeline, [] {});
        {
            StreamCapture err(stderr);
            qWarning("quiet line");
            QCOMPARE(err.text(), QString());
        }
        QCOMPARE(raw.size(), 1);
        QCOMPARE(raw.at(0).at(1).toString(), u"quiet line"_s);
        QtLogger::enableVerbose(true);
        {
            StreamCapture err(stderr);
            qWarning("loud line");
            QVERIFY(err.text().endsWith(u" loud line\n"_s));
        }
    }

    // The exact console layout: colour, time with a colon before the milliseconds, coloured
    // domain in brackets, the level name and the reset sequence.
    void debugLineLayout() {
        StreamCapture out(stdout);
        QString stored;
        QtLogger::printLog(&stored, "app", tavrel::LogLevel::Debug, "hello there");
        const QString text = out.text();
        static const QRegularExpression layout(
            u"^\\x1b\\[1;32m \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d:\\d{3} "
            "\\x1b\\[1;35m\\[app\\]\\x1b\\[1;32m DEBUG\\x1b\\[0m hello there\\n$"_s);
        QVERIFY2(layout.match(text).hasMatch(), qPrintable(text));
        QCOMPARE(stored, u"hello there"_s);
    }

    void streamAndColourByLevel_data() {
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("onStderr");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<QString>("name");
        QTest::newRow("trace") << 2 << false << u"[1;34m"_s << u"TRACE"_s;
        QTest::newRow("message") << 4 << false << u"[1;34m"_s << u"MESSAGE"_s;
        QTest::newRow("warning") << 8 << true << u"[1;31m"_s << u"WARNING"_s;
        QTest::newRow("error") << 16 << true << u"[1;31m"_s << u"ERROR"_s;
        QTest::newRow("fatal") << 32 << true << u"[1;31m"_s << u"FATAL"_s;
        QTest::newRow("unknown") << 64 << false << QString() << QString();
    }

    void streamAndColourByLevel() {
        QFETCH(int, level);
        QFETCH(bool, onStderr);
        QFETCH(QString, colour);
        QFETCH(QString, name);
        StreamCapture capture(onStderr ? stderr : stdout);
        QtLogger::printLog(nullptr, "sip", tavrel::LogLevel(level), "m");
        const QString text = capture.text();
        const QString expectedColour = colour.isEmpty() ? QString() : esc + colour;
        QVERIFY2(text.startsWith(expectedColour + u" "_s), qPrintable(text));
        QVERIFY2(text.contains(esc + u"[1;33m[sip]"_s + expectedColour + u" "_s + name + esc +
                               u"[0m m\n"_s),
                 qPrintable(text));
    }

    // The console logger is the toolbox's log handler: lines go redacted to standard error
    // as "domain: message".
    void toolboxLines() {
        StreamCapture err(stderr);
        tavrel::toolboxLog("net", tavrel::LogLevel::Error, "reached 10.1.2.3");
        tavrel::toolboxLog("host myhost.lan", tavrel::LogLevel::Warning, "plain");
        QCOMPARE(err.text(), u"net: reached [endpoint]\nhost [endpoint]: plain\n"_s);
    }

    // A fatal SDK line runs the fatal action (message box, then the end of the program).
    void fatalSdkLineEndsTheProgram() {
        QStringList fatal;
        QtLogger::setFatalAction([&fatal](const QString &message) { fatal << message; });
        StreamCapture err(stderr);
        QtLogger::getInstance()->onTavrelLog("sip", tavrel::LogLevel::Error, "just an error");
        QVERIFY(fatal.isEmpty());
        QtLogger::getInstance()->onTavrelLog("sip", tavrel::LogLevel::Fatal, "it broke");
        QCOMPARE(fatal, QStringList{u"it broke"_s});
        QVERIFY(err.text().contains(u"FATAL"_s));
    }

    void switchesAreForwarded() {
        QSignalSpy verbose(QtLogger::getInstance(), &QtLogger::requestVerboseEnabled);
        QSignalSpy qtOnly(QtLogger::getInstance(), &QtLogger::requestQtOnlyEnabled);
        QtLogger::enableVerbose(true);
        QVERIFY(QtLogger::isVerbose());
        QCOMPARE(verbose.size(), 1);
        QCOMPARE(verbose.at(0).at(0).toBool(), true);
        // Qt-only is the pipeline's business: the console logger stores nothing.
        QtLogger::enableQtOnly(true);
        QCOMPARE(qtOnly.size(), 1);
        QCOMPARE(qtOnly.at(0).at(0).toBool(), true);
        QVERIFY(QtLogger::isVerbose());
    }
};

int main(int argc, char *argv[]) {
    handlerAtStart = qInstallMessageHandler(nullptr);
    qInstallMessageHandler(handlerAtStart);
    QApplication app(argc, argv);
    TestQtLogger test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_QtLogger.moc"
