/*
 * Checks how a phone number is grouped for reading and which country a sign-in belongs to. A text
 * of digits goes through the free functions groups and pretty: the first cuts by a list of sizes,
 * the second picks the form from the number and the country of the reader. The plan table behind
 * the national forms is checked for its order, its calling codes and its use from several threads.
 * Country lookup takes the signed-in identity first and falls back to the edge name.
 */
#include "tool/number/NumberPlan.h"
#include "tool/number/RemotePartyFormatter.h"

#include <QtTest>

using namespace Qt::StringLiterals;

// QtTest runs a slot once per row of the slot with the same name plus "_data", and looks columns
// up by the name given to QFETCH. Column names, types and the order of the shifted values must
// therefore change together.
class TestNumberPlan : public QObject {
    Q_OBJECT
private slots:
    void groups_data() {
        QTest::addColumn<QString>("digits");
        QTest::addColumn<QList<qint32>>("sizes");
        QTest::addColumn<QString>("text");
        QTest::newRow("exact") << u"1234567890"_s << QList<qint32>{3, 3, 4} << u"123 456 7890"_s;
        // Digits left after the last size stay together: size 2 takes "30", and the other eight
        // digits form one group.
        QTest::newRow("rest is one group") << u"3012345678"_s << QList<qint32>{2}
                                           << u"30 12345678"_s;
        // Sizes are an upper limit: 4 takes "1234", the next group gets the single "5", and the
        // last size adds neither a group nor a trailing space.
        QTest::newRow("digits run out") << u"12345"_s << QList<qint32>{4, 3, 3} << u"1234 5"_s;
        QTest::newRow("no sizes") << u"12345"_s << QList<qint32>{} << u"12345"_s;
        QTest::newRow("empty digits") << QString() << QList<qint32>{2, 2} << QString();
    }
    void groups() {
        QFETCH(QString, digits);
        QFETCH(QList<qint32>, sizes);
        QFETCH(QString, text);
        // The slot has the same name as the function under test, so without the leading "::" the
        // call would resolve to the slot and not compile.
        QCOMPARE(::groups(digits, sizes), text);
    }

    void pretty_data() {
        QTest::addColumn<QString>("digits");
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("text");
        // The row name is built from digits and country, so a failure names its input. That pair
        // should stay unique among the rows.
        const auto row = [](const char *digits, const char *country, const char *text) {
            QTest::addRow("%s %s", digits, country)
                << QString::fromUtf8(digits) << QString::fromUtf8(country) << QString::fromUtf8(text);
        };
        // North America
        row("+12125551234", "", "+1 212 555 1234");
        row("+12125551234", " us ", "(212) 555-1234");
        // The reader's country decides the form: the same number is written nationally for "us"
        // and "ca" in either case, and internationally for DE or no country.
        row("+12125551234", "DE", "+1 212 555 1234");
        row("+12125551234", "ca", "(212) 555-1234");
        // France
        row("+33612345678", "fr", "06 12 34 56 78");
        row("+33612345678", "", "+33 6 12 34 56 78");
        row("+3361234567", "FR", "+336 123 456 7");  // ten digits: not the French form
        // United Kingdom
        row("+442012345678", "GB", "020 1234 5678");
        row("+447912345678", "", "+44 7912 345678");
        row("+441211234567", "GB", "0121 123 4567");
        row("+441131234567", "GB", "0113 123 4567");
        row("+441234567890", "", "+44 1234 567 890");
        // An incomplete number is still grouped: after the trunk 0, the sizes 4, 3, 3 give "1234"
        // and then "5". With no digits after +44, the next row leaves the 0 alone.
        row("+4412345", "GB", "01234 5");
        row("+44", "GB", "0");
        // National plans of the table
        row("+431234567", "AT", "01 234567");
        row("+43664123456", "", "+43 664 123456");
        // No grouping applies to this Austrian number, yet it is still written nationally, with 0
        // and the digits in one piece. The shorter +43123 below keeps its calling code instead.
        row("+4351212345", "AT", "051212345");
        row("+43123", "AT", "+43 123");
        row("+61412345678", "AU", "0412 345 678");
        row("+61212345678", "AU", "02 1234 5678");
        row("+6121234567", "AU", "+61 21234567");
        row("+41441234567", "CH", "044 123 45 67");
        row("+41800123456", "CH", "0800 123 456");
        row("+493012345678", "DE", "030 12345678");
        row("+4915112345678", "DE", "0151 12345678");
        row("+49221123456", "DE", "0221123456");
        row("+493012345678", "AT", "+49 30 12345678");
        row("+34912345678", "ES", "912 34 56 78");
        row("+34800123456", "ES", "800 123 456");
        // Italian numbers get no added trunk 0: the 0 in "02" is already part of +390212345678.
        // Spain, Poland and Singapore add none either.
        row("+390212345678", "IT", "02 1234 5678");
        row("+393123456789", "IT", "312 345 6789");
        row("+39312345678", "IT", "312345678");
        row("+31612345678", "NL", "06 12345678");
        row("+31201234567", "NL", "020 123 4567");
        row("+31991234567", "NL", "0991 234 567");
        row("+48451234567", "PL", "451 234 567");
        row("+48121234567", "PL", "12 123 45 67");
        row("+48512345678", "PL", "512 345 678");
        row("+6561234567", "", "+65 6123 4567");
        row("+6561234567", "SG", "6123 4567");
        row("+905321234567", "TR", "0532 123 45 67");
        row("+905321234567", "DE", "+90 532 123 45 67");
        // No plan
        row("+8613912345678", "", "+861 391 234 567 8");
        // Five digits are too few for the North American form, so the number falls back to groups
        // of three counted from the plus: "123", then "45".
        row("+12345", "", "+123 45");
        row("+", "", "+");
        row("", "DE", "");
        // National form
        row("2125551234", "CA", "(212) 555-1234");
        row("2125551234", "", "2125551234");
        row("0612345678", "FR", "06 12 34 56 78");
        row("07912345678", "GB", "07912 345678");
        row("02012345678", "gb", "020 1234 5678");
        // National input is regrouped for fewer cases than international input: +441211234567
        // becomes "0121 123 4567" above, while the same number written with 0 stays as typed.
        row("01211234567", "GB", "01211234567");
        row("030123456", "DE", "030123456");
    }
    void pretty() {
        QFETCH(QString, digits);
        QFETCH(QString, country);
        QFETCH(QString, text);
        QCOMPARE(::pretty(digits, country), text);
    }

    // QCOMPARE treats a null and an empty QString as equal, so the empty row of pretty_data cannot
    // tell them apart. isNull() can, and it must hold for null and for empty digits.
    void emptyDigitsGiveNullText() {
        QVERIFY(::pretty(QString(), u"DE"_s).isNull());
        QVERIFY(::pretty(u""_s, QString()).isNull());
    }

    // The table is shared by the favourites' number keys: its order and prefixes matter.
    void nationalPlansAreInTableOrder() {
        const auto plans = RemotePartyFormatter::nationalPlans();
        QStringList countries;
        for (const auto &plan : plans)
            countries << plan.isoCountry;
        QCOMPARE(countries, (QStringList{u"AT"_s, u"AU"_s, u"CH"_s, u"DE"_s, u"ES"_s, u"IT"_s,
                                         u"NL"_s, u"PL"_s, u"SG"_s, u"TR"_s}));
        // No calling code may be the beginning of another; otherwise the plan found for a number
        // would depend on the table order. Comparing addresses skips the pairing of a plan with
        // itself.
        for (const auto &plan : plans) {
            for (const auto &other : plans)
                QVERIFY(&plan == &other || !other.callingCode.startsWith(plan.callingCode));
        }
        const auto &poland = plans.at(7);
        // Index 7 is PL and index 6 is NL in the order checked above, so inserting a country means
        // adjusting both indexes.
        QCOMPARE(poland.rules.first().prefixes, QStringList{u"45"_s});
        QCOMPARE(plans.at(6).rules.at(1).prefixes.size(), 30);
    }

    // Four threads read the table and add its size to one atomic counter. Ten plans times four
    // threads gives 40.
    void nationalPlansFromSeveralThreads() {
        QList<QThread *> threads;
        QAtomicInt sizes = 0;
        for (int i = 0; i < 4; ++i)
            threads << QThread::create([&] { sizes += int(RemotePartyFormatter::nationalPlans().size()); });
        // Threads are started in a loop of their own, after all are created, so that their reads
        // can overlap. The lambdas hold a reference to the local counter, so wait() must come
        // before the slot ends.
        for (QThread *thread : threads)
            thread->start();
        for (QThread *thread : threads) {
            thread->wait();
            delete thread;
        }
        QCOMPARE(sizes.loadRelaxed(), 40);
    }

    // Unlisted is set for a number whose calling code is not known; a name at an unknown edge
    // gives empty fields with unlisted false.
    void signInCountry_data() {
        QTest::addColumn<QString>("identity");
        QTest::addColumn<QString>("edge");
        QTest::addColumn<QString>("callingCode");
        QTest::addColumn<QString>("iso");
        QTest::addColumn<bool>("unlisted");
        QTest::newRow("german number") << u"+4930123456"_s << u"lon"_s << u"49"_s << u"DE"_s << false;
        // Calling code 1 is shared, so the edge chooses the country: "YUL-b" is lowered and loses
        // "-b", which gives CA. With "lon" the next row gives US.
        QTest::newRow("north america on yul") << u"+15145550100"_s << u"YUL-b"_s << u"1"_s << u"CA"_s
                                              << false;
        QTest::newRow("north america elsewhere") << u"+15145550100"_s << u"lon"_s << u"1"_s
                                                 << u"US"_s << false;
        QTest::newRow("unlisted calling code") << u"+8613912345678"_s << u"fra"_s << QString()
                                               << QString() << true;
        QTest::newRow("identity padded") << u" +447912345678 "_s << QString() << u"44"_s << u"GB"_s
                                         << false;
        QTest::newRow("name on fra-a") << u"alice"_s << u" Fra-A "_s << u"49"_s << u"DE"_s << false;
        QTest::newRow("only -a and -b are dropped") << u"alice"_s << u"zrh-c"_s << QString()
                                                    << QString() << false;
        QTest::newRow("zrh-b") << u"alice"_s << u"zrh-b"_s << u"41"_s << u"CH"_s << false;
        // Outer blanks are trimmed, but inner ones mean the identity is no number, so the edge
        // "lon" gives 44 and GB although the text starts with +49.
        QTest::newRow("number with spaces uses edge") << u"+49 30 123"_s << u"lon"_s << u"44"_s
                                                      << u"GB"_s << false;
        QTest::newRow("unknown edge") << u"alice"_s << u"xyz"_s << QString() << QString() << false;
        QTest::newRow("plus alone is no number") << u"+"_s << u"nyc"_s << u"1"_s << u"US"_s << false;
        QTest::newRow("trailing line feed is trimmed") << u"+4930\n"_s << u""_s << u"49"_s
                                                        << u"DE"_s << false;
    }
    void signInCountry() {
        QFETCH(QString, identity);
        QFETCH(QString, edge);
        QFETCH(QString, callingCode);
        QFETCH(QString, iso);
        QFETCH(bool, unlisted);
        const auto result = RemotePartyFormatter::signInCountry(identity, edge);
        QCOMPARE(result.callingCode, callingCode);
        QCOMPARE(result.isoCountry, iso);
        QCOMPARE(result.unlisted, unlisted);
    }
};

QTEST_GUILESS_MAIN(TestNumberPlan)
#include "tst_NumberPlan.moc"
