/*
 * Drives VariantObject through its whole life: a callback given to makeRequest computes a value in
 * the SDK thread, and the result comes back to the GUI thread, where a QML binding reads it. A run
 * is asked for by requestValue, or by a signal tied in with makeUpdate. The tests look at the two
 * value objects behind it, the core half in the GUI thread and the model half in the SDK thread,
 * to see where they live and when they go. Semaphores and the connection's lock counts stand in
 * for timing, so a deletion can be placed before, during or after a computation. The application
 * and its SDK thread must be running before the first VariantObject is made.
 */
#include "app/App.h"
#include "tests/support/AppProgram.h"
#include "tests/support/SdkGate.h"
#include "tests/support/TestSupport.h"
#include "tool/thread/VariantObject.h"

#include <QJSEngine>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSemaphore>
#include <QtTest>

namespace {
// A model of the SDK thread whose signal asks for a recomputation.
class UpdateSource : public QObject {
    Q_OBJECT
signals:
    // The address takes no part in the computation: the request callbacks have no parameters, so
    // an emission just says that the answer may be stale.
    void accountAdded(const QString &address);
};

} // namespace

class TestVariantObject : public QObject {
    Q_OBJECT

    static SafeObject *coreValue(VariantObject &object) {
        // A bare pointer shares no ownership, so a test that holds it does not delay the
        // destruction it wants to observe.
        return object.m_coreValue.data();
    }
    static SafeObject *modelValue(VariantObject &object) {
        return object.m_modelValue.data();
    }
    // True once no crossing is in flight: every posted step has run on both sides.
    static bool idle(VariantObject &object) {
        // Meant for polling with QTRY_VERIFY, which runs the event loop between two looks; without
        // that the steps posted to the GUI thread would never run and the core count could not
        // fall.
        return object.m_connection->coreLockCount() == 0 && object.m_connection->modelLockCount() == 0;
    }

private slots:
    void initTestCase() {
        App::getInstance()->init();
        // The context object is what jobs for the SDK thread are posted to, so its presence shows
        // that the thread can take requests.
        QVERIFY(App::getTavrelThread()->getThreadId());
    }

    void startsWithTheDefault_data() {
        QTest::addColumn<bool>("withDefault");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("default value") << true << QVariant(42);
        // With no default given, the value starts as an invalid QVariant, which QML reads as
        // undefined.
        QTest::newRow("name only") << false << QVariant();
    }

    void startsWithTheDefault() {
        QFETCH(bool, withDefault);
        QFETCH(QVariant, expected);
        // Built on the heap so that the row can pick the constructor at run time.
        std::unique_ptr<VariantObject> object(withDefault ? new VariantObject(u"haveAccount"_qs, 42)
                                                          : new VariantObject(u"haveAccount"_qs));
        QCOMPARE(object->getValue(), expected);
        // Read through the meta-object too, the way a QML binding gets at it.
        QCOMPARE(object->property("value"), expected);
        QCOMPARE(object->parent(), nullptr);
        // The halves live on their own sides and QML never takes them over.
        QCOMPARE(coreValue(*object)->thread(), QThread::currentThread());
        // The model half already belongs to the SDK thread when the constructor returns, before a
        // request is made.
        QCOMPARE(modelValue(*object)->thread(), App::getTavrelThread());
        // A parent would be a second owner, able to delete the core half while a step still on its
        // way needs it.
        QCOMPARE(coreValue(*object)->parent(), nullptr);
        QCOMPARE(QJSEngine::objectOwnership(coreValue(*object)), QJSEngine::CppOwnership);
        QCOMPARE(QJSEngine::objectOwnership(modelValue(*object)), QJSEngine::CppOwnership);
    }

    // The answer is computed in the SDK thread and reaches a QML binding through valueChanged.
    void computedValueReachesQml() {
        VariantObject object(u"displayName"_qs, u"…"_qs);
        // Written in the SDK thread and read in this one, hence atomic.
        std::atomic<QThread *> computedIn{nullptr};
        object.makeRequest([&computedIn]() -> QVariant {
            computedIn = QThread::currentThread();
            return u"Ada"_qs;
        });
        // The spy must be in place before requestValue, or it could miss the emission.
        QSignalSpy changed(&object, &VariantObject::valueChanged);
        QVERIFY(changed.isValid());

        QQmlEngine engine;
        // A context property stays owned by the caller. The object is declared before the engine
        // and the binding, so it is destroyed after both.
        engine.rootContext()->setContextProperty(u"answer"_qs, &object);
        QQmlComponent component(&engine);
        component.setData("import QtQml\nQtObject { property var seen: answer.value }", QUrl());
        std::unique_ptr<QObject> binding(component.create());
        QVERIFY2(binding, qPrintable(component.errorString()));
        QCOMPARE(binding->property("seen").toString(), u"…"_qs);

        object.requestValue();
        QTRY_COMPARE(binding->property("seen").toString(), u"Ada"_qs);
        QCOMPARE(changed.count(), 1);
        // The signal carries the new value as its argument, so a listener need not read it back.
        QCOMPARE(changed.at(0).at(0).value<QVariant>(), QVariant(u"Ada"_qs));
        QCOMPARE(object.getValue(), QVariant(u"Ada"_qs));
        QCOMPARE(computedIn.load(), App::getTavrelThread());
    }

    void emitsOnlyWhenTheAnswerDiffers_data() {
        QTest::addColumn<QVariant>("initial");
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<bool>("emits");
        QTest::newRow("same answer as the default") << QVariant(5) << QVariant(5) << false;
        QTest::newRow("invalid answer while still invalid") << QVariant() << QVariant() << false;
        QTest::newRow("new answer") << QVariant(5) << QVariant(6) << true;
        // An invalid answer is a value like another: going from 5 to nothing is a change and is
        // told.
        QTest::newRow("invalid answer replaces a value") << QVariant(5) << QVariant() << true;
    }

    // Whatever the answer, it is told as come: a binding waiting for an answer equal to the
    // default (an organizer check answering "not me") would otherwise wait for good.
    void emitsOnlyWhenTheAnswerDiffers() {
        QFETCH(QVariant, initial);
        QFETCH(QVariant, answer);
        QFETCH(bool, emits);
        VariantObject object(u"isMe"_qs, initial);
        std::atomic_bool computed{false};
        object.makeRequest([&computed, answer]() {
            computed = true;
            return answer;
        });
        QSignalSpy changed(&object, &VariantObject::valueChanged);
        QSignalSpy answered(&object, &VariantObject::answeredChanged);
        QVERIFY(changed.isValid() && answered.isValid());
        QCOMPARE(object.property("answered").toBool(), false);
        object.requestValue();
        QTRY_VERIFY(computed.load());
        // The flag above is raised while the answer is still in the SDK thread. Without this
        // second wait a count of 0 could simply mean that the delivery had not come yet.
        QTRY_VERIFY(idle(object));
        QCOMPARE(changed.count(), emits ? 1 : 0);
        QCOMPARE(object.getValue(), answer);
        QCOMPARE(answered.count(), 1);
        QCOMPARE(object.property("answered").toBool(), true);
    }

    // A binding that has already read the value is not told of the new default, so the default has
    // to be set before QML looks at it.
    void setDefaultValueEmitsNothing() {
        VariantObject object(u"isLocal"_qs, false);
        QSignalSpy changed(&object, &VariantObject::valueChanged);
        object.setDefaultValue(true);
        QCOMPARE(object.getValue(), QVariant(true));
        QCOMPARE(changed.count(), 0);
    }

    // Each emission of the model signal recomputes once, in the SDK thread.
    void eachUpdateRecomputesOnce_data() {
        QTest::addColumn<bool>("answerChanges");
        QTest::newRow("answer changes each time") << true;
        QTest::newRow("answer stays the same") << false;
    }

    void eachUpdateRecomputesOnce() {
        QFETCH(bool, answerChanges);
        auto source = std::make_unique<UpdateSource>();
        // An object can be pushed to another thread but not pulled from it, so the move is made
        // here, where the source was created. From then on it is emitted from and destroyed in the
        // SDK thread.
        source->moveToThread(App::getTavrelThread());
        UpdateSource *sdkSource = source.get();

        VariantObject object(u"haveAccount"_qs);
        std::atomic_int runs{0};
        std::atomic_int runsOutsideSdk{0};
        object.makeRequest([&runs, &runsOutsideSdk, answerChanges]() -> QVariant {
            // Counted here and compared at the end: QVERIFY leaves its function with a bare
            // return, which a callback returning a QVariant cannot have.
            if (QThread::currentThread() != App::getTavrelThread())
                ++runsOutsideSdk;
            const int run = ++runs;
            // The answers are 1, 2, 3 in the first row and 1, 1, 1 in the second.
            return answerChanges ? run : 1;
        });
        object.makeUpdate(sdkSource, &UpdateSource::accountAdded);
        QSignalSpy changed(&object, &VariantObject::valueChanged);
        QSignalSpy answered(&object, &VariantObject::answeredChanged);

        object.requestValue();
        QTRY_COMPARE(runs.load(), 1);
        // The first answer replaces an invalid value, so it is a change in both rows.
        QTRY_COMPARE(changed.count(), 1);
        QTRY_VERIFY(object.isAnswered());

        // Both emissions happen within one job, so the second comes without waiting for the first
        // answer to reach the GUI thread. Neither may be merged away: one requested run plus two
        // updates make 3.
        App::getInstance()->postModelSync([sdkSource]() {
            emit sdkSource->accountAdded(u"sip:a@example.org"_qs);
            emit sdkSource->accountAdded(u"sip:b@example.org"_qs);
        });
        QTRY_COMPARE(runs.load(), 3);
        QTRY_VERIFY(idle(object));
        // With changing answers the value goes from nothing to 1, 2 and 3, three signals; with a
        // constant answer only the step from nothing to 1 is told.
        QCOMPARE(changed.count(), answerChanges ? 3 : 1);
        QCOMPARE(object.getValue(), QVariant(answerChanges ? 3 : 1));
        QCOMPARE(runsOutsideSdk.load(), 0);
        // Answered once and for all: a recomputation shows the previous answer meanwhile.
        QCOMPARE(answered.count(), 1);
        QVERIFY(object.isAnswered());

        // The source must go in its own thread.
        App::getInstance()->postModelSync([&source]() { source.reset(); });
    }

    // QML may destroy the object while the SDK thread still works on its answer: the work
    // finishes, nothing is delivered, and both value objects go once the pending step has run.
    void destroyedWhileComputing_data() {
        QTest::addColumn<bool>("computationStarted");
        QTest::newRow("during the computation") << true;
        QTest::newRow("before the queued computation starts") << false;
    }

    void destroyedWhileComputing() {
        QFETCH(bool, computationStarted);
        // All state used by the callback is shared and captured by value, since the callback runs
        // on after the object is deleted and may even outlast this function when a check fails.
        auto started = std::make_shared<QSemaphore>();
        auto gate = std::make_shared<QSemaphore>();
        auto finished = std::make_shared<std::atomic_bool>(false);
        auto delivered = std::make_shared<std::atomic_int>(0);
        auto coreGone = std::make_shared<std::atomic_bool>(false);
        auto modelGone = std::make_shared<std::atomic_bool>(false);

        auto *object = new VariantObject(u"chatOfCall"_qs, u"none"_qs);
        object->makeRequest([started, gate, finished]() -> QVariant {
            // The first semaphore reports that the computation is under way; the second then holds
            // it there while the object is deleted.
            started->release();
            gate->acquire();
            *finished = true;
            return u"chat-1"_qs;
        });
        SafeObject *core = coreValue(*object);
        // Watches the core half rather than the object, which is gone by the time the answer is
        // ready.
        connect(core, &SafeObject::valueChanged, core, [delivered]() { ++*delivered; }, Qt::DirectConnection);
        // Direct, because a queued call to a receiver that is being destroyed would be dropped
        // along with it.
        connect(core, &QObject::destroyed, core, [coreGone]() { *coreGone = true; }, Qt::DirectConnection);
        connect(modelValue(*object), &QObject::destroyed, modelValue(*object), [modelGone]() { *modelGone = true; },
                Qt::DirectConnection);
        QSignalSpy relayed(object, &VariantObject::valueChanged);
        // A failed check must not leave the SDK thread waiting for ever.
        bool opened = false;
        const auto openOnExit = qScopeGuard([gate, &opened]() {
            if (!opened)
                gate->release();
        });

        {
            std::unique_ptr<SdkGate> sdkBusy;
            // The second row relies on the SdkGate to keep the SDK thread busy until the end of
            // this block, so the request is still queued when the object is deleted.
            if (!computationStarted)
                sdkBusy = std::make_unique<SdkGate>();
            object->requestValue();
            if (computationStarted)
                QVERIFY(started->tryAcquire(1, 10000));
            delete object;
            // The releases are queued as deferred deletes; the locks of the call in flight keep
            // both value objects alive through them.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(!coreGone->load());
            QVERIFY(!modelGone->load());
        }
        // In the second row the computation starts here, after the deletion: a request already
        // posted is carried out even though its object has gone.
        if (!computationStarted)
            QVERIFY(started->tryAcquire(1, 10000));
        gate->release();
        opened = true;

        QTRY_VERIFY(finished->load());
        QTRY_VERIFY(coreGone->load());
        QTRY_VERIFY(modelGone->load());
        // Checked after both halves have gone: from then on nothing is left that could deliver, so
        // a zero is final.
        QCOMPARE(delivered->load(), 0);
        QCOMPARE(relayed.count(), 0);
    }

    // An object answer belongs to the look-up: QML reads the new one after each refresh, the
    // one it replaced is deleted, and the last goes with the look-up. Without an owner each
    // replaced answer stayed allocated for ever.
    void ownedAnswersAreFreedOnReplacement() {
        auto source = std::make_unique<UpdateSource>();
        source->moveToThread(App::getTavrelThread());
        UpdateSource *sdkSource = source.get();
        QThread *gui = QThread::currentThread();
        auto made = std::make_shared<std::atomic_int>(0);
        auto freed = std::make_shared<std::atomic_int>(0);
        auto *object = new VariantObject(u"findFriendByAddress"_qs);
        object->makeRequest([made, freed, gui]() -> QVariant {
            auto *answer = new QObject();
            // The number in the name lets the binding's text tell which answer is on show.
            answer->setObjectName(u"answer %1"_qs.arg(++*made));
            QObject::connect(answer, &QObject::destroyed, [freed]() { ++*freed; });
            // The answer is created in the SDK thread but read by QML in the GUI thread, so it has
            // to change threads before it is handed over, and its present thread must be the one
            // to do it.
            answer->moveToThread(gui);
            return VariantObject::ownedValue(answer);
        });
        object->makeUpdate(sdkSource, &UpdateSource::accountAdded);

        QQmlEngine engine;
        engine.rootContext()->setContextProperty(u"lookup"_qs, object);
        QQmlComponent component(&engine);
        // The conditional covers the time before the first answer, when there is no object to take
        // a name from.
        component.setData("import QtQml\nQtObject { property string seen: lookup.value ? lookup.value.objectName : \"\" }",
                          QUrl());
        std::unique_ptr<QObject> binding(component.create());
        QVERIFY2(binding, qPrintable(component.errorString()));
        QCOMPARE(binding->property("seen").toString(), QString());

        object->requestValue();
        QTRY_COMPARE(binding->property("seen").toString(), u"answer 1"_qs);
        // A QPointer turns null when its object is deleted, which makes it a witness that does not
        // keep the answer alive.
        QPointer<QObject> first = object->getValue().value<QObject *>();
        QVERIFY(first);
        QCOMPARE(first->parent(), nullptr);
        // A parentless object that QML gets to see could otherwise end up owned by the JavaScript
        // engine and be collected while it is on show.
        QCOMPARE(QJSEngine::objectOwnership(first), QJSEngine::CppOwnership);

        App::getInstance()->postModelSync([sdkSource]() { emit sdkSource->accountAdded(u"sip:a@example.org"_qs); });
        QTRY_COMPARE(binding->property("seen").toString(), u"answer 2"_qs);
        QTRY_VERIFY(first.isNull());
        // Exactly one: answer 1 has been replaced and answer 2 is still in use.
        QCOMPARE(freed->load(), 1);
        // A garbage collection leaves the shown answer alone.
        engine.collectGarbage();
        // An object taken by the collector goes through a deferred delete, so flushing those here
        // brings a wrong collection to light before the next checks.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QPointer<QObject> second = object->getValue().value<QObject *>();
        QVERIFY(second);
        QCOMPARE(binding->property("seen").toString(), u"answer 2"_qs);

        // The binding goes first, so that no QML expression refers to the look-up while it is
        // deleted.
        binding.reset();
        delete object;
        QTRY_VERIFY(second.isNull());
        // Two made and two freed: the replaced answer and the last one.
        QCOMPARE(freed->load(), made->load());
        App::getInstance()->postModelSync([&source]() { source.reset(); });
    }

    // An object answer computed for a look-up that QML destroyed meanwhile is never shown and
    // is deleted all the same.
    void ownedAnswerOfADestroyedLookUpIsFreed() {
        auto started = std::make_shared<QSemaphore>();
        auto gate = std::make_shared<QSemaphore>();
        auto freed = std::make_shared<std::atomic_bool>(false);
        QThread *gui = QThread::currentThread();
        auto *object = new VariantObject(u"findLocalAccountByAddress"_qs);
        object->makeRequest([started, gate, freed, gui]() -> QVariant {
            started->release();
            gate->acquire();
            // Created after the gate opens, and so after the look-up was deleted: the answer has
            // no one to be delivered to.
            auto *answer = new QObject();
            QObject::connect(answer, &QObject::destroyed, [freed]() { *freed = true; });
            answer->moveToThread(gui);
            return VariantObject::ownedValue(answer);
        });
        bool opened = false;
        const auto openOnExit = qScopeGuard([gate, &opened]() {
            if (!opened)
                gate->release();
        });
        object->requestValue();
        QVERIFY(started->tryAcquire(1, 10000));
        delete object;
        gate->release();
        opened = true;
        QTRY_VERIFY(freed->load());
    }

    // A model signal after the object is gone computes nothing.
    void updateAfterDestructionIsDropped() {
        auto source = std::make_unique<UpdateSource>();
        source->moveToThread(App::getTavrelThread());
        UpdateSource *sdkSource = source.get();
        auto runs = std::make_shared<std::atomic_int>(0);

        auto *object = new VariantObject(u"haveAccount"_qs);
        // The test never calls requestValue, so any run counted here would come from the signal.
        object->makeRequest([runs]() -> QVariant { return ++*runs; });
        object->makeUpdate(sdkSource, &UpdateSource::accountAdded);
        auto coreGone = std::make_shared<std::atomic_bool>(false);
        SafeObject *core = coreValue(*object);
        connect(core, &QObject::destroyed, core, [coreGone]() { *coreGone = true; }, Qt::DirectConnection);

        delete object;
        // Before and after the value objects are freed.
        App::getInstance()->postModelSync([sdkSource]() { emit sdkSource->accountAdded(u"sip:a@example.org"_qs); });
        // Divides the two cases: the first emission follows the deletion at once, the second comes
        // when the core half is known to be freed.
        QTRY_VERIFY(coreGone->load());
        App::getInstance()->postModelSync([sdkSource]() { emit sdkSource->accountAdded(u"sip:b@example.org"_qs); });
        QCoreApplication::processEvents();
        // An empty synchronous job returns after the jobs queued ahead of it, so a computation
        // started by the signal would have been counted by now.
        App::getInstance()->postModelSync([] {});
        QCOMPARE(runs->load(), 0);

        App::getInstance()->postModelSync([&source]() { source.reset(); });
    }
};

int main(int argc, char *argv[]) {
    // The slots need a running application with an SDK thread, which initTestCase fetches through
    // App::getInstance().
    return runWithApp<TestVariantObject>(argc, argv);
}

#include "tst_VariantObject.moc"
