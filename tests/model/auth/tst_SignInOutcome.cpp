// The shared sign-in vocabulary: failure classes and their order, the fixed screen texts and
// the pin wrapper's order of calls.
#include "model/auth/SignInOutcome.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestSignInOutcome : public QObject {
    Q_OBJECT
private slots:
    // A wrong class shows a wrong text: credentials beat every TLS word, the TLS words are
    // matched without case, and anything else is Other.
    void classify_data() {
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("text");
        QTest::addColumn<SignInFailure>("expected");
        QTest::newRow("handshake in capitals") << false << u"TLS HANDSHAKE failed"_s << SignInFailure::Tls;
        QTest::newRow("refused beats tls") << true << u"TLS HANDSHAKE failed"_s << SignInFailure::Credentials;
        QTest::newRow("empty") << false << QString() << SignInFailure::Other;
        QTest::newRow("certificate") << false << u"bad Certificate"_s << SignInFailure::Tls;
        QTest::newRow("ssl") << false << u"SSL error"_s << SignInFailure::Tls;
        QTest::newRow("x509") << false << u"X509 chain"_s << SignInFailure::Tls;
        QTest::newRow("verify") << false << u"could not Verify"_s << SignInFailure::Tls;
        QTest::newRow("pin rejection suffix") << false << u"io error [certificate rejected by SPKI pin check]"_s
                                              << SignInFailure::Tls;
        QTest::newRow("timeout") << false << u"Request Timeout"_s << SignInFailure::Other;
        QTest::newRow("refused empty") << true << QString() << SignInFailure::Credentials;
    }
    void classify() {
        QFETCH(bool, refused);
        QFETCH(QString, text);
        QFETCH(SignInFailure, expected);
        QCOMPARE(classifySignInFailure(refused, text), expected);
    }

    // The worst failure of several lines decides the text: rank order, the first argument on a
    // tie, and a value outside the enumeration ranking lowest.
    void worse_data() {
        QTest::addColumn<int>("a");
        QTest::addColumn<int>("b");
        QTest::addColumn<int>("expected");
        QTest::newRow("tls credentials") << 2 << 0 << 0;
        QTest::newRow("credentials secret") << 0 << 3 << 3;
        QTest::newRow("other outside") << 1 << 42 << 1;
        QTest::newRow("outside other") << 42 << 1 << 42;
        QTest::newRow("outside tls") << 42 << 2 << 2;
        QTest::newRow("secret credentials") << 3 << 0 << 3;
        QTest::newRow("other tls") << 1 << 2 << 2;
    }
    void worse() {
        QFETCH(int, a);
        QFETCH(int, b);
        QFETCH(int, expected);
        QCOMPARE(int(worseFailure(SignInFailure(a), SignInFailure(b))), expected);
    }

    // The screen compares these texts byte for byte: ASCII apostrophe, one ellipsis character.
    void texts_data() {
        QTest::addColumn<int>("failure");
        QTest::addColumn<bool>("online");
        QTest::addColumn<QString>("text");
        const QString retrying = u"Can't connect right now, retrying"_s + QChar(0x2026);
        QTest::newRow("credentials online") << 0 << true << u"Username or password is wrong."_s;
        QTest::newRow("credentials offline") << 0 << false << u"Username or password is wrong."_s;
        QTest::newRow("other online") << 1 << true << retrying;
        QTest::newRow("tls offline") << 2 << false << u"No internet connection."_s;
        QTest::newRow("secret online") << 3 << true << retrying;
    }
    void texts() {
        QFETCH(int, failure);
        QFETCH(bool, online);
        QFETCH(QString, text);
        QCOMPARE(presentedSignInText(presentSignIn(SignInFailure(failure), online)), text);
        if (online)
            QCOMPARE(signInFailureText(SignInFailure(failure)), text);
    }

    void fixedTexts() {
        QCOMPARE(presentedSignInText(PresentedSignIn(3)), QString());
        QCOMPARE(presentedSignInText(PresentedSignIn(-1)), QString());
        QCOMPARE(lineCredentialErrorText(), u"Username or password is wrong."_s);
        QVERIFY(signInSuccessNotice().isEmpty());
        QCOMPARE(presentedSignInText(PresentedSignIn::Retrying).toUtf8(),
                 QByteArray("Can't connect right now, retrying\xE2\x80\xA6"));
    }

    // The offline check tells the user "No internet connection." and stops failover, so only a
    // disconnected or local-only machine is offline; no network information backend (a report
    // of no value) must not make a connected machine look offline.
    void localOnline_data() {
        QTest::addColumn<bool>("backend");
        QTest::addColumn<QNetworkInformation::Reachability>("reachability");
        QTest::addColumn<bool>("online");
        using R = QNetworkInformation::Reachability;
        QTest::newRow("no backend") << false << R::Unknown << true;
        QTest::newRow("unknown") << true << R::Unknown << true;
        QTest::newRow("disconnected") << true << R::Disconnected << false;
        QTest::newRow("local only") << true << R::Local << false;
        QTest::newRow("site") << true << R::Site << true;
        QTest::newRow("online") << true << R::Online << true;
    }
    void localOnline() {
        QFETCH(bool, backend);
        QFETCH(QNetworkInformation::Reachability, reachability);
        QFETCH(bool, online);
        const std::optional<QNetworkInformation::Reachability> report =
            backend ? std::optional(reachability) : std::nullopt;
        QCOMPARE(localOnlineFrom(report), online);
        // The check every sign-in road and the edge service ask reads the installed reader.
        int reads = 0;
        setNetworkReachabilityReader([&reads, report] {
            ++reads;
            return report;
        });
        QCOMPARE(signInLocalOnline(), online);
        QCOMPARE(reads, 1);
        setNetworkReachabilityReader({});
        QCOMPARE(reads, 1);
    }

    // Only the ends are trimmed: a password with blanks inside keeps them.
    void trimSecret_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("inside") << u" a b "_s << u"a b"_s;
        QTest::newRow("tabs") << u"\tpw\n"_s << u"pw"_s;
        QTest::newRow("blank") << u"   "_s << QString();
    }
    void trimSecret() {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QCOMPARE(trimSignInSecret(typed), kept);
    }

    // Pins must be armed before the sign-in starts and put back whenever it does not start;
    // an edge whose only pin is the placeholder never arms anything.
    void pins_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QStringList>("pins");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("signInResult"); // -1: no sign-in function
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("calls");
        const QStringList pin{u"AAAA"_s};
        QTest::newRow("started") << u"edge.test"_s << 5061 << pin << true << 1 << true
                                 << QStringList{u"reset"_s, u"expect edge.test"_s, u"signIn"_s};
        QTest::newRow("placeholder pin") << u"edge.test"_s << 5061 << QStringList{u"-"_s} << true << 1 << false
                                         << QStringList{u"restore"_s};
        QTest::newRow("sign-in refused") << u"edge.test"_s << 5061 << pin << true << 0 << false
                                         << QStringList{u"reset"_s, u"expect edge.test"_s, u"signIn"_s, u"restore"_s};
        QTest::newRow("no function") << u"edge.test"_s << 5061 << pin << true << -1 << false
                                     << QStringList{u"reset"_s, u"expect edge.test"_s, u"restore"_s};
        QTest::newRow("no host") << QString() << 5061 << pin << true << 1 << false << QStringList{u"restore"_s};
        QTest::newRow("port zero") << u"edge.test"_s << 0 << pin << true << 1 << false << QStringList{u"restore"_s};
        QTest::newRow("not valid") << u"edge.test"_s << 5061 << pin << false << 1 << false << QStringList{u"restore"_s};
    }
    void pins() {
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QStringList, pins);
        QFETCH(bool, enabled);
        QFETCH(int, signInResult);
        QFETCH(bool, result);
        QFETCH(QStringList, calls);
        Edge edge;
        edge.host = host;
        edge.port = quint16(port);
        edge.pins = pins;
        edge.enabled = enabled;
        QStringList seen;
        SignInPinPorts ports{[&] { seen << u"reset"_s; }, [&](const Edge &e) { seen << u"expect "_s + e.host; },
                             [&] { seen << u"restore"_s; }};
        std::function<bool()> signIn;
        if (signInResult >= 0)
            signIn = [&] {
                seen << u"signIn"_s;
                return signInResult == 1;
            };
        QCOMPARE(runSignInWithPins(edge, ports, signIn), result);
        QCOMPARE(seen, calls);
    }

};

QTEST_GUILESS_MAIN(TestSignInOutcome)
#include "tst_SignInOutcome.moc"
