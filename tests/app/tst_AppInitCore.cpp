#include "app/App.h"
#include "core/account/AccountCore.h"
#include "core/account/AccountList.h"
#include "model/core/CoreModel.h"
#include "tests/support/CoreModelFixture.h"
#include "tests/support/TestSupport.h"
#include "tool/paths/Paths.h"

#include "sdk/Factory.h"
#include "sdk/TestControl.h"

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
    App app(argc, argv);
    TestAppInitCore test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_AppInitCore.moc"
