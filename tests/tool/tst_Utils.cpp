#include "tool/Utils.h"
#include "tool/thread/SafeObject.h"

#include <QtTest>

class TestUtils : public QObject {
    Q_OBJECT
private slots:
    void makeQObjectPtrForwardsArgumentsWithoutParent() {
        auto object = Utils::makeQObject_ptr<SafeObject>(QVariant(5));
        QVERIFY(object);
        QCOMPARE(object->getValue(), QVariant(5));
        QCOMPARE(object->parent(), nullptr);
    }

    void lastOwnerDefersDeletion() {
        auto object = Utils::makeQObject_ptr<QObject>();
        QPointer<QObject> alive(object.get());
        object.reset();
        // Deleted through the event loop, not in place.
        QVERIFY(alive);
        QTRY_VERIFY(alive.isNull());
    }

    void releasedInAnotherThreadIsDeletedInItsOwn() {
        QThread worker;
        worker.start();
        auto object = Utils::makeQObject_ptr<QObject>();
        object->moveToThread(&worker);
        std::atomic<QThread *> deletedIn{nullptr};
        connect(
            object.get(), &QObject::destroyed, this,
            [&deletedIn]() { deletedIn = QThread::currentThread(); }, Qt::DirectConnection);
        object.reset(); // the last owner lets go in the test thread
        QTRY_COMPARE(deletedIn.load(), &worker);
        worker.quit();
        QVERIFY(worker.wait(5000));
    }

    // The SDK takes UTF-8; a text outside Latin-1 must survive the round trip.
    void sdkStringRoundTrip() {
        const QString text = QStringLiteral("Zo\u00eb \u041c\u0430\u0448\u0430 \U0001F600");
        const std::string sdk = Utils::appStringToCoreString(text);
        QCOMPARE(QByteArray::fromStdString(sdk), text.toUtf8());
        QCOMPARE(Utils::coreStringToAppString(sdk), text);
        QCOMPARE(Utils::coreStringToAppString(std::string()), QString());
    }
};

QTEST_GUILESS_MAIN(TestUtils)

#include "tst_Utils.moc"
