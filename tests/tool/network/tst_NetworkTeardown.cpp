// Access managers whose owners go after the application object: their connections end while it
// is whole once the clean-up ended them, and Qt's network thread of one left to its owner
// closes its kept-alive TLS connection after the application is gone.
#include "tool/network/NetworkTeardown.h"
#include "tool/network/PlatformHttpClient.h"
#include "sim/PlatformSim.h"

#include <QDeadlineTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QProcess>
#include <QtTest>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace {
const char *const ChildMode = "RURU_TEARDOWN_CHILD";
const QString StatsPath = u"/api/phone/v1/me/stats"_s;

void echoMessage(QtMsgType, const QMessageLogContext &, const QString &message) {
    std::fprintf(stderr, "message: %s\n", qPrintable(message));
}

// The child: a client owned by the application object fetches once over HTTPS, so its
// connection stays open in Qt's network thread; then the application goes, its clean-up
// having ended the managers or not ("ended" or "left").
int runChild(int argc, char *argv[], bool endAll) {
    qInstallMessageHandler(echoMessage);
    auto app = std::make_unique<QCoreApplication>(argc, argv);
    // Outlives the application: the server closing the connection would end it too early.
    auto platform = std::make_unique<sim::PlatformSim>();
    platform->loadDemo();
    if (!platform->start()) {
        std::fprintf(stderr, "child: the simulator did not start\n");
        return 2;
    }
    auto *owner = new PlatformHttpClient(platform->httpsUrl(), [] { return QByteArray("token"); }, app.get());
    owner->setCaCertificates(platform->caCertificates());
    bool answered = false;
    owner->send("GET", StatsPath, {}, nullptr, [&answered](bool, int, const QJsonObject &) { answered = true; });
    QDeadlineTimer deadline(60000);
    while (!answered && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    if (!answered) {
        std::fprintf(stderr, "child: no answer\n");
        return 2;
    }
    std::fprintf(stderr, "child: answered\n");
    if (endAll)
        NetworkTeardown::endAll();
    app.reset();
    platform.reset();
    return 0;
}
} // namespace

class TestNetworkTeardown : public QObject {
    Q_OBJECT

private slots:
    // The left row is the fault as the program showed it at every exit; the ended row is the
    // program's clean-up.
    void connectionsEndWithTheApplication_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("nullConnect");
        QTest::newRow("ended by the clean-up") << u"ended"_s << false;
        QTest::newRow("left to the owner") << u"left"_s << true;
    }
    void connectionsEndWithTheApplication() {
        QFETCH(QString, mode);
        QFETCH(bool, nullConnect);
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(ChildMode), mode);
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted());
        QVERIFY(child.waitForFinished(120000));
        const QString output = QString::fromLocal8Bit(child.readAllStandardError() + child.readAllStandardOutput());
        const bool clean = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
        // Qt Test cuts a failure's message at a thousand characters: a leak report is longer.
        if (!clean)
            qWarning().noquote() << output;
        QVERIFY2(clean, qPrintable(output));
        QVERIFY2(output.contains(u"child: answered"_s), qPrintable(output));
        QVERIFY2(output.contains(u"QObject::connect"_s) == nullConnect, qPrintable(output));
    }

    // A manager that went before the clean-up is skipped, and the walk goes on to the next:
    // that one's transfer is ended with no handler of its owner run. Whether the gone manager
    // was reached only the address sanitizer tells.
    void managerGoneBeforeIsSkipped() {
        auto gone = std::make_unique<QNetworkAccessManager>();
        QObject goneContext;
        NetworkTeardown::endWithApplication(*gone, &goneContext);
        QNetworkAccessManager live;
        QObject liveContext;
        NetworkTeardown::endWithApplication(live, &liveContext);
        gone.reset();
        QPointer<QNetworkReply> reply = live.get(QNetworkRequest(QUrl(u"http://127.0.0.1:9/"_s)));
        bool handled = false;
        connect(reply, &QNetworkReply::finished, &liveContext, [&handled] { handled = true; });
        NetworkTeardown::endAll();
        QVERIFY(reply.isNull());
        QVERIFY(!handled);
    }
};

int main(int argc, char *argv[]) {
    const QByteArray mode = qgetenv(ChildMode);
    if (!mode.isEmpty())
        return runChild(argc, argv, mode == "ended");
    QCoreApplication app(argc, argv);
    TestNetworkTeardown test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_NetworkTeardown.moc"
