/*
 * Checks a connection that carries calls between an object in the GUI thread and one in the SDK
 * thread while counted locks keep both alive. A Pair sets up the two ends and their connection; a
 * call locks both ends when it is posted and unlocks them after it has run. SdkGate holds the SDK
 * thread so that this pending state can be looked at, and drainSdkThread waits until that thread
 * has caught up. The live counters tell when the ends are destroyed, and cleanup waits for both to
 * return to zero.
 */
#include "app/App.h"
#include "tests/support/AppProgram.h"
#include "tests/support/SdkGate.h"
#include "tests/support/TestSupport.h"
#include "tool/Utils.h"
#include "tool/thread/SafeConnection.h"
#include "tool/thread/SafeObject.h"

#include <QSemaphore>
#include <QtTest>
#include <typeinfo>

namespace {
// Atomic because a model is built in the GUI thread, dies in the SDK thread and is counted from
// the test's thread.
std::atomic_int s_liveCores{0};
std::atomic_int s_liveModels{0};

// GUI-thread end.
class TestCore : public QObject {
    Q_OBJECT
public:
    TestCore() {
        ++s_liveCores;
    }
    ~TestCore() override {
        --s_liveCores;
    }
    int result = 0; // GUI thread only
signals:
    void lAsk(int value);
};

// SDK-thread end.
class TestModel : public QObject {
    Q_OBJECT
public:
    TestModel() {
        ++s_liveModels;
    }
    ~TestModel() override {
        --s_liveModels;
    }
signals:
    void answered(int value);
};

using Connection = SafeConnection<TestCore, TestModel>;

// A core in the GUI thread and a model in the SDK thread, owned the way the application owns
// them, and the connection between them.
struct Pair {
    QSharedPointer<TestCore> core{new TestCore, &QObject::deleteLater};
    std::shared_ptr<TestModel> model = makeModel();
    // Members are initialised in the order they are declared, so core and model exist when create
    // takes them. Destruction runs backwards: the connection is released first, then the model,
    // then the core.
    QSharedPointer<Connection> connection = Connection::create(core, model);

    static std::shared_ptr<TestModel> makeModel() {
        auto model = Utils::makeQObject_ptr<TestModel>();
        // The thread that owns the object has to do the move, so it happens right after
        // construction. From then on its posted events, deferred deletion included, run in the SDK
        // thread.
        model->moveToThread(App::getTavrelThread());
        return model;
    }
};

// Holds the SDK thread's event loop inside one job until opened, so that calls posted

// Returns once every job posted to the SDK thread before the call has run.
void drainSdkThread() {
    // The empty job queues up behind the earlier ones, and the call blocks until it has run.
    App::getInstance()->postModelSync([] {});
}

// type.name() differs between compilers, so the expected log lines are built from it and not
// written out.
QString typeName(const std::type_info &type) {
    return QString::fromLatin1(type.name());
}
} // namespace

class TestSafeConnection : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        App::getInstance()->init();
        QVERIFY(App::getTavrelThread()->getThreadId());
    }

    // Every test frees both ends: a lock that is never released would show up here.
    void cleanup() {
        // QTRY_COMPARE keeps the GUI event loop running, which the deferred deletion of a core
        // needs.
        QTRY_COMPARE(s_liveCores.load(), 0);
        QTRY_COMPARE(s_liveModels.load(), 0);
    }

    void callsCrossBothWays() {
        Pair pair;
        Connection *connection = pair.connection.data();
        TestCore *core = pair.core.data();
        TestModel *model = pair.model.get();
        // Written in the SDK thread and read here, hence atomic. coreRanIn is written and read in
        // the GUI thread alone and can be plain.
        std::atomic<QThread *> modelRanIn{nullptr};
        QThread *coreRanIn = nullptr;

        // The value goes round in four steps: lAsk(21) posts to the SDK thread, the model emits
        // answered(42), that posts back, and the core stores 42 in the GUI thread.
        connection->connectFromCore(&TestCore::lAsk, [connection, model, &modelRanIn](int value) {
            connection->invokeToModel([model, value, &modelRanIn]() {
                modelRanIn = QThread::currentThread();
                emit model->answered(value * 2);
            });
        });
        connection->connectFromModel(&TestModel::answered, [connection, core, &coreRanIn](int value) {
            connection->invokeToCore([core, value, &coreRanIn]() {
                coreRanIn = QThread::currentThread();
                core->result = value;
            });
        });

        {
            SdkGate gate;
            emit core->lAsk(21);
            // Posted, not run: the request returned while the SDK thread was busy.
            QCOMPARE(modelRanIn.load(), nullptr);
            QCOMPARE(connection->modelLockCount(), 1);
        }
        QTRY_COMPARE(core->result, 42);
        QCOMPARE(modelRanIn.load(), App::getTavrelThread());
        QCOMPARE(coreRanIn, QThread::currentThread());
        // The result is stored while its call still holds a lock, and the SDK thread may not have
        // finished the request yet, so the counts are waited for.
        QTRY_COMPARE(connection->coreLockCount(), 0);
        QTRY_COMPARE(connection->modelLockCount(), 0);
    }

    void twoCallsInFlight_data() {
        QTest::addColumn<bool>("releaseOwners");
        QTest::newRow("owners kept") << false;
        QTest::newRow("owners released while pending") << true;
    }

    void twoCallsInFlight() {
        QFETCH(bool, releaseOwners);
        Pair pair;
        Connection *connection = pair.connection.data();
        // -1 marks a call that has not run, since no lock count goes below 0.
        std::atomic_int firstCore{-1}, firstModel{-1}, secondCore{-1}, secondModel{-1};
        std::atomic_int modelsAliveInSecond{-1};
        {
            SdkGate gate;
            connection->invokeToModel([&]() {
                firstCore = connection->coreLockCount();
                firstModel = connection->modelLockCount();
            });
            connection->invokeToModel([&]() {
                secondCore = connection->coreLockCount();
                secondModel = connection->modelLockCount();
                modelsAliveInSecond = s_liveModels.load();
            });
            QCOMPARE(connection->coreLockCount(), 2);
            QCOMPARE(connection->modelLockCount(), 2);
            // Two locks share one strong reference: the count is 2 and not 3.
            QCOMPARE(pair.model.use_count(), 2); // ours and the one the locks took
            if (releaseOwners) {
                // From here only the locks keep the two ends alive.
                pair.core.reset();
                pair.model.reset();
            }
        }
        QTRY_COMPARE(secondModel.load(), 1);
        // A call gives back its lock only after it has run: the first sees both locks, 2, and the
        // second only its own, 1.
        QCOMPARE(firstCore.load(), 2);
        QCOMPARE(firstModel.load(), 2);
        QCOMPARE(secondCore.load(), 1);
        QCOMPARE(modelsAliveInSecond.load(), 1);
        QTRY_COMPARE(connection->coreLockCount(), 0);
        QCOMPARE(connection->modelLockCount(), 0);
        if (releaseOwners) {
            // The last unlock dropped the last strong references, through deleteLater.
            QTRY_COMPARE(s_liveModels.load(), 0);
            QTRY_COMPARE(s_liveCores.load(), 0);
        } else {
            QCOMPARE(pair.model.use_count(), 1);
            QCOMPARE(s_liveModels.load(), 1);
        }
    }

    void callInTargetThreadRunsAtOnce_data() {
        QTest::addColumn<bool>("toModel");
        QTest::newRow("to model from the SDK thread") << true;
        QTest::newRow("to core from the GUI thread") << false;
    }

    void callInTargetThreadRunsAtOnce() {
        QFETCH(bool, toModel);
        Pair pair;
        Connection *connection = pair.connection.data();
        QThread *target = toModel ? static_cast<QThread *>(App::getTavrelThread()) : QThread::currentThread();
        bool ran = false;
        bool ranBeforeReturn = false;
        QThread *ranIn = nullptr;
        int coreSeen = -1;
        int modelSeen = -1;
        auto callable = [&]() {
            ran = true;
            ranIn = QThread::currentThread();
            coreSeen = connection->coreLockCount();
            modelSeen = connection->modelLockCount();
        };
        // Looks at ran in the same thread straight after the invoke, so a call that had merely
        // been queued would leave ranBeforeReturn false.
        auto call = [&]() {
            if (toModel)
                connection->invokeToModel(callable);
            else
                connection->invokeToCore(callable);
            ranBeforeReturn = ran;
        };
        // postModelSync blocks until call is done, so the plain locals can be read afterwards
        // without atomics.
        if (toModel)
            App::getInstance()->postModelSync(call);
        else
            call();
        QVERIFY(ranBeforeReturn);
        QCOMPARE(ranIn, target);
        // A direct call is locked like a queued one: 1 on each end while it runs, 0 once it has
        // returned.
        QCOMPARE(coreSeen, 1);
        QCOMPARE(modelSeen, 1);
        QCOMPARE(connection->coreLockCount(), 0);
        QCOMPARE(connection->modelLockCount(), 0);
    }

    void callToVanishedEndIsDropped_data() {
        QTest::addColumn<bool>("modelGone");
        QTest::newRow("model gone") << true;
        QTest::newRow("core gone") << false;
    }

    void callToVanishedEndIsDropped() {
        QFETCH(bool, modelGone);
        Pair pair;
        if (modelGone) {
            pair.model.reset();
            // Waits for the real destruction; letting go of the last owner only schedules it.
            QTRY_COMPARE(s_liveModels.load(), 0);
        } else {
            pair.core.reset();
            QTRY_COMPARE(s_liveCores.load(), 0);
        }
        LogCapture logs;
        Connection *connection = pair.connection.data();
        // A lock needs both ends. With one gone it fails and leaves no count behind on the end
        // that still exists.
        QVERIFY(!connection->tryLock());
        QCOMPARE(connection->coreLockCount(), 0);
        QCOMPARE(connection->modelLockCount(), 0);

        std::atomic_int ran{0};
        // Neither direction runs, not even towards the end that is still alive.
        connection->invokeToModel([&ran]() { ++ran; });
        connection->invokeToCore([&ran]() { ++ran; });
        // Empties both event queues, so a call that had been posted after all would show up in
        // ran.
        drainSdkThread();
        QCoreApplication::processEvents();
        QCOMPARE(ran.load(), 0);
        QCOMPARE(connection->coreLockCount(), 0);
        QCOMPARE(connection->modelLockCount(), 0);
        QVERIFY2(logs.lines().isEmpty(), qPrintable(logs.lines().join(u'\n')));
    }

    void signalAfterContextDestroyedReachesNothing_data() {
        QTest::addColumn<bool>("modelGone");
        QTest::newRow("request after model destroyed") << true;
        QTest::newRow("model signal after core destroyed") << false;
    }

    void signalAfterContextDestroyedReachesNothing() {
        QFETCH(bool, modelGone);
        Pair pair;
        // Atomic because lAsk counts in the GUI thread and answered in the SDK thread.
        std::atomic_int calls{0};
        pair.connection->connectFromCore(&TestCore::lAsk, [&calls](int) { ++calls; });
        pair.connection->connectFromModel(&TestModel::answered, [&calls](int) { ++calls; });
        TestCore *core = pair.core.data();
        TestModel *model = pair.model.get();

        // Both connections are direct: the callables run in the emitting thread.
        emit core->lAsk(1);
        QCOMPARE(calls.load(), 1);
        std::atomic<QThread *> emittedIn{nullptr};
        App::getInstance()->postModelSync([model, &emittedIn]() {
            emittedIn = QThread::currentThread();
            emit model->answered(1);
        });
        QCOMPARE(calls.load(), 2);

        // The end that goes is the one on the receiving side: the model for lAsk, the core for
        // answered. The emitter lives on, and calls must stay at 2.
        if (modelGone) {
            pair.model.reset();
            QTRY_COMPARE(s_liveModels.load(), 0);
            // The count drops in the model's own destructor, before QObject's has taken the
            // connection down in the SDK thread; the destruction is over once that thread's next job runs.
            drainSdkThread();
            emit core->lAsk(2);
        } else {
            pair.core.reset();
            // No drain is needed on this side: the core is destroyed in the GUI thread, so its
            // destruction has finished before this wait sees zero.
            QTRY_COMPARE(s_liveCores.load(), 0);
            App::getInstance()->postModelSync([model]() { emit model->answered(2); });
        }
        QCOMPARE(calls.load(), 2);
    }

    void unlockAtZeroWarnsWithTypeName() {
        Pair pair;
        Connection *connection = pair.connection.data();
        const QString coreLine =
            u"[SafeConnection] too much unlocking on  \"%1\" pointer"_qs.arg(typeName(typeid(TestCore)));
        const QString modelLine =
            u"[SafeConnection] too much unlocking on  \"%1\" pointer"_qs.arg(typeName(typeid(TestModel)));
        LogCapture logs;

        // One unlock without a lock warns once for each end, the core first, and leaves both
        // counts at 0 and not -1.
        connection->unlock();
        QCOMPARE(logs.lines(), (QStringList{coreLine, modelLine}));
        QCOMPARE(connection->coreLockCount(), 0);
        QCOMPARE(connection->modelLockCount(), 0);

        // A balanced pair warns nothing; one unlock more warns again.
        logs.clear();
        QVERIFY(connection->tryLock());
        connection->unlock();
        QVERIFY(logs.lines().isEmpty());
        connection->unlock();
        QCOMPARE(logs.lines(), (QStringList{coreLine, modelLine}));
        QCOMPARE(connection->coreLockCount(), 0);
        QCOMPARE(connection->modelLockCount(), 0);
    }

    void pendingCallKeepsConnectionAlive() {
        Pair pair;
        std::atomic_bool ran{false};
        QPointer<QObject> connection(pair.connection.data());
        {
            SdkGate gate;
            pair.connection->invokeToModel([&ran]() { ran = true; });
            pair.connection.reset();
            // Runs deferred deletions at once. Had reset released the last owner, the connection
            // would be gone here; the pending call still holds it.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(connection);
        }
        QTRY_VERIFY(ran);
        QTRY_VERIFY(connection.isNull());
    }

    // Part of the destructor's job is time-based (one second), so this one test waits.
    void destroyedWhileLockedReportsEndsAliveAfterOneSecond_data() {
        QTest::addColumn<bool>("keepCore");
        QTest::addColumn<bool>("keepModel");
        QTest::newRow("both freed in time") << false << false;
        QTest::newRow("model still alive") << false << true;
        QTest::newRow("core still alive") << true << false;
        QTest::newRow("both still alive") << true << true;
    }

    void destroyedWhileLockedReportsEndsAliveAfterOneSecond() {
        QFETCH(bool, keepCore);
        QFETCH(bool, keepModel);
        Pair pair;
        // Stands for a call whose wrapper was discarded without running: the locks stay taken.
        QVERIFY(pair.connection->tryLock());
        if (!keepCore)
            pair.core.reset();
        if (!keepModel)
            pair.model.reset();
        // Even an end whose owner has let go is still there, held by the lock.
        QCOMPARE(s_liveCores.load(), 1);
        QCOMPARE(s_liveModels.load(), 1);

        const QString names =
            u"Core: %1 Model: %2"_qs.arg(typeName(typeid(TestCore)), typeName(typeid(TestModel)));
        const QString modelLine = u"[SafeConnection] Destroyed 1s ago but a Model is still in memory. "_qs + names;
        const QString coreLine = u"[SafeConnection] Destroyed 1s ago but a Core is still in memory. "_qs + names;
        LogCapture logs;
        QPointer<QObject> connection(pair.connection.data());
        pair.connection.reset();
        QTRY_VERIFY(connection.isNull());
        // Destroying the connection dropped the locks' references: ends nobody else owns go.
        QTRY_COMPARE(s_liveCores.load(), keepCore ? 1 : 0);
        QTRY_COMPARE(s_liveModels.load(), keepModel ? 1 : 0);
        // The report comes only a second later; up to here nothing may be logged as critical.
        QCOMPARE(logs.count(QtCriticalMsg, u"[SafeConnection]"_qs), 0);

        // Longer than the one second, so that in the rows expecting no line a stray one has had
        // time to appear.
        QTest::qWait(1200);
        QTRY_COMPARE_WITH_TIMEOUT(logs.lines().count(modelLine), keepModel ? 1 : 0, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(logs.lines().count(coreLine), keepCore ? 1 : 0, 5000);
        // Each surviving end gives one critical line of its own, so keeping both gives 2 and
        // keeping none gives 0.
        QCOMPARE(logs.count(QtCriticalMsg, u"[SafeConnection]"_qs), int(keepCore) + int(keepModel));
    }

    // Value holders pair through shared pointers of Qt's kind at both ends.
    void safeObjectsPairAcrossThreads() {
        QSharedPointer<SafeObject> coreValue(new SafeObject(u"default"_qs), &QObject::deleteLater);
        QSharedPointer<SafeObject> modelValue(new SafeObject(), &QObject::deleteLater);
        modelValue->moveToThread(App::getTavrelThread());
        auto connection = SafeConnection<SafeObject, SafeObject>::create(coreValue, modelValue);
        SafeConnection<SafeObject, SafeObject> *raw = connection.data();
        SafeObject *model = modelValue.data();
        SafeObject *core = coreValue.data();
        std::atomic<QThread *> computedIn{nullptr};

        // One round trip: requestValue posts to the SDK thread, the model emits setValue there,
        // and onSetValue changes the core in the GUI thread, which emits valueChanged once.
        connection->connectFromCore(&SafeObject::requestValue, [raw, model, &computedIn]() {
            raw->invokeToModel([model, &computedIn]() {
                computedIn = QThread::currentThread();
                emit model->setValue(u"answer"_qs);
            });
        });
        connection->connectFromModel(&SafeObject::setValue, [raw, core](const QVariant &value) {
            // value is captured by copy because the signal's reference argument may be gone when
            // the queued call runs.
            raw->invokeToCore([core, value]() { core->onSetValue(value); });
        });
        QSignalSpy changed(core, &SafeObject::valueChanged);
        QVERIFY(changed.isValid());

        emit core->requestValue();
        QTRY_COMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toString(), u"answer"_qs);
        QCOMPARE(core->getValue().toString(), u"answer"_qs);
        QCOMPARE(computedIn.load(), App::getTavrelThread());
        QTRY_COMPARE(connection->modelLockCount(), 0);

        // Locked through QSharedPointer ends: the locks alone keep them alive.
        QPointer<QObject> coreAlive(core);
        {
            SdkGate gate;
            // The request is still pending when both owners let go. Its locks hold the ends until
            // the answer has taken its own, and the core goes after the last unlock.
            emit core->requestValue();
            coreValue.reset();
            modelValue.reset();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(coreAlive);
        }
        QTRY_VERIFY(coreAlive.isNull());
    }
};

int main(int argc, char *argv[]) {
    return runWithApp<TestSafeConnection>(argc, argv);
}

#include "tst_SafeConnection.moc"
