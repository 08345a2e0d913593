// The Contacts tab of the real main window over the application object, its SDK thread and the
// simulated network, with contacts stored in the SDK: driven by object names, mouse and keys;
// checked by what the SDK stores, the INVITEs that reach the simulated parties, the toasts and
// questions of the window, the files written, and renders.
#include "tests/view/Page/Main/Contact/ContactPageDriver.h"

#include <QDesktopServices>
#include <QTemporaryDir>

// Receives the mail links the desktop would open.
class MailSink : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls << url; }
};

class TestContactPage : public QObject, private ContactPageDriver {
    Q_OBJECT

private slots:
    void initTestCase() { startContactPageApp(u"rurucontactpage"_s); }
    void cleanupTestCase() { stopContactPageApp(); }
    void cleanup() { resetBetweenTests(); }

    // No contact: the empty state, no search bar; "Add a contact" opens the editor; its two
    // checks keep the form open and store nothing; a name and a number typed and saved at once
    // store the contact, which the list then shows with its details, also in a new tab.
    void createFirstContact() {
        clearContacts();
        openContactsTab();
        QTRY_VERIFY(shown(u"emptyState"_s));
        QVERIFY(!shown(u"searchBar"_s));
        QVERIFY(shown(u"contactListEmptyText"_s));
        // The empty state's picture draws on the dark ground: some of its pixels stand out.
        QQuickItem *picture = anywhere(u"noItemImage"_s);
        QVERIFY(picture && picture->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(lightPixels(picture) > 100, 10000);
        QTRY_VERIFY(!onPage(u"contactList.loading"_s).toBool() && shown(u"contactListEmptyText"_s));
        render(u"empty"_s);
        click(u"noItemButton"_s);
        QTRY_COMPARE(rightPanel(), u"contactEdition"_s);
        QCOMPARE(onPage(u"currentStackItem.title"_s).toString(), u"New contact"_s);
        QCOMPARE(anywhere(u"contactEditionSaveButton"_s)->property("text").toString(), u"Create"_s);
        QVERIFY(!shown(u"createContactButton"_s));
        QVERIFY(!anywhere(u"contactLeftColumn"_s)->isEnabled());
        render(u"editor_new"_s);
        // The banner is one card: above its items, from the avatar's edge to the banner's right
        // edge (short of the rounded corner), one colour.
        QQuickItem *banner = anywhere(u"contactBanner"_s);
        QVERIFY(banner);
        const qreal avatarWidth = findItem(banner, u"contactHeaderAvatar"_s)->width();
        const QSet<QRgb> bannerColours = coloursAcross(banner, avatarWidth + 4, banner->width() - 20, 6);
        QVERIFY2(bannerColours.size() == 1, qPrintable(QString::number(bannerColours.size()) + u" colours"_s));
        // Each field says what it is: the fields that add a number and a phone number are named
        // apart from the numbers already there.
        type(u"contactEditionNewAddress"_s, u"+15550199"_s);
        QTest::keyClick(window(), Qt::Key_Tab);
        QTRY_COMPARE(editedCore()->property("addresses").toList().size(), 1);
        QStringList labels;
        const auto collectLabels = [&](auto &&self, QQuickItem *at) -> void {
            if (at->isVisible() && at->metaObject()->indexOfProperty("contentItem") >= 0 && at->property("label").isValid()
                && !at->property("label").toString().isEmpty())
                labels << at->property("label").toString();
            for (QQuickItem *child : at->childItems())
                self(self, child);
        };
        collectLabels(collectLabels, onPage(u"currentStackItem"_s).value<QQuickItem *>());
        QCOMPARE(labels, (QStringList{u"First name"_s, u"Last name"_s, u"Company"_s, u"Job"_s, u"Number"_s, u"New number"_s,
                                      u"New phone number"_s}));
        QMetaObject::invokeMethod(editedCore(), "removeAddress", Q_ARG(int, 0));
        QTRY_COMPARE(editedCore()->property("addresses").toList().size(), 0);
        // The new contact's avatar has no name to draw yet, then the name typed.
        QQuickItem *avatar = findItem(onPage(u"currentStackItem"_s).value<QQuickItem *>(), u"contactHeaderAvatar"_s);
        QVERIFY(avatar);
        QCOMPARE(avatar->property("displayNameVal").toString(), QString());

        click(u"contactEditionSaveButton"_s);
        QTRY_VERIFY(shown(u"contactEditionGivenNameItem"_s));
        QTRY_COMPARE(onPage(u"currentStackItem.givenNameItem.errorMessage"_s).toString(),
                     u"Please enter a first name or a company name"_s);
        type(u"contactEditionGivenName"_s, u"Ann"_s);
        QTRY_COMPARE(avatar->property("displayNameVal").toString(), u"Ann"_s);
        click(u"contactEditionSaveButton"_s);
        QTRY_COMPARE(onPage(u"currentStackItem.listErrorText.text"_s).toString(), u"Please enter a number"_s);
        render(u"editor_errors"_s);
        QCOMPARE(storedNames(), QStringList());

        // The new number goes in through the SDK thread: the click on Save commits it first.
        type(u"contactEditionNewAddress"_s, u"+15550100"_s);
        QSignalSpy saved(editedCore(), &FriendCore::saved);
        QVERIFY(saved.isValid());
        click(u"contactEditionSaveButton"_s);
        QTRY_COMPARE(saved.count(), 1);
        QTRY_COMPARE(storedNames(), QStringList({u"Ann"_s}));
        QTRY_COMPARE(rightPanel(), u"contactDetail"_s);
        QTRY_COMPARE(onPage(u"selectedContact ? selectedContact.core.fullName : \"\""_s).toString(), u"Ann"_s);
        QTRY_VERIFY(shown(u"searchBar"_s));
        QVERIFY(shown(u"createContactButton"_s));
        render(u"details_wide"_s);

        // Stored for good: a new tab reads it back from the SDK.
        openContactsTab();
        QTRY_COMPARE(rows().size(), 1);
        QCOMPARE(rightPanel(), QString());
        selectRow(u"Ann"_s);
    }

    // Save: a phone typed and saved at once is kept; two clicks 100 ms apart make one save.
    void saveBurstKeepsTypedPhone() {
        clearContacts();
        openContactsTab();
        onPage(u"createContact(\"Bo Berg Ek\", \"\")"_s);
        QTRY_COMPARE(rightPanel(), u"contactEdition"_s);
        FriendCore *core = editedCore();
        QVERIFY(core);
        QCOMPARE(core->getGivenName(), u"Bo"_s);
        QCOMPARE(core->getFamilyName(), u"Berg Ek"_s);
        type(u"contactEditionNewPhone"_s, u"0612345678"_s);
        QSignalSpy saved(core, &FriendCore::saved);
        click(u"contactEditionSaveButton"_s);
        QTest::qWait(100);
        click(u"contactEditionSaveButton"_s);
        QTRY_COMPARE(storedNames(), QStringList({u"Bo Berg Ek"_s}));
        // Closed on the save; the list then shows the new contact.
        QTRY_VERIFY(rightPanel() != u"contactEdition"_s);
        QTRY_COMPARE(onPage(u"selectedContact ? selectedContact.core.fullName : \"\""_s).toString(), u"Bo Berg Ek"_s);
        QCOMPARE(saved.count(), 1);
        const QString numbers = inSdk([&] {
            const auto contacts = ToolModel::getAppFriendList()->getFriends();
            return contacts.empty() ? QString() : QString::fromStdString(contacts.front()->getPhoneNumbers().front());
        });
        QCOMPARE(numbers, u"0612345678"_s);
    }

    // Close: unchanged closes at once; changed asks, Cancel keeps the edits, Confirm restores.
    void closeEditor_data() {
        QTest::addColumn<bool>("change");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("panelAfter");
        QTest::addColumn<QString>("nameAfter");
        QTest::newRow("unchanged") << false << QString() << u"contactDetail"_s << u"Cy"_s;
        QTest::newRow("changed, confirm") << true << u"accept"_s << u"contactDetail"_s << u"Cy"_s;
        QTest::newRow("changed, cancel") << true << u"reject"_s << u"contactEdition"_s << u"Cyx"_s;
    }
    void closeEditor() {
        QFETCH(bool, change);
        QFETCH(QString, answer);
        QFETCH(QString, panelAfter);
        QFETCH(QString, nameAfter);
        clearContacts();
        storeContact(u"Cy"_s, {u"sip:cy@example.org"_s});
        openContactsTab();
        selectRow(u"Cy"_s);
        click(u"contactDetailEditButton"_s);
        QTRY_COMPARE(rightPanel(), u"contactEdition"_s);
        FriendCore *core = editedCore();
        if (change) {
            QQuickItem *field = anywhere(u"contactEditionGivenName"_s);
            field->forceActiveFocus(Qt::TabFocusReason);
            QTRY_VERIFY(field->hasActiveFocus());
            QTest::keyClick(window(), Qt::Key_End);
            QTest::keyClick(window(), 'x');
            QTRY_COMPARE(core->getGivenName(), u"Cyx"_s);
        }
        click(u"contactEditionCloseButton"_s);
        if (!answer.isEmpty())
            answerConfirmation(answer == u"accept"_s);
        QTRY_COMPARE(rightPanel(), panelAfter);
        QTRY_COMPARE(core->getGivenName(), nameAfter);
        QCOMPARE(storedNames(), QStringList({u"Cy"_s}));
        if (panelAfter == u"contactDetail"_s)
            QTRY_VERIFY(anywhere(u"contactDetailEditButton"_s)->hasActiveFocus());
    }

    // An editor the page takes away (the settings page covers the tab) leaves no edit behind.
    void hiddenPageUndoesEdits() {
        clearContacts();
        storeContact(u"Di"_s, {u"sip:di@example.org"_s});
        openContactsTab();
        selectRow(u"Di"_s);
        click(u"contactDetailEditButton"_s);
        QTRY_COMPARE(rightPanel(), u"contactEdition"_s);
        QPointer<FriendCore> core = editedCore();
        type(u"contactEditionCompany"_s, u"Acme"_s);
        QCOMPARE(core->getOrganization(), u"Acme"_s);
        inWindow(u"mainWindow.mainPage().openSettingsPage()"_s);
        QTRY_COMPARE(stackDepth(), 0);
        QVERIFY(core);
        QTRY_COMPARE(core->getOrganization(), QString());
        QTRY_VERIFY(core->getIsSaved());
        inWindow(u"mainWindow.mainPage().leaveContextualPage()"_s);
        QTRY_VERIFY(page() && page()->isVisible());
    }

    // A new contact with an address a stored contact holds: nothing is written, the error line
    // names the address, and "Show contact" closes the editor on the stored contact's details.
    void storedAddressIsNotOverwritten() {
        clearContacts();
        storeContact(u"Eva"_s, {u"sip:+15550177@example.org"_s});
        openContactsTab();
        onPage(u"createContact(\"Fay\", \"sip:+15550177@example.org\")"_s);
        QTRY_COMPARE(rightPanel(), u"contactEdition"_s);
        QTRY_COMPARE(editedCore()->getAddresses().size(), 1);
        click(u"contactEditionSaveButton"_s);
        QTRY_VERIFY(shown(u"contactEditionConflict"_s));
        QVERIFY(anywhere(u"contactEditionConflictText"_s)->property("text").toString().contains(u"+15550177"_s));
        render(u"editor_conflict"_s);
        click(u"contactEditionShowConflict"_s);
        QTRY_COMPARE(rightPanel(), u"contactDetail"_s);
        QTRY_COMPARE(onPage(u"selectedContact ? selectedContact.core.fullName : \"\""_s).toString(), u"Eva"_s);
        QCOMPARE(storedNames(), QStringList({u"Eva"_s}));
    }

    // Rows, company and job, and the devices' trust.
    // A search finds a contact by its company as well as by its name and numbers, and the
    // selected contact stays on the right while the results still hold it.
    void search_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("company") << u"acme"_s << QStringList{u"Gil"_s};
        QTest::newRow("company, other case") << u"ACME Co"_s << QStringList{u"Gil"_s};
        QTest::newRow("name") << u"gil"_s << QStringList{u"Gil"_s};
        QTest::newRow("address") << u"example.org"_s << QStringList{u"Gil"_s, u"Hal"_s};
        QTest::newRow("no match") << u"zzz"_s << QStringList{};
    }
    void search() {
        QFETCH(QString, text);
        QFETCH(QStringList, found);
        clearContacts();
        auto gil = storeContact(u"Gil"_s, {u"sip:gil@example.org"_s});
        inSdk([&] {
            gil->edit();
            gil->getVcard()->setOrganization("Acme Co");
            gil->done();
        });
        storeContact(u"Hal"_s, {u"sip:hal@example.org"_s});
        openContactsTab();
        selectRow(u"Gil"_s);
        QTRY_COMPARE(rightPanel(), u"contactDetail"_s);
        type(u"searchBarInput"_s, text);
        QTRY_COMPARE(onPage(u"contactList.searchText"_s).toString(), text);
        QTRY_VERIFY(!onPage(u"contactList.loading"_s).toBool());
        QStringList names;
        QTRY_COMPARE((names = [&] {
                          QStringList out;
                          for (QQuickItem *row : rows())
                              for (QQuickItem *up = row; up; up = up->parentItem())
                                  if (auto *core = up->property("contactCore").value<FriendCore *>()) {
                                      out << core->getFullName();
                                      break;
                                  }
                          out.sort();
                          return out;
                      }()), found);
        QCOMPARE(shown(u"contactListEmptyText"_s), found.isEmpty());
        if (found.contains(u"Gil"_s)) {
            QCOMPARE(rightPanel(), u"contactDetail"_s);
            QCOMPARE(onPage(u"selectedContact ? selectedContact.core.fullName : \"\""_s).toString(), u"Gil"_s);
            // Its row is marked as the selected one, and the typing stays in the search field.
            const auto selected = [&] {
                for (QQuickItem *up = rowNamed(u"Gil"_s); up; up = up->parentItem())
                    if (up->property("contactCore").isValid())
                        return up->property("isSelected").toBool();
                return false;
            };
            QTRY_VERIFY(selected());
            QVERIFY(anywhere(u"searchBarInput"_s)->hasActiveFocus());
            if (QTest::currentDataTag() == u"company"_s)
                render(u"search_company"_s);
        } else {
            QCOMPARE(rightPanel(), QString());
        }
    }

    void details() {
        clearContacts();
        auto gil = storeContact(u"Gil"_s, {u"sip:+15550181@example.org"_s, u"sip:gil@example.org"_s}, {u"0699887766"_s});
        inSdk([&] {
            gil->edit();
            auto vcard = gil->getVcard();
            vcard->setOrganization("Acme <&> Co");
            gil->done();
            tavrel::TestControl::setFriendSecurityLevel(gil, gil->getAddresses().front(),
                                                        tavrel::SecurityLevel::EndToEndEncryptedAndVerified);
            tavrel::TestControl::setFriendSecurityLevel(gil, gil->getAddresses().back(),
                                                        tavrel::SecurityLevel::EndToEndEncrypted);
        });
        storeContact(u"Hal"_s, {u"sip:hal@example.org"_s});
        openContactsTab();
        selectRow(u"Gil"_s);
        QTRY_COMPARE(allShown(u"contactDetailAddressRow"_s).size(), 3);
        // The selected row's card leaves its index letter whole beside it.
        {
            QQuickItem *selected = nullptr;
            for (QQuickItem *highlight : allShown(u"contactHighlight"_s))
                selected = highlight;
            QVERIFY(selected);
            QQuickItem *letter = findItem(selected->parentItem(), u"contactInitial"_s);
            QVERIFY(letter && letter->isVisible() && letter->opacity() > 0);
            const qreal letterRight = letter->mapToScene(QPointF(letter->implicitWidth(), 0)).x();
            QVERIFY2(letterRight <= selected->mapToScene(QPointF(0, 0)).x(),
                     qPrintable(u"the letter ends at %1, the card starts at %2"_s.arg(letterRight)
                                    .arg(selected->mapToScene(QPointF(0, 0)).x())));
        }
        // A number shows as a number, an address with a name as the address, never as a
        // withheld caller.
        QStringList texts;
        for (QQuickItem *text : allShown(u"contactDetailAddressText"_s))
            texts << text->property("text").toString();
        QVERIFY2(texts.size() == 3 && texts[1] == u"gil@example.org"_s && !texts.join(u'|').contains(u"Private"_s),
                 qPrintable(texts.join(u'|')));
        // Wide: Edit sits in the header's row, beside the banner, not on a row of its own.
        const auto verticalSpan = [](QQuickItem *item) {
            const QPointF top = item->mapToScene(QPointF(0, 0));
            return std::make_pair(top.y(), top.y() + item->height());
        };
        const auto banner = verticalSpan(anywhere(u"contactBanner"_s));
        const auto edit = verticalSpan(anywhere(u"contactDetailEditButton"_s));
        QVERIFY2(edit.first >= banner.first && edit.second <= banner.second,
                 qPrintable(u"banner %1-%2, edit %3-%4"_s.arg(banner.first).arg(banner.second).arg(edit.first).arg(edit.second)));
        QCOMPARE(anywhere(u"contactDetailCompany"_s)->isVisible(), true);
        QVERIFY(!shown(u"contactDetailJob"_s));
        QTRY_COMPARE(allShown(u"contactDeviceRow"_s).size(), 2);
        QCOMPARE(allShown(u"contactDeviceVerifyButton"_s).size(), 1);
        QCOMPARE(anywhere(u"contactTrustProgress"_s)->property("value").toDouble(), 0.5);
        QVERIFY(!shown(u"contactNoDevice"_s));
        QVERIFY(!shown(u"contactMediasSection"_s));
        QVERIFY(!shown(u"contactDetailMessageButton"_s));
        QVERIFY(shown(u"contactActionDelete"_s));
        render(u"details_devices"_s);
        // Narrow: the actions get a line of their own. The width comes back however this ends:
        // the later tests click the actions of the wide header.
        const auto widen = qScopeGuard([this] { window()->resize(1400, window()->height()); });
        window()->resize(900, window()->height());
        QTRY_VERIFY(shown(u"contactDetailActionsSecondLine"_s));
        QVERIFY(!shown(u"contactDetailActions"_s));
        // Narrow: banner, actions and Edit stacked in that order, all three from one layout
        // pass. The actions' line keeps, while hidden, the place of the stacked form the header
        // starts in: it stands below the banner before the pass that moves Edit out of the
        // banner's row, and a check of it alone passed on that old place.
        const auto stacked = [&] {
            const auto banner = verticalSpan(anywhere(u"contactBanner"_s));
            const auto actions = verticalSpan(anywhere(u"contactDetailActionsSecondLine"_s));
            const auto edit = verticalSpan(anywhere(u"contactDetailEditButton"_s));
            return banner.second <= actions.first && actions.second <= edit.first;
        };
        const auto header = [&] {
            QStringList spans;
            for (const QString &name : {u"contactBanner"_s, u"contactDetailActionsSecondLine"_s, u"contactDetailEditButton"_s}) {
                const auto span = verticalSpan(anywhere(name));
                spans << u"%1 %2-%3"_s.arg(name).arg(span.first).arg(span.second);
            }
            return spans.join(u", "_s);
        };
        QTRY_VERIFY2(stacked(), qPrintable(header()));
        render(u"details_narrow"_s);
        window()->resize(1400, window()->height());
        QTRY_VERIFY(shown(u"contactDetailActions"_s));

        // Without devices there is nothing to trust: no section about them.
        selectRow(u"Hal"_s);
        QTRY_VERIFY(!shown(u"contactTrustSection"_s));
        QVERIFY(!shown(u"contactNoDevice"_s));
        QVERIFY(!shown(u"contactDetailCompanyPane"_s));
        // Collapsing a section hides its pane and renames its button.
        auto *details = anywhere(u"contactDetailsSection"_s);
        QQuickItem *expand = findItem(details, u"contactDetailExpandButton"_s);
        clickItem(expand);
        QTRY_VERIFY(!findItem(details, u"contactDetailSectionPane"_s)->isVisible());
    }

    // Every dial of the page reaches the simulated party through the gate, with the dispatch's
    // message for a do-not-call number and no INVITE.
    void dials_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("decision");
        QTest::addColumn<int>("calls");
        using D = PreDialGate::Decision;
        QTest::newRow("row phone button") << u"contactDetailCallAddressButton"_s << int(D::Allow) << 1;
        QTest::newRow("call") << u"contactDetailCallButton"_s << int(D::Allow) << 1;
        QTest::newRow("row phone button, do-not-call") << u"contactDetailCallAddressButton"_s << int(D::BlockDnc) << 0;
        QTest::newRow("call, do-not-call") << u"contactDetailCallButton"_s << int(D::BlockDnc) << 0;
    }
    void dials() {
        QFETCH(QString, button);
        QFETCH(int, decision);
        QFETCH(int, calls);
        static int serial = 0;
        const QString user = u"+155502%1"_s.arg(10 + serial++);
        party(user);
        clearContacts();
        storeContact(u"Ida"_s, {u"sip:%1@example.org"_s.arg(user)});
        openContactsTab();
        selectRow(u"Ida"_s);
        m_gate->decision = PreDialGate::Decision(decision);
        const int toastsBefore = toastCount();
        QQuickItem *target = anywhere(button);
        QVERIFY(target);
        // A LabelButton's round button is its first child.
        if (!target->property("label").toString().isEmpty())
            target = target->property("button").value<QQuickItem *>();
        clickItem(target);
        QTRY_COMPARE(invites(user), calls);
        if (calls == 0) {
            QTRY_VERIFY(toastCount() > toastsBefore);
            QVERIFY(!lastToast().value(u"isSuccess"_s).toBool());
        }
    }

    // The device check: the popup's Call places a ZRTP call; "Do not show again" makes every
    // later Verify call at once.
    void verifyDevice() {
        static int serial = 0;
        const QString user = u"+155503%1"_s.arg(10 + serial++);
        party(user);
        clearContacts();
        auto jo = storeContact(u"Jo"_s, {u"sip:%1@example.org"_s.arg(user)});
        inSdk([&] {
            tavrel::TestControl::setFriendSecurityLevel(jo, jo->getAddresses().front(), tavrel::SecurityLevel::EndToEndEncrypted);
        });
        settings()->setDisplayDeviceCheckConfirmation(true);
        openContactsTab();
        selectRow(u"Jo"_s);
        click(u"contactDeviceVerifyButton"_s);
        QTRY_VERIFY(onPage(u"verifyDevicePopup.opened"_s).toBool());
        QVERIFY(onPage(u"verifyDevicePopup.text"_s).toString().contains(u"\"Jo\""_s));
        render(u"verify_popup"_s);
        click(u"neverDisplayAgainCheckbox"_s);
        click(u"verifyDeviceCallButton"_s);
        QTRY_VERIFY(!onPage(u"verifyDevicePopup.opened"_s).toBool());
        QTRY_COMPARE(invites(user), 1);
        QVERIFY(!settings()->getDisplayDeviceCheckConfirmation());
        inSdk([&] { m_core->terminateAllCalls(); });
        QTRY_COMPARE(callsNb(), 0);
        inWindow(u"dialLatch.release()"_s);
        click(u"contactDeviceVerifyButton"_s);
        QTRY_COMPARE(invites(user), 2);
        QVERIFY(!onPage(u"verifyDevicePopup.opened"_s).toBool());
        settings()->setDisplayDeviceCheckConfirmation(true);

        clickItem(findItem(anywhere(u"contactTrustSection"_s), u"contactDetailTitleIcon"_s));
        QTRY_VERIFY(onPage(u"trustInfoDialog.opened"_s).toBool());
        render(u"trust_dialog"_s);
        click(u"trustInfoOkButton"_s);
        QTRY_VERIFY(!onPage(u"trustInfoDialog.opened"_s).toBool());
    }

    // Delete: Cancel keeps the contact; Confirm removes it from the list and the SDK and the
    // toast comes with the removal; a removal that never comes gives an error toast.
    void deletion() {
        clearContacts();
        storeContact(u"Kim"_s, {u"sip:kim@example.org"_s});
        openContactsTab();
        selectRow(u"Kim"_s);
        click(u"contactActionDelete"_s);
        QTRY_VERIFY(openConfirmation());
        QCOMPARE(openConfirmation()->property("title").toString(), u"Delete Kim?"_s);
        render(u"delete_confirmation"_s);
        answerConfirmation(false);
        QCOMPARE(storedNames(), QStringList({u"Kim"_s}));
        QCOMPARE(rightPanel(), u"contactDetail"_s);

        const int toastsBefore = toastCount();
        click(u"contactActionDelete"_s);
        answerConfirmation(true);
        QTRY_COMPARE(storedNames(), QStringList());
        QTRY_VERIFY(toastCount() > toastsBefore);
        QCOMPARE(lastToast().value(u"title"_s).toString(), u"Contact deleted"_s);
        QCOMPARE(lastToast().value(u"description"_s).toString(), u"Kim has been deleted"_s);
        QTRY_COMPARE(rightPanel(), QString());
        QTRY_COMPARE(rows().size(), 0);

        // A contact the SDK never answers for: an error after the time-out.
        onPage(u"deletionTimeout = 300"_s);
        const int toastsNow = toastCount();
        onPage(u"deleteContact(Qt.createQmlObject(\"import Tavrel; FriendGui {}\", root))"_s);
        answerConfirmation(true);
        QTRY_VERIFY(toastCount() > toastsNow);
        QVERIFY(!lastToast().value(u"isSuccess"_s).toBool());
    }

    // Share: an owner-only card at the path shown, and the mail link with the card.
    void share() {
        MailSink sink;
        QDesktopServices::setUrlHandler(u"mailto"_s, &sink, "open");
        const auto unset = qScopeGuard([] { QDesktopServices::unsetUrlHandler(u"mailto"_s); });
        clearContacts();
        storeContact(u"Lou ../Pratt"_s, {u"sip:lou@example.org"_s});
        openContactsTab();
        selectRow(u"Lou ../Pratt"_s);
        const int toastsBefore = toastCount();
        click(u"contactActionShare"_s);
        QTRY_VERIFY(toastCount() > toastsBefore);
        const QString description = lastToast().value(u"description"_s).toString();
        QVERIFY2(description.startsWith(u"VCard has been saved in "_s), qPrintable(description));
        const QString path = description.mid(QString(u"VCard has been saved in "_s).size());
        const QFileInfo card(path);
        QVERIFY(card.isFile());
        QCOMPARE(card.absolutePath(), QFileInfo(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
                                                + u"/vcards/x"_s).absolutePath());
        QCOMPARE(card.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                 QFileDevice::Permissions());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("BEGIN:VCARD"));
        QTRY_COMPARE(sink.urls.size(), 1);
        QCOMPARE(sink.urls.front().scheme(), u"mailto"_s);
        QVERIFY(sink.urls.front().toString(QUrl::FullyDecoded).contains(u"Share contact"_s));
    }

    // The picture goes through the image intake: a picture is taken, a text file is not, and
    // Delete clears it.
    void picture() {
        clearContacts();
        storeContact(u"Max"_s, {u"sip:max@example.org"_s});
        openContactsTab();
        selectRow(u"Max"_s);
        click(u"contactDetailEditButton"_s);
        QTRY_COMPARE(rightPanel(), u"contactEdition"_s);
        FriendCore *core = editedCore();
        // A folder of the run's own: copies of this program run at once share the system's
        // temporary folder, and one copy's picture was read while another wrote it anew (empty).
        const QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        const QString folder = scratch.path();
        const QString png = folder + u"/contact-picture.png"_s;
        QImage image(32, 32, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(png));
        const QString text = folder + u"/contact-picture.txt"_s;
        {
            QFile file(text);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("not a picture");
        }
        const auto pick = [&](const QString &path) {
            QObject *dialog = page()->findChild<QObject *>(u"contactEditionPictureDialog"_s);
            if (!dialog) {
                QQuickItem *editor = onPage(u"currentStackItem"_s).value<QQuickItem *>();
                dialog = editor ? editor->findChild<QObject *>(u"contactEditionPictureDialog"_s) : nullptr;
            }
            QVERIFY(dialog);
            QVERIFY(dialog->setProperty("selectedFile", QUrl::fromLocalFile(path)));
            QVERIFY(QMetaObject::invokeMethod(dialog, "accepted"));
        };
        pick(text);
        QCOMPARE(core->getPictureUri(), QString());
        pick(png);
        QTRY_VERIFY(core->getPictureUri().startsWith(u"image://"_s));
        QTRY_VERIFY(shown(u"contactEditionDeleteImage"_s));
        QVERIFY(!shown(u"contactEditionAddImage"_s));
        click(u"contactEditionDeleteImage"_s);
        QTRY_COMPARE(core->getPictureUri(), QString());
        QTRY_VERIFY(shown(u"contactEditionAddImage"_s));
        click(u"contactEditionCloseButton"_s);
        answerConfirmation(true);
        QTRY_COMPARE(rightPanel(), u"contactDetail"_s);
    }

    // Privacy on: the details and the editor draw no seeded number in clear, and a row's phone
    // button still dials the real number.
    void privacy() {
        static int serial = 0;
        const QString user = u"+155504%1"_s.arg(10 + serial++);
        party(user);
        clearContacts();
        storeContact(u"Ned"_s, {u"sip:%1@example.org"_s.arg(user)}, {u"0655443322"_s});
        settings()->setPrivacyMode(true);
        openContactsTab();
        selectRow(u"Ned"_s);
        QTRY_COMPARE(allShown(u"contactDetailAddressText"_s).size(), 2);
        for (QQuickItem *text : allShown(u"contactDetailAddressText"_s)) {
            const QString shownText = text->property("text").toString();
            QVERIFY2(!shownText.contains(u"5550"_s) && !shownText.contains(u"554433"_s), qPrintable(shownText));
        }
        for (QQuickItem *button : allShown(u"contactDetailCallAddressButton"_s)) {
            const QString name = button->property("Accessible.name").toString();
            QVERIFY2(!name.contains(u"5550"_s) && !name.contains(u"554433"_s), qPrintable(name));
        }
        render(u"privacy_details"_s);
        const int toastsBefore = toastCount();
        clickItem(allShown(u"contactDetailCallAddressButton"_s).front());
        QTRY_VERIFY2(invites(user) == 1, qPrintable(toastCount() > toastsBefore
                                                        ? lastToast().value(u"description"_s).toString()
                                                        : u"no toast"_s));
        click(u"contactDetailEditButton"_s);
        QTRY_COMPARE(rightPanel(), u"contactEdition"_s);
        render(u"privacy_editor"_s);
        click(u"contactEditionCloseButton"_s);
        QTRY_COMPARE(rightPanel(), u"contactDetail"_s);
    }

    // Shared files (chat on): the section, the panel with its title, and back.
    void sharedFiles() {
        clearContacts();
        storeContact(u"Ola"_s, {u"sip:ola@example.org"_s});
        settings()->setDisableChatFeature(false);
        const auto restore = qScopeGuard([this] { settings()->setDisableChatFeature(true); });
        openContactsTab();
        selectRow(u"Ola"_s);
        QTRY_VERIFY(shown(u"contactMediasSection"_s));
        QVERIFY(shown(u"contactDetailMessageButton"_s));
        click(u"contactShowDocumentsButton"_s);
        QTRY_COMPARE(stackDepth(), 2);
        QCOMPARE(anywhere(u"contactSharedFilesTitle"_s)->property("text").toString(), u"Shared documents"_s);
        QTRY_VERIFY(shown(u"sharedFilesEmptyText"_s));
        render(u"shared_files"_s);
        click(u"contactSharedFilesCloseButton"_s);
        QTRY_COMPARE(stackDepth(), 1);
        QCOMPARE(rightPanel(), u"contactDetail"_s);
    }
};

int main(int argc, char *argv[]) {
    return runWithAppOnPrivateBus<TestContactPage>(argc, argv);
}

#include "tst_ContactPage.moc"
