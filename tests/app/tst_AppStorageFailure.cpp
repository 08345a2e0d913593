/*
 * Runs the real start-up job on a private session bus with a locked keyring and follows the
 * failure from the message box to the exit code. main readies the folders and the bus before it
 * constructs App. The test then calls initCore, enters the event loop, and lets a polling timer
 * read the box and press OK.
 */
#include "app/App.h"
#include "model/core/CoreModel.h"
#include "tests/support/CoreModelFixture.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/ProgramFolders.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QMessageBox>
#include <QtTest>

using namespace Qt::StringLiterals;

// A keychain that is locked: the encrypted profile cannot be prepared, the user is told in a
// critical box, and the event loop ends with 1 once the box is closed. No UI is built.
class TestAppStorageFailure : public QObject, private CoreModelFixture {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(makeProfile(u"rurulocked"_s, "[ui]\nrc_version=10\n"));
    }

    void lockedKeychainEndsWithOne() {
        App *app = App::getInstance();
        QSignalSpy built(app, &App::uiBuilt);
        QVERIFY(built.isValid());
        app->initCore();
        // Nothing is shown before the event loop runs.
        QVERIFY(!QApplication::activeModalWidget());

        QString title, text;
        QMessageBox::StandardButtons buttons;
        // A non-null marker, never dereferenced: the null check at the end passes only if the poll
        // has stored what the box returned.
        QAbstractButton *defaultButton = reinterpret_cast<QAbstractButton *>(1);
        QTimer poll;
        poll.setInterval(50);
        // exec() below blocks this function, so the box is handled from inside the loop; a tick
        // that finds no box yet just waits for the next, 50 ms later.
        connect(&poll, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            poll.stop();
            // Copied before the click, since the box may not outlive its closing.
            title = box->windowTitle();
            text = box->text();
            buttons = box->standardButtons();
            defaultButton = box->defaultButton();
            box->button(QMessageBox::Ok)->click();
        });
        poll.start();
        const int code = QApplication::exec();
        QCOMPARE(code, 1);
        QCOMPARE(title, u"Encrypted storage unavailable"_s);
        QCOMPARE(text, CoreModel::getInstance()->storageFailureMessage());
        // Two empty strings would pass the comparison above.
        QVERIFY(!text.isEmpty());
        QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QVERIFY(defaultButton == nullptr);
        // No settings, no engine, no window.
        QCOMPARE(built.count(), 0);
        QVERIFY(!app->getSettings());
        QVERIFY(!app->getEngine());
        QVERIFY(!app->getMainWindow());
    }

    void cleanupTestCase() {
        stopCoreModel();
        App::getInstance()->clean();
    }
};

int main(int argc, char *argv[]) {
    ProgramFolders folders;
    if (!folders.make())
        return 1;
    PrivateSessionBus bus;
    if (!bus.start() || !bus.startKeyring() || !bus.lockKeyring())
        return 1;
    bus.exportAddress();
    int result = 1;
    {
        // The inner scope destroys the test and App while the bus still runs.
        App app(argc, argv);
        TestAppStorageFailure test;
        result = QTest::qExec(&test, argc, argv);
    }
    bus.stop();
    return result;
}

#include "tst_AppStorageFailure.moc"
