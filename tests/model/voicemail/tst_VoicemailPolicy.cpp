/*
 * Pins down who may use and who may manage the voicemail messages of a scope, and which names may
 * form a scope at all. grantingPolicy() gives an agent the use of messages but not their
 * management. allows() then changes one field per row and asks the policy twice, without and with
 * the manage flag. Matching is exact throughout: another spelling or letter case closes access
 * instead of falling back to a weaker right.
 */
#include "model/voicemail/Policy.h"
#include "model/voicemail/Scope.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
const QString kAccount = QString(64, u'a');

// The campaign under test stands second in the list, so a check that looked only at the first
// entry would fail.
Voicemail::Policy grantingPolicy() {
    Voicemail::Policy policy;
    policy.enabled = true;
    policy.organizationId = u"org-1"_s;
    policy.campaignIds = {u"other"_s, u"camp_2"_s};
    policy.management = u"managers"_s;
    policy.role = u"agent"_s;
    policy.roleForAccount = true;
    return policy;
}
} // namespace

class TestVoicemailPolicy : public QObject {
    Q_OBJECT
private slots:
    // A wrong pattern would let a path separator or a dot into a directory name.
    void identifier_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("ok");
        QTest::newRow("plain") << u"Camp_1-a"_s << true;
        // 128 characters is the longest name accepted; the next row is one over.
        QTest::newRow("128 chars") << QString(128, u'x') << true;
        QTest::newRow("129 chars") << QString(129, u'x') << false;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("space") << u"camp 1"_s << false;
        // The value is judged as it stands, without trimming.
        QTest::newRow("trailing space") << u"camp1 "_s << false;
        QTest::newRow("dot") << u"camp.1"_s << false;
        QTest::newRow("slash") << u"../x"_s << false;
        // Only ASCII letters count, so a pattern that uses Unicode letter classes would be too
        // wide.
        QTest::newRow("non-ascii letter") << u"camp\u00e9"_s << false;
        // In many regular expression dialects a dollar sign also matches before a final newline,
        // so a pattern anchored that way would let this one through.
        QTest::newRow("newline") << u"camp\n"_s << false;
    }
    void identifier() {
        QFETCH(QString, value);
        QFETCH(bool, ok);
        QCOMPARE(Voicemail::Policy::identifier(value), ok);
    }

    // The key names the folder on disk: it must match an independent SHA-256 of the JSON array,
    // differ by letter case and be empty for an invalid scope.
    void scopeKey() {
        const Voicemail::Scope scope{kAccount, u"org-1"_s, u"camp_2"_s};
        QVERIFY(scope.valid());
        // The folder name derives from this digest. A change to the order or form of the hashed
        // array would make folders already on disk unreachable under their old names.
        QCOMPARE(scope.key(), u"3813f8a4c69dfff95da65c2509f64da5a0ab0696016cfe8350db60498e35353d"_s);
        QVERIFY(Voicemail::Scope({kAccount, u"Org-1"_s, u"camp_2"_s}).key() != scope.key());
        QVERIFY(Voicemail::Scope({kAccount, u"org-1"_s, u"Camp_2"_s}).key() != scope.key());
        const Voicemail::Scope noCampaign{kAccount, u"org-1"_s, QString()};
        QVERIFY(!noCampaign.valid());
        QCOMPARE(noCampaign.key(), QString());
        QVERIFY(!Voicemail::Scope().valid());
        // The organisation is held to the same 128-character limit, so one bad part is enough to
        // make the scope invalid.
        QVERIFY(!Voicemail::Scope({kAccount, QString(129, u'o'), u"camp_2"_s}).valid());
    }

    // Each row changes one thing of a policy that grants use but not management.
    void allows_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("use");
        QTest::addColumn<bool>("manage");
        QTest::newRow("agent, managers") << u"role"_s << u"agent"_s << true << false;
        QTest::newRow("team_lead, managers") << u"role"_s << u"team_lead"_s << true << true;
        QTest::newRow("supervisor, managers") << u"role"_s << u"supervisor"_s << true << true;
        // An unknown role loses use as well as management; it is not treated as an agent.
        QTest::newRow("team-lead hyphen") << u"role"_s << u"team-lead"_s << false << false;
        QTest::newRow("empty role") << u"role"_s << QString() << false << false;
        QTest::newRow("agent, agents") << u"management"_s << u"agents"_s << true << true;
        // An unrecognised management value closes everything, including the plain use that an
        // agent otherwise has.
        QTest::newRow("Agents capital") << u"management"_s << u"Agents"_s << false << false;
        QTest::newRow("empty management") << u"management"_s << QString() << false << false;
        QTest::newRow("disabled") << u"enabled"_s << u"false"_s << false << false;
        QTest::newRow("role for other account") << u"roleForAccount"_s << u"false"_s << false << false;
        QTest::newRow("other organisation") << u"organizationId"_s << u"org-2"_s << false << false;
        QTest::newRow("organisation case") << u"organizationId"_s << u"ORG-1"_s << false << false;
        QTest::newRow("campaign not listed") << u"campaignIds"_s << u"other"_s << false << false;
        QTest::newRow("campaign case") << u"campaignIds"_s << u"Camp_2"_s << false << false;
        // The scope's own campaign is in the list, but one malformed entry next to it voids the
        // whole list.
        QTest::newRow("bad entry beside own") << u"campaignIds"_s << u"camp_2,bad one"_s << false << false;
        QTest::newRow("empty list") << u"campaignIds"_s << QString() << false << false;
        QTest::newRow("129 campaigns") << u"campaigns129"_s << QString() << false << false;
        QTest::newRow("128 campaigns") << u"campaigns128"_s << QString() << true << false;
    }
    void allows() {
        QFETCH(QString, change);
        QFETCH(QString, value);
        QFETCH(bool, use);
        QFETCH(bool, manage);
        Voicemail::Policy policy = grantingPolicy();
        if (change == u"role"_s)
            policy.role = value;
        else if (change == u"management"_s)
            policy.management = value;
        else if (change == u"enabled"_s)
            policy.enabled = false;
        else if (change == u"roleForAccount"_s)
            policy.roleForAccount = false;
        else if (change == u"organizationId"_s)
            policy.organizationId = value;
        else if (change == u"campaignIds"_s)
            policy.campaignIds = value.isEmpty() ? QStringList() : value.split(u',');
        else if (change.startsWith(u"campaigns"_s)) {
            // The wanted size is read from the row's name after the 9 letters of "campaigns". For
            // 129 the list becomes camp_2, c1, c2 and so on up to c128, all distinct and valid, so
            // only the length can cause the refusal.
            policy.campaignIds = {u"camp_2"_s};
            while (policy.campaignIds.size() < change.mid(9).toInt())
                policy.campaignIds.append(u"c%1"_s.arg(policy.campaignIds.size()));
        }
        const Voicemail::Scope scope{kAccount, u"org-1"_s, u"camp_2"_s};
        // The second argument asks for management. A row with manage set has use set too, so
        // managing implies using.
        QCOMPARE(policy.allows(scope, false), use);
        QCOMPARE(policy.allows(scope, true), manage);
    }

    void invalidScopeOrDefaultPolicyAllowNothing() {
        Voicemail::Policy policy = grantingPolicy();
        // With this setting the agent may also manage, so both refusals below can only come from
        // the invalid scope.
        policy.management = u"agents"_s;
        const Voicemail::Scope noCampaign{kAccount, u"org-1"_s, QString()};
        QVERIFY(!policy.allows(noCampaign, false));
        QVERIFY(!policy.allows(noCampaign, true));
        // A policy nobody filled in grants nothing, even for a valid scope.
        QVERIFY(!Voicemail::Policy().allows({kAccount, u"org-1"_s, u"camp_2"_s}, false));
    }
};

QTEST_GUILESS_MAIN(TestVoicemailPolicy)
#include "tst_VoicemailPolicy.moc"
