#include "sdk/media/MatroskaModule.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace tavrel;
using namespace Qt::StringLiterals;

class TestMatroskaModule : public QObject {
    Q_OBJECT

private slots:
    // The build lays the module where the SDK looks first, and it loads.
    void foundBesideTheSdk() {
        const auto folders = MatroskaModule::folders();
        QVERIFY(!folders.empty());
        const QString first = QString::fromStdString(folders.front());
        QVERIFY2(QFileInfo(first).isAbsolute(), qPrintable(first));
        QVERIFY2(QFile::exists(first + u"/"_s + QLatin1StringView(MatroskaModule::kFileName)), qPrintable(first));
        const RuruMatroskaInterface *functions = MatroskaModule::get();
        QVERIFY2(functions, MatroskaModule::failure().c_str());
        QCOMPARE(functions->version, RURU_MATROSKA_INTERFACE_VERSION);
        QVERIFY(functions->writeOpus && functions->readAudio && functions->openVideo && functions->nextPicture &&
                functions->seekVideo && functions->closeVideo);
        QVERIFY(MatroskaModule::failure().empty());
        // The program's own folder comes after, never the current folder.
        QVERIFY(std::find(folders.begin(), folders.end(), std::string(".")) == folders.end());
    }

    void loadFrom_data() {
        QTest::addColumn<QString>("file");   // put under the module's name; empty: none
        QTest::addColumn<bool>("realAfter"); // the real module's folder follows
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << QString() << false << false << u"missing"_s;
        QTest::newRow("not a shared object") << u"text"_s << false << false << u"invalid ELF header"_s;
        QTest::newRow("no entry point") << QStringLiteral(STAND_IN_PLAIN) << false << false
                                        << u"not a Matroska module of this version"_s;
        QTest::newRow("another version") << QStringLiteral(STAND_IN_OTHER_VERSION) << false << false
                                         << u"not a Matroska module of this version"_s;
        QTest::newRow("missing, then the real one") << QString() << true << true << QString();
        QTest::newRow("another version, then the real one")
            << QStringLiteral(STAND_IN_OTHER_VERSION) << true << true << QString();
    }
    void loadFrom() {
        QFETCH(QString, file);
        QFETCH(bool, realAfter);
        QFETCH(bool, loaded);
        QFETCH(QString, reason);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString target = folder.filePath(QLatin1StringView(MatroskaModule::kFileName));
        if (file == u"text"_s) {
            QFile text(target);
            QVERIFY(text.open(QIODevice::WriteOnly));
            // Longer than an ELF header, so that the loader reads it as one.
            text.write(QByteArray("not a library\n").repeated(16));
        } else if (!file.isEmpty()) {
            QVERIFY(QFile::copy(file, target));
        }
        std::vector<std::string> folders{folder.path().toStdString()};
        if (realAfter)
            folders.push_back(MatroskaModule::folders().front());

        const MatroskaModule::Found found = MatroskaModule::loadFrom(folders);
        QCOMPARE(found.functions != nullptr, loaded);
        if (loaded) {
            QCOMPARE(found.functions->version, RURU_MATROSKA_INTERFACE_VERSION);
            QVERIFY(found.failure.empty());
            // The same module the SDK took: loaded once, whichever way it was reached.
            QCOMPARE(found.functions, MatroskaModule::get());
        } else {
            const QString failure = QString::fromStdString(found.failure);
            QVERIFY2(failure.contains(target) && failure.contains(reason), qPrintable(failure));
        }
    }

    void noFolder() {
        const MatroskaModule::Found found = MatroskaModule::loadFrom({});
        QVERIFY(!found.functions);
        QVERIFY(!found.failure.empty());
    }
};

QTEST_GUILESS_MAIN(TestMatroskaModule)
#include "tst_MatroskaModule.moc"
