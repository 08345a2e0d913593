// Which installer each platform key gets, with the plan its helper would be given; on Linux
// the program builds neither platform installer.
#include "core/update/MacOsUpdateInstaller.h"
#include "core/update/NotifyOnlyInstaller.h"
#include "core/update/UpdateInstallers.h"
#include "core/update/UpdatePlatform.h"
#include "core/update/WindowsUpdateCommand.h"
#include "core/update/WindowsUpdateInstaller.h"
#include "core/update/MacOsUpdateCommand.h"

#include <QtTest>

using namespace Qt::StringLiterals;

class TestUpdateInstallers : public QObject {
    Q_OBJECT

private slots:
    void byPlatformKey_data() {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("kind");
        QTest::newRow("linux-deb") << u"linux-deb"_s << u"notify"_s;
        QTest::newRow("linux-rpm") << u"linux-rpm"_s << u"notify"_s;
        QTest::newRow("none") << QString() << u"notify"_s;
        QTest::newRow("windows-user") << u"windows-user"_s << u"windows"_s;
        QTest::newRow("windows-machine") << u"windows-machine"_s << u"windows"_s;
        QTest::newRow("other letter case") << u"Windows-user"_s << u"notify"_s;
        QTest::newRow("macos-universal") << u"macos-universal"_s << u"macos"_s;
        QTest::newRow("macos, other letter case") << u"MacOS-universal"_s << u"notify"_s;
        // What this machine detects for the test program itself.
        QTest::newRow("detected here") << UpdatePlatform::detect(QCoreApplication::applicationFilePath())
                                       << u"notify"_s;
    }
    void byPlatformKey() {
        QFETCH(QString, platform);
        QFETCH(QString, kind);
        const auto installer = UpdateInstallers::forPlatform(platform, u"/opt/app/bin/app"_s, u"/data/updates"_s, 77);
        QVERIFY(installer);
        QVERIFY(!installer->canAutoInstall());
        QCOMPARE(dynamic_cast<NotifyOnlyInstaller *>(installer.get()) != nullptr, kind == u"notify"_s);
        QCOMPARE(dynamic_cast<WindowsUpdateInstaller *>(installer.get()) != nullptr, kind == u"windows"_s);
        QCOMPARE(dynamic_cast<MacOsUpdateInstaller *>(installer.get()) != nullptr, kind == u"macos"_s);
    }

    void windowsPlan_data() {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<bool>("machineScope");
        QTest::newRow("user") << u"windows-user"_s << false;
        QTest::newRow("machine") << u"windows-machine"_s << true;
    }
    void windowsPlan() {
        QFETCH(QString, platform);
        QFETCH(bool, machineScope);
        const auto installer = UpdateInstallers::forPlatform(
            platform, u"C:/Program Files/RururarEzov/bin/rururarezov.exe"_s, u"/data/updates"_s, 77);
        const auto *windows = dynamic_cast<WindowsUpdateInstaller *>(installer.get());
        QVERIFY(windows);
        const WindowsInstallPlan &plan = windows->plan();
        QVERIFY(plan.installerPath.isEmpty());
        QVERIFY(plan.version.isEmpty());
        QVERIFY(plan.sha256.isEmpty());
        QCOMPARE(plan.installDir, u"C:\\Program Files\\RururarEzov"_s);
        QCOMPARE(plan.relaunchPath, QDir::toNativeSeparators(u"C:/Program Files/RururarEzov/bin/rururarezov.exe"_s));
        QCOMPARE(plan.resultPath, u"/data/updates/last-install.json"_s);
        QCOMPARE(plan.pid, 77);
        QCOMPARE(plan.machineScope, machineScope);
        QCOMPARE(windows->needsUserConsent(), machineScope);
        QCOMPARE(plan.exitWaitMs, 120000);
        QCOMPARE(plan.installerWaitMs, 600000);
        QCOMPARE(plan.recoveryWaitMs, 1800000);
        QCOMPARE(plan.settleMs, 2000);
        // This build names no publisher: even a complete plan is refused for that.
        QVERIFY(plan.publisherSubject.isEmpty());
        QVERIFY(plan.publisherThumbprints.isEmpty());
        WindowsInstallPlan complete = plan;
        complete.installerPath = u"C:\\x.exe"_s;
        complete.version = u"6.4.0"_s;
        complete.sha256 = QByteArray(64, 'a');
        QCOMPARE(WindowsUpdateCommand::validate(complete), u"no Authenticode publisher is configured"_s);
    }

    void macOsPlan() {
        const auto installer = UpdateInstallers::forPlatform(
            u"macos-universal"_s, u"/Applications/RururarEzov.app/Contents/MacOS/RururarEzov"_s, u"/data/updates"_s, 77);
        const auto *macOs = dynamic_cast<MacOsUpdateInstaller *>(installer.get());
        QVERIFY(macOs);
        const MacOsInstallPlan &plan = macOs->plan();
        QCOMPARE(plan.appBundlePath, u"/Applications/RururarEzov.app"_s);
        QCOMPARE(plan.resultPath, u"/data/updates/last-install.json"_s);
        QCOMPARE(plan.pid, 77);
        QVERIFY(plan.updaterEnabled);
        QCOMPARE(plan.exitWaitMs, 120000u);
        QCOMPARE(plan.settleMs, 2000u);
        QCOMPARE(MacOsUpdateCommand::validate(plan), u"invalid DMG path"_s);
    }
};

QTEST_GUILESS_MAIN(TestUpdateInstallers)
#include "tst_UpdateInstallers.moc"
