#include "tool/desktop/WindowDisposal.h"

#include <QPointer>
#include <QQuickWindow>
#include <QtTest>

// A window handed over for deletion goes only after the calls already posted to the GUI thread
// have run (as QML's crossings of the window's last frames are), even when a wait of Qt Test
// serves the deferred deletions first; and it is hidden at once, so that nothing draws it.
class TestWindowDisposal : public QObject {
    Q_OBJECT

private slots:
    void deletedAfterWhatWasPosted() {
        auto *window = new QQuickWindow;
        window->resize(64, 64);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const QPointer<QQuickWindow> guarded = window;
        // Stands for a crossing posted by the render thread before the window was handed over.
        QObject receiver;
        bool windowThereWhenRun = false;
        QMetaObject::invokeMethod(&receiver, [&] { windowThereWhenRun = !guarded.isNull(); }, Qt::QueuedConnection);

        WindowDisposal::deleteAfterLastFrame(window);
        QVERIFY(!window->isVisible());
        // What each of Qt Test's waits does after its turn of events: deleteLater() at once would
        // have deleted the window here, before the call above.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(guarded);

        QTRY_VERIFY(guarded.isNull());
        QVERIFY(windowThereWhenRun);
    }
};

QTEST_MAIN(TestWindowDisposal)
#include "tst_WindowDisposal.moc"
