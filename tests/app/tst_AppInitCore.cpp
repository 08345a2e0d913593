#include "app/App.h"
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

        // Promoted before anything was loaded: the loader saw the new file only.
        QVERIFY(!QFile::exists(codecs + u"/libstaged.so.in"_s));
        QFile promoted(codecs + u"/libstaged.so"_s);
        QVERIFY(promoted.open(QIODevice::ReadOnly));
        QCOMPARE(promoted.readAll(), QByteArray("new"));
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
};

int main(int argc, char *argv[]) {
    App app(argc, argv);
    TestAppInitCore test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_AppInitCore.moc"
