// The device list and its proxy over conferences of the simulated focus: the rows follow the
// SDK's device list through joins, leaves, joins racing a build and a move to another
// conference; the user's own device first and as me; every list under the model tester.
#include "app/App.h"
#include "core/conference/ConferenceCore.h"
#include "core/conference/ParticipantDeviceGui.h"
#include "core/conference/ParticipantDeviceList.h"
#include "core/conference/ParticipantDeviceProxy.h"
#include "sdk/Conference.h"
#include "sdk/conference/FocusSession.h"
#include "tests/core/conference/FocusDocuments.h"
#include "tests/support/AppProgram.h"
#include "tests/support/CoreModelFixture.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace FocusDocuments;

namespace {
const QByteArray Tavrelrc = "[proxy_0]\nreg_identity=sip:alice@example.com\n"
                            "reg_proxy=sip:example.com;transport=tls\nreg_sendregister=1\n[ui]\nrc_version=10\n";
const std::string Me = "sip:alice@example.com";
const std::string Ours = user(Me, endpoint("sip:alice@desk.example.com"));
} // namespace

class TestParticipantDeviceList : public QObject, private CoreModelFixture {
    Q_OBJECT

    std::list<std::shared_ptr<tavrel::Conference>> m_conferences;

    struct Focus {
        std::shared_ptr<tavrel::Conference> conference;
        QSharedPointer<ConferenceCore> core;
    };
    Focus focus(const std::string &users, const std::string &address = "sip:conf-1@focus.example.org;isfocus") {
        Focus made;
        inSdk([&] {
            made.conference = tavrel::Conference::createForFocus(m_core, nullptr, tavrel::Address::parse(address), nullptr);
            made.conference->focus()->applyNotification(document(1, "full", users));
            made.core = ConferenceCore::create(made.conference);
        });
        m_conferences.push_back(made.conference);
        return made;
    }
    void notify(const Focus &focus, unsigned long version, const std::string &users) {
        inSdk([&] { focus.conference->focus()->applyNotification(document(version, "full", users)); });
    }
    // The rows' addresses, URI only, in the model's order.
    static QStringList addresses(const QAbstractItemModel *model) {
        QStringList out;
        for (int row = 0; row < model->rowCount(); ++row) {
            auto *gui = model->data(model->index(row, 0)).value<ParticipantDeviceGui *>();
            out << (gui && gui->getCore() ? gui->getCore()->getAddress() : QString());
            delete gui;
        }
        return out;
    }
    QStringList sdkDevices(const Focus &focus) {
        return inSdk([&] {
            QStringList out;
            for (const auto &device : focus.conference->getParticipantDeviceList())
                out << QString::fromStdString(device->getAddress()->asStringUriOnly());
            return out;
        });
    }
    // The tester reports through warnings: a row's value is a new handle, never a text.
    static QSharedPointer<ParticipantDeviceList> newList() {
        auto list = ParticipantDeviceList::create();
        new QAbstractItemModelTester(list.data(), QAbstractItemModelTester::FailureReportingMode::Warning, list.data());
        return list;
    }

private slots:
    void initTestCase() {
        QVERIFY(startCoreModel(u"rurudevicelist"_s, Tavrelrc));
        QTRY_COMPARE(defaultAccountState(), tavrel::RegistrationState::Ok);
    }
    void cleanup() {
        inSdk([&] {
            for (const auto &conference : m_conferences)
                conference->terminate();
            m_conferences.clear();
        });
        waitSdkIdle();
    }
    void cleanupTestCase() { stopCoreModel(); }

    // The built set, then joins and leaves patched in: the settled rows are always the SDK's list.
    void followsJoinsAndLeaves_data() {
        QTest::addColumn<QList<QByteArray>>("steps");
        // Each step is the focus's whole state after ours: the others present then.
        const auto state = [](std::initializer_list<const char *> names) {
            std::string users;
            for (const char *name : names)
                users += person(name);
            return QByteArray(users.c_str());
        };
        QTest::newRow("a device joins") << QList<QByteArray>{state({"bob", "carol"})};
        QTest::newRow("a device leaves") << QList<QByteArray>{state({})};
        QTest::newRow("joins and leaves in a row")
            << QList<QByteArray>{state({"bob", "carol", "dave"}), state({"dave"}), state({"dave", "erin"})};
    }
    void followsJoinsAndLeaves() {
        QFETCH(QList<QByteArray>, steps);
        auto f = focus(Ours + person("bob"));
        const auto list = newList();
        list->setConferenceCore(f.core);
        QTRY_COMPARE(addresses(list.data()), sdkDevices(f));
        unsigned long version = 2;
        for (const QByteArray &others : steps) {
            notify(f, version++, Ours + others.toStdString());
            QTRY_COMPARE(addresses(list.data()), sdkDevices(f));
        }
        waitSdkIdle();
        QCOMPARE(addresses(list.data()), sdkDevices(f));
    }

    // Joins and leaves that arrive while the set is being built, and a join told twice before
    // its row is made: the rows settle on the SDK's list, each device once.
    void joinsRacingTheBuild() {
        auto f = focus(Ours + person("bob"));
        const auto list = newList();
        // The build is asked for here; the focus's changes go in before it comes back.
        list->setConferenceCore(f.core);
        inSdk([&] {
            f.conference->focus()->applyNotification(document(2, "full", Ours + person("bob") + person("carol")));
            f.conference->focus()->applyNotification(document(3, "full", Ours + person("carol") + person("dave")));
        });
        QTRY_COMPARE(addresses(list.data()), sdkDevices(f));
        waitSdkIdle();
        QCOMPARE(addresses(list.data()), sdkDevices(f));
        QCOMPARE(list->rowCount(), 3);

        // The same device announced twice before its row exists: one row.
        notify(f, 4, Ours + person("carol") + person("dave") + person("erin"));
        const auto erin = inSdk([&] { return f.conference->getParticipantDeviceList().back(); });
        emit f.core->participantDeviceAdded(erin);
        emit f.core->participantDeviceAdded(erin);
        QTRY_COMPARE(addresses(list.data()), sdkDevices(f));
        waitSdkIdle();
        QCOMPARE(addresses(list.data()).count(u"sip:erin@pc.example.org"_s), 1);
        // A leave of a device that is not listed changes nothing.
        const int rows = list->rowCount();
        const auto stranger = inSdk([] {
            return std::shared_ptr<const tavrel::ParticipantDevice>(
                tavrel::ParticipantDevice::create(tavrel::Address::parse("sip:zed@pc.example.org")));
        });
        emit f.core->participantDeviceRemoved(stranger);
        waitSdkIdle();
        QCOMPARE(list->rowCount(), rows);
    }

    // A list moved to another conference drops the first one's rows at once, shows the second
    // one's, and no longer hears the first; a move to no conference empties it.
    void movedBetweenConferences() {
        auto first = focus(Ours + person("bob") + person("carol"));
        auto second = focus(Ours + person("dave"), "sip:conf-2@focus.example.org;isfocus");
        const auto list = newList();
        list->setConferenceCore(first.core);
        // Moved before the first build came back: those rows never show.
        list->setConferenceCore(second.core);
        QCOMPARE(list->rowCount(), 0);
        QTRY_COMPARE(addresses(list.data()), sdkDevices(second));
        waitSdkIdle();
        QCOMPARE(addresses(list.data()), sdkDevices(second));
        notify(first, 2, Ours + person("bob") + person("carol") + person("erin"));
        waitSdkIdle();
        QCOMPARE(addresses(list.data()), sdkDevices(second));
        list->setConferenceCore(nullptr);
        QCOMPARE(list->rowCount(), 0);
        waitSdkIdle();
        QCOMPARE(list->rowCount(), 0);
    }

    // The proxy shows the user's own device first, the others in the list's order, and me is
    // that device; a plain call (no conference) lists nothing and has no me.
    void ownDeviceFirst() {
        auto f = focus(person("bob") + Ours + person("carol"));
        ParticipantDeviceProxy proxy;
        new QAbstractItemModelTester(&proxy, QAbstractItemModelTester::FailureReportingMode::Warning, &proxy);
        QSignalSpy meChanged(&proxy, &ParticipantDeviceProxy::meChanged);
        QVERIFY(meChanged.isValid());
        proxy.getList()->setConferenceCore(f.core);
        QTRY_COMPARE(proxy.getCount(), 3);
        const QStringList shown = addresses(&proxy);
        QCOMPARE(shown.first(), QString::fromStdString(Me));
        QCOMPARE(shown.mid(1), addresses(proxy.getList()).filter(u"pc.example.org"_s));
        QTRY_VERIFY(meChanged.count() > 0);
        ParticipantDeviceGui *me = proxy.getMe();
        QVERIFY(me);
        QVERIFY(me->getCore()->isMe());
        QCOMPARE(me->getCore()->getAddress(), QString::fromStdString(Me));
        delete me;
        // Other rows read nothing else than invalid for a role it does not have.
        QVERIFY(!proxy.getList()->data(proxy.getList()->index(0, 0), Qt::UserRole + 5).isValid());

        // No conference (a plain call): no rows, no me.
        proxy.getList()->setConferenceCore(nullptr);
        QCOMPARE(proxy.getCount(), 0);
        QVERIFY(!proxy.getMe());
    }
};

int main(int argc, char *argv[]) {
    return runWithApp<TestParticipantDeviceList>(argc, argv);
}

#include "tst_ParticipantDeviceList.moc"
