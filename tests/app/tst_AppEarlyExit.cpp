#include "app/App.h"
#include "model/core/CoreModel.h"
#include "tests/support/CoreModelFixture.h"
#include "tests/support/AppOnPrivateBus.h"

#include <QtTest>

using namespace Qt::StringLiterals;

// An interrupt can end the program between the loading of the main window and the queued step
// that takes the window: the clean-up deletes the engine with the window and then serves what
// is still queued.
class TestAppEarlyExit : public QObject, private CoreModelFixture {
    Q_OBJECT

private:
    App *app() { return App::getInstance(); }

private slots:
    void initTestCase() {
        QVERIFY(makeProfile(u"ruruearlyexit"_s, QByteArray("[ui]\nrc_version=10\n")));
    }

    void cleanUpBeforeTheWindowIsTaken() {
        bool built = false;
        // Direct: inside the UI build, right after the window was loaded.
        connect(
            app(), &App::uiBuilt, this,
            [&] {
                built = true;
                QVERIFY(!app()->getMainWindow());
            },
            Qt::DirectConnection);
        app()->initCore();
        QTRY_VERIFY_WITH_TIMEOUT(built, 60000);
        // The step that takes the window is still queued: the clean-up deletes the engine with
        // the window and then serves the queue.
        QVERIFY(!app()->getMainWindow());
        app()->clean();
        QVERIFY(!app()->getEngine());
        QVERIFY(!app()->getMainWindow());
    }
};

int main(int argc, char *argv[]) {
    return runWithAppOnPrivateBus<TestAppEarlyExit>(argc, argv);
}

#include "tst_AppEarlyExit.moc"
