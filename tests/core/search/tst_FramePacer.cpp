#include "app/App.h"
#include "core/search/FramePacer.h"
#include "tests/support/AppProgram.h"

#include <QQuickWindow>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

// The pacer over a real window under the X server: a step waits for a frame and runs in a pass
// of its own after it, at once when no frame can come, and steps keep their order.
class TestFramePacer : public QObject {
    Q_OBJECT

    std::unique_ptr<QQuickWindow> shownWindow() {
        auto window = std::make_unique<QQuickWindow>();
        window->resize(200, 120);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            return nullptr;
        // Whatever the showing asked for is drawn before the cases count frames.
        QTest::qWait(100);
        return window;
    }

private slots:
    // The step runs after a frame swapped since it was asked, though nothing but the pacer asked
    // for one, and not while the swap is being announced: from a later pass of the event loop.
    void runsAfterTheNextFrame() {
        const auto window = shownWindow();
        QVERIFY(window);
        // Heard before and after the pacer's own handler: the step must not run between them.
        // (A later frame may come once the step has run: the window is free to draw again.)
        bool inSwap = false;
        connect(window.get(), &QQuickWindow::frameSwapped, this, [&] { inSwap = true; }, Qt::DirectConnection);
        FramePacer pacer;
        pacer.setWindow(window.get());
        int swaps = 0;
        bool ran = false;
        bool ranWithinASwap = false;
        connect(window.get(), &QQuickWindow::frameSwapped, this, [&] {
            ++swaps;
            inSwap = false;
        }, Qt::DirectConnection);
        int swapsWhenRun = -1;
        pacer.afterNextFrame([&] {
            ran = true;
            ranWithinASwap = inSwap;
            swapsWhenRun = swaps;
        });
        QVERIFY(!ran);
        QVERIFY(pacer.isWaiting());
        QTRY_VERIFY(ran);
        QVERIFY(swapsWhenRun >= 1);
        QVERIFY(!ranWithinASwap);
        QVERIFY(!pacer.isWaiting());
    }

    // No frame can come: the step runs at once.
    void runsAtOnceWithoutFrames_data() {
        QTest::addColumn<bool>("withWindow");
        QTest::newRow("no window") << false;
        QTest::newRow("a window never shown") << true;
    }
    void runsAtOnceWithoutFrames() {
        QFETCH(bool, withWindow);
        QQuickWindow window;
        FramePacer pacer;
        if (withWindow)
            pacer.setWindow(&window);
        bool ran = false;
        pacer.afterNextFrame([&] { ran = true; });
        QVERIFY(ran);
        QVERIFY(!pacer.isWaiting());
    }

    // A step asked while one waits runs the waiting one first; the later one waits for a frame.
    void stepsKeepTheirOrder() {
        const auto window = shownWindow();
        QVERIFY(window);
        FramePacer pacer;
        pacer.setWindow(window.get());
        QStringList ran;
        pacer.afterNextFrame([&] { ran << u"first"_s; });
        pacer.afterNextFrame([&] { ran << u"second"_s; });
        QCOMPARE(ran, QStringList{u"first"_s});
        QTRY_COMPARE(ran, (QStringList{u"first"_s, u"second"_s}));
        // Each step once: later frames run nothing again.
        window->update();
        QTest::qWait(100);
        QCOMPARE(ran.size(), 2);
    }

    // The frame never comes (the window hidden, or let go of, while the step waits): the step
    // still runs, at once when the window is let go of, after the longest wait when hidden.
    void waitingStepRunsWhenTheFrameDoesNotCome_data() {
        QTest::addColumn<bool>("windowLetGoOf");
        QTest::newRow("window hidden") << false;
        QTest::newRow("window let go of") << true;
    }
    void waitingStepRunsWhenTheFrameDoesNotCome() {
        QFETCH(bool, windowLetGoOf);
        const auto window = shownWindow();
        QVERIFY(window);
        FramePacer pacer;
        pacer.setWindow(window.get());
        bool ran = false;
        pacer.afterNextFrame([&] { ran = true; });
        if (windowLetGoOf) {
            pacer.setWindow(nullptr);
            QVERIFY(ran);
            return;
        }
        window->hide();
        QTRY_VERIFY_WITH_TIMEOUT(ran, 5000);
        QVERIFY(!pacer.isWaiting());
    }
};

// The application object chooses the scene graph as the program does (the software one under
// the test's X server), and its windows' render loop is the program's.
int main(int argc, char *argv[]) {
    return runWithApp<TestFramePacer>(argc, argv);
}
#include "tst_FramePacer.moc"
