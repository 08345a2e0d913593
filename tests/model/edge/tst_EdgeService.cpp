#include "app/App.h"
#include "core/edge/EdgeStatusCore.h"
#include "model/edge/EdgeListStore.h"
#include "model/edge/EdgeService.h"
#include "model/edge/EdgeTlsPinning.h"
#include "tests/support/AppProgram.h"
#include "tests/support/CoreModelFixture.h"

#include "sdk/Config.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
const QString kPinEu = QString::fromLatin1(QByteArray(32, '\x11').toBase64());
const QString kPinUs = QString::fromLatin1(QByteArray(32, '\x22').toBase64());

// Host names under .invalid never resolve, so every probe of this list fails at once.
QByteArray edgeList(int version) {
    return u"{\"version\":%1,\"edges\":["
           "{\"code\":\"eu1\",\"name\":\"Madrid A\",\"host\":\"edge-eu1.invalid\",\"port\":5061,\"spki_sha256\":[\"%2\"]},"
           "{\"code\":\"us1\",\"name\":\"Lyon B\",\"host\":\"edge-us1.invalid\",\"port\":5061,\"fallback_port\":5071,"
           "\"spki_sha256\":[\"%3\"]},"
           "{\"code\":\"zz\",\"name\":\"Oslo\",\"host\":\"edge-zz.invalid\",\"port\":5061,\"spki_sha256\":[\"-\"]}]}"_s
        .arg(version)
        .arg(kPinEu, kPinUs)
        .toUtf8();
}

const QByteArray kProfile = "[proxy_0]\nreg_identity=sip:alice@example.com\n"
                            "reg_proxy=sip:edge-eu1.invalid:5061;transport=tls\n"
                            "reg_route=sip:edge-eu1.invalid:5061;transport=tls\nreg_sendregister=0\n"
                            "[edges]\nselection_mode=manual\npinned_code=us1\n"
                            "[ui]\nrc_version=10\n";
} // namespace

// The edge service over the real core owner in the application's SDK thread: start-up from
// the configuration, pin state, publication to the status object, the sign-in selection with
// its offer, and the picker requests.
class TestEdgeService : public QObject, private CoreModelFixture {
    Q_OBJECT

    QTemporaryDir m_dir;
    EdgeStatusCore m_status; // GUI thread
    EdgeListStore *m_store = nullptr; // SDK thread
    EdgeService *m_service = nullptr; // SDK thread

    struct Answers {
        QList<std::optional<Edge>> list;
    };
    std::shared_ptr<Answers> m_answers = std::make_shared<Answers>();

    // The answers so far, read in the SDK thread that writes them.
    QList<std::optional<Edge>> answers() {
        return inSdk([this] { return m_answers->list; });
    }
    void clearAnswers() {
        inSdk([this] { m_answers->list.clear(); });
    }
    void selectForSignIn() {
        const auto answers = m_answers;
        inSdk([answers] { EdgeService::selectForSignIn([answers](std::optional<Edge> e) { answers->list << e; }); });
        waitSdkIdle();
    }
    // The scan that start and every list change begin is over (no host resolves).
    void waitScanDone() {
        QTRY_VERIFY_WITH_TIMEOUT(inSdk([this] { return !m_service->manager().picker().scanning(); }), 20000);
        waitSdkIdle();
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        QFile shipped(m_dir.filePath(u"edges.json"_s));
        QVERIFY(shipped.open(QIODevice::WriteOnly));
        shipped.write(edgeList(1));
        shipped.close();
        QVERIFY(createCoreModel(u"ruruapp"_s, kProfile));
        const QString path = shipped.fileName();
        inSdk([this, path] {
            m_store = new EdgeListStore(path, QString(), nullptr);
            m_store->load();
            EdgeService::setEdgeListStoreForTests(m_store);
        });
        QVERIFY(startCoreModel());
        inSdk([this] {
            m_service = new EdgeService(&m_status);
            m_service->start();
        });
        waitScanDone();
    }

    void cleanupTestCase() {
        inSdk([this] {
            delete m_service;
            EdgeService::setEdgeListStoreForTests(nullptr);
            delete m_store;
        });
        stopCoreModel();
    }

    void cleanup() { waitSdkIdle(); }

    // The saved manual choice is restored; the account's endpoint is pinned at start-up.
    void startUp() {
        QVERIFY(inSdk([this] { return m_service->manager().picker().manual(); }));
        QCOMPARE(inSdk([this] { return m_service->manager().picker().pinnedCode(); }), u"us1"_s);
        QVERIFY(!inSdk([this] { return m_service->manager().automaticSelection(); }));
        const EdgeTlsPinning::ExpectedPeer peer = EdgeTlsPinning::expectedPeer();
        QCOMPARE(peer.host, u"edge-eu1.invalid"_s);
        QCOMPARE(int(peer.port), 5061);
        QCOMPARE(peer.pins, QStringList{kPinEu});
        // Published: the pinned edge is unreachable, the current one is known.
        QTRY_COMPARE(m_status.serverSummary(), u"Lyon · Unreachable"_s);
        QVERIFY(!m_status.scanning());
        QCOMPARE(m_status.serverRows().size(), 3);
        QTRY_COMPARE(m_status.currentEdgeName(), u"Madrid"_s);
        QVERIFY(m_status.encrypted());
        QCOMPARE(m_status.edgeNames(), (QStringList{u"Madrid"_s, u"Lyon"_s, u"Oslo"_s}));
        QCOMPARE(m_status.selectedEdgeName(), u"Madrid"_s);
    }

    void staticLookups() {
        QVERIFY(inSdk([] { return !EdgeService::provisionedEdge(u"Nowhere"_s).has_value(); }));
        QCOMPARE(inSdk([] { return EdgeService::provisionedEdge(u"Lyon B"_s)->code; }), u"us1"_s);
        inSdk([] { EdgeService::rememberEdge(u"Lyon B"_s); });
        QCOMPARE(inSdk([] { return EdgeService::lastUsedEdgeName(); }), u"Lyon B"_s);
    }

    // Crash reports are tagged with the host of the edge the status shows, and the status shows
    // an edge by its city: "Madrid" must lead back to the current edge "Madrid A", not to no
    // edge (which would drop the tag).
    void shownEdge_data() {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("code"); // empty: no edge
        QTest::newRow("current edge by its city") << u"Madrid"_s << u"eu1"_s;
        QTest::newRow("current edge by its name") << u"Madrid A"_s << u"eu1"_s;
        QTest::newRow("other edge by its name") << u"Lyon B"_s << u"us1"_s;
        QTest::newRow("other edge by its city") << u"Lyon"_s << QString();
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("unknown") << u"Nowhere"_s << QString();
    }
    void shownEdge() {
        QFETCH(QString, shown);
        QFETCH(QString, code);
        QTRY_COMPARE(m_status.currentEdgeName(), u"Madrid"_s);
        const auto edge = inSdk([shown] { return EdgeService::shownEdge(shown); });
        QCOMPARE(edge ? edge->code : QString(), code);
    }

    // Nothing reachable and nothing to offer: the sign-in hears at once that there is no edge.
    void selectionWithNothingReachable() {
        clearAnswers();
        selectForSignIn();
        QCOMPARE(answers().size(), 1);
        QVERIFY(!answers().first().has_value());
    }

    // The pinned edge is unreachable but another answered: the fastest is offered; accepting
    // with the published generation gives it to the sign-in, on the port that answered.
    void offerAccepted_data() {
        QTest::addColumn<bool>("accept");
        QTest::newRow("accepted") << true;
        QTest::newRow("dismissed") << false;
    }
    void offerAccepted() {
        QFETCH(bool, accept);
        inSdk([this] { m_service->manager().picker().record(u"eu1"_s, 20); });
        clearAnswers();
        selectForSignIn();
        QVERIFY(answers().isEmpty());
        QTRY_COMPARE(m_status.fallbackOffer(), u"Pinned server is unreachable. Use Madrid, the fastest server?"_s);
        // A second sign-in while the first waits is refused at once.
        selectForSignIn();
        QCOMPARE(answers().size(), 1);
        QVERIFY(!answers().first().has_value());
        clearAnswers();
        // The picker's other requests wait too.
        QSignalSpy picked(&m_status, &EdgeStatusCore::pickerChanged);
        m_status.chooseAutomatic();
        waitSdkIdle();
        QCOMPARE(picked.count(), 0);
        if (accept)
            m_status.acceptFallback();
        else
            m_status.dismissFallback();
        QTRY_COMPARE(answers().size(), 1);
        if (accept) {
            QVERIFY(answers().first().has_value());
            QCOMPARE(answers().first()->code, u"eu1"_s);
        } else {
            QVERIFY(!answers().first().has_value());
        }
        QTRY_VERIFY(m_status.fallbackOffer().isEmpty());
    }

    // A new edge list while the sign-in waits cancels the question: no stale edge.
    void listChangeCancels() {
        inSdk([this] { m_service->manager().picker().record(u"eu1"_s, 20); });
        clearAnswers();
        selectForSignIn();
        QVERIFY(answers().isEmpty());
        inSdk([this] {
            EdgeListTrust::Verified verified;
            verified.ok = true;
            verified.list = parseEdgeListJson(edgeList(2));
            verified.version = 2;
            m_store->applyVerified(verified, QByteArray());
        });
        waitSdkIdle();
        QCOMPARE(answers().size(), 1);
        QVERIFY(!answers().first().has_value());
        waitScanDone();
    }

    // Requests the picker drops: a pin on an edge without a valid pin, and a scan during a scan.
    void droppedRequests() {
        QSignalSpy picked(&m_status, &EdgeStatusCore::pickerChanged);
        m_status.chooseServer(u"zz"_s);
        waitSdkIdle();
        QCOMPARE(picked.count(), 0);
        QCOMPARE(inSdk([this] { return m_service->manager().picker().pinnedCode(); }), u"us1"_s);
    }

    // Automatic mode is saved in the configuration and published.
    void chooseAutomatic() {
        m_status.chooseAutomatic();
        waitSdkIdle();
        QVERIFY(!inSdk([this] { return m_service->manager().picker().manual(); }));
        QCOMPARE(inSdk([this] { return m_core->getConfig()->getString("edges", "selection_mode", ""); }),
                 std::string("automatic"));
        QCOMPARE(inSdk([this] { return m_core->getConfig()->getString("edges", "pinned_code", "x"); }), std::string());
        QTRY_VERIFY(m_status.secureErrorText().isEmpty());
        waitScanDone();
    }

    // A failed registration while no peer is expected fills the pin state from the account's
    // endpoint (and asks for a new registration) instead of counting a failure.
    void emptyPinStateIsRepaired() {
        EdgeTlsPinning::clearExpectedPeer();
        inSdk([this] { m_service->onRegistration(m_core->getDefaultAccount(), tavrel::RegistrationState::Failed); });
        const EdgeTlsPinning::ExpectedPeer peer = EdgeTlsPinning::expectedPeer();
        QCOMPARE(peer.host, u"edge-eu1.invalid"_s);
        QCOMPARE(peer.pins, QStringList{kPinEu});
        QVERIFY(!EdgeTlsPinning::lastRejection().rejected);
    }

    // While a call is up a sign-in is refused, and the status shows the call.
    void duringACall() {
        const auto call = connectedCall("bob");
        QVERIFY(call);
        QTRY_VERIFY(m_status.callActive());
        clearAnswers();
        selectForSignIn();
        QCOMPARE(answers().size(), 1);
        QVERIFY(!answers().first().has_value());
        inSdk([call] { call->terminate(); });
        QTRY_VERIFY(!m_status.callActive());
    }
};

int main(int argc, char *argv[]) {
    return runWithApp<TestEdgeService>(argc, argv);
}

#include "tst_EdgeService.moc"
