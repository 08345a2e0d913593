/*
 * Checks the decisions taken before a call that hides the caller's number, without placing a call.
 * They cover the privacy mask to ask for, the custom headers that count as stating an identity,
 * and whether the call's options or the default decide on hiding. The header check acts as a
 * filter on names supplied by the caller, so its rows cover both what must be caught and what must
 * pass.
 */
#include "tool/number/OutgoingPrivacy.h"

#include <QtTest>

using namespace Qt::StringLiterals;

class TestOutgoingPrivacy : public QObject {
    Q_OBJECT
private slots:
    // A wrong mask would send "user;id" (anonymous From) where only "id" is meant, or nothing.
    void hideMask() {
        QCOMPARE(OutgoingPrivacy::hideMask(false), 8u);
        // The mask is a set of bits: 9 is the 8 of the line above plus 1, so passing true adds
        // user privacy to identity privacy.
        QCOMPARE(OutgoingPrivacy::hideMask(true), 9u);
    }

    // Header names in SIP ignore case, and some have a one-letter compact form, so each spelling
    // that a SIP stack reads as the same header must be caught. A missed spelling would let a
    // caller's header through.
    void isIdentityHeader_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("identity");
        QTest::newRow("From") << u"From"_s << true;
        QTest::newRow("from lower case") << u"from"_s << true;
        QTest::newRow("FROM upper case") << u"FROM"_s << true;
        QTest::newRow("compact f") << u"f"_s << true;
        QTest::newRow("compact F") << u"F"_s << true;
        // Blanks and tabs around the name are cut before the comparison; without that, padding
        // would be enough to pass the filter.
        QTest::newRow("P-Asserted-Identity with spaces") << u" P-Asserted-Identity "_s << true;
        QTest::newRow("p-asserted-identity") << u"p-asserted-identity"_s << true;
        QTest::newRow("P-ASSERTED-IDENTITY") << u"P-ASSERTED-IDENTITY"_s << true;
        QTest::newRow("P-Asserted-identity with tab") << u"\tP-Asserted-identity"_s << true;
        QTest::newRow("P-Preferred-Identity") << u"P-Preferred-Identity"_s << true;
        QTest::newRow("p-preferred-IDENTITY") << u"p-preferred-IDENTITY"_s << true;
        QTest::newRow("Remote-Party-ID") << u"Remote-Party-ID"_s << true;
        QTest::newRow("Remote-Party-Id") << u"Remote-Party-Id"_s << true;
        QTest::newRow("remote-party-id") << u"remote-party-id"_s << true;
        QTest::newRow("RPID-Privacy") << u"RPID-Privacy"_s << true;
        QTest::newRow("Privacy") << u"Privacy"_s << true;
        QTest::newRow("PRIVACY") << u"PRIVACY"_s << true;
        QTest::newRow("Identity") << u"Identity"_s << true;
        QTest::newRow("compact y") << u"y"_s << true;
        QTest::newRow("Identity-Info") << u"Identity-Info"_s << true;
        QTest::newRow("compact n") << u"N"_s << true;
        QTest::newRow("To") << u"To"_s << false;
        // Single letters are not refused as such: f, y and n stand for identity headers, while t
        // is the compact form of To.
        QTest::newRow("compact t") << u"t"_s << false;
        QTest::newRow("Contact") << u"Contact"_s << false;
        QTest::newRow("X-Account") << u"X-Account"_s << false;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("blank") << u"   "_s << false;
        // Substring matches would refuse harmless application headers.
        QTest::newRow("X-From-Queue") << u"X-From-Queue"_s << false;
        QTest::newRow("X-Privacy-Note") << u"X-Privacy-Note"_s << false;
        QTest::newRow("P-Asserted-Identity-X") << u"P-Asserted-Identity-X"_s << false;
    }
    void isIdentityHeader() {
        QFETCH(QString, name);
        QFETCH(bool, identity);
        QCOMPARE(OutgoingPrivacy::isIdentityHeader(name), identity);
    }

    // A stored bool under the exact key wins; otherwise the default decides. Where the option must
    // be ignored, the default is the opposite of what a loose reading would give, so a wrong
    // reading fails.
    void hideRequested_data() {
        QTest::addColumn<QVariantMap>("options");
        QTest::addColumn<bool>("defaultValue");
        QTest::addColumn<bool>("hide");
        QTest::newRow("option true over default false")
            << QVariantMap{{u"hideMyNumber"_s, true}} << false << true;
        QTest::newRow("option false over default true")
            << QVariantMap{{u"hideMyNumber"_s, false}} << true << false;
        // QVariant::toBool() would turn the text "true" into true. Expecting the default false
        // shows that the stored type is checked before the value.
        QTest::newRow("text true is no bool") << QVariantMap{{u"hideMyNumber"_s, u"true"_s}} << false << false;
        QTest::newRow("text false is no bool") << QVariantMap{{u"hideMyNumber"_s, u"false"_s}} << true << true;
        QTest::newRow("number 1 is no bool") << QVariantMap{{u"hideMyNumber"_s, 1}} << false << false;
        // A key that is present with a null value counts as no answer: toBool() would give false
        // here, but the default true stands.
        QTest::newRow("null variant") << QVariantMap{{u"hideMyNumber"_s, QVariant()}} << true << true;
        QTest::newRow("empty map, default true") << QVariantMap() << true << true;
        QTest::newRow("empty map, default false") << QVariantMap() << false << false;
        // Map keys are compared with case, so "hidemynumber" is a different option and its true
        // has no effect.
        QTest::newRow("other key only") << QVariantMap{{u"hidemynumber"_s, true}} << false << false;
    }
    void hideRequested() {
        QFETCH(QVariantMap, options);
        QFETCH(bool, defaultValue);
        QFETCH(bool, hide);
        QCOMPARE(OutgoingPrivacy::hideRequested(options, defaultValue), hide);
    }
};

QTEST_GUILESS_MAIN(TestOutgoingPrivacy)
#include "tst_OutgoingPrivacy.moc"
