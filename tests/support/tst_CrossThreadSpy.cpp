// The cross-thread spy against a real second thread that keeps emitting.
#include "tests/support/CrossThreadSpy.h"

#include <QThread>
#include <QtTest>
#include <atomic>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Lives in the worker thread and emits from there.
class Emitter : public QObject {
    Q_OBJECT
public:
    // Emits count times in a row, each with its index, the index as text and a list of both.
    void burst(int count) {
        for (int i = 0; i < count; ++i)
            emit numbered(i, QString::number(i), QVariantList{i, QString::number(i)});
    }
    // Emits until told to stop; counts what it sent.
    void flood(std::shared_ptr<std::atomic_bool> stop, std::shared_ptr<std::atomic_int> sent) {
        while (!stop->load()) {
            emit numbered(sent->load(), QString(), QVariantList());
            ++*sent;
        }
    }

signals:
    void numbered(int index, const QString &text, const QVariantList &both);
    void holding(const std::shared_ptr<int> &value);
};

} // namespace

class TestCrossThreadSpy : public QObject {
    Q_OBJECT

private:
    QThread m_worker;
    Emitter *m_emitter = nullptr;

    template <typename F>
    void inWorker(F &&job) {
        QMetaObject::invokeMethod(m_emitter, std::forward<F>(job), Qt::BlockingQueuedConnection);
    }

private slots:
    void initTestCase() {
        m_worker.start();
        m_emitter = new Emitter;
        m_emitter->moveToThread(&m_worker);
        connect(&m_worker, &QThread::finished, m_emitter, &QObject::deleteLater);
    }

    void cleanupTestCase() {
        m_worker.quit();
        QVERIFY(m_worker.wait());
    }

    // Every emission is recorded in order with copies of its arguments, and only in this
    // thread: nothing arrives until this thread serves its events.
    void recordsInOrderInTheSpyThread_data() {
        QTest::addColumn<int>("count");
        QTest::newRow("one") << 1;
        QTest::newRow("many") << 500;
    }
    void recordsInOrderInTheSpyThread() {
        QFETCH(int, count);
        CrossThreadSpy spy(m_emitter, &Emitter::numbered);
        QVERIFY(spy.isValid());
        inWorker([this, count] { m_emitter->burst(count); });
        QCOMPARE(spy.size(), 0);
        spy.settle();
        QCOMPARE(spy.size(), count);
        for (int i = 0; i < count; ++i) {
            QCOMPARE(spy.at(i).at(0).toInt(), i);
            QCOMPARE(spy.at(i).at(1).toString(), QString::number(i));
            QCOMPARE(spy.at(i).at(2).toList(), (QVariantList{i, QString::number(i)}));
        }
    }

    // wait() returns once an emission made after it was called arrives.
    void waitServesTheQueue() {
        CrossThreadSpy spy(m_emitter, &Emitter::numbered);
        QMetaObject::invokeMethod(m_emitter, [this] { m_emitter->burst(1); }, Qt::QueuedConnection);
        QVERIFY(spy.wait());
        QCOMPARE(spy.size(), 1);
    }

    // A shared pointer argument is held by the record, not by the sender.
    void keepsArgumentsAlive() {
        CrossThreadSpy spy(m_emitter, &Emitter::holding);
        std::weak_ptr<int> weak;
        inWorker([&] {
            auto value = std::make_shared<int>(7);
            weak = value;
            emit m_emitter->holding(value);
        });
        spy.settle();
        QCOMPARE(spy.size(), 1);
        const auto held = spy.at(0).at(0).value<std::shared_ptr<int>>();
        QVERIFY(held);
        QCOMPARE(*held, 7);
        spy.clear();
        QVERIFY(!weak.expired());
    }

    // The fault a direct spy has: destroyed while the other thread still emits into it. Many
    // spies come and go during a flood; the sanitizer reports any write into a freed one.
    void destroyedWhileTheOtherThreadEmits() {
        auto stop = std::make_shared<std::atomic_bool>(false);
        auto sent = std::make_shared<std::atomic_int>(0);
        QMetaObject::invokeMethod(m_emitter, [this, stop, sent] { m_emitter->flood(stop, sent); }, Qt::QueuedConnection);
        QTRY_VERIFY(sent->load() > 0);
        int seen = 0;
        for (int round = 0; round < 200; ++round) {
            auto spy = std::make_unique<CrossThreadSpy>(m_emitter, &Emitter::numbered);
            QVERIFY(spy->isValid());
            QVERIFY(spy->wait());
            seen += int(spy->size());
            // Leave some emissions queued to the spy: they go with it.
            QThread::yieldCurrentThread();
        }
        stop->store(true);
        inWorker([] {});
        QVERIFY(seen >= 200);
        // The flood's queued leftovers reached no spy: they were dropped with them.
        QCoreApplication::processEvents();
    }

    // A signal that does not exist gives an invalid spy, which records nothing.
    void invalidSignal() {
        QTest::ignoreMessage(QtWarningMsg, "CrossThreadSpy: no such signal");
        CrossThreadSpy spy(m_emitter, QMetaMethod());
        QVERIFY(!spy.isValid());
    }
};

QTEST_GUILESS_MAIN(TestCrossThreadSpy)
#include "tst_CrossThreadSpy.moc"
