/*
 * Loads small French and English catalogues into translators built over a test screen directory,
 * then checks both the text returned and the debug lines logged for a missing one. Lookups go
 * straight to one translator, or through QCoreApplication with two installed. Each LogCapture is
 * created after loading and before the first lookup, so its counts cover the lookups alone.
 */
#include "core/translator/DefaultTranslatorCore.h"
#include "tests/support/TestSupport.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// Counted in the captured log. If the translator's wording changes, the rows expecting a line
// fail, but those expecting none would still pass.
const QString Missing = u"Unable to find a translation."_s;
// The test's own screens, in place of the program's module.
const QString Screens = u":/screens"_s;
}

// The translator answers like any catalogue translator and logs what the program's own screens
// lack; English behind the user's language is the fallback.
class TestDefaultTranslatorCore : public QObject {
    Q_OBJECT

private slots:
    // The last matching rule wins, so the default category has to follow the wildcard. Without it
    // the missing-text lines would be filtered out and the counts of 1 and 2 would fall to 0.
    void initTestCase() {
        // Only the program's own debug lines matter here.
        QLoggingCategory::setFilterRules(u"*.debug=false\ndefault.debug=true"_s);
    }

    // Base names of the QML files, without platform variants.
    void knownContexts() {
        // No catalogue is loaded here: the contexts come from the screen directory given to the
        // constructor.
        const DefaultTranslatorCore translator(nullptr, Screens);
        QVERIFY(translator.knownContexts().contains(u"CallScreen"_s));
        QVERIFY(!translator.knownContexts().contains(u"PlatformScreen"_s));
    }

    void lookUp_data() {
        QTest::addColumn<QByteArray>("context");
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("lines");
        QTest::newRow("present") << QByteArray("CallScreen") << QByteArray("save") << u"Enregistrer"_s << 0;
        QTest::newRow("missing in a screen") << QByteArray("CallScreen") << QByteArray("only_english") << QString() << 1;
        // Neither this context nor PlatformScreen is a known one, so a miss there returns nothing
        // and logs nothing.
        QTest::newRow("missing in Qt's own component") << QByteArray("QQuickFileDialog") << QByteArray("Open")
                                                        << QString() << 0;
        QTest::newRow("missing in a platform variant") << QByteArray("PlatformScreen") << QByteArray("save")
                                                       << QString() << 0;
    }

    void lookUp() {
        QFETCH(QByteArray, context);
        QFETCH(QByteArray, source);
        QFETCH(QString, text);
        QFETCH(int, lines);
        DefaultTranslatorCore french(nullptr, Screens);
        QVERIFY(french.load(u"catalogue_fr.qm"_s, u":/test_languages/"_s));
        LogCapture logs;
        QCOMPARE(french.translate(context.constData(), source.constData()), text);
        QCOMPARE(logs.count(QtDebugMsg, Missing), lines);
        // Asked again, as a binding asks on every change: the same answer, the line said once.
        QCOMPARE(french.translate(context.constData(), source.constData()), text);
        // The capture still holds the first lookup's line, so an unchanged count means the second
        // lookup added none.
        QCOMPARE(logs.count(QtDebugMsg, Missing), lines);
        if (lines) {
            QCOMPARE(logs.count(QtDebugMsg, u"(context=%1, label=%2, disambiguation=)"_s.arg(
                                                QString::fromUtf8(context), QString::fromUtf8(source))),
                     1);
        }
    }

    void nullContextIsNotLookedUp() {
        DefaultTranslatorCore french(nullptr, Screens);
        QVERIFY(french.load(u"catalogue_fr.qm"_s, u":/test_languages/"_s));
        LogCapture logs;
        // A null context gives no text even though "save" exists under CallScreen, and it is not
        // reported as missing.
        QCOMPARE(french.translate(nullptr, "save"), QString());
        QCOMPARE(logs.count(QtDebugMsg, Missing), 0);
    }

    void disambiguationIsLogged() {
        DefaultTranslatorCore french(nullptr, Screens);
        QVERIFY(french.load(u"catalogue_fr.qm"_s, u":/test_languages/"_s));
        LogCapture logs;
        QCOMPARE(french.translate("CallScreen", "only_english", "verb"), QString());
        QCOMPARE(logs.count(QtDebugMsg, u"(context=CallScreen, label=only_english, disambiguation=verb)"_s), 1);
    }

    // English installed first, French second: French answers first, English fills its gaps,
    // and an identifier neither has is shown as it is.
    void fallbackThroughInstalledTranslators_data() {
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("lines");
        QTest::newRow("French") << QByteArray("save") << u"Enregistrer"_s << 0;
        QTest::newRow("English fills the gap") << QByteArray("only_english") << u"Only English"_s << 1;
        // Both translators miss and each logs its own line, hence 2. QCoreApplication::translate
        // then returns the source text itself. In the row above only French misses, hence 1.
        QTest::newRow("neither: the identifier") << QByteArray("nowhere") << u"nowhere"_s << 2;
    }

    void fallbackThroughInstalledTranslators() {
        QFETCH(QByteArray, source);
        QFETCH(QString, shown);
        QFETCH(int, lines);
        DefaultTranslatorCore english(nullptr, Screens);
        DefaultTranslatorCore french(nullptr, Screens);
        QVERIFY(english.load(u"catalogue_en.qm"_s, u":/test_languages/"_s));
        QVERIFY(french.load(u"catalogue_fr.qm"_s, u":/test_languages/"_s));
        // Qt asks the translator installed last first, so swapping these two calls would let
        // English answer "save".
        QVERIFY(QCoreApplication::installTranslator(&english));
        QVERIFY(QCoreApplication::installTranslator(&french));
        LogCapture logs;
        QCOMPARE(QCoreApplication::translate("CallScreen", source.constData()), shown);
        QCOMPARE(logs.count(QtDebugMsg, Missing), lines);
        // Installed translators serve the whole application, so they are taken out before the next
        // row installs its own pair.
        QCoreApplication::removeTranslator(&french);
        QCoreApplication::removeTranslator(&english);
    }
};

QTEST_GUILESS_MAIN(TestDefaultTranslatorCore)
#include "tst_DefaultTranslatorCore.moc"
