#include "app/App.h"
#include "core/phonenumber/PhoneNumber.h"
#include "core/phonenumber/PhoneNumberList.h"
#include "core/phonenumber/PhoneNumberProxy.h"
#include "tests/support/AppProgram.h"
#include "tests/support/CoreModelFixture.h"

#include <QAbstractItemModelTester>
#include <QtTest>

using namespace Qt::StringLiterals;

// The dial plans of the SDK as the country-code picker sees them, fetched in the real SDK thread.
class TestPhoneNumberProxy : public QObject, private CoreModelFixture {
    Q_OBJECT

private:
    static QStringList countries(const PhoneNumberProxy &proxy) {
        QStringList names;
        for (int row = 0; row < proxy.getCount(); ++row)
            names << qobject_cast<PhoneNumber *>(proxy.getAt(row).value<QObject *>())->getCountry();
        return names;
    }
    static QString countryAt(const PhoneNumberProxy &proxy, int row) {
        auto *number = qobject_cast<PhoneNumber *>(proxy.getAt(row).value<QObject *>());
        return number ? number->getCountry() : QString();
    }

private slots:
    void initTestCase() { QVERIFY(createCoreModel(u"ruruphonenumbers"_s, "[ui]\nrc_version=10\n")); }

    void cleanupTestCase() {
        stopCoreModel();
        App::getInstance()->clean();
    }

    // Before the plans arrive the view is empty and no code is found; then every plan is there,
    // sorted by country, each with the SDK's values.
    void plansArriveSortedByCountry() {
        PhoneNumberProxy proxy;
        // Role 0 holds the item object, not a text: the tester's display check only warns.
        QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Warning);
        QCOMPARE(proxy.getCount(), 0);
        QCOMPARE(proxy.findIndexByCountryCallingCode(u"33"_s), -1);
        QTRY_VERIFY(proxy.getCount() > 0);

        const QStringList names = countries(proxy);
        QStringList sorted = names;
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(names, sorted);
        QVERIFY(names.contains(u"France"_s));

        auto *france = qobject_cast<PhoneNumber *>(proxy.getAt(names.indexOf(u"France"_s)).value<QObject *>());
        QVERIFY(france);
        QCOMPARE(france->thread(), QThread::currentThread());
        QCOMPARE(france->getCountryCallingCode(), u"33"_s);
        QCOMPARE(france->getIsoCountryCode(), u"FR"_s);
        QCOMPARE(france->getInternationalCallPrefix(), u"00"_s);
        QCOMPARE(france->getNationalNumberLength(), 9);
        QCOMPARE(france->getFlag(), u"🇫🇷"_s);
        QCOMPARE(france->property("country").toString(), u"France"_s);
    }

    void filter_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected"); // empty: every row
        QTest::newRow("empty") << QString() << QStringList();
        QTest::newRow("star") << u"*"_s << QStringList();
        QTest::newRow("name, any case") << u"fr"_s << QStringList{u"France"_s};
        QTest::newRow("calling code") << u"33"_s << QStringList{u"France"_s};
        QTest::newRow("digit in codes") << u"7"_s << QStringList{u"Kazakhstan"_s, u"Norway"_s, u"Russian Federation"_s};
        QTest::newRow("regular expression taken literally") << u"("_s << QStringList{u"<none>"_s};
        QTest::newRow("dot taken literally") << u"."_s << QStringList{u"<none>"_s};
    }
    void filter() {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        PhoneNumberProxy proxy;
        QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Warning);
        QTRY_VERIFY(proxy.getCount() > 0);
        const int all = proxy.getCount();
        proxy.setFilterText(text);
        if (expected.isEmpty())
            QCOMPARE(proxy.getCount(), all);
        else if (expected == QStringList{u"<none>"_s})
            QCOMPARE(proxy.getCount(), 0);
        else
            QCOMPARE(countries(proxy), expected);
    }

    // The first plan of a calling code in the SDK's order, mapped to the view; only exact codes.
    void findIndexByCountryCallingCode() {
        PhoneNumberProxy proxy;
        QTRY_VERIFY(proxy.getCount() > 0);
        QCOMPARE(countryAt(proxy, proxy.findIndexByCountryCallingCode(u"33"_s)), u"France"_s);
        QCOMPARE(countryAt(proxy, proxy.findIndexByCountryCallingCode(u"1"_s)), u"Canada"_s);
        QCOMPARE(countryAt(proxy, proxy.findIndexByCountryCallingCode(u"7"_s)), u"Kazakhstan"_s);
        QCOMPARE(proxy.findIndexByCountryCallingCode(u"+33"_s), -1);
        QCOMPARE(proxy.findIndexByCountryCallingCode(QString()), -1);
        QCOMPARE(proxy.findIndexByCountryCallingCode(u"999"_s), -1);
        // Hidden by the filter: not found.
        proxy.setFilterText(u"Germ"_s);
        QCOMPARE(proxy.findIndexByCountryCallingCode(u"33"_s), -1);
        QCOMPARE(proxy.findIndexByCountryCallingCode(u"49"_s), 0);
    }

    // A list gone before its plans come back is not touched.
    void listGoneBeforeThePlansArrive() {
        {
            auto list = PhoneNumberList::create();
            QVERIFY(list);
        }
        // The job and the answer run and find nothing to fill.
        inSdk([] {});
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto list = PhoneNumberList::create();
        QTRY_VERIFY(list->rowCount() > 0);
    }
};

int main(int argc, char *argv[]) {
    return runWithApp<TestPhoneNumberProxy>(argc, argv);
}

#include "tst_PhoneNumberProxy.moc"
