// The Contacts tab of the real main window, the flows around its panels: the editor's keyboard
// order, calls to a contact with several addresses through the address chooser, devices without
// a name, what a read-only or unsaved contact offers, display requests that come early or while
// editing, pictures with an encrypted profile, and the contacts a new SDK core reads back.
// Driven by object names, mouse and keys; checked by focus, INVITEs at the simulated parties,
// the pages shown and the files on disk.
#include "tests/view/Page/Main/Contact/ContactPageDriver.h"

#include "sdk/Config.h"
#include "sdk/Core.h"
#include "sdk/Factory.h"
#include "sdk/FileLayer.h"
#include "sdk/vfs/VfsEncryption.h"
#include "sdk/vfs/VxktFile.h"

#include <QFile>

class TestContactPageFlows : public QObject, private ContactPageDriver {
    Q_OBJECT

    // The editor's item a key case names: a field by its name, "address:N" / "phone:N" the
    // field of row N, "addressRemove:N" / "phoneRemove:N" its remove button, "save".
    QQuickItem *editorItem(const QString &spec) {
        static const QMap<QString, QString> names = {
            {u"addImage"_s, u"contactEditionAddImage"_s},     {u"editImage"_s, u"contactEditionEditImage"_s},
            {u"deleteImage"_s, u"contactEditionDeleteImage"_s}, {u"givenName"_s, u"contactEditionGivenName"_s},
            {u"familyName"_s, u"contactEditionFamilyName"_s}, {u"company"_s, u"contactEditionCompany"_s},
            {u"job"_s, u"contactEditionJob"_s},               {u"newAddress"_s, u"contactEditionNewAddress"_s},
            {u"newPhone"_s, u"contactEditionNewPhone"_s},     {u"save"_s, u"contactEditionSaveButton"_s}};
        if (names.contains(spec))
            return anywhere(names.value(spec));
        const QStringList parts = spec.split(u':');
        if (parts.size() != 2)
            return nullptr;
        const bool remove = parts[0].endsWith(u"Remove"_s);
        const QString rowName = parts[0].startsWith(u"address"_s) ? u"contactEditionAddressRow"_s : u"contactEditionPhoneRow"_s;
        const QList<QQuickItem *> rowsShown = allShown(rowName);
        const int index = parts[1].toInt();
        if (index >= rowsShown.size())
            return nullptr;
        return remove ? findItem(rowsShown[index], u"contactEditionRemoveEntry"_s)
                      : rowsShown[index]->property("field").value<QQuickItem *>();
    }
    // Whether the item or one of its children has the window's active focus.
    bool holdsFocus(QQuickItem *item) {
        for (QQuickItem *focused = window()->activeFocusItem(); focused; focused = focused->parentItem())
            if (focused == item)
                return true;
        return false;
    }
    QString focusedName() {
        QQuickItem *focused = window()->activeFocusItem();
        return focused ? QString::fromLatin1(focused->metaObject()->className()) + u" "_s + focused->objectName()
                       : u"nothing"_s;
    }
    // The editor on the stored contact of that name.
    void editStored(const QString &name) {
        openContactsTab();
        selectRow(name);
        click(u"contactDetailEditButton"_s);
        QTRY_COMPARE(rightPanel(), u"contactEdition"_s);
    }
    QString inviteBody(const QString &user, int index) {
        auto p = party(user);
        return inSdk([&] {
            const auto all = p->invites();
            return index < int(all.size()) ? QString::fromStdString(all[size_t(index)].body()) : QString();
        });
    }
    // Presses the round button of one of the details' action buttons (Call, Video call).
    void pressAction(const QString &caption) {
        QQuickItem *actions = anywhere(u"contactDetailActions"_s);
        QVERIFY(actions);
        QList<QQuickItem *> buttons;
        findAll(actions, u"contactDetailCallButton"_s, buttons);
        findAll(actions, u"contactDetailVideoCallButton"_s, buttons);
        for (QQuickItem *button : buttons) {
            if (button->property("label").toString() != caption)
                continue;
            clickItem(button->property("button").value<QQuickItem *>());
            return;
        }
        QFAIL(qPrintable(u"no action button "_s + caption));
    }
    // The address chooser's list while the chooser shows.
    QQuickItem *openChooser() {
        QQuickItem *list = anywhere(u"addressList"_s);
        return list && list->isVisible() ? list : nullptr;
    }
    // The address chooser's row showing that text.
    QQuickItem *chooserRow(const QString &text) {
        QQuickItem *list = anywhere(u"addressList"_s);
        if (!list)
            return nullptr;
        auto *content = list->property("contentItem").value<QQuickItem *>();
        for (QQuickItem *row : content ? content->childItems() : QList<QQuickItem *>()) {
            QList<QQuickItem *> texts;
            std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
                for (QQuickItem *child : item->childItems()) {
                    if (child->property("text").toString() == text)
                        texts << child;
                    walk(child);
                }
            };
            walk(row);
            if (!texts.isEmpty())
                return row;
        }
        return nullptr;
    }

private slots:
    void initTestCase() {
        m_renderPrefix = u"ContactPageFlows"_s;
        startContactPageApp(u"rurucontactflows"_s);
        settings()->setVideoEnabled(true);
    }
    void cleanupTestCase() { stopContactPageApp(); }
    void cleanup() { resetBetweenTests(); }

    // The editor's arrow keys, from each item, on a contact with rows and on a new one without.
    void editorKeyboardOrder() {
        struct Move {
            const char *from;
            Qt::Key key;
            const char *to;
        };
        // Two SIP numbers and one phone number.
        const Move withRows[] = {
            {"addImage", Qt::Key_Down, "givenName"},      {"givenName", Qt::Key_Up, "addImage"},
            {"givenName", Qt::Key_Down, "familyName"},    {"familyName", Qt::Key_Up, "givenName"},
            {"familyName", Qt::Key_Down, "company"},      {"company", Qt::Key_Up, "familyName"},
            {"company", Qt::Key_Down, "job"},             {"job", Qt::Key_Up, "company"},
            {"job", Qt::Key_Down, "address:0"},           {"address:0", Qt::Key_Up, "job"},
            {"address:0", Qt::Key_Down, "address:1"},     {"address:1", Qt::Key_Up, "address:0"},
            {"address:0", Qt::Key_Right, "addressRemove:0"}, {"addressRemove:0", Qt::Key_Left, "address:0"},
            {"addressRemove:0", Qt::Key_Down, "address:1"}, {"addressRemove:1", Qt::Key_Up, "address:0"},
            {"address:1", Qt::Key_Down, "newAddress"},    {"newAddress", Qt::Key_Up, "address:1"},
            {"newAddress", Qt::Key_Down, "phone:0"},      {"phone:0", Qt::Key_Up, "newAddress"},
            {"phone:0", Qt::Key_Right, "phoneRemove:0"},  {"phoneRemove:0", Qt::Key_Left, "phone:0"},
            {"phone:0", Qt::Key_Down, "newPhone"},        {"phoneRemove:0", Qt::Key_Down, "newPhone"},
            {"newPhone", Qt::Key_Up, "phone:0"},          {"newPhone", Qt::Key_Down, "save"},
            {"save", Qt::Key_Up, "newPhone"},
        };
        // No row at all: the new-entry fields link to each other and to the job field.
        const Move withoutRows[] = {
            {"job", Qt::Key_Down, "newAddress"}, {"newAddress", Qt::Key_Up, "job"},
            {"newAddress", Qt::Key_Down, "newPhone"}, {"newPhone", Qt::Key_Up, "newAddress"},
            {"newPhone", Qt::Key_Down, "save"}, {"save", Qt::Key_Up, "newPhone"},
        };
        // With a picture: the picture's Edit and Delete buttons.
        const Move withPicture[] = {
            {"givenName", Qt::Key_Up, "editImage"}, {"editImage", Qt::Key_Right, "deleteImage"},
            {"deleteImage", Qt::Key_Left, "editImage"}, {"editImage", Qt::Key_Down, "givenName"},
            {"deleteImage", Qt::Key_Down, "givenName"},
        };
        const auto run = [&](const QString &label, const auto &moves) {
            for (const Move &move : moves) {
                QQuickItem *from = editorItem(QString::fromLatin1(move.from));
                QQuickItem *to = editorItem(QString::fromLatin1(move.to));
                const QString name = u"%1: %2 key %3 -> %4"_s.arg(label, QString::fromLatin1(move.from))
                                         .arg(int(move.key), 0, 16).arg(QString::fromLatin1(move.to));
                QVERIFY2(from && to, qPrintable(name));
                from->forceActiveFocus(Qt::TabFocusReason);
                QTRY_VERIFY2(holdsFocus(from), qPrintable(name));
                // Right leaves a field from the end of its text; before it, it moves the cursor.
                if (move.key == Qt::Key_Right && from->property("cursorPosition").isValid()) {
                    const int end = from->property("length").toInt();
                    from->setProperty("cursorPosition", 0);
                    QTest::keyClick(window(), Qt::Key_Right);
                    QCOMPARE(from->property("cursorPosition").toInt(), qMin(1, end));
                    QVERIFY2(holdsFocus(from), qPrintable(name + u", inside the text"_s));
                    from->setProperty("cursorPosition", end);
                }
                QTest::keyClick(window(), move.key);
                QTRY_VERIFY2(holdsFocus(to), qPrintable(name + u", focus on "_s + focusedName()));
            }
        };

        clearContacts();
        storeContact(u"Kay Lee"_s, {u"sip:+15550601@example.org"_s, u"sip:+15550602@example.org"_s}, {u"0611223344"_s});
        editStored(u"Kay Lee"_s);
        QTRY_COMPARE(allShown(u"contactEditionAddressRow"_s).size(), 2);
        QTRY_COMPARE(allShown(u"contactEditionPhoneRow"_s).size(), 1);
        run(u"rows"_s, withRows);
        // Nothing was typed: the keys moved the focus and changed no value.
        QVERIFY(editedCore()->getIsSaved());

        editedCore()->setPictureUri(u"image://avatar/kay.png"_s);
        QTRY_VERIFY(shown(u"contactEditionEditImage"_s));
        run(u"picture"_s, withPicture);

        openContactsTab();
        onPage(u"createContact(\"\", \"\")"_s);
        QTRY_COMPARE(rightPanel(), u"contactEdition"_s);
        run(u"no rows"_s, withoutRows);
    }

    // Call and Video call: with one address the call goes out at once, audio or with video;
    // with several the chooser lists them all and the chosen one is called.
    void callsToContact_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("several");
        QTest::addColumn<bool>("video");
        QTest::newRow("call, one address") << u"Call"_s << false << false;
        QTest::newRow("video call, one address") << u"Video call"_s << false << true;
        QTest::newRow("call, several addresses") << u"Call"_s << true << false;
        QTest::newRow("video call, several addresses") << u"Video call"_s << true << true;
    }
    void callsToContact() {
        QFETCH(QString, action);
        QFETCH(bool, several);
        QFETCH(bool, video);
        static int serial = 0;
        const QString first = u"+155506%1"_s.arg(10 + serial++);
        // The second address has a name for user part: the chooser shows it as the address.
        const QString second = u"lia%1"_s.arg(10 + serial++);
        party(first);
        party(second);
        clearContacts();
        QStringList addresses{u"sip:%1@example.org"_s.arg(first)};
        if (several)
            addresses << u"sip:%1@example.org"_s.arg(second);
        storeContact(u"Lia"_s, addresses, several ? QStringList{u"0622334455"_s} : QStringList());
        openContactsTab();
        selectRow(u"Lia"_s);
        pressAction(action);
        QString called = first;
        if (several) {
            QTRY_VERIFY(openChooser());
            // Every address and number is offered; the named address as itself.
            QTRY_COMPARE(openChooser()->property("count").toInt(), 3);
            QTRY_VERIFY(chooserRow(second + u"@example.org"_s));
            if (video)
                render(u"address_chooser"_s);
            QCOMPARE(invites(first) + invites(second), 0);
            clickItem(chooserRow(second + u"@example.org"_s));
            called = second;
            QTRY_VERIFY(!openChooser());
        }
        QTRY_COMPARE(invites(called), 1);
        QCOMPARE(invites(called == first ? second : first), 0);
        QCOMPARE(inviteBody(called, 0).contains(u"m=video"_s), video);
    }

    // A device without a name is listed as "Unknown device", and the check's question names it so.
    void unknownDevice() {
        clearContacts();
        const QString address = u"sip:+15550701@example.org"_s;
        auto nameless = storeContact(u"Nameless"_s, {address});
        inSdk([&] {
            nameless->edit();
            nameless->setName("");
            nameless->getVcard()->setGivenName("");
            nameless->getVcard()->setOrganization("Nameless Ltd");
            nameless->done();
            tavrel::TestControl::setFriendSecurityLevel(nameless, nameless->getAddresses().front(),
                                                        tavrel::SecurityLevel::EndToEndEncrypted);
        });
        openContactsTab();
        onPage(u"initialFriendToDisplay = \"%1\""_s.arg(address));
        QTRY_COMPARE(rightPanel(), u"contactDetail"_s);
        QTRY_COMPARE(allShown(u"contactDeviceRow"_s).size(), 1);
        QQuickItem *row = allShown(u"contactDeviceRow"_s).front();
        QVERIFY(findItem(row, u"contactDeviceName"_s));
        QCOMPARE(findItem(row, u"contactDeviceName"_s)->property("text").toString(), u"Unknown device"_s);
        click(u"contactDeviceVerifyButton"_s);
        QTRY_VERIFY(onPage(u"verifyDevicePopup.opened"_s).toBool());
        QVERIFY(onPage(u"verifyDevicePopup.text"_s).toString().contains(u"\"Unknown device\""_s));
        QCOMPARE(onPage(u"verifyDevicePopup.deviceAddress"_s).toString(), address);
        click(u"verifyDeviceCancelButton"_s);
        QTRY_VERIFY(!onPage(u"verifyDevicePopup.opened"_s).toBool());
        QVERIFY(settings()->getDisplayDeviceCheckConfirmation());
    }

    // A directory contact (read-only) and a contact not stored yet offer Share only: no Edit,
    // favourite or Delete; a stored contact offers them all.
    void actionsOffered_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("editable");
        QTest::newRow("stored") << u"stored"_s << true;
        QTest::newRow("read-only") << u"read-only"_s << false;
        QTest::newRow("unsaved") << u"unsaved"_s << false;
    }
    void actionsOffered() {
        QFETCH(QString, kind);
        QFETCH(bool, editable);
        clearContacts();
        inSdk([&] {
            for (const auto &contact : ToolModel::getLdapFriendList()->getFriends())
                contact->remove();
        });
        if (kind == u"stored"_s) {
            storeContact(u"Mo"_s, {u"sip:mo@example.org"_s});
        } else if (kind == u"read-only"_s) {
            // A contact of the company directory, found by the list's directory search.
            inSdk([&] {
                if (m_core->getRemoteContactDirectories().empty())
                    m_core->addRemoteContactDirectory(tavrel::RemoteContactDirectory::create(
                        tavrel::RemoteContactDirectory::Type::Ldap, "ldaps://directory.example.com"));
                auto contact = tavrel::Friend::create();
                contact->createVcard("Mo");
                contact->setName("Mo");
                contact->getVcard()->setGivenName("Mo");
                contact->addAddress(m_core->interpretUrl("sip:mo@example.org", false));
                tavrel::TestControl::setDirectoryContacts(m_core, {contact});
            });
        }
        const auto noDirectory = qScopeGuard([&] {
            inSdk([&] {
                tavrel::TestControl::setDirectoryContacts(m_core, {});
                for (const auto &directory : m_core->getRemoteContactDirectories())
                    m_core->removeRemoteContactDirectory(directory);
            });
        });
        openContactsTab();
        if (kind == u"unsaved"_s) {
            onPage(u"(c => { c.core.givenName = \"Mo\"; c.core.appendAddress(\"sip:mo@example.org\");"
                   " selectedContact = c })(Qt.createQmlObject(\"import Tavrel; FriendGui {}\", root))"_s);
            QTRY_COMPARE(rightPanel(), u"contactDetail"_s);
        } else {
            // The directories are searched for a text, not for the whole list.
            if (kind == u"read-only"_s)
                onPage(u"searchBar.text = \"Mo\""_s);
            selectRow(u"Mo"_s);
        }
        QTRY_COMPARE(onPage(u"selectedContact.core.givenName"_s).toString(), u"Mo"_s);
        QCOMPARE(onPage(u"selectedContact.core.readOnly"_s).toBool(), kind == u"read-only"_s);
        QTRY_VERIFY(shown(u"contactActionShare"_s));
        QCOMPARE(shown(u"contactDetailEditButton"_s), editable);
        QCOMPARE(shown(u"contactActionEdit"_s), editable);
        QCOMPARE(shown(u"contactActionFavourite"_s), editable);
        QCOMPARE(shown(u"contactActionDelete"_s), editable);
        if (!editable)
            render(u"details_share_only_"_s + QString(kind).replace(u' ', u'_').replace(u'-', u'_'));
    }

    // A display request made before the list's first search ends is honoured once it ends; one
    // made while the editor is open selects the contact in the list and leaves the editor, whose
    // close then shows that contact.
    void displayRequests() {
        clearContacts();
        storeContact(u"Nia"_s, {u"sip:nia@example.org"_s});
        storeContact(u"Oto"_s, {u"sip:oto@example.org"_s});
        // From another tab: the page is made by the request, its list not searched yet.
        inWindow(u"mainWindow.mainPage().tabbar.currentIndex = 0"_s);
        QTRY_VERIFY(!page());
        inWindow(u"mainWindow.displayContactPage(\"sip:oto@example.org\")"_s);
        QTRY_VERIFY(page());
        QTRY_COMPARE(rightPanel(), u"contactDetail"_s);
        QTRY_COMPARE(onPage(u"selectedContact ? selectedContact.core.fullName : \"\""_s).toString(), u"Oto"_s);
        QTRY_COMPARE(onPage(u"initialFriendToDisplay"_s).toString(), QString());

        // While editing Nia.
        selectRow(u"Nia"_s);
        click(u"contactDetailEditButton"_s);
        QTRY_COMPARE(rightPanel(), u"contactEdition"_s);
        FriendCore *edited = editedCore();
        inWindow(u"mainWindow.displayContactPage(\"sip:oto@example.org\")"_s);
        QTRY_COMPARE(onPage(u"contactList.highlightedContact ? contactList.highlightedContact.core.fullName : \"\""_s)
                         .toString(),
                     u"Oto"_s);
        QCOMPARE(rightPanel(), u"contactEdition"_s);
        QCOMPARE(editedCore(), edited);
        click(u"contactEditionCloseButton"_s);
        QTRY_COMPARE(rightPanel(), u"contactDetail"_s);
        QTRY_COMPARE(onPage(u"selectedContact ? selectedContact.core.fullName : \"\""_s).toString(), u"Oto"_s);
        QCOMPARE(stackDepth(), 1);
    }

    // "Add to contacts" of a call history entry hands the entry's name and address over: an
    // unknown number's entry is named by its number, which is no first and last name.
    void newContactFromHistory_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("family");
        QTest::newRow("a number") << u"(555) 012-3001"_s << QString() << QString();
        QTest::newRow("a name") << u"Ada Lovelace"_s << u"Ada"_s << u"Lovelace"_s;
    }
    void newContactFromHistory() {
        QFETCH(QString, name);
        QFETCH(QString, given);
        QFETCH(QString, family);
        clearContacts();
        openContactsTab();
        inWindow(u"mainWindow.displayCreateContactPage(\"%1\", \"sip:+15550123001@example.org\")"_s.arg(name));
        QTRY_COMPARE(rightPanel(), u"contactEdition"_s);
        QTRY_VERIFY(editedCore());
        QCOMPARE(editedCore()->property("givenName").toString(), given);
        QCOMPARE(editedCore()->property("familyName").toString(), family);
        QTRY_COMPARE(allShown(u"contactEditionAddressRow"_s).size(), 1);
        if (given.isEmpty())
            render(u"new_from_history_number"_s);
        // Not saved: closing asks whether to drop it.
        click(u"contactEditionCloseButton"_s);
        answerConfirmation(true);
        QTRY_VERIFY(rightPanel() != u"contactEdition"_s);
    }

    // With an encrypted profile a picture chosen in the editor is stored unreadable on disk
    // (no image decodes from the file, no PNG header in it) and still shows in the editor's
    // avatar, read back through the file layer.
    void pictureWithEncryptedProfile() {
        clearContacts();
        storeContact(u"Pia"_s, {u"sip:pia@example.org"_s});
        editStored(u"Pia"_s);
        FriendCore *core = editedCore();
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
        const QString png = folder + u"/contact-secret.png"_s;
        QImage image(48, 48, QImage::Format_RGB32);
        image.fill(QColor(0, 200, 0));
        QVERIFY(image.save(png));

        const QByteArray key(32, '\x3c');
        vexkit::VfsEncryption::openCallbackSet([key](vexkit::VfsEncryption &file) {
            if (file.encryptionSuiteGet() == vexkit::SuitePlain)
                return;
            file.encryptionSuiteSet(vexkit::SuiteChunkedAead);
            file.secretMaterialSet(reinterpret_cast<const uint8_t *>(key.constData()), size_t(key.size()));
        });
        vxkt_vfs_set_default(vexkit::vxEncryptedVfs);
        const auto plain = qScopeGuard([] {
            vxkt_vfs_set_default(nullptr);
            vexkit::VfsEncryption::openCallbackSet({});
        });
        QObject *dialog = onPage(u"currentStackItem"_s).value<QQuickItem *>()->findChild<QObject *>(u"contactEditionPictureDialog"_s);
        QVERIFY(dialog);
        QVERIFY(dialog->setProperty("selectedFile", QUrl::fromLocalFile(png)));
        QVERIFY(QMetaObject::invokeMethod(dialog, "accepted"));
        QTRY_VERIFY(core->getPictureUri().startsWith(u"image://avatar/"_s));
        const QString stored = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + u"/avatars/"_s
                               + core->getPictureUri().mid(int(qstrlen("image://avatar/")));
        QFile file(stored);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(stored));
        const QByteArray onDisk = file.readAll();
        QVERIFY(!onDisk.isEmpty());
        QVERIFY(!onDisk.contains("PNG"));
        QVERIFY(!onDisk.contains("IHDR"));
        QVERIFY(QImage::fromData(onDisk).isNull());
        QVERIFY(QImage(stored).isNull());
        // The avatar draws the picture's green, read through the file layer.
        QQuickItem *avatar = nullptr;
        QTRY_VERIFY((avatar = findItem(onPage(u"currentStackItem"_s).value<QQuickItem *>(), u"contactHeaderAvatar"_s)));
        const QPoint centre = avatar->mapToScene(QPointF(avatar->width() / 2, avatar->height() / 2)).toPoint();
        QTRY_VERIFY_WITH_TIMEOUT(window()->grabWindow().pixelColor(centre).green() > 150
                                     && window()->grabWindow().pixelColor(centre).red() < 60,
                                 10000);
        render(u"editor_encrypted_picture"_s);
        click(u"contactEditionCloseButton"_s);
        answerConfirmation(true);
        QTRY_COMPARE(rightPanel(), u"contactDetail"_s);
    }

    // A contact created in the page is in the contacts file: a new SDK core made over the same
    // configuration reads it back with its name, address and number.
    void newCoreReadsContacts() {
        clearContacts();
        openContactsTab();
        click(u"createContactButton"_s);
        QTRY_COMPARE(rightPanel(), u"contactEdition"_s);
        type(u"contactEditionGivenName"_s, u"Quinn"_s);
        type(u"contactEditionNewAddress"_s, u"+15550801"_s);
        type(u"contactEditionNewPhone"_s, u"0633445566"_s);
        click(u"contactEditionSaveButton"_s);
        QTRY_COMPARE(storedNames(), QStringList({u"Quinn"_s}));
        QTRY_COMPARE(rightPanel(), u"contactDetail"_s);
        waitSdkIdle();

        const auto read = inSdk([&] {
            const std::string file = m_core->getConfig()->getString("storage", "friends_db_uri", "");
            auto config = tavrel::Factory::get()->createConfigFromString("[sip]\nengine=simulated\n[storage]\nfriends_db_uri=" + file + "\n");
            auto fresh = tavrel::Factory::get()->createCoreWithConfig(config, nullptr);
            QStringList found;
            for (const auto &list : fresh->getFriendsLists())
                for (const auto &contact : list->getFriends()) {
                    QString entry = QString::fromStdString(contact->getName());
                    for (const auto &address : contact->getAddresses())
                        entry += u" "_s + QString::fromStdString(address->asStringUriOnly());
                    for (const auto &number : contact->getPhoneNumbers())
                        entry += u" "_s + QString::fromStdString(number);
                    found << entry;
                }
            return found;
        });
        QCOMPARE(read, QStringList({u"Quinn sip:+15550801@example.org 0633445566"_s}));

        // And the page of a new tab lists and shows it.
        openContactsTab();
        selectRow(u"Quinn"_s);
        QTRY_COMPARE(allShown(u"contactDetailAddressRow"_s).size(), 2);
    }
};

int main(int argc, char *argv[]) {
    return runWithAppOnPrivateBus<TestContactPageFlows>(argc, argv);
}

#include "tst_ContactPageFlows.moc"
