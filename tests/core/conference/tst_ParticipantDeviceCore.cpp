// The pause of a participant device as its core shows it, over the device states a simulated
// focus reports: a device built Left or on hold starts paused, only Present clears the pause
// and only on hold sets it, and a value equal to the one held emits nothing.
#include "app/App.h"
#include "core/conference/ParticipantDeviceCore.h"
#include "sdk/Conference.h"
#include "sdk/conference/FocusSession.h"
#include "tests/core/conference/FocusDocuments.h"
#include "tests/support/AppProgram.h"
#include "tests/support/CoreModelFixture.h"

#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace FocusDocuments;

namespace {
const QByteArray Tavrelrc = "[proxy_0]\nreg_identity=sip:alice@example.com\n"
                            "reg_proxy=sip:example.com;transport=tls\nreg_sendregister=1\n[ui]\nrc_version=10\n";
const std::string Ours = user("sip:alice@example.com", endpoint("sip:alice@desk.example.com"));
const std::string Bob = "sip:bob@pc.example.org";

using State = TavrelEnums::ParticipantDeviceState;

// Bob's device with the endpoint status (RFC 4575, section 5.7.2) the focus gives it.
std::string bobAs(const char *status) { return user("sip:bob@example.com", endpoint(Bob, status)); }

// One state the focus moves Bob's device to, and what the core then shows.
struct Step {
    const char *status;
    State state;
    bool paused;
};
} // namespace
Q_DECLARE_METATYPE(Step)

class TestParticipantDeviceCore : public QObject, private CoreModelFixture {
    Q_OBJECT

    std::shared_ptr<tavrel::Conference> m_conference;
    unsigned long m_version = 0;

    void notify(const char *status) {
        inSdk([&] { m_conference->focus()->applyNotification(document(++m_version, "full", Ours + bobAs(status))); });
    }
    // SDK thread only.
    std::shared_ptr<tavrel::ParticipantDevice> bobsDevice() const {
        for (const auto &device : m_conference->getParticipantDeviceList())
            if (device->getAddress()->asStringUriOnly() == Bob)
                return device;
        return nullptr;
    }
    // The core of Bob's device, built in the SDK thread as the lists build theirs.
    QSharedPointer<ParticipantDeviceCore> bobsCore() {
        return inSdk([&] {
            const auto device = bobsDevice();
            return device ? ParticipantDeviceCore::create(device) : QSharedPointer<ParticipantDeviceCore>();
        });
    }

private slots:
    void initTestCase() {
        QVERIFY(startCoreModel(u"rurudevicecore"_s, Tavrelrc));
        QTRY_COMPARE(defaultAccountState(), tavrel::RegistrationState::Ok);
    }
    void init() {
        m_version = 0;
        inSdk([&] {
            m_conference = tavrel::Conference::createForFocus(
                m_core, nullptr, tavrel::Address::parse("sip:conf-1@focus.example.org;isfocus"), nullptr);
        });
    }
    void cleanup() {
        inSdk([&] {
            m_conference->terminate();
            m_conference.reset();
        });
        waitSdkIdle();
    }
    void cleanupTestCase() { stopCoreModel(); }

    // The first step is the state the core is built in; each later one is a change the focus
    // reports. The pause signal fires exactly when the shown pause changes.
    void pauseFollowsDeviceState_data() {
        QTest::addColumn<QList<Step>>("steps");
        QTest::newRow("built joining") << QList<Step>{{"dialing-in", State::Joining, false}};
        QTest::newRow("built present") << QList<Step>{{"connected", State::Present, false}};
        QTest::newRow("built left") << QList<Step>{{"disconnected", State::Left, true}};
        QTest::newRow("built on hold") << QList<Step>{{"on-hold", State::OnHold, true}};
        QTest::newRow("present, leaving, left stays unpaused")
            << QList<Step>{{"connected", State::Present, false},
                           {"disconnecting", State::Leaving, false},
                           {"disconnected", State::Left, false}};
        QTest::newRow("on hold then left stays paused")
            << QList<Step>{{"on-hold", State::OnHold, true}, {"disconnected", State::Left, true}};
        QTest::newRow("held and taken back")
            << QList<Step>{{"connected", State::Present, false},
                           {"on-hold", State::OnHold, true},
                           {"connected", State::Present, false}};
        QTest::newRow("built left, back present")
            << QList<Step>{{"disconnected", State::Left, true}, {"connected", State::Present, false}};
        QTest::newRow("joining and alerting leave the pause alone")
            << QList<Step>{{"on-hold", State::OnHold, true},
                           {"alerting", State::Alerting, true},
                           {"dialing-out", State::Joining, true}};
        QTest::newRow("the same state told again")
            << QList<Step>{{"on-hold", State::OnHold, true}, {"on-hold", State::OnHold, true}};
    }
    void pauseFollowsDeviceState() {
        QFETCH(QList<Step>, steps);
        notify(steps.first().status);
        const auto core = bobsCore();
        QVERIFY(core);
        QCOMPARE(core->getState(), steps.first().state);
        QCOMPARE(core->getPaused(), steps.first().paused);

        QSignalSpy pausedChanged(core.data(), &ParticipantDeviceCore::isPausedChanged);
        QSignalSpy stateChanged(core.data(), &ParticipantDeviceCore::stateChanged);
        int pauseChanges = 0;
        int stateChanges = 0;
        for (qsizetype i = 1; i < steps.size(); ++i) {
            const Step &step = steps[i];
            pauseChanges += step.paused != steps[i - 1].paused;
            stateChanges += step.state != steps[i - 1].state;
            notify(step.status);
            QTRY_COMPARE(core->getState(), step.state);
            QCOMPARE(core->getPaused(), step.paused);
        }
        waitSdkIdle();
        QCoreApplication::processEvents();
        QCOMPARE(pausedChanged.count(), pauseChanges);
        QCOMPARE(stateChanged.count(), stateChanges);
    }

    // Writes from the screen with the value held emit nothing; a different value emits once
    // and stays on the core.
    void equalWritesEmitNothing() {
        notify("on-hold");
        const auto core = bobsCore();
        QVERIFY(core);
        QSignalSpy pausedChanged(core.data(), &ParticipantDeviceCore::isPausedChanged);
        QSignalSpy stateChanged(core.data(), &ParticipantDeviceCore::stateChanged);
        QSignalSpy speakingChanged(core.data(), &ParticipantDeviceCore::isSpeakingChanged);
        QSignalSpy localChanged(core.data(), &ParticipantDeviceCore::isLocalChanged);
        QVERIFY(core->setProperty("isPaused", true));
        QVERIFY(core->setProperty("state", QVariant::fromValue(State::OnHold)));
        QVERIFY(core->setProperty("isSpeaking", false));
        QVERIFY(core->setProperty("isLocal", false));
        core->onStateChanged(State::OnHold);
        QCOMPARE(pausedChanged.count() + stateChanged.count() + speakingChanged.count() + localChanged.count(), 0);

        QVERIFY(core->setProperty("isPaused", false));
        QVERIFY(core->setProperty("isPaused", false));
        QCOMPARE(pausedChanged.count(), 1);
        QVERIFY(!core->getPaused());
        // The screen's write does not reach the SDK: the device is still on hold there.
        QCOMPARE(inSdk([&] { return bobsDevice()->getState(); }), tavrel::ParticipantDevice::State::OnHold);
    }
};

int main(int argc, char *argv[]) {
    return runWithApp<TestParticipantDeviceCore>(argc, argv);
}
#include "tst_ParticipantDeviceCore.moc"
