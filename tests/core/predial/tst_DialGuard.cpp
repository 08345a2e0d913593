#include "core/predial/DialGuard.h"
#include "tool/predial/PreDialCache.h"
#include "tool/predial/PreDialGate.h"
#include "core/predial/PreDialCore.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// A gate whose answer the test sets.
class ScriptedGate : public PreDialGate {
public:
    Decision decide(const QString &number) const override {
        asked << number;
        return decision;
    }
    Decision decision = Decision::Allow;
    mutable QStringList asked;
};
} // namespace

// What a screen is told to do with each answer of the gate: only "allow", and "confirm" once
// the user said yes, dial; everything else, a missing gate included, refuses with its text.
class TestDialGuard : public QObject {
    Q_OBJECT

private slots:
    void verdict_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("text");
        QTest::newRow("allow") << u"allow"_s << false << u"dial"_s << QString();
        QTest::newRow("confirm, not yet asked") << u"confirm"_s << false << u"confirm"_s
                                                << u"It is outside calling hours where this number is."_s;
        QTest::newRow("confirm, user said yes") << u"confirm"_s << true << u"dial"_s << QString();
        QTest::newRow("do-not-call") << u"block-dnc"_s << false << u"refuse"_s
                                     << u"Not called: this number is on the do-not-call list."_s;
        QTest::newRow("do-not-call after yes") << u"block-dnc"_s << true << u"refuse"_s
                                               << u"Not called: this number is on the do-not-call list."_s;
        QTest::newRow("outside hours") << u"block-hours"_s << false << u"refuse"_s
                                       << u"Not called: it is outside calling hours there."_s;
        QTest::newRow("checking") << u"checking"_s << false << u"wait"_s << QString();
        QTest::newRow("unverified") << u"block-unverified"_s << false << u"refuse"_s
                                    << u"The number could not be checked against the do-not-call list: the platform is unreachable."_s;
        QTest::newRow("unverified after yes") << u"block-unverified"_s << true << u"refuse"_s
                                              << u"The number could not be checked against the do-not-call list: the platform is unreachable."_s;
        const QString unchecked = u"Not called: the number could not be checked before dialling."_s;
        QTest::newRow("unknown answer") << u"block-later"_s << false << u"refuse"_s << unchecked;
        QTest::newRow("unknown answer after yes") << u"maybe"_s << true << u"refuse"_s << unchecked;
        QTest::newRow("answer in capitals") << u"ALLOW"_s << false << u"refuse"_s << unchecked;
        QTest::newRow("no gate") << QString() << false << u"refuse"_s << unchecked;
    }
    void verdict() {
        QFETCH(QString, answer);
        QFETCH(bool, confirmed);
        QFETCH(QString, action);
        QFETCH(QString, text);
        const QVariantMap verdict = DialGuard::verdict(answer, confirmed);
        QCOMPARE(verdict.value(u"action"_s).toString(), action);
        QCOMPARE(verdict.value(u"answer"_s).toString(), answer);
        // Only a refusal for want of a check offers to ask again.
        QCOMPARE(verdict.value(u"retry"_s).toBool(), answer == u"block-unverified"_s);
        if (action == u"dial" || action == u"wait")
            return;
        QCOMPARE(verdict.value(u"text"_s).toString(), text);
        QCOMPARE(verdict.value(u"title"_s).toString(), action == u"confirm" ? u"Call anyway?"_s : u"Call not placed"_s);
        QCOMPARE(verdict.value(u"acceptText"_s).toString(), u"Call anyway"_s);
        QCOMPARE(verdict.value(u"rejectText"_s).toString(), u"Cancel"_s);
    }

    // A number being checked: "wait", then the decision arrives as decided for the number the
    // guard names, with the reason of a refusal as its text. "Call anyway" on a confirm lets one
    // dial of that number through the gate below the screens; a confirm not yet accepted does
    // not.
    void checkingAndOverride() {
        QDateTime now(QDate(2025, 3, 12), QTime(19, 0), Qt::UTC); // 15:00 in New York
        auto cache = std::make_shared<PreDialCache>([&now] { return now; }, 600000, 200);
        auto gate = std::make_shared<PreDialGate>(cache, [] { return u"US"_s; });
        PreDialCore preDial(gate, nullptr);
        DialGuard guard;
        guard.setPreDial(&preDial);
        QSignalSpy decided(&guard, &DialGuard::decided);
        const QVariantMap waiting = guard.checkNumber(u"(212) 555-0100"_s);
        QCOMPARE(waiting.value(u"action"_s).toString(), u"wait"_s);
        QCOMPARE(guard.numberOf(u"(212) 555-0100"_s, false), u"+12125550100"_s);
        QCOMPARE(guard.numberOf(u"<sip:2125550100@example.org>"_s, true), u"+12125550100"_s);
        QTRY_COMPARE(decided.size(), 1);
        QCOMPARE(decided.at(0).at(0).toString(), u"+12125550100"_s);
        const QVariantMap refused = decided.at(0).at(1).toMap();
        QCOMPARE(refused.value(u"action"_s).toString(), u"refuse"_s);
        QCOMPARE(refused.value(u"retry"_s).toBool(), true);
        QCOMPARE(refused.value(u"text"_s).toString(),
                 u"The number could not be checked against the do-not-call list: the platform is unreachable."_s);

        cache->store(u"+12125550100"_s, R"({"callingHours":{"start":"09:00","end":"12:00"}})", {});
        QCOMPARE(guard.checkNumber(u"2125550100"_s).value(u"action"_s).toString(), u"confirm"_s);
        QVERIFY(!gate->takeOverride(u"+12125550100"_s));
        QCOMPARE(guard.checkNumber(u"2125550100"_s, true).value(u"action"_s).toString(), u"dial"_s);
        QVERIFY(gate->takeOverride(u"+12125550100"_s));
        QVERIFY(!gate->takeOverride(u"+12125550100"_s));
        // A block is never overridden, confirmed or not.
        cache->store(u"+12125550100"_s, R"({"dnc":true})", {});
        QCOMPARE(guard.checkNumber(u"2125550100"_s, true).value(u"action"_s).toString(), u"refuse"_s);
        QVERIFY(!gate->takeOverride(u"+12125550100"_s));
        // No country to place a long number in: refused with the way out as its text.
        PreDialCore noCountry(std::make_shared<PreDialGate>(), nullptr);
        guard.setPreDial(&noCountry);
        const QVariantMap local = guard.checkNumber(u"2125550100"_s);
        QCOMPARE(local.value(u"action"_s).toString(), u"refuse"_s);
        QCOMPARE(local.value(u"text"_s).toString(), u"Dial it with its country code, or set the line's country."_s);
    }

    // The guard asks the application's pre-dial object: a typed number as typed, a stored
    // address by its number; an address without a number is not asked about. Any other object
    // than a pre-dial object counts as none, and none refuses.
    void asksTheGate() {
        auto gate = std::make_shared<ScriptedGate>();
        PreDialCore preDial(gate, nullptr);
        DialGuard guard;
        QSignalSpy changed(&guard, &DialGuard::preDialChanged);
        guard.setPreDial(&preDial);
        guard.setPreDial(&preDial);
        QCOMPARE(changed.count(), 1);

        gate->decision = PreDialGate::Decision::BlockDnc;
        QCOMPARE(guard.checkNumber(u"+1 555 0100"_s).value(u"action"_s).toString(), u"refuse"_s);
        QCOMPARE(guard.checkAddress(u"<sip:+15550100@example.org;user=phone>"_s).value(u"action"_s).toString(),
                 u"refuse"_s);
        QCOMPARE(guard.checkAddress(u"sip:alice@example.org"_s).value(u"action"_s).toString(), u"dial"_s);
        QCOMPARE(gate->asked, (QStringList{u"+1 555 0100"_s, u"+15550100"_s}));

        gate->decision = PreDialGate::Decision::Confirm;
        QCOMPARE(guard.checkNumber(u"5550100"_s).value(u"action"_s).toString(), u"confirm"_s);
        QCOMPARE(guard.checkNumber(u"5550100"_s, true).value(u"action"_s).toString(), u"dial"_s);

        QObject stranger;
        guard.setPreDial(&stranger);
        QVERIFY(!guard.preDial());
        QCOMPARE(guard.checkNumber(u"5550100"_s).value(u"action"_s).toString(), u"refuse"_s);
        QCOMPARE(guard.checkAddress(u"sip:alice@example.org"_s).value(u"action"_s).toString(), u"refuse"_s);
    }
};

QTEST_GUILESS_MAIN(TestDialGuard)
#include "tst_DialGuard.moc"
