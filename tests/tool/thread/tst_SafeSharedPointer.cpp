#include "tests/support/TestSupport.h"
#include "tool/thread/SafeSharedPointer.h"

#include <QtTest>
#include <typeinfo>

namespace {
class Probe : public QObject {
    Q_OBJECT
};

// One end owned either way the application owns ends: a QSharedPointer or a std::shared_ptr,
// both releasing through deleteLater.
struct Owned {
    explicit Owned(bool qtKind) {
        auto *object = new Probe;
        alive = object;
        if (qtKind)
            qtOwner = QSharedPointer<Probe>(object, &QObject::deleteLater);
        else
            stdOwner = std::shared_ptr<Probe>(object, [](Probe *p) { p->deleteLater(); });
    }
    SafeSharedPointer<Probe> pointer() const {
        return qtOwner ? SafeSharedPointer<Probe>(qtOwner) : SafeSharedPointer<Probe>(stdOwner);
    }
    void release() {
        qtOwner.reset();
        stdOwner.reset();
    }
    QSharedPointer<Probe> qtOwner;
    std::shared_ptr<Probe> stdOwner;
    QPointer<Probe> alive;
};

void addKinds() {
    QTest::addColumn<bool>("qtKind");
    QTest::newRow("QSharedPointer") << true;
    QTest::newRow("std::shared_ptr") << false;
}

void flushDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
} // namespace

class TestSafeSharedPointer : public QObject {
    Q_OBJECT
private slots:
    void locksHoldTheObjectUntilTheLastUnlock_data() {
        addKinds();
    }

    void locksHoldTheObjectUntilTheLastUnlock() {
        QFETCH(bool, qtKind);
        Owned owned(qtKind);
        SafeSharedPointer<Probe> pointer = owned.pointer();
        QCOMPARE(pointer.lockCount(), 0);
        QCOMPARE(pointer.get(), nullptr); // weak only at rest

        QVERIFY(pointer.lock());
        QCOMPARE(pointer.lockCount(), 1);
        QCOMPARE(pointer.get(), owned.alive.data());
        if (!qtKind)
            QCOMPARE(owned.stdOwner.use_count(), 2);

        // The owner lets go: the lock's strong reference keeps the object, and a further
        // lock succeeds without a new liveness test.
        owned.release();
        flushDeletes();
        QVERIFY(owned.alive);
        QVERIFY(pointer.lock());
        QCOMPARE(pointer.lockCount(), 2);

        pointer.unlock();
        QCOMPARE(pointer.lockCount(), 1);
        flushDeletes();
        QVERIFY(owned.alive);

        pointer.unlock();
        QCOMPARE(pointer.lockCount(), 0);
        QCOMPARE(pointer.get(), nullptr);
        QTRY_VERIFY(owned.alive.isNull());
        QVERIFY(!pointer.lock());
        QCOMPARE(pointer.lockCount(), 0);
    }

    void lastUnlockDropsOnlyTheLockReference_data() {
        addKinds();
    }

    void lastUnlockDropsOnlyTheLockReference() {
        QFETCH(bool, qtKind);
        Owned owned(qtKind);
        SafeSharedPointer<Probe> pointer = owned.pointer();
        QVERIFY(pointer.lock());
        pointer.unlock();
        flushDeletes();
        QVERIFY(owned.alive);
        if (!qtKind)
            QCOMPARE(owned.stdOwner.use_count(), 1);
        // Unlocked again, it no longer keeps the object.
        owned.release();
        QTRY_VERIFY(owned.alive.isNull());
    }

    void lockFailsOnceTheObjectIsGone_data() {
        addKinds();
    }

    void lockFailsOnceTheObjectIsGone() {
        QFETCH(bool, qtKind);
        Owned owned(qtKind);
        SafeSharedPointer<Probe> pointer = owned.pointer();
        owned.release();
        // Gone for the pointer as soon as the last owner let go, before the deferred delete.
        QVERIFY(!pointer.lock());
        QCOMPARE(pointer.lockCount(), 0);
        QTRY_VERIFY(owned.alive.isNull());
        QVERIFY(!pointer.lock());
        QCOMPARE(pointer.get(), nullptr);
    }

    void unlockAtZeroWarnsAndChangesNothing_data() {
        addKinds();
    }

    void unlockAtZeroWarnsAndChangesNothing() {
        QFETCH(bool, qtKind);
        Owned owned(qtKind);
        SafeSharedPointer<Probe> pointer = owned.pointer();
        LogCapture logs;
        pointer.unlock();
        const QString line = u"[SafeConnection] too much unlocking on  \"%1\" pointer"_qs.arg(
            QString::fromLatin1(typeid(Probe).name()));
        QCOMPARE(logs.lines(), QStringList{line});
        QCOMPARE(logs.count(QtWarningMsg, line), 1);
        QCOMPARE(pointer.lockCount(), 0);
        // The count did not go negative: one lock and one unlock balance again.
        QVERIFY(pointer.lock());
        QCOMPARE(pointer.lockCount(), 1);
        pointer.unlock();
        QCOMPARE(pointer.lockCount(), 0);
        QCOMPARE(logs.lines().size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestSafeSharedPointer)

#include "tst_SafeSharedPointer.moc"
