// A check skipped for a missing part reaches CTest as skipped (its SKIP_RETURN_CODE), a failure
// beside it still as a failure, and under CI=true the missing part fails the program.
#include "tests/support/MissingPart.h"

#include <QProcess>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// Set in the child: which of its checks meet a missing part or fail.
constexpr char ChildVariable[] = "RURU_MISSING_PART_CHILD";
} // namespace

// The program run as a child: one check that passes, one that may lack its part, one that may fail.
class MissingPartChild : public QObject {
    Q_OBJECT

private slots:
    void passes() { QVERIFY(true); }
    void needsAPart() {
        if (qEnvironmentVariable(ChildVariable).contains(u"missing"_s))
            RURU_SKIP_MISSING_PART(u"a part this machine lacks"_s);
    }
    void mayFail() { QVERIFY(!qEnvironmentVariable(ChildVariable).contains(u"fail"_s)); }
};

class TestMissingPart : public QObject {
    Q_OBJECT

private slots:
    void exitCode_data() {
        QTest::addColumn<QString>("child");
        QTest::addColumn<QString>("ci");
        QTest::addColumn<int>("code");
        QTest::newRow("all parts there") << u"none"_s << QString() << 0;
        QTest::newRow("a part missing: skipped") << u"missing"_s << QString() << MissingPart::SkipExitCode;
        QTest::newRow("CI=false: still skipped") << u"missing"_s << u"false"_s << MissingPart::SkipExitCode;
        QTest::newRow("a failure beside it counts") << u"missing,fail"_s << QString() << 1;
        QTest::newRow("CI=true: a missing part fails") << u"missing"_s << u"true"_s << 1;
        QTest::newRow("CI=true, all parts there") << u"none"_s << u"true"_s << 0;
    }
    void exitCode() {
        QFETCH(QString, child);
        QFETCH(QString, ci);
        QFETCH(int, code);
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(ChildVariable), child);
        if (ci.isEmpty())
            environment.remove(u"CI"_s);
        else
            environment.insert(u"CI"_s, ci);
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(process.waitForFinished(120000));
        const QString output = QString::fromUtf8(process.readAll());
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QVERIFY2(process.exitCode() == code, qPrintable(u"exit code %1\n"_s.arg(process.exitCode()) + output));
        // The reason is in the output whenever the part was missing.
        QCOMPARE(output.contains(u"missing part: a part this machine lacks"_s), child.contains(u"missing"_s));
    }
};

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(ChildVariable)) {
        MissingPartChild child;
        return MissingPart::exitCode(QTest::qExec(&child, argc, argv));
    }
    TestMissingPart test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_MissingPart.moc"
