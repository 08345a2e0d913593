#include "sdk/TestControl.h"
#include "sdk/c/tavrel_call_c.h"
#include "tests/support/SimulatedCallBench.h"
#include "tool/number/OutgoingPrivacy.h"
#include "tool/number/OutgoingPrivacySdk.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace tavrel;

namespace {
using Headers = QList<QPair<QString, QString>>;

// An identity no test call may ever carry on the wire.
const QString kForged = u"\"Boss\" <sip:+15550001111@forged.example>"_s;

// The simulated call bench's alice, who calls the party bob.
struct Line : SimulatedCallBench {
    Line() { bob = TestControl::party(core, "bob"); }

    // What the outgoing-call path does: the caller's custom headers except identity headers,
    // then hiding. Returns the INVITE bob received.
    SipMessage call(const Headers &callerHeaders, bool hide, quint32 mask = 0) {
        params = core->createCallParams(nullptr);
        TavrelCallParams *cParams = toC(params.get());
        for (const auto &[name, value] : callerHeaders) {
            if (!OutgoingPrivacy::isIdentityHeader(name))
                tavrel_call_params_add_custom_header(cParams, name.toUtf8().constData(), value.toUtf8().constData());
        }
        OutgoingPrivacySdk::applyHideMyNumber(cParams, hide);
        OutgoingPrivacySdk::applyPrivacyMask(cParams, mask);
        auto placed = core->inviteAddressWithParams(Address::parse("sip:bob@sip.example.org"), params);
        core->iterate();
        if (!placed || bob->invites().size() != 1)
            return SipMessage::request("NONE", "");
        return bob->invites().front();
    }

    std::shared_ptr<SimulatedCallParty> bob;
    std::shared_ptr<CallParams> params;
};

QStringList values(const std::vector<std::string> &list) {
    QStringList out;
    for (const auto &v : list)
        out << QString::fromStdString(v);
    return out;
}

QString fromUser(const SipMessage &invite) {
    const auto from = Address::parse(invite.header("From"));
    return from ? QString::fromStdString(from->getUsername()) : QString();
}
} // namespace

class TestOutgoingPrivacySdk : public QObject {
    Q_OBJECT
private slots:
    // Hide my number must ask the network to withhold the asserted identity ("Privacy: id")
    // without making the From anonymous, and must not touch the SDK's own privacy setting.
    void hideMyNumberOnTheWire_data() {
        QTest::addColumn<bool>("hide");
        QTest::addColumn<QStringList>("privacy");
        QTest::newRow("hidden") << true << QStringList{u"id"_s};
        QTest::newRow("shown") << false << QStringList();
    }
    void hideMyNumberOnTheWire() {
        QFETCH(bool, hide);
        QFETCH(QStringList, privacy);
        Line line;
        const SipMessage invite = line.call({}, hide);
        QCOMPARE(QString::fromStdString(invite.method()), u"INVITE"_s);
        QCOMPARE(values(invite.headers("Privacy")), privacy);
        QCOMPARE(fromUser(invite), u"alice"_s);
        QCOMPARE(tavrel_call_params_get_privacy(toC(line.params.get())), 0u);
        QCOMPARE(line.params->getCustomHeaders().size(), size_t(hide ? 1 : 0));
    }

    // Identity privacy alone goes as a header; any other mask through the SDK's setting,
    // which for user privacy also makes the From anonymous.
    void privacyMaskOnTheWire_data() {
        QTest::addColumn<quint32>("mask");
        QTest::addColumn<unsigned int>("sdkPrivacy");
        QTest::addColumn<int>("customHeaders");
        QTest::addColumn<QStringList>("privacy");
        QTest::addColumn<QString>("from");
        QTest::newRow("none") << 0u << 0u << 0 << QStringList() << u"alice"_s;
        QTest::newRow("identity alone") << 8u << 0u << 1 << QStringList{u"id"_s} << u"alice"_s;
        QTest::newRow("user and identity") << 9u << 9u << 0 << QStringList{u"user;id"_s} << u"anonymous"_s;
        QTest::newRow("user alone") << 1u << 1u << 0 << QStringList{u"user"_s} << u"anonymous"_s;
    }
    void privacyMaskOnTheWire() {
        QFETCH(quint32, mask);
        QFETCH(unsigned int, sdkPrivacy);
        QFETCH(int, customHeaders);
        QFETCH(QStringList, privacy);
        QFETCH(QString, from);
        Line line;
        const SipMessage invite = line.call({}, false, mask);
        QCOMPARE(tavrel_call_params_get_privacy(toC(line.params.get())), sdkPrivacy);
        QCOMPARE(int(line.params->getCustomHeaders().size()), customHeaders);
        QCOMPARE(values(invite.headers("Privacy")), privacy);
        QCOMPARE(fromUser(invite), from);
    }

    void nullParametersAreIgnored() {
        OutgoingPrivacySdk::applyPrivacyMask(nullptr, 9);
        OutgoingPrivacySdk::applyPrivacyMask(nullptr, 8);
        OutgoingPrivacySdk::applyHideMyNumber(nullptr, true);
        auto params = CallParams::create();
        OutgoingPrivacySdk::applyHideMyNumber(toC(params.get()), false);
        QVERIFY(params->getCustomHeaders().empty());
        QCOMPARE(params->getPrivacy(), 0u);
    }

    // A caller-supplied header must never put another identity on the INVITE nor undo
    // hiding, whatever the spelling of its name.
    void callerHeadersNeverAddIdentity_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("hide");
        const QStringList identityNames = {
            u"From"_s, u"from"_s, u"FROM"_s, u"f"_s, u"F"_s,
            u"P-Asserted-Identity"_s, u"p-asserted-identity"_s, u"P-ASSERTED-IDENTITY"_s,
            u"P-Asserted-identity"_s, u"P-Preferred-Identity"_s, u"p-preferred-identity"_s,
            u"Remote-Party-ID"_s, u"Remote-Party-Id"_s, u"remote-party-id"_s, u"RPID-Privacy"_s,
            u"Identity"_s, u"y"_s, u"Identity-Info"_s, u"n"_s};
        for (const QString &name : identityNames) {
            QTest::addRow("%s, shown", qPrintable(name)) << name << kForged << false;
            QTest::addRow("%s, hidden", qPrintable(name)) << name << kForged << true;
        }
        // "Privacy: none" would undo hiding; without hiding no Privacy header may appear.
        for (const QString &name : {u"Privacy"_s, u"privacy"_s, u"PRIVACY"_s}) {
            QTest::addRow("%s: none, shown", qPrintable(name)) << name << u"none"_s << false;
            QTest::addRow("%s: none, hidden", qPrintable(name)) << name << u"none"_s << true;
        }
    }
    void callerHeadersNeverAddIdentity() {
        QFETCH(QString, name);
        QFETCH(QString, value);
        QFETCH(bool, hide);
        Line line;
        // A harmless header of the same caller still reaches the wire.
        const SipMessage invite = line.call({{name, value}, {u"X-Account"_s, u"42"_s}}, hide);
        QCOMPARE(QString::fromStdString(invite.method()), u"INVITE"_s);
        QCOMPARE(QString::fromStdString(invite.header("X-Account")), u"42"_s);

        const QString wire = QString::fromStdString(invite.toString());
        QVERIFY2(!wire.contains(u"forged.example"_s), qPrintable(wire));
        QCOMPARE(invite.headers("From").size(), size_t(1));
        QCOMPARE(fromUser(invite), u"alice"_s);
        QCOMPARE(values(invite.headers("Privacy")), hide ? QStringList{u"id"_s} : QStringList());
        // (headers("From") counts the compact "f" too.)
        for (const char *identity : {"P-Asserted-Identity", "P-Preferred-Identity", "Remote-Party-ID", "RPID-Privacy",
                                     "Identity", "y", "Identity-Info", "n"})
            QVERIFY2(invite.headers(identity).empty(), identity);
    }

    // The filter must not swallow what is no identity: these reach the called party.
    void otherCallerHeadersReachTheWire_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("X-Account") << u"X-Account"_s;
        QTest::newRow("X-From-Queue") << u"X-From-Queue"_s;
        QTest::newRow("X-Privacy-Note") << u"X-Privacy-Note"_s;
        QTest::newRow("Subject") << u"Subject"_s;
    }
    void otherCallerHeadersReachTheWire() {
        QFETCH(QString, name);
        Line line;
        const SipMessage invite = line.call({{name, u"queue 7"_s}}, true);
        QCOMPARE(values(invite.headers(name.toStdString())), QStringList{u"queue 7"_s});
        QCOMPARE(values(invite.headers("Privacy")), QStringList{u"id"_s});
    }
};

QTEST_GUILESS_MAIN(TestOutgoingPrivacySdk)
#include "tst_OutgoingPrivacySdk.moc"
