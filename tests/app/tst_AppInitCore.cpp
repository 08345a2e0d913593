#include "app/App.h"
#include "core/account/AccountCore.h"
#include "core/account/AccountList.h"
#include "core/edge/EdgeStatusCore.h"
#include "model/core/CoreModel.h"
#include "model/edge/EdgeListStore.h"
#include "model/edge/EdgeService.h"
#include "model/setting/SettingsModel.h"
#include "tool/crash/SentryReporter.h"
#include "tests/support/CoreModelFixture.h"
#include "tests/support/TestCrashEndpoint.h"
#include "tests/support/TestSupport.h"
#include "tests/support/AppProgram.h"
#include "tool/paths/Paths.h"

#include "sdk/Factory.h"
#include "sdk/TestControl.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

// The start-up job of the application object over the real SDK thread: codec updates are
// promoted before the core starts and the codecs are loaded once it runs.
class TestAppInitCore : public QObject, private CoreModelFixture {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(makeProfile(u"ruruinitcore"_s, "[ui]\nrc_version=10\n"));
        App::getInstance()->init();
    }

    void startUpJobOrder() {
        // A staged update of a library already installed.
        const QString codecs = Paths::getCodecsDirPath();
        for (const auto &[name, content] : {std::pair{u"libstaged.so"_s, QByteArray("old")},
                                            std::pair{u"libstaged.so.in"_s, QByteArray("new")}}) {
            QFile file(codecs + u'/' + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        LogCapture logs;
        App::getInstance()->initCore();
        const auto model = CoreModel::getInstance();
        QVERIFY(model);

        // Checked against the shipped list before anything was loaded: the staged file, which
        // no published digest matches, went and the installed library stayed (and was refused
        // by the loader in turn).
        QVERIFY(!QFile::exists(codecs + u"/libstaged.so.in"_s));
        QFile installed(codecs + u"/libstaged.so"_s);
        QVERIFY(installed.open(QIODevice::ReadOnly));
        QCOMPARE(installed.readAll(), QByteArray("old"));
        QCOMPARE(logs.count(QtWarningMsg, u"Refused staged codec `libstaged.so`"_s), 1);
        QCOMPARE(logs.count(QtWarningMsg, u"Refused codec `libstaged.so`"_s), 1);

        int reloads = -1;
        bool initialized = false;
        std::string downloadDir;
        App::getInstance()->postModelSync([&] {
            // The plug-ins were reloaded by the codec loading, which ran once the core existed.
            reloads = tavrel::TestControl::pluginReloadCount(model->getCore());
            initialized = model->isInitialized();
            downloadDir = tavrel::Factory::get()->getDownloadDir();
        });
        QCOMPARE(reloads, 1);
        QVERIFY(initialized);
        QString expectedDownload = Paths::getDownloadDirPath();
        if (!expectedDownload.endsWith(u'/'))
            expectedDownload += u'/';
        QCOMPARE(QString::fromStdString(downloadDir), expectedDownload);
        QCOMPARE(logs.count(QtInfoMsg, u"Finished loading downloaded codecs."_s), 1);
    }

    // Received chat files go to the download folder, and deleting a message deletes its file;
    // each new download folder is added after the earlier ones (whose files stay reachable), and
    // one that does not exist yet is made for the user alone.
    void chatFileFoldersFollowTheDownloadFolder() {
        const auto model = CoreModel::getInstance();
        QVERIFY(model);
        QTemporaryDir base;
        QVERIFY(base.isValid());
        const QString first = base.path() + u"/received/first/"_s;
        const QString second = base.path() + u"/received/second/"_s;
        QString initial;
        std::list<std::string> before;
        bool deletion = false;
        App::getInstance()->postModelSync([&] {
            initial = SettingsModel::getInstance()->getDownloadFolder();
            before = model->getCore()->getChatMessageFilesDirectories();
            deletion = model->getCore()->chatMessageFilesDeletionEnabled();
        });
        // The download folder first (a reload of the settings may have added it again since).
        QVERIFY(!before.empty());
        QCOMPARE(QString::fromStdString(before.front()), initial);
        QVERIFY(deletion);

        LogCapture logs;
        std::list<std::string> after;
        App::getInstance()->postModelSync([&] {
            SettingsModel::getInstance()->setDownloadFolder(first);
            SettingsModel::getInstance()->setDownloadFolder(second);
            after = model->getCore()->getChatMessageFilesDirectories();
        });
        std::list<std::string> expected = before;
        expected.push_back(first.toStdString());
        expected.push_back(second.toStdString());
        QVERIFY(after == expected);
        QCOMPARE(logs.count(QtInfoMsg, u"Download folder has changed, add core chat message file directory"_s), 2);
        for (const QString &folder : {first, second}) {
            QVERIFY2(QFileInfo(folder).isDir(), qPrintable(folder));
            QCOMPARE(QFileInfo(folder).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                                        QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
                     QFile::Permissions());
        }
    }

    // Reporting starts when the user consents, with the edge tag refreshed, and stops when the
    // consent is taken back, its gathered reports discarded; the consent itself is stored.
    void crashReportingFollowsConsent() {
        QVERIFY(!SentryReporter::isActive());
        SentryReporter::setEdgeHost(u"stale.example.org"_s);
        const auto setConsent = [](bool consent) {
            App::getInstance()->postModelSync([consent] { SettingsModel::getInstance()->setCrashReporterEnabled(consent); });
        };
        setConsent(true);
        QTRY_VERIFY(SentryReporter::isActive());
        // No edge is known here: the stale tag goes.
        QTRY_COMPARE(SentryReporter::edgeHost(), QString());
        bool stored = false;
        App::getInstance()->postModelSync([&] { stored = SettingsModel::getInstance()->getCrashReporterEnabled(); });
        QVERIFY(stored);

        SentryReporter::addErrorBreadcrumb(u"test"_s, u"gathered while reporting"_s);
        setConsent(false);
        QTRY_VERIFY(!SentryReporter::isActive());
        QVERIFY(SentryReporter::breadcrumbs().isEmpty());
        // Without consent nothing starts.
        QVERIFY(!SentryReporter::start(App::sentryOptions(false)));
        QVERIFY(!SentryReporter::isActive());
    }

    // The crash reports' edge tag follows the edge status: the host of the edge it shows, else
    // of the edge used last; an edge the list does not know removes the tag.
    void crashReportEdgeTagFollowsTheStatus() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile shipped(dir.filePath(u"edges.json"_s));
        QVERIFY(shipped.open(QIODevice::WriteOnly));
        shipped.write("{\"version\":1,\"edges\":["
                      "{\"code\":\"eu1\",\"name\":\"Madrid A\",\"host\":\"edge-eu1.example.org\",\"port\":5061,"
                      "\"spki_sha256\":[\"ERERERERERERERERERERERERERERERERERERERERERE=\"]},"
                      "{\"code\":\"no1\",\"name\":\"Oslo\",\"host\":\"edge-no1.example.org\",\"port\":5061,"
                      "\"spki_sha256\":[\"IiIiIiIiIiIiIiIiIiIiIiIiIiIiIiIiIiIiIiIiIiI=\"]}]}");
        shipped.close();
        // The UI step connects the status to the tag; the edge service's first scan is over, so
        // nothing but this test updates the status.
        QTRY_VERIFY_WITH_TIMEOUT(App::getInstance()->getMainWindow(), 60000);
        const auto model = CoreModel::getInstance();
        QTRY_VERIFY_WITH_TIMEOUT(inSdk([&] {
            auto *service = model->findChild<EdgeService *>();
            return service && !service->manager().picker().scanning();
        }), 20000);
        auto *store = inSdk([&] {
            auto *made = new EdgeListStore(shipped.fileName(), QString(), nullptr);
            made->load();
            EdgeService::setEdgeListStoreForTests(made);
            EdgeService::rememberEdge(u"Madrid A"_s);
            return made;
        });
        QCOMPARE(inSdk([] { return EdgeService::provisionedEdges().size(); }), 2);
        EdgeStatusCore *status = App::getInstance()->getEdgeStatus();
        QVERIFY(status);

        status->update(QString(), false, QString(), -1);
        QTRY_COMPARE(SentryReporter::edgeHost(), u"edge-eu1.example.org"_s);
        status->update(u"Oslo"_s, true, QString(), -1);
        QTRY_COMPARE(SentryReporter::edgeHost(), u"edge-no1.example.org"_s);
        status->update(u"Atlantis"_s, true, QString(), -1);
        QTRY_COMPARE(SentryReporter::edgeHost(), QString());
        status->update(QString(), false, QString(), -1);
        QTRY_COMPARE(SentryReporter::edgeHost(), u"edge-eu1.example.org"_s);

        inSdk([store] {
            EdgeService::rememberEdge(QString());
            EdgeService::setEdgeListStoreForTests(nullptr);
            delete store;
        });
        App::getInstance()->updateSentryEdgeTag();
        QTRY_COMPARE(SentryReporter::edgeHost(), QString());
    }

    // The core owner's presence request, made in the SDK thread, reaches every account core of
    // the application's list as an automatic change; rows of another type are skipped.
    void accountPresenceFollowsCoreRequests() {
        const auto model = CoreModel::getInstance();
        QVERIFY(model);
        // Account objects over no SDK account: made in the SDK thread as the list makes them,
        // without a model, so only their requests are seen.
        QSharedPointer<AccountCore> first, second;
        App::getInstance()->postModelSync([&] {
            first = AccountCore::create(nullptr);
            second = AccountCore::create(nullptr);
        });
        QSharedPointer<AccountList> list(new AccountList(), &QObject::deleteLater);
        list->add(QList<QSharedPointer<QObject>>{first, QSharedPointer<QObject>::create(), second});
        App::getInstance()->setAccountList(list);
        QSignalSpy firstSpy(first.get(), &AccountCore::lSetPresence);
        QSignalSpy secondSpy(second.get(), &AccountCore::lSetPresence);
        QVERIFY(firstSpy.isValid() && secondSpy.isValid());

        App::getInstance()->postModelSync([&] { emit model->accountsPresenceRequested(TavrelEnums::Presence::Busy); });
        QTRY_COMPARE(firstSpy.count(), 1);
        QTRY_COMPARE(secondSpy.count(), 1);
        for (const QSignalSpy *spy : {&firstSpy, &secondSpy}) {
            QCOMPARE(int(spy->at(0).at(0).value<TavrelEnums::Presence>()), int(TavrelEnums::Presence::Busy));
            QCOMPARE(spy->at(0).at(1).toBool(), false);
            QCOMPARE(spy->at(0).at(2).toBool(), false);
        }
        App::getInstance()->postModelSync([&] { emit model->accountsPresenceRequested(TavrelEnums::Presence::Online); });
        QTRY_COMPARE(secondSpy.count(), 2);
        QCOMPARE(int(secondSpy.at(1).at(0).value<TavrelEnums::Presence>()), int(TavrelEnums::Presence::Online));
        App::getInstance()->setAccountList({});
    }
};

int main(int argc, char *argv[]) {
    if (!TestCrashEndpoint::reserve())
        return 1;
    // Nothing serves the reports here: the endpoint refuses them, as one that is down.
    TestCrashEndpoint::release();
    return runWithApp<TestAppInitCore>(argc, argv);
}

#include "tst_AppInitCore.moc"
