/*
 * Checks the rules of securitypolicy and accountwireparity on plain SDK address, policy and
 * parameter objects, with no core, SDK thread or shared fixture. Each test builds its own objects,
 * so the tests can run in any order. The parity test runs once per data row, and the row's version
 * decides which set of expectations applies.
 */
#include "model/core/AccountWireParity.h"
#include "model/core/SecurityPolicy.h"

#include <QtTest>

class TestSecurityPolicy : public QObject {
    Q_OBJECT

private slots:
    // Same length and order; only non-TLS entries are replaced, and by clones.
    void tlsAddresses() {
        auto udp = tavrel::Address::parse("sip:a.example;transport=udp");
        auto tls = tavrel::Address::parse("sip:b.example;transport=tls");
        auto tcp = tavrel::Address::parse("sip:c.example;transport=tcp");
        QVERIFY(udp && tls && tcp);
        // The null in second place must come back as null in second place, so four entries in give
        // four out.
        const auto result = securitypolicy::tlsAddresses({udp, nullptr, tls, tcp});
        QCOMPARE(result.size(), size_t(4));
        auto it = result.begin();
        QCOMPARE((*it)->getTransport(), tavrel::TransportType::Tls);
        QCOMPARE((*it)->getDomain(), std::string("a.example"));
        QVERIFY(*it != udp);
        QCOMPARE(udp->getTransport(), tavrel::TransportType::Udp); // the input is not changed
        QVERIFY(!*++it);
        // Pointer comparison: an address already on TLS is handed back as the same object, whereas
        // the UDP one above is a different object.
        QCOMPARE(*++it, tls);
        QCOMPARE((*++it)->getTransport(), tavrel::TransportType::Tls);
    }

    void natTraversal() {
        auto policy = tavrel::NatPolicy::create();
        // A policy fresh from create() already counts as off.
        QVERIFY(securitypolicy::natTraversalIsOff(policy));
        policy->setStunServer("stun.example.org");
        policy->setStunServerUsername("user");
        policy->enableIce(true);
        QVERIFY(!securitypolicy::natTraversalIsOff(policy));
        securitypolicy::disableNatTraversal(policy);
        QVERIFY(securitypolicy::natTraversalIsOff(policy));
        // The username is compared separately, so a leftover credential fails here whatever
        // natTraversalIsOff looks at.
        QCOMPARE(policy->getStunServerUsername(), std::string());
    }

    void wireParity_data() {
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("applied");
        QTest::newRow("0") << 0 << true;
        // 9 and 10 sit on either side of the boundary: 9 is still migrated, 10 is left alone.
        QTest::newRow("9") << 9 << true;
        QTest::newRow("10") << 10 << false;
        QTest::newRow("11") << 11 << false;
    }

    // The version 10 defaults undo the older message-expires parameter and keep the others.
    void wireParity() {
        QFETCH(int, version);
        QFETCH(bool, applied);
        auto params = tavrel::AccountParams::create();
        params->setContactParameters("message-expires=2419200;+sip.instance=abc");
        params->setExpires(600);
        params->enableRtpBundle(true);
        QCOMPARE(accountwireparity::apply(params, version, tavrel::AVPFMode::Disabled), applied);
        if (applied) {
            // From "message-expires=2419200;+sip.instance=abc" the first parameter is dropped, the
            // second stays and reg-id=1 is appended.
            QCOMPARE(params->getContactParameters(), std::string("+sip.instance=abc;reg-id=1"));
            QCOMPARE(params->getContactUriParameters(), std::string("ob"));
            QCOMPARE(params->getExpires(), 300);
            QCOMPARE(params->getAvpfMode(), tavrel::AVPFMode::Disabled);
            QVERIFY(!params->rtpBundleEnabled());
        } else {
            QCOMPARE(params->getContactParameters(), std::string("message-expires=2419200;+sip.instance=abc"));
            QCOMPARE(params->getExpires(), 600);
            QVERIFY(params->rtpBundleEnabled());
        }
    }
};

QTEST_GUILESS_MAIN(TestSecurityPolicy)
#include "tst_SecurityPolicy.moc"
