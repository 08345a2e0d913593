#include "app/App.h"
#include "app/FPSCounter.h"
#include "app/LockEventFilter.h"

#include <QQmlComponent>
#include <QQmlEngine>

#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QtTest>

// The frame counter's rate over a clock of the test's own, and its paint loop in a real window.
class TestFPSCounter : public QObject {
    Q_OBJECT

private slots:
    // Frames given by their times (milliseconds); the rate after each and whether it was
    // announced.
    void rate_data() {
        QTest::addColumn<QList<qint64>>("times");
        QTest::addColumn<QList<int>>("rates");
        QTest::addColumn<QList<bool>>("announced");
        // First frame: count 1, previous 0, rate 0, announced.
        QTest::newRow("first frame") << QList<qint64>{1000} << QList<int>{0} << QList<bool>{true};
        // Four frames a second: the count grows to 5 (a time exactly 1000 ms old stays), then
        // holds; a steady count is announced no more.
        QTest::newRow("steady four a second")
            << QList<qint64>{0, 250, 500, 750, 1000, 1250, 1500}
            << QList<int>{0, 1, 2, 3, 4, 5, 5} << QList<bool>{true, true, true, true, true, false, false};
        // Shown again after a pause: the old times are gone, so the count is 1 and the rate the
        // mean of 1 and the count before the pause.
        QTest::newRow("after a pause") << QList<qint64>{0, 100, 200, 5000} << QList<int>{0, 1, 2, 2}
                                       << QList<bool>{true, true, true, true};
        // Just over a second: the oldest time leaves the window.
        QTest::newRow("one second and one") << QList<qint64>{0, 1001} << QList<int>{0, 1}
                                            << QList<bool>{true, false};
    }
    void rate() {
        QFETCH(QList<qint64>, times);
        QFETCH(QList<int>, rates);
        QFETCH(QList<bool>, announced);
        FPSCounter counter;
        qint64 now = 0;
        counter.setClock([&now] { return now; });
        QSignalSpy spy(&counter, &FPSCounter::fpsChanged);
        QVERIFY(spy.isValid());
        QCOMPARE(counter.fps(), 0);
        for (int i = 0; i < times.size(); ++i) {
            now = times[i];
            const int before = int(spy.count());
            counter.recalculateFPS();
            QCOMPARE(counter.fps(), rates[i]);
            QCOMPARE(spy.count() > before, announced[i]);
            if (announced[i])
                QCOMPARE(spy.last().at(0).toInt(), rates[i]);
        }
    }

    // The application's registration makes the counter a creatable type of the QML module, and
    // the screen-lock filter a known meta type.
    void registeredForQml() {
        App::initCppInterfaces();
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import Tavrel\nFPSCounter { width: 50; height: 50 }", QUrl(u"qrc:/registration.qml"_qs));
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        std::unique_ptr<QObject> item(component.create());
        auto *counter = qobject_cast<FPSCounter *>(item.get());
        QVERIFY(counter);
        QCOMPARE(counter->property("fps"), QVariant(0));
        QVERIFY(counter->flags() & QQuickItem::ItemHasContents);
        QVERIFY(QMetaType::fromName("LockEventFilter*").isValid());
        QCOMPARE(QMetaType::fromName("LockEventFilter*").metaObject(), &LockEventFilter::staticMetaObject);
    }

    // Visible in a window, each paint asks for the next: frames keep coming and a rate appears.
    void paintLoopMeasuresTheWindow() {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        QQuickWindow window;
        window.resize(120, 80);
        auto *counter = new FPSCounter(window.contentItem());
        counter->setSize(QSizeF(50, 50));
        int frames = 0;
        counter->setClock([&frames] {
            ++frames;
            return qint64(frames); // one millisecond per frame: all within one second
        });
        window.show();
        QTRY_VERIFY(frames >= 5);
        QTRY_VERIFY(counter->fps() >= 2);
    }
};

QTEST_MAIN(TestFPSCounter)
#include "tst_FPSCounter.moc"
