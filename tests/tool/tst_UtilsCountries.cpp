// The UI facade's country names, with the program's catalogues.
#include "tst_Utils.h"

// Qt Test runs countryName once per row added here. The country column holds plain ints, so rows
// can use bare numbers such as 193 or 2; these follow the numbering of QLocale::Territory and must
// be checked again if that numbering changes.
void TestUtils::countryName_data() {
    QTest::addColumn<QString>("catalogue");
    QTest::addColumn<int>("country");
    QTest::addColumn<QString>("name");
    // Expected names built here come from Qt itself, so a row using them keeps passing when Qt
    // rewords a name. They stand for cases where the facade should give the same English name as
    // Qt.
    const auto platform = [](int c) { return QLocale::territoryToString(QLocale::Territory(c)); };
    // The catalogue id is "AmericanSamoa", without a space, so a facade that merely echoed the id
    // would fail this row. The next row can't show that, because there id and text are the same
    // word.
    QTest::newRow("English text of a catalogue") << u"en"_s << int(QLocale::AmericanSamoa) << u"American Samoa"_s;
    QTest::newRow("English text equal to its id") << u"en"_s << int(QLocale::Afghanistan) << platform(1);
    // The catalogues key this country as "RussianFederation", as the id table in countryCatalogues
    // shows, while 193 must come out as "Russia". In the same way, 64 is keyed as "CzechRepublic"
    // and gives "Tschechien" in German.
    QTest::newRow("older id") << u"en"_s << 193 << u"Russia"_s;
    QTest::newRow("German") << u"de"_s << int(QLocale::Albania) << u"Albanien"_s;
    QTest::newRow("German, older id") << u"de"_s << 64 << u"Tschechien"_s;
    // Zimbabwe ends the id table and Afghanistan begins it, so these rows cover both edges of the
    // lookup.
    QTest::newRow("German, last row") << u"de"_s << int(QLocale::Zimbabwe) << u"Simbabwe"_s;
    QTest::newRow("German, same as English") << u"de"_s << int(QLocale::Afghanistan) << platform(1);
    QTest::newRow("French") << u"fr"_s << int(QLocale::UnitedKingdom) << u"Royaume-Uni"_s;
    QTest::newRow("French, older id") << u"fr"_s << 64 << u"Tchéquie"_s;
    QTest::newRow("French, accents") << u"fr"_s << int(QLocale::SaoTomeAndPrincipe) << u"Sao Tomé-et-Principe"_s;
    QTest::newRow("Dutch") << u"nl"_s << int(QLocale::UnitedStates) << u"Verenigde Staten"_s;
    QTest::newRow("Dutch, older id") << u"nl"_s << 193 << u"Rusland"_s;
    QTest::newRow("Dutch, first row") << u"nl"_s << int(QLocale::Afghanistan) << platform(1);
    // A territory the catalogues have no text for must still get a name, namely Qt's English one,
    // even when the chosen language is Dutch.
    QTest::newRow("Dutch, no row") << u"nl"_s << 2 << platform(2);
    QTest::newRow("no row: 2") << u"en"_s << 2 << platform(2);
    QTest::newRow("no row: 9") << u"en"_s << 9 << platform(9);
    QTest::newRow("no row: 14") << u"en"_s << 14 << platform(14);
    QTest::newRow("any territory") << u"en"_s << 0 << platform(0);
    // The empty catalogue makes the test skip loading, so no translation exists and the name has
    // to come from Qt: territory 5, American Samoa.
    QTest::newRow("no catalogue") << QString() << int(QLocale::AmericanSamoa) << platform(5);
}

void TestUtils::countryName() {
    // QFETCH finds a column by the variable's name and checks its type, so both must match the
    // addColumn calls.
    QFETCH(QString, catalogue);
    QFETCH(int, country);
    QFETCH(QString, name);
    QTranslator translator;
    if (!catalogue.isEmpty()) {
        // A failed load must stop the row here. Otherwise rows whose expected text equals the
        // English name, such as Afghanistan, would pass without any catalogue.
        QVERIFY(translator.load(u":/data/languages/%1.qm"_s.arg(catalogue)));
        // Installing has to come before the facade call, since the lookup goes through the
        // application's installed translators. The application doesn't take ownership; the object
        // stays on this stack frame.
        QCoreApplication::installTranslator(&translator);
    }
    QCOMPARE(Utils::getCountryName(QLocale::Country(country)), name);
    // If nothing was installed, this only returns false. When the comparison above fails, the
    // function returns before this line, and the destructor of QTranslator then uninstalls it, so
    // the next row starts without this catalogue.
    QCoreApplication::removeTranslator(&translator);
}

// A catalogue is checked for completeness only if it has a row here, so a new language needs one.
void TestUtils::countryCatalogues_data() {
    QTest::addColumn<QString>("catalogue");
    QTest::newRow("German") << u"de"_s;
    QTest::newRow("English") << u"en"_s;
    QTest::newRow("French") << u"fr"_s;
    QTest::newRow("Dutch") << u"nl"_s;
}

// Every catalogue names every country of the table: none falls back to the English name
// because its text is missing or unfinished.
void TestUtils::countryCatalogues() {
    QFETCH(QString, catalogue);
    // These are lookup keys, not display names, and must match the catalogues' source texts letter
    // for letter. A misspelt key would be reported as missing even where the translation exists.
    static const char *const ids[] = {
        "Afghanistan", "Albania", "Algeria", "AmericanSamoa", "Andorra", "Angola", "Anguilla",
        "AntiguaAndBarbuda", "Argentina", "Armenia", "Aruba", "Australia", "Austria", "Azerbaijan", "Bahamas",
        "Bahrain", "Bangladesh", "Barbados", "Belarus", "Belgium", "Belize", "Benin", "Bermuda", "Bhutan",
        "Bolivia", "BosniaAndHerzegowina", "Botswana", "Brazil", "Brunei", "Bulgaria", "BurkinaFaso", "Burundi",
        "Cambodia", "Cameroon", "Canada", "CapeVerde", "CaymanIslands", "CentralAfricanRepublic", "Chad",
        "Chile", "China", "Colombia", "Comoros", "PeoplesRepublicOfCongo", "DemocraticRepublicOfCongo",
        "CookIslands", "CostaRica", "Croatia", "Cuba", "Cyprus", "CzechRepublic", "Denmark", "Djibouti",
        "Dominica", "DominicanRepublic", "Ecuador", "Egypt", "ElSalvador", "EquatorialGuinea", "Eritrea",
        "Estonia", "Swaziland", "Ethiopia", "FalklandIslands", "FaroeIslands", "Fiji", "Finland", "France",
        "FrenchGuiana", "FrenchPolynesia", "Gabon", "Gambia", "Georgia", "Germany", "Ghana", "Gibraltar",
        "Greece", "Greenland", "Grenada", "Guadeloupe", "Guam", "Guatemala", "GuineaBissau", "Guinea", "Guyana",
        "Haiti", "Honduras", "HongKong", "Hungary", "Iceland", "India", "Indonesia", "Iran", "Iraq", "Ireland",
        "Israel", "Italy", "IvoryCoast", "Jamaica", "Japan", "Jordan", "Kazakhstan", "Kenya", "Kiribati",
        "Kuwait", "Kyrgyzstan", "Laos", "Latvia", "Lebanon", "Lesotho", "Liberia", "Libya", "Liechtenstein",
        "Lithuania", "Luxembourg", "Macau", "Macedonia", "Madagascar", "Malawi", "Malaysia", "Maldives", "Mali",
        "Malta", "MarshallIslands", "Martinique", "Mauritania", "Mauritius", "Mayotte", "Mexico", "Micronesia",
        "Moldova", "Monaco", "Mongolia", "Montenegro", "Montserrat", "Morocco", "Mozambique", "Myanmar",
        "Namibia", "NauruCountry", "Nepal", "Netherlands", "NewCaledonia", "NewZealand", "Nicaragua", "Nigeria",
        "Niger", "Niue", "NorfolkIsland", "NorthernMarianaIslands", "DemocraticRepublicOfKorea", "Norway",
        "Oman", "Pakistan", "Palau", "PalestinianTerritories", "Panama", "PapuaNewGuinea", "Paraguay", "Peru",
        "Philippines", "Poland", "Portugal", "PuertoRico", "Qatar", "Reunion", "Romania", "RussianFederation",
        "Rwanda", "SaintHelena", "SaintKittsAndNevis", "SaintLucia", "SaintPierreAndMiquelon",
        "SaintVincentAndTheGrenadines", "Samoa", "SanMarino", "SaoTomeAndPrincipe", "SaudiArabia", "Senegal",
        "Serbia", "Seychelles", "SierraLeone", "Singapore", "Slovakia", "Slovenia", "SolomonIslands", "Somalia",
        "SouthAfrica", "RepublicOfKorea", "Spain", "SriLanka", "Sudan", "Suriname", "Sweden", "Switzerland",
        "Syria", "Taiwan", "Tajikistan", "Tanzania", "Thailand", "Togo", "Tokelau", "Tonga",
        "TrinidadAndTobago", "Tunisia", "Turkey", "Turkmenistan", "TurksAndCaicosIslands", "Tuvalu", "Uganda",
        "Ukraine", "UnitedArabEmirates", "UnitedKingdom", "UnitedStates", "Uruguay", "Uzbekistan", "Vanuatu",
        "Venezuela", "Vietnam", "WallisAndFutunaIslands", "Yemen", "Zambia", "Zimbabwe",
    };
    QTranslator translator;
    // The translator is queried directly and never installed, so the application's state stays
    // untouched and no cleanup is needed.
    QVERIFY(translator.load(u":/data/languages/%1.qm"_s.arg(catalogue)));
    QStringList missing;
    for (const char *id : ids) {
        // QTranslator::translate returns an empty string when it has no text, whereas a lookup
        // through the application would fall back to the id and hide the gap. Testing for
        // emptiness also accepts texts equal to their id, such as "Afghanistan" in the English
        // catalogue.
        if (translator.translate("country", id).isEmpty())
            missing << QString::fromLatin1(id);
    }
    // Comparing after the loop lets the whole table be examined; a single gap is enough to fail
    // the row.
    QCOMPARE(missing, QStringList());
}

// The inputs are exact multiples of a unit, and the expected text uses the largest unit that fits:
// 3 * 604800 seconds is 21 days but reads as 3 weeks. Months count 30 days (2592000 seconds) and
// years twelve such months, or 360 days (31104000 seconds).
void TestUtils::catalogueTextsWithCounts_data() {
    QTest::addColumn<QString>("catalogue");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("English %1") << u"en"_s << 172800 << u"2 days"_s;
    // For a count of one the English text is spelled out and contains no digit, so the singular
    // form has to be chosen, not just the number filled in.
    QTest::newRow("English one") << u"en"_s << 86400 << u"one day"_s;
    QTest::newRow("German %n") << u"de"_s << 3 * 604800 << u"3 Wochen"_s;
    QTest::newRow("French %1") << u"fr"_s << 2 * 31104000 << u"2 ans"_s;
    QTest::newRow("Dutch %1") << u"nl"_s << 5 * 2592000 << u"5 maanden"_s;
}

// Some catalogues write the count as %n, others as %1: both come out with the number.
void TestUtils::catalogueTextsWithCounts() {
    QFETCH(QString, catalogue);
    QFETCH(int, seconds);
    QFETCH(QString, text);
    QTranslator translator;
    QVERIFY(translator.load(u":/data/languages/%1.qm"_s.arg(catalogue)));
    QCoreApplication::installTranslator(&translator);
    // If only one placeholder style were filled in, the other would survive in the result: the
    // German row would then read "%n Wochen" instead of "3 Wochen".
    QCOMPARE(Utils::formatElapsedTime(seconds), text);
    QCoreApplication::removeTranslator(&translator);
}
