// A program killed while it writes its configuration and its call history leaves at most the
// writers' temporaries beside them; the next start removes those, and only those, and finds
// both files whole. The writing program is this test's own binary, started again as a child.
#include "sdk/CallLogStore.h"
#include "sdk/Config.h"
#include "sdk/FileLayer.h"

#include "tests/support/TestSupport.h"
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {
const char *kChildFolder = "RURU_INTERRUPTED_WRITES_FOLDER";

std::string configPath(const QString &folder) {
    return (folder + u"/settings.ini"_s).toStdString();
}

std::string historyPath(const QString &folder) {
    return (folder + u"/call-history.db"_s).toStdString();
}

// The child: writes both files over and over, each write large enough to take a while, and
// says "written" after each round, until it is killed.
int writeUntilKilled(const QString &folder) {
    const auto config = tavrel::Config::create(configPath(folder), "");
    const auto history = tavrel::CallLogStore::open(historyPath(folder));
    if (!config || !history)
        return 1;
    const std::string filler(200, 'v');
    for (int round = 0;; ++round) {
        for (int key = 0; key < 200; ++key)
            config->setString("section", "key" + std::to_string(key), filler + std::to_string(round));
        if (config->sync() != 0)
            return 2;
        auto log = tavrel::CallLog::create(tavrel::Call::Dir::Outgoing, tavrel::Address::parse("sip:me@example.com"),
                                           tavrel::Address::parse("sip:peer@example.com"));
        log->setRefKey(filler + std::to_string(round));
        if (!history->add(log))
            return 3;
        std::printf("written\n");
        std::fflush(stdout);
    }
}

QStringList temporariesIn(const QString &folder) {
    return QDir(folder).entryList({u"*.tmp*"_s}, QDir::Files | QDir::Hidden);
}
} // namespace

class TestInterruptedWrites : public QObject {
    Q_OBJECT
private slots:
    void nextStartLeavesNoTemporary();
};

// Killed at random points, over many runs: after the next start no temporary is left, the
// files read whole, and a file that only looks like a temporary stays.
void TestInterruptedWrites::nextStartLeavesNoTemporary() {
    QTemporaryDir root;
    QVERIFY(root.isValid());
    // Files that only look like temporaries: the writers leave them alone.
    const QStringList planted{u"notes.tmp"_s, u"settings.ini.tmp.old"_s};
    int runsThatLeftOne = 0;
    constexpr int runs = 40;
    for (int run = 0; run < runs; ++run) {
        const QString folder = root.filePath(QString::number(run));
        QVERIFY(QDir().mkpath(folder));
        for (const QString &name : planted)
            QVERIFY(writeFileBytes(folder + u'/' + name, "not a writer's temporary"));

        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kChildFolder), folder);
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted());
        // Past the first whole round, then a random number of rounds and a random part of one.
        const int rounds = 1 + int(QRandomGenerator::global()->bounded(3));
        int written = 0;
        QTRY_VERIFY_WITH_TIMEOUT((written += int(child.readAllStandardOutput().count("written"))) >= rounds, 60000);
        // Not a wait for a result: a random pause picks the point of the write the kill lands in.
        QTest::qWait(int(QRandomGenerator::global()->bounded(20)));
        QCOMPARE(child.state(), QProcess::Running);
        child.kill();
        QVERIFY(child.waitForFinished());
        if (temporariesIn(folder).size() > planted.size())
            ++runsThatLeftOne;

        // The next start: each writer opens its file.
        const auto config = tavrel::Config::create(configPath(folder), "");
        QVERIFY(config);
        QVERIFY(config->getString("section", "key199", "").size() > 200);
        const auto history = tavrel::CallLogStore::open(historyPath(folder));
        QVERIFY(history);
        QVERIFY(history->persistent());
        QVERIFY(!history->list(-1).empty());
        QCOMPARE(temporariesIn(folder), planted);
    }
    // The kills did land inside writes, or the check above proved nothing.
    QVERIFY2(runsThatLeftOne > 0, "no kill left a temporary");
}

int main(int argc, char **argv) {
    const QByteArray folder = qgetenv(kChildFolder);
    if (!folder.isEmpty())
        return writeUntilKilled(QString::fromLocal8Bit(folder));
    QCoreApplication app(argc, argv);
    TestInterruptedWrites test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_InterruptedWrites.moc"
