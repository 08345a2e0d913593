// The time-zone list: row texts with minutes, the order, the rows found for a zone, a list gone
// before its rows arrive; and, in child processes each with its own TZ, the system zone's row.
#include "core/timezone/TimeZoneProxy.h"

#include <QCoreApplication>
#include <QJSEngine>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
constexpr char kChildZone[] = "TIMEZONE_TEST_EXPECTED_PREFIX";

QString textAt(const QAbstractItemModel &model, int row) {
    return model.data(model.index(row, 0), 0).toString();
}

void waitForRows(const QAbstractItemModel &model) {
    QTRY_VERIFY_WITH_TIMEOUT(model.rowCount() > 0, 30000);
}
} // namespace

class TestTimeZoneList : public QObject {
    Q_OBJECT
private slots:
    void rowTexts_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("Kolkata +5:30") << QByteArray("Asia/Kolkata") << u"(GMT+05:30) India "_s;
        QTest::newRow("Kathmandu +5:45") << QByteArray("Asia/Kathmandu") << u"(GMT+05:45) Nepal "_s;
        QTest::newRow("St Johns -3:30") << QByteArray("America/St_Johns") << u"(GMT\u221203:30) Canada "_s;
        QTest::newRow("Lord Howe +10:30") << QByteArray("Australia/Lord_Howe") << u"(GMT+10:30) Australia "_s;
        QTest::newRow("Berlin +1") << QByteArray("Europe/Berlin") << u"(GMT+01:00) Germany "_s;
        QTest::newRow("Honolulu -10") << QByteArray("Pacific/Honolulu") << u"(GMT\u221210:00) United States "_s;
        QTest::newRow("Reykjavik 0") << QByteArray("Atlantic/Reykjavik") << u"(GMT+00:00) Iceland "_s;
    }
    void rowTexts() {
        QFETCH(QByteArray, zone);
        QFETCH(QString, prefix);
        const TimeZoneModel model{QTimeZone(zone)};
        const QString text = TimeZoneList::rowText(model);
        QVERIFY2(text.startsWith(prefix), qPrintable(text));
        const QString comment = model.getTimeZone().comment();
        QCOMPARE(text, prefix + (comment.isEmpty() ? QString() : u" - "_s + comment));
    }

    void listsEveryZoneInOrder() {
        TimeZoneProxy proxy;
        // Before the task's rows arrive (they come through the event loop): no row, no index.
        QCOMPARE(proxy.getDefaultIndex(), -1);
        waitForRows(proxy);
        int previous = std::numeric_limits<int>::min();
        bool sawHalfHour = false;
        for (int row = 0; row < proxy.rowCount(); ++row) {
            auto *model = proxy.data(proxy.index(row, 0), 1).value<TimeZoneModel *>();
            QVERIFY(model);
            QVERIFY2(model->getCountryName().toUpper() != u"DEFAULT"_s, qPrintable(textAt(proxy, row)));
            QVERIFY2(model->getStandardTimeOffset() >= previous, qPrintable(textAt(proxy, row)));
            previous = model->getStandardTimeOffset();
            sawHalfHour = sawHalfHour || textAt(proxy, row).startsWith(u"(GMT+05:30)"_s);
        }
        QVERIFY(sawHalfHour);
        // The same object on every read, never owned by QML.
        auto *first = proxy.data(proxy.index(0, 0), 1).value<TimeZoneModel *>();
        QCOMPARE(proxy.data(proxy.index(0, 0), 1).value<TimeZoneModel *>(), first);
        QCOMPARE(QJSEngine::objectOwnership(first), QJSEngine::CppOwnership);
        QVERIFY(!proxy.data(proxy.index(proxy.rowCount(), 0), 0).isValid());
    }

    void findsAZonesRow() {
        TimeZoneProxy proxy;
        waitForRows(proxy);
        TimeZoneModel berlin{QTimeZone("Europe/Berlin")};
        const int row = proxy.getIndex(&berlin);
        QCOMPARE(proxy.data(proxy.index(row, 0), 1).value<TimeZoneModel *>()->getTimeZone(), berlin.getTimeZone());
        // A zone the list lacks: the first of its standard offset (it names no territory).
        TimeZoneModel offsetOnly{QTimeZone(5 * 3600 + 30 * 60)};
        const int near = proxy.getIndex(&offsetOnly);
        QVERIFY(textAt(proxy, near).startsWith(u"(GMT+05:30)"_s));
        // Nothing with that offset: row 0.
        TimeZoneModel nowhere{QTimeZone(3 * 3600 + 17 * 60)};
        QCOMPARE(proxy.getIndex(&nowhere), 0);
    }

    // Lists that go while their tasks still build: their rows reach no list, neither the gone
    // ones nor a new list that may sit where a gone one was, which takes its own rows once.
    // Whether a task touched a freed list only the address sanitizer tells.
    void listGoneBeforeItsRows() {
        for (int i = 0; i < 20; ++i)
            delete new TimeZoneProxy();
        // The lists go later than their proxies (deleteLater): now, while their tasks build.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        TimeZoneProxy kept;
        QSignalSpy resets(&kept, &QAbstractItemModel::modelReset);
        QVERIFY(resets.isValid());
        QThreadPool::globalInstance()->waitForDone();
        QTRY_VERIFY(kept.rowCount() > 0);
        QCoreApplication::processEvents();
        QCOMPARE(resets.count(), 1);
    }

    // The system zone's row, each zone in a process of its own.
    void systemZoneRow_data() {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("Europe/Berlin") << u"Europe/Berlin"_s << u"(GMT+01:00) Germany"_s;
        QTest::newRow("Asia/Kolkata") << u"Asia/Kolkata"_s << u"(GMT+05:30) India"_s;
        QTest::newRow("Asia/Kathmandu") << u"Asia/Kathmandu"_s << u"(GMT+05:45) Nepal"_s;
        QTest::newRow("America/St_Johns") << u"America/St_Johns"_s << u"(GMT\u221203:30) Canada"_s;
        QTest::newRow("Australia/Lord_Howe") << u"Australia/Lord_Howe"_s << u"(GMT+10:30) Australia"_s;
        QTest::newRow("UTC") << u"UTC"_s << u"(GMT+00:00)"_s;
    }
    void systemZoneRow() {
        QFETCH(QString, zone);
        QFETCH(QString, prefix);
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"TZ"_s, zone);
        environment.insert(QString::fromLatin1(kChildZone), prefix);
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {u"childDefaultRow"_s});
        QVERIFY(child.waitForFinished(60000));
        QVERIFY2(child.exitCode() == 0, child.readAllStandardOutput().constData());
    }

    // Run by systemZoneRow in a child with its own TZ; passes on its own.
    void childDefaultRow() {
        const QString prefix = qEnvironmentVariable(kChildZone);
        if (prefix.isEmpty())
            QSKIP("run by systemZoneRow");
        TimeZoneProxy proxy;
        waitForRows(proxy);
        const QString text = textAt(proxy, proxy.getDefaultIndex());
        QVERIFY2(text.startsWith(prefix), qPrintable(text));
    }
};

QTEST_GUILESS_MAIN(TestTimeZoneList)
#include "tst_TimeZoneList.moc"
