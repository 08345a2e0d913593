#include "app/App.h"
#include "tool/predial/PreDialGate.h"
#include "core/IGuiApplicationPort.h"
#include "core/account/AccountList.h"
#include "tool/IFacadePort.h"
#include "core/account/AccountGui.h"
#include "core/call/CallList.h"
#include "core/conference/ConferenceInfoGui.h"
#include "core/friend/FriendGui.h"
#include "model/core/CoreModel.h"
#include "model/tool/ToolModel.h"
#include "tests/support/CoreModelFixture.h"
#include "tool/Utils.h"
#include "tool/number/RemotePartyFormatter.h"
#include "tool/thread/VariantObject.h"
#include "tests/support/AppProgram.h"

#include "sdk/Friend.h"
#include "sdk/FriendList.h"
#include "sdk/TestControl.h"

#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QtTest>

using namespace Qt::StringLiterals;

// Stands in for the main window's QML: records the functions the facade calls on it by name.
class WindowFunctions : public QObject {
    Q_OBJECT
public:
    // One recorded popup, with its variants already turned into plain types.
    // showInformationPopup() fills it by position, so reordering the fields means reordering that
    // initialiser too.
    struct Popup {
        QString title;
        QString description;
        bool isSuccess;
    };
    // In order of arrival. cleanup() empties both lists after each data row, so their sizes count
    // the calls of the current row alone.
    QList<Popup> popups;
    // The first string names the function that was called: "contact" is followed by the address,
    // "create" by a name and an address.
    QList<QStringList> contactPages;

    // C++ sees the untyped parameters of a QML function as QVariant, hence the QVariant parameters
    // here. Qt finds an invokable by its name and parameter types, so changing either could keep a
    // call from being recorded.
    Q_INVOKABLE void showInformationPopup(const QVariant &title, const QVariant &description, const QVariant &success) {
        popups << Popup{title.toString(), description.toString(), success.toBool()};
    }
    Q_INVOKABLE void displayContactPage(const QVariant &address) {
        contactPages << QStringList{u"contact"_s, address.toString()};
    }
    Q_INVOKABLE void displayCreateContactPage(const QVariant &name, const QVariant &address) {
        contactPages << QStringList{u"create"_s, name.toString(), address.toString()};
    }
};

// The facade members that reach the SDK thread and the windows, over the real core owner in the
// application's SDK thread with the alice line registered on the simulated network.
class TestUtilsCalls : public QObject, private CoreModelFixture {
    Q_OBJECT

    WindowFunctions m_window;
    // Held here and by the application from initTestCase() to cleanupTestCase().
    // closeCallsWindow() takes it from the application for a moment and hands this same list back.
    QSharedPointer<CallList> m_calls;
    // Stays set for the rest of the run, as the contacts do. Other tests therefore keep away from
    // the addresses of Fay and Hugo.
    bool m_lookUpContactsStored = false;

    // Null when no account is left, which cleanup() relies on after the last test. The pointer may
    // travel to the test thread, but the callers use the account itself inside inSdk().
    std::shared_ptr<tavrel::Account> firstAccount() {
        return inSdk([&] {
            const auto accounts = m_core->getAccountList();
            return accounts.empty() ? nullptr : accounts.front();
        });
    }

    // A simulated party that rings until the cleanup ends the calls.
    void party(const QString &user, const QString &domain) {
        // Has to come before the call is placed, so that someone is there to ring.
        inSdk([&] { tavrel::TestControl::party(m_core, user.toStdString(), domain.toStdString()); });
    }

    // Stores a contact with these addresses in the list (the application's list when null).
    std::shared_ptr<tavrel::Friend> storeContact(const char *name, const QStringList &addresses,
                                                 const char *photo = "",
                                                 std::shared_ptr<tavrel::FriendList> list = nullptr) {
        // Name, addresses and picture are complete before the contact joins the list. A test that
        // needs a contact event emits it on the core model itself, after this returns.
        return inSdk([&] {
            auto contact = tavrel::Friend::create();
            contact->setName(name);
            for (const QString &address : addresses)
                contact->addAddress(m_core->interpretUrl(address.toStdString(), false));
            contact->setPhoto(photo);
            (list ? list : ToolModel::getAppFriendList())->addFriend(contact);
            return contact;
        });
    }

    // Once per run: Fay in the application's list, with a picture and a security level for each
    // of her two addresses, and Hugo in the default list, with neither.
    void storeLookUpContacts() {
        // contactLookUps() comes here for each of its rows; without the guard every row would add
        // another Fay and another Hugo.
        if (m_lookUpContactsStored)
            return;
        m_lookUpContactsStored = true;
        const auto fay = storeContact("Fay", {u"sip:fay@example.org"_s, u"sip:4455@example.org"_s},
                                      "image://avatar/fay.png");
        // The two addresses get different levels so that the level of the contact and the level of
        // one address can be told apart: contactLookUps() expects EndToEndEncrypted for Fay as a
        // whole but EndToEndEncryptedAndVerified for sip:fay alone.
        inSdk([&] {
            tavrel::TestControl::setFriendSecurityLevel(fay, m_core->interpretUrl("sip:fay@example.org", false),
                                                        tavrel::SecurityLevel::EndToEndEncryptedAndVerified);
            tavrel::TestControl::setFriendSecurityLevel(fay, m_core->interpretUrl("sip:4455@example.org", false),
                                                        tavrel::SecurityLevel::EndToEndEncrypted);
        });
        // The default list is fetched in the SDK thread first and passed on, since a null list
        // would put Hugo in the application's list.
        storeContact("Hugo", {u"sip:hugo@example.org"_s}, "", inSdk([&] { return m_core->getDefaultFriendList(); }));
    }

    // The look-up's value as the object it carries; the look-up keeps it, and the pointer
    // turns null once the look-up has deleted it.
    template <typename T>
    static QPointer<T> shownObject(const VariantObject &data) {
        // An invalid value, or an object of another type, gives null as well, so callers can test
        // the result without looking at the variant first.
        return qobject_cast<T *>(data.getValue().value<QObject *>());
    }

    // Null when the core has no call. The emptiness test and the read of the last element share
    // one turn of the SDK thread, so the list cannot change on that thread between them.
    std::shared_ptr<tavrel::Call> lastCall() {
        return inSdk([&] { return m_core->getCalls().empty() ? nullptr : m_core->getCalls().back(); });
    }

private slots:
    void initTestCase() {
        // Configures a single line, alice over TLS, as the default account; the expected addresses
        // at example.org in the tables below come from it. If this check fails, QtTest runs none
        // of the tests.
        QVERIFY(startCoreModel(u"ruruutilscalls"_s, "[sip]\ndefault_proxy=0\n"
                   "[proxy_0]\nreg_identity=sip:alice@example.org\n"
                   "reg_proxy=sip:example.org;transport=tls\nreg_sendregister=1\n"
                   "[ui]\nrc_version=10\n"));
        // The tests start from a registered line: ownAddresses() needs its contact address, and
        // createCallFailure() detects the loss of the network by the state leaving Ok. cleanup()
        // waits for the same state again.
        QTRY_COMPARE(inSdk([&] { return firstAccount()->getState(); }), tavrel::RegistrationState::Ok);
        // The style files the look-ups read import the application's singletons.
        App::initCppInterfaces();
        // The same list goes to the application and stays here, so that a signal spy on m_calls
        // sees what the facade triggers through the application.
        m_calls = CallList::create();
        App::getInstance()->setCallList(m_calls);
        App::getInstance()->setMainWindow(&m_window);
    }

    void cleanupTestCase() {
        // The application lets go of the window and the list first, then this class drops its own
        // reference, and only then does the core stop. In this order neither holder keeps the call
        // list beyond the life of the SDK core.
        App::getInstance()->setMainWindow(nullptr);
        App::getInstance()->setCallList(nullptr);
        m_calls.reset();
        stopCoreModel();
    }

    void cleanup() {
        // Undoes what a row may have left behind: blocked calls, a network that is down, calls
        // still ringing. QtTest runs this after failed rows too, so a row need not restore these
        // itself.
        App::getInstance()->getUpdateCallPolicy()->newCallsBlocked = false;
        inSdk([&] {
            m_core->terminateAllCalls();
            m_core->setNetworkReachable(true);
        });
        // Ending the calls is not taken as immediate; the next row may start only once the core's
        // list is empty, or lastCall() could return a call of this row.
        QTRY_VERIFY(inSdk([&] { return m_core->getCalls().empty(); }));
        // The guard is for the last test, which leaves no account to ask. After an offline row the
        // wait lets the line register again, so the next row does not begin while it is still
        // down.
        if (firstAccount())
            QTRY_COMPARE(inSdk([&] { return firstAccount()->getState(); }), tavrel::RegistrationState::Ok);
        // Cleared after the waits, so that whatever reached the window while the calls ended and
        // the line came back is dropped too.
        m_window.popups.clear();
        m_window.contactPages.clear();
        // Off between tests: a test that wants look-ups turns it on itself, and
        // lookUpsNeedTheCore() depends on finding it off.
        App::getInstance()->setCoreStarted(false);
    }

    // The facade and the cores reach the application only through the ports it registered at
    // start: a port left out would leave popups, calls windows and lists silently missing.
    void portsReachTheApplication() {
        QVERIFY(IFacadePort::instance());
        QCOMPARE(Utils::getMainWindow(), static_cast<QObject *>(&m_window));
        QObject other;
        // Written through the facade, then read both from the application and through the facade,
        // so a port that stored the window anywhere else would fail one of the two comparisons. It
        // is set back to null before the local object goes.
        Utils::setLastActiveWindow(&other);
        QCOMPARE(App::getInstance()->getLastActiveWindow(), &other);
        QCOMPARE(Utils::getLastActiveWindow(), &other);
        Utils::setLastActiveWindow(nullptr);

        IGuiApplicationPort *cores = IGuiApplicationPort::instance();
        QVERIFY(cores);
        QCOMPARE(cores->getCallList(), m_calls);
        // The account list is made on the first ask and kept by the application.
        App::getInstance()->setAccountList({});
        const auto accounts = cores->getOrCreateAccountList();
        QVERIFY(accounts);
        QCOMPARE(App::getInstance()->getAccountList(), accounts);
        // The second ask must return the very same list; a port that made a new one each time
        // would pass the checks above and fail here.
        QCOMPARE(cores->getOrCreateAccountList(), accounts);
        App::getInstance()->setAccountList({});
    }

    // --- Placing calls

    void createCallFailure_data() {
        // An empty state leaves the network up and calls allowed, so the first row fails because
        // of its address alone. The reason is only the part that fills the %1 of the popup's text.
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("reason");
        QTest::newRow("empty address") << QString() << QString() << u"Call failed"_s;
        QTest::newRow("network down") << u"sip:bob@sip.example.org"_s << u"offline"_s << u"Not connected"_s;
        // The same refusal is expected for a dialled number as for a SIP address.
        QTest::newRow("number, network down") << u"+33612345678"_s << u"offline"_s << u"Not connected"_s;
        QTest::newRow("new calls blocked") << u"sip:bob@sip.example.org"_s << u"blocked"_s
                                           << u"This version is no longer supported, update to continue"_s;
    }

    // A refused call reaches the call list's signal with the address as given, and one error
    // popup in the main window with the reason.
    void createCallFailure() {
        QFETCH(QString, address);
        QFETCH(QString, state);
        QFETCH(QString, reason);
        if (state == u"offline"_s) {
            inSdk([&] { m_core->setNetworkReachable(false); });
            // The loss of the network reaches the account with a delay. Calling before the state
            // has left Ok could place the call on a line that still counts as registered.
            QTRY_VERIFY(inSdk([&] { return firstAccount()->getState(); }) != tavrel::RegistrationState::Ok);
        }
        if (state == u"blocked"_s)
            App::getInstance()->getUpdateCallPolicy()->newCallsBlocked = true;
        // Connected before the call, so that a refusal given at once is not missed.
        QSignalSpy failed(m_calls.data(), &CallList::callCreateFailed);
        QVERIFY(failed.isValid());
        Utils::createCall(address);
        QTRY_COMPARE(failed.size(), 1);
        // The first index picks the emission, the second its argument: the address must come back
        // exactly as it was passed in, an empty one included.
        QCOMPARE(failed.at(0).at(0).toString(), address);
        // The popup gets a wait of its own, since the signal having arrived does not show that the
        // window has been called yet.
        QTRY_COMPARE(m_window.popups.size(), 1);
        QCOMPARE(m_window.popups.at(0).title, u"Error"_s);
        QCOMPARE(m_window.popups.at(0).description, u"Couldn't place the call: %1"_s.arg(reason));
        QCOMPARE(m_window.popups.at(0).isSuccess, false);
        // The refusal must also leave no call behind in the core.
        QVERIFY(lastCall() == nullptr);
    }

    void createCallPlaces_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("remote");
        QTest::newRow("SIP address, as written") << u"sip:bob@sip.example.org"_s << u"sip:bob@sip.example.org"_s;
        QTest::newRow("SIP address of digits: the digits at the line's domain")
            << u"sip:+33612345@other.org"_s << u"sip:+33612345@example.org"_s;
        QTest::newRow("dialled number") << u"+33 6 12 34 56 78"_s << u"sip:+33612345678@example.org"_s;
    }

    void createCallPlaces() {
        QFETCH(QString, address);
        QFETCH(QString, remote);
        const QStringList parts = remote.mid(int(std::strlen("sip:"))).split(u'@');
        party(parts.at(0), parts.at(1));
        QSignalSpy failed(m_calls.data(), &CallList::callCreateFailed);
        // Numbers the pre-dial gate has checked.
        for (const QString &checked : {u"+33612345"_s, u"+33612345678"_s})
            App::getInstance()->preDialGate()->cache()->store(checked, "{}", {});
        // Placed only after the party exists and the numbers are in the gate's cache, so that the
        // call needs neither a further check nor a wait for its callee.
        Utils::createCall(address, {}, TavrelEnums::MediaEncryption::None);
        QTRY_VERIFY(lastCall() != nullptr);
        // lastCall() enters inSdk() again from inside it, so the call is fetched and its address
        // read within one turn of the SDK thread.
        QCOMPARE(QString::fromStdString(inSdk([&] { return lastCall()->getRemoteAddress()->asStringUriOnly(); })), remote);
        QCOMPARE(failed.size(), 0);
        QCOMPARE(m_window.popups.size(), 0);
    }

    // The domain differs from the line's own example.org, so an address rewritten to the line's
    // domain would fail the comparison.
    void conferenceCallIsCalledAsWritten() {
        party(u"conference"_s, u"sip.example.org"_s);
        Utils::createConferenceCall(u"sip:conference@sip.example.org"_s);
        QTRY_VERIFY(lastCall() != nullptr);
        QCOMPARE(QString::fromStdString(inSdk([&] { return lastCall()->getRemoteAddress()->asStringUriOnly(); })),
                 u"sip:conference@sip.example.org"_s);
    }

    // --- Look-ups answered later

    void lookUpsNeedTheCore() {
        // cleanup() has left the core marked as not started. Each look-up then returns no object
        // at all, so callers must be ready for null, as the binding in
        // qmlReadsTheContactAfterARefresh() is.
        QCOMPARE(Utils::getDisplayName(u"sip:bob@example.org"_s), nullptr);
        QCOMPARE(Utils::isMe(u"sip:alice@example.org"_s), nullptr);
        QCOMPARE(Utils::isLocal(u"sip:alice@example.org"_s), nullptr);
        QCOMPARE(Utils::haveAccount(), nullptr);
        QCOMPARE(Utils::interpretUrl(u"bob"_s), nullptr);
        QCOMPARE(Utils::findLocalAccountByAddress(u"sip:alice@example.org"_s), nullptr);
        QCOMPARE(Utils::findFriendByAddress(u"sip:bob@example.org"_s), nullptr);
        QCOMPARE(Utils::findAvatarByAddress(u"sip:bob@example.org"_s), nullptr);
        QCOMPARE(Utils::getFriendSecurityLevel(u"sip:bob@example.org"_s), nullptr);
        QCOMPARE(Utils::getFriendAddressSecurityLevel(u"sip:bob@example.org"_s), nullptr);
    }

    void contactLookUps_data() {
        // A level of -1 and the level None differ: -1 stands for an invalid value because no
        // contact was found, whereas None is a real answer for a contact without a level, as
        // Hugo's row shows.
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("contact"); // full name; empty: no contact
        QTest::addColumn<QString>("avatar");
        QTest::addColumn<int>("level");        // -1: no value
        QTest::addColumn<int>("addressLevel"); // -1: no value
        const int none = int(TavrelEnums::SecurityLevel::None);
        const int encrypted = int(TavrelEnums::SecurityLevel::EndToEndEncrypted);
        const int verified = int(TavrelEnums::SecurityLevel::EndToEndEncryptedAndVerified);
        const QString picture = u"image://avatar/fay.png"_s;
        QTest::newRow("primary address") << u"sip:fay@example.org"_s << u"Fay"_s << picture << encrypted << verified;
        QTest::newRow("second address, host in capitals")
            << u"sip:4455@EXAMPLE.ORG"_s << u"Fay"_s << picture << encrypted << encrypted;
        QTest::newRow("user name at the line's domain") << u"fay"_s << u"Fay"_s << picture << encrypted << verified;
        QTest::newRow("contact of another list, no picture nor levels")
            << u"sip:hugo@example.org"_s << u"Hugo"_s << QString() << none << none;
        QTest::newRow("no contact: empty picture, no level") << u"sip:nobody@example.org"_s << QString() << QString()
                                                             << -1 << -1;
        QTest::newRow("not an address") << u"sip:"_s << QString() << QString() << -1 << -1;
    }

    // Each answers its default at once and the SDK thread's answer later.
    void contactLookUps() {
        QFETCH(QString, address);
        QFETCH(QString, contact);
        QFETCH(QString, avatar);
        QFETCH(int, level);
        QFETCH(int, addressLevel);
        storeLookUpContacts();
        // Needed before the look-ups are made; with the flag off they would return null.
        App::getInstance()->setCoreStarted(true);

        // The caller owns the returned look-up, hence the unique_ptr. All four are made and their
        // defaults checked before the test waits for the SDK thread, so the values below are the
        // defaults and not early answers.
        std::unique_ptr<VariantObject> found(Utils::findFriendByAddress(address));
        std::unique_ptr<VariantObject> picture(Utils::findAvatarByAddress(address));
        std::unique_ptr<VariantObject> overall(Utils::getFriendSecurityLevel(address));
        std::unique_ptr<VariantObject> forAddress(Utils::getFriendAddressSecurityLevel(address));
        QVERIFY(found && picture && overall && forAddress);
        QVERIFY(!found->getValue().isValid());
        // The picture starts as an empty string, a valid value, while the other three start
        // invalid.
        QCOMPARE(picture->getValue(), QVariant(QString()));
        QVERIFY(!overall->getValue().isValid());
        QVERIFY(!forAddress->getValue().isValid());

        waitSdkIdle();
        if (contact.isEmpty()) {
            QVERIFY(!found->getValue().isValid());
        } else {
            const QPointer<FriendGui> gui = shownObject<FriendGui>(*found);
            QVERIFY(gui);
            QCOMPARE(gui->getCore()->getFullName(), contact);
            QCOMPARE(gui->getCore()->getIsStored(), true);
            // The contact handle goes with its look-up.
            found.reset();
            // Waits because the handle may be deleted by a later event rather than together with
            // the look-up.
            QTRY_VERIFY(gui.isNull());
        }
        QCOMPARE(picture->getValue(), QVariant(avatar));
        // Maps an invalid value to the table's -1, which no cast of a real level is expected to
        // produce.
        const auto levelOf = [](const VariantObject &data) {
            return data.getValue().isValid() ? int(data.getValue().value<TavrelEnums::SecurityLevel>()) : -1;
        };
        QCOMPARE(levelOf(*overall), level);
        QCOMPARE(levelOf(*forAddress), addressLevel);
    }

    // While the SDK core is not On no contact is searched: the stored contact is not found and
    // even the picture has no value.
    void contactLookUpsNeedTheCoreOn() {
        // Fay is stored beforehand, so finding nothing is due to the state of the core and not to
        // an empty list.
        storeLookUpContacts();
        App::getInstance()->setCoreStarted(true);
        inSdk([&] { tavrel::TestControl::forceGlobalState(m_core, tavrel::GlobalState::Configuring); });
        const QString address = u"sip:fay@example.org"_s;
        std::unique_ptr<VariantObject> found(Utils::findFriendByAddress(address));
        std::unique_ptr<VariantObject> picture(Utils::findAvatarByAddress(address));
        std::unique_ptr<VariantObject> overall(Utils::getFriendSecurityLevel(address));
        std::unique_ptr<VariantObject> forAddress(Utils::getFriendAddressSecurityLevel(address));
        QVERIFY(found && picture && overall && forAddress);
        QSignalSpy pictureChanged(picture.get(), &VariantObject::valueChanged);
        waitSdkIdle();
        QVERIFY(!found->getValue().isValid());
        // The one change goes from the default empty string to an invalid value, which shows that
        // the look-up was answered. The other three start out invalid, so their checks alone could
        // not tell an answer from silence.
        QCOMPARE(pictureChanged.size(), 1);
        QVERIFY(!picture->getValue().isValid());
        QVERIFY(!overall->getValue().isValid());
        QVERIFY(!forAddress->getValue().isValid());
        inSdk([&] { tavrel::TestControl::forceGlobalState(m_core, tavrel::GlobalState::On); });
        // The core is On again for the tests that follow, and this one ends only once the
        // application's flag reads true.
        QTRY_VERIFY(App::getInstance()->getCoreStarted());
    }

    // Contact events refresh the contact and picture look-ups of their address only.
    void contactLookUpsFollowContacts() {
        App::getInstance()->setCoreStarted(true);
        const QString address = u"sip:gus@example.org"_s;
        std::unique_ptr<VariantObject> found(Utils::findFriendByAddress(address));
        std::unique_ptr<VariantObject> picture(Utils::findAvatarByAddress(address));
        QSignalSpy foundChanged(found.get(), &VariantObject::valueChanged);
        QSignalSpy pictureChanged(picture.get(), &VariantObject::valueChanged);
        QVERIFY(foundChanged.isValid() && pictureChanged.isValid());
        waitSdkIdle();
        QVERIFY(!found->getValue().isValid());
        // The first answers, no contact and an empty picture, equal the defaults and so are not
        // announced. The counts below start from zero: created makes one change of the contact,
        // updated two, removed three.
        QCOMPARE(foundChanged.size(), 0);
        QCOMPARE(pictureChanged.size(), 0);
        const auto model = CoreModel::getInstance();

        // Another address: nothing is recomputed.
        const auto ida = storeContact("Ida", {u"sip:ida@example.org"_s}, "image://avatar/ida.png");
        // Emitted by hand, in the SDK thread, after the contact is in the list, so that a look-up
        // searching again on this event could find it.
        inSdk([&] { emit model->friendCreated(ida); });
        waitSdkIdle();
        QCOMPARE(foundChanged.size(), 0);
        QCOMPARE(pictureChanged.size(), 0);

        // The address's contact is saved.
        const auto gus = storeContact("Gus", {u"sip:gus@example.org"_s}, "image://avatar/gus.png");
        inSdk([&] { emit model->friendCreated(gus); });
        QTRY_COMPARE(foundChanged.size(), 1);
        QTRY_COMPARE(picture->getValue(), QVariant(u"image://avatar/gus.png"_s));
        const QPointer<FriendGui> first = shownObject<FriendGui>(*found);
        QVERIFY(first);
        QCOMPARE(first->getCore()->getFullName(), u"Gus"_s);

        // Changed: a new contact object, announced even though it is the same contact.
        inSdk([&] {
            gus->setName("Gustav");
            gus->setPhoto("image://avatar/gustav.png");
            emit model->friendUpdated(gus);
        });
        QTRY_COMPARE(foundChanged.size(), 2);
        QTRY_COMPARE(picture->getValue(), QVariant(u"image://avatar/gustav.png"_s));
        const QPointer<FriendGui> second = shownObject<FriendGui>(*found);
        QVERIFY(second);
        // The replaced handle is deleted, not left behind.
        QTRY_VERIFY(first.isNull());
        QCOMPARE(second->getCore()->getFullName(), u"Gustav"_s);

        // Removed: no contact any more, an empty picture.
        inSdk([&] {
            // Taken out of the list before the event, since a look-up that searches again on the
            // event would otherwise still find the contact.
            ToolModel::getAppFriendList()->removeFriend(gus);
            emit model->friendRemoved(gus);
        });
        QTRY_COMPARE(foundChanged.size(), 3);
        QVERIFY(!found->getValue().isValid());
        QTRY_VERIFY(second.isNull());
        QTRY_COMPARE(picture->getValue(), QVariant(QString()));
        // Gus is gone already; Ida is removed as well, so the application's list is left as it was
        // found.
        inSdk([&] { ToolModel::getAppFriendList()->removeFriend(ida); });
        waitSdkIdle();
    }

    // A document binds to the contact look-up through the singleton: after each refresh it reads
    // the new contact object, and a garbage collection never takes the shown one away.
    void qmlReadsTheContactAfterARefresh() {
        App::getInstance()->setCoreStarted(true);
        QQmlEngine engine;
        QQmlComponent component(&engine);
        // The name falls back to an empty string both when the look-up itself is null and when it
        // has no contact, so the binding never reads through a null object.
        component.setData("import QtQml\nimport UtilsCpp\nQtObject {\n"
                          "    property var lookup: UtilsCpp.findFriendByAddress('sip:jo@example.org')\n"
                          "    property string name: lookup && lookup.value ? lookup.value.core.fullName : ''\n"
                          "}",
                          QUrl());
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        // A borrowed pointer: the document holds this look-up, so it is not put in a unique_ptr as
        // in the other tests.
        auto *lookup = qvariant_cast<VariantObject *>(root->property("lookup"));
        QVERIFY(lookup);
        waitSdkIdle();
        QCOMPARE(root->property("name").toString(), QString());

        const auto model = CoreModel::getInstance();
        const auto jo = storeContact("Jo", {u"sip:jo@example.org"_s});
        inSdk([&] { emit model->friendCreated(jo); });
        QTRY_COMPARE(root->property("name").toString(), u"Jo"_s);
        const QPointer<FriendGui> first = shownObject<FriendGui>(*lookup);
        QVERIFY(first);

        inSdk([&] {
            jo->setName("Joanna");
            emit model->friendUpdated(jo);
        });
        QTRY_COMPARE(root->property("name").toString(), u"Joanna"_s);
        QTRY_VERIFY(first.isNull());
        const QPointer<FriendGui> shown = shownObject<FriendGui>(*lookup);
        // A collected QObject is deleted by a deferred event, so collecting alone would prove
        // nothing. The next line delivers those deletions at once; only then does a live pointer
        // show that the engine did not take the contact object.
        engine.collectGarbage();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(shown);
        QCOMPARE(root->property("name").toString(), u"Joanna"_s);

        // The document goes while its engine still exists, and Jo is then removed so that later
        // tests find the list without her.
        root.reset();
        inSdk([&] { ToolModel::getAppFriendList()->removeFriend(jo); });
        waitSdkIdle();
    }

    // Identities are compared by user and host: the second row adds a display name and capitals in
    // the host and must still find alice's account, whose identity comes back without either.
    void localAccount_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("identity"); // empty: no account
        QTest::newRow("the line's identity") << u"sip:alice@example.org"_s << u"sip:alice@example.org"_s;
        QTest::newRow("display name and host case aside")
            << u"\"Alice\" <sip:alice@EXAMPLE.org>"_s << u"sip:alice@example.org"_s;
        QTest::newRow("someone else") << u"sip:bob@example.org"_s << QString();
        QTest::newRow("not an address") << u"sip:"_s << QString();
    }

    void localAccount() {
        QFETCH(QString, address);
        QFETCH(QString, identity);
        App::getInstance()->setCoreStarted(true);
        std::unique_ptr<VariantObject> account(Utils::findLocalAccountByAddress(address));
        QVERIFY(account);
        QVERIFY(!account->getValue().isValid());
        waitSdkIdle();
        const QPointer<AccountGui> gui = shownObject<AccountGui>(*account);
        if (identity.isEmpty()) {
            QVERIFY(!gui);
            // A null handle would also result from a valid value of another type, so the variant
            // itself is checked too.
            QVERIFY(!account->getValue().isValid());
        } else {
            QVERIFY(gui);
            QCOMPARE(gui->getCore()->getIdentityAddress(), identity);
            // The account handle goes with its look-up.
            account.reset();
            QTRY_VERIFY(gui.isNull());
        }
    }

    // The locally formatted text at once, the contact's name from the SDK thread later.
    void displayNameDefaultThenValue() {
        App::getInstance()->setCoreStarted(true);
        // Stored before the look-up is made, so that the name can come from the first search
        // without any contact event.
        inSdk([&] {
            auto contact = tavrel::Friend::create();
            contact->setName("Dora Dialer");
            contact->addAddress(m_core->interpretUrl("sip:dora@example.org", false));
            m_core->getDefaultFriendList()->addFriend(contact);
        });
        const QString address = u"sip:dora@example.org"_s;
        std::unique_ptr<VariantObject> name(Utils::getDisplayName(address));
        QVERIFY(name);
        QSignalSpy changed(name.get(), &VariantObject::valueChanged);
        QVERIFY(changed.isValid());
        // The expected default comes from the same formatter, given the address and no names, so
        // this test does not depend on the formatting rules themselves.
        QCOMPARE(name->getValue().toString(),
                 RemotePartyFormatter::presentParty(address, QString(), QString(), QString(), Utils::getConfiguredCountryCode())
                     .primaryText);
        QTRY_COMPARE(name->getValue().toString(), u"Dora Dialer"_s);
        // From default to name in one announcement, with no value in between.
        QCOMPARE(changed.size(), 1);
    }

    void ownAddresses_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("me");
        // The contact address is known only once the line has registered, so the table carries a
        // marker that the test replaces with the account's real one.
        QTest::newRow("own line's contact address") << u"<contact>"_s << true;
        QTest::newRow("someone else") << u"sip:bob@example.org"_s << false;
        QTest::newRow("not an address") << u"::"_s << false;
    }

    void ownAddresses() {
        QFETCH(QString, address);
        QFETCH(bool, me);
        if (address == u"<contact>"_s)
            address = QString::fromStdString(inSdk([&] { return firstAccount()->getContactAddress()->asStringUriOnly(); }));
        App::getInstance()->setCoreStarted(true);
        std::unique_ptr<VariantObject> isMe(Utils::isMe(address));
        std::unique_ptr<VariantObject> isLocal(Utils::isLocal(address));
        QCOMPARE(isMe->getValue(), QVariant(false));
        QCOMPARE(isLocal->getValue(), QVariant(false));
        QSignalSpy meChanged(isMe.get(), &VariantObject::valueChanged);
        QSignalSpy localChanged(isLocal.get(), &VariantObject::valueChanged);
        if (me) {
            QTRY_COMPARE(isMe->getValue(), QVariant(true));
            QTRY_COMPARE(isLocal->getValue(), QVariant(true));
        } else {
            // Equal to the default: nothing is announced. Give the SDK thread its turn.
            inSdk([] {});
            // The empty visit to the SDK thread gives the look-ups time to be computed there; this
            // then delivers any answer posted back. Without both steps the zero counts below could
            // hold merely because nothing had run yet.
            QCoreApplication::processEvents();
            QCOMPARE(isMe->getValue(), QVariant(false));
            QCOMPARE(meChanged.size(), 0);
            QCOMPARE(localChanged.size(), 0);
        }
    }

    void interpretUrl() {
        App::getInstance()->setCoreStarted(true);
        // With an at sign: "sip:" put in front at once, never computed.
        std::unique_ptr<VariantObject> withDomain(Utils::interpretUrl(u"bob@example.org"_s));
        QSignalSpy domainChanged(withDomain.get(), &VariantObject::valueChanged);
        QCOMPARE(withDomain->getValue().toString(), u"sip:bob@example.org"_s);
        std::unique_ptr<VariantObject> withScheme(Utils::interpretUrl(u"sip:bob@example.org"_s));
        QCOMPARE(withScheme->getValue().toString(), u"sip:bob@example.org"_s);
        // A bare user name: the SDK's full URI later.
        std::unique_ptr<VariantObject> bare(Utils::interpretUrl(u"bob"_s));
        QCOMPARE(bare->getValue().toString(), u"bob"_s);
        QTRY_COMPARE(bare->getValue().toString(), u"sip:bob@example.org"_s);
        // Empty: stays empty, silently.
        std::unique_ptr<VariantObject> empty(Utils::interpretUrl(QString()));
        QSignalSpy emptyChanged(empty.get(), &VariantObject::valueChanged);
        inSdk([] {});
        QCoreApplication::processEvents();
        QCOMPARE(empty->getValue().toString(), QString());
        QCOMPARE(emptyChanged.size(), 0);
        // Checked last, after the event loop has run for the other look-ups, so that a late
        // recomputation would have shown up.
        QCOMPARE(domainChanged.size(), 0);
    }

    // --- Opening a contact at an address

    void openContactAtAddress() {
        inSdk([&] {
            auto contact = tavrel::Friend::create();
            contact->setName("Erin");
            contact->addAddress(m_core->interpretUrl("sip:erin@example.org", false));
            m_core->getDefaultFriendList()->addFriend(contact);
        });
        // Both requests are made without a wait in between; otherwise the check of their order
        // would mean little.
        Utils::openContactAtAddress(u"sip:erin@example.org"_s);
        Utils::openContactAtAddress(u"sip:nobody@example.org"_s);
        QTRY_COMPARE(m_window.contactPages.size(), 2);
        // In the order of the requests.
        QCOMPARE(m_window.contactPages.at(0), (QStringList{u"contact"_s, u"sip:erin@example.org"_s}));
        QCOMPARE(m_window.contactPages.at(1), (QStringList{u"create"_s, QString(), u"sip:nobody@example.org"_s}));
    }

    // --- Windows

    void smartShowWindow() {
        QQuickWindow window;
        window.resize(100, 100);
        // Maximised first and minimised after, so the window has to be brought back from the
        // minimised state and not merely shown.
        window.showMaximized();
        window.showMinimized();
        Utils::smartShowWindow(&window);
        QVERIFY(window.isVisible());
        QCOMPARE(window.visibility() == QWindow::Minimized, false);
        QCOMPARE(Utils::getLastActiveWindow(), &window);
        // The retry timer is a direct child of the window, found by its object name, and so is
        // destroyed together with it.
        auto timers = window.findChildren<QTimer *>(u"bringToFrontRetry"_s, Qt::FindDirectChildrenOnly);
        QCOMPARE(timers.size(), 1);
        QTimer *timer = timers.constFirst();
        QCOMPARE(timer->interval(), 150);
        // A second request reuses the timer and starts the count afresh.
        Utils::smartShowWindow(&window);
        QCOMPARE(window.findChildren<QTimer *>(u"bringToFrontRetry"_s, Qt::FindDirectChildrenOnly).size(), 1);
        // The count lives in a dynamic property of the timer. Back at zero, it shows that the
        // second request did not just continue the first one's retries.
        QCOMPARE(timer->property("attempts").toInt(), 0);
        QVERIFY(timer->isActive());
        // It ends: at the foreground, or after twelve retries.
        QTRY_VERIFY_WITH_TIMEOUT(!timer->isActive(), 10000);
        // Either end is accepted, since whether the window reaches the foreground depends on the
        // desktop. At 150 ms a tick, thirteen ticks take about two seconds, well within the ten
        // allowed.
        QVERIFY(timer->property("attempts").toInt() >= 1 && timer->property("attempts").toInt() <= 13);
        // Null must be accepted and simply do nothing.
        Utils::smartShowWindow(nullptr);
    }

    void lastActiveWindowIsForgottenWithIt() {
        auto *window = new QQuickWindow();
        Utils::setLastActiveWindow(window);
        QCOMPARE(Utils::getLastActiveWindow(), window);
        // No call tells the application about the deletion: it has to notice by itself, or the
        // next read would return a dangling pointer.
        delete window;
        QCOMPARE(Utils::getLastActiveWindow(), nullptr);
    }

    // The call window goes only while a call list exists and holds no call.
    void closeCallsWindow() {
        App *app = App::getInstance();
        // The QPointer only observes. The window is left to closeCallsWindow() to delete, and the
        // pointer turning null is how the test sees it happen.
        QPointer<QQuickWindow> window = new QQuickWindow();
        window->show();
        app->setCallsWindow(window);
        app->setCallList(nullptr);
        Utils::closeCallsWindow();
        // Delivers pending deferred deletions, so that a window wrongly scheduled for deletion
        // would be gone before the next check rather than after it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(window);
        QCOMPARE(Utils::getOrCreateCallsWindow(), window.data());
        app->setCallList(m_calls);
        // Makes sure the condition for closing really holds: a call left over in the list would
        // keep the window open and fail the wait below for another reason.
        QVERIFY(!m_calls->getHaveCall());
        Utils::closeCallsWindow();
        QTRY_VERIFY(window.isNull());
        QCOMPARE(app->getCallsWindow(), nullptr);
        // Once more with no window set: this must pass without effect.
        Utils::closeCallsWindow();
    }

    // The meeting goes to the call window, made when missing, which is shown.
    void setupConference() {
        App *app = App::getInstance();
        // This test owns the window and the application only points to it, which is why the
        // application's pointer is cleared at the end, before the window is destroyed.
        auto window = std::make_unique<QQuickWindow>();
        app->setCallsWindow(window.get());
        Utils::setupConference(nullptr);
        // QObject::property() gives an invalid variant for a name never set, so this shows that a
        // null meeting did not touch the window at all, not even to store a null.
        QVERIFY(!window->property("conferenceInfo").isValid());
        QVERIFY(!window->isVisible());
        ConferenceInfoGui meeting;
        Utils::setupConference(&meeting);
        // A plain QQuickWindow declares no such property, so Qt keeps it as a dynamic one;
        // comparing pointers shows that the very same meeting object was handed over.
        QCOMPARE(window->property("conferenceInfo").value<QObject *>(), &meeting);
        QVERIFY(window->isVisible());
        app->setCallsWindow(nullptr);
    }

    void popupGoesToTheGivenWindow() {
        WindowFunctions other;
        // Without further arguments the popup counts as a success and goes to the main window. The
        // test compares with no wait, so a popup asked for on this thread must have arrived by the
        // time the helper returns.
        Utils::showInformationPopup(u"t"_s, u"d"_s);
        Utils::showInformationPopup(u"t2"_s, u"d2"_s, false, &other);
        QCOMPARE(m_window.popups.size(), 1);
        QCOMPARE(m_window.popups.at(0).isSuccess, true);
        QCOMPARE(other.popups.size(), 1);
        QCOMPARE(other.popups.at(0).description, u"d2"_s);
        QCOMPARE(other.popups.at(0).isSuccess, false);
    }

    // --- Presence, registration and style look-ups, read from the style files

    void presence_data() {
        QTest::addColumn<int>("presence");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QUrl>("icon");
        QTest::addColumn<QString>("status");
        // An invalid colour, unlike the out-of-range row, which expects a valid but fully
        // transparent black. QColor treats the two as different, so they cannot be swapped in the
        // table.
        QTest::newRow("undefined") << 0 << QColor() << QColor() << QUrl() << QString();
        QTest::newRow("online") << 1 << QColor(u"#C7F542"_s) << QColor(u"#1F260D"_s)
                                << QUrl(u"image://internal/presence_online.svg"_s) << u"Available"_s;
        QTest::newRow("busy") << 2 << QColor(u"#E53935"_s) << QColor(u"#1C0B0C"_s)
                              << QUrl(u"image://internal/presence_busy.svg"_s) << u"Busy"_s;
        // Only the two colours are shared with busy; the icon and the text are its own.
        QTest::newRow("do not disturb: busy's colours")
            << 3 << QColor(u"#E53935"_s) << QColor(u"#1C0B0C"_s)
            << QUrl(u"image://internal/presence_do_not_disturb.svg"_s) << u"Do not disturb"_s;
        QTest::newRow("offline") << 4 << QColor(u"#A0A0A0"_s) << QColor(u"#161616"_s)
                                 << QUrl(u"image://internal/presence_offline.svg"_s) << u"Offline"_s;
        QTest::newRow("away") << 5 << QColor(u"#F59E0B"_s) << QColor(u"#1C1507"_s)
                              << QUrl(u"image://internal/presence_away.svg"_s) << u"Idle/Away"_s;
        QTest::newRow("out of range") << 9 << QColor(0, 0, 0, 0) << QColor(0, 0, 0, 0) << QUrl() << QString();
    }

    void presence() {
        QFETCH(int, presence);
        QFETCH(QColor, colour);
        QFETCH(QColor, background);
        QFETCH(QUrl, icon);
        QFETCH(QString, status);
        // The cast lets a row carry a number outside the enum, such as 9, to reach the fallback of
        // each helper.
        const auto value = TavrelEnums::Presence(presence);
        QCOMPARE(Utils::getPresenceColor(value), colour);
        QCOMPARE(Utils::getPresenceBackgroundColor(value), background);
        QCOMPARE(Utils::getPresenceIcon(value), icon);
        QCOMPARE(Utils::getPresenceStatus(value), status);
    }

    void registrationIcons_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<QUrl>("icon");
        const QUrl deactivated(u"image://internal/registration_deactivated.svg"_s);
        const QUrl progress(u"image://internal/registration_progress.svg"_s);
        QTest::newRow("none") << 0 << deactivated;
        QTest::newRow("progress") << 1 << progress;
        // A registered line shows no icon, so an empty URL is a regular answer here, and the same
        // one as for a state out of range.
        QTest::newRow("ok: none") << 2 << QUrl();
        QTest::newRow("cleared") << 3 << deactivated;
        QTest::newRow("failed") << 4 << QUrl(u"image://internal/registration_error.svg"_s);
        QTest::newRow("refreshing") << 5 << progress;
        QTest::newRow("out of range") << 42 << QUrl();
    }

    void registrationIcons() {
        QFETCH(int, state);
        QFETCH(QUrl, icon);
        QCOMPARE(Utils::getRegistrationStateIcon(TavrelEnums::RegistrationState(state)), icon);
    }

    void styleTokens() {
        QCOMPARE(Utils::getDefaultStyleColor(u"danger_500_main"_s), QColor(u"#E53935"_s));
        // An unknown name gives an invalid colour or an empty URL, so a misspelt token shows up as
        // a missing value and not as an error.
        QVERIFY(!Utils::getDefaultStyleColor(u"no_such_token"_s).isValid());
        QCOMPARE(Utils::getAppIcon(u"downArrow"_s), QUrl(u"image://internal/caret-down.svg"_s));
        QCOMPARE(Utils::getAppIcon(u"noSuchIcon"_s), QUrl());
    }

    // Runs last: the accounts go. The answer follows without a new request.
    void haveAccountFollowsAccounts() {
        App::getInstance()->setCoreStarted(true);
        // Made while alice's account still exists, and kept to the end: the same object has to go
        // from no value to true and then to false.
        std::unique_ptr<VariantObject> have(Utils::haveAccount());
        QVERIFY(have);
        // The default is no value rather than false, so a reader can tell "not known yet" from "no
        // account".
        QVERIFY(!have->getValue().isValid());
        QTRY_COMPARE(have->getValue(), QVariant(true));
        // Nothing puts the accounts back, so a test that needs the line has to be declared above
        // this one; QtTest runs the slots in the order of their declaration.
        inSdk([&] {
            for (const auto &account : m_core->getAccountList())
                m_core->removeAccount(account);
        });
        QTRY_COMPARE(have->getValue(), QVariant(false));
    }
};

int main(int argc, char *argv[]) {
    return runWithApp<TestUtilsCalls>(argc, argv);
}

#include "tst_UtilsCalls.moc"
