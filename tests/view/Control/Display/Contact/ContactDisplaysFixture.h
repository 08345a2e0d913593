// The contact displays' test fixture: the signed-in application with seeded contacts, the
// main layout and a picker window, a loopback listener that must never be asked, and the
// helpers that find, click, type into and render their items; its test programs' set-up and
// tidy-up before and after all their cases and each one.
#pragma once

#include "app/App.h"
#include "core/account/AccountCore.h"
#include "core/account/AccountList.h"
#include "core/call/CallList.h"
#include "core/predial/PreDialCore.h"
#include "core/setting/SettingsCore.h"
#include "model/tool/ToolModel.h"
#include "sdk/Friend.h"
#include "sdk/FriendList.h"
#include "sdk/TestControl.h"
#include "tests/app/ScriptedGate.h"
#include "tests/support/AppOnPrivateBus.h"
#include "tests/support/KeyTyping.h"
#include "tests/support/SdkGate.h"
#include "tests/support/SignedInAppFixture.h"
#include "tool/paths/Paths.h"

#include <QAccessible>
#include <QtQuickTest/quicktest.h>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTcpServer>
#include <QTextDocument>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
const QByteArray Tavrelrc = "[sip]\ndefault_proxy=0\n"
                            "[proxy_0]\nreg_identity=\"Alice Smith\" <sip:alice@example.org>\n"
                            "reg_proxy=sip:example.org;transport=tls\nreg_sendregister=1\npublish=1\n"
                            "[ui]\nrc_version=10\n";
using Decision = PreDialGate::Decision;
const QString Rlo = QString(QChar(0x202E));
} // namespace

// Catches the links the application hands to the desktop.
class MailSink : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls << url; }
};

class ContactDisplaysFixture : public QObject, protected SignedInAppFixture {
    Q_OBJECT

public:
    // The profile's name: one for each test program, which may run side by side.
    explicit ContactDisplaysFixture(const QString &profile) : m_profile(profile) {}

protected:
    QSharedPointer<App> m_app;
    QQuickWindow *m_mainWindow = nullptr;
    QQuickWindow *m_picker = nullptr;
    QObject *m_layout = nullptr;
    std::shared_ptr<ScriptedGate> m_gate = std::make_shared<ScriptedGate>();
    PreDialCore *m_preDial = nullptr;
    // A loopback listener that pictures and names aim at: it must never be asked.
    QTcpServer m_listener;
    int m_requests = 0;
    MailSink m_mail;
    QList<QObject *> m_staged;

    SettingsCore *settings() { return m_app->getSettings().data(); }
    QString loopback(const QString &path) { return u"http://127.0.0.1:%1/%2"_s.arg(m_listener.serverPort()).arg(path); }

    static QQuickItem *findVisual(QQuickItem *from, const QString &name) {
        if (!from)
            return nullptr;
        if (from->objectName() == name && from->isVisible())
            return from;
        for (QQuickItem *child : from->childItems()) {
            if (QQuickItem *found = findVisual(child, name))
                return found;
        }
        return nullptr;
    }
    static void collect(QQuickItem *from, const QString &name, QList<QQuickItem *> &out) {
        if (!from || !from->isVisible())
            return;
        if (from->objectName() == name)
            out << from;
        for (QQuickItem *child : from->childItems())
            collect(child, name, out);
    }
    static QQuickItem *rootOf(QQuickWindow *window) {
        QQuickItem *root = window->contentItem();
        while (root->parentItem())
            root = root->parentItem();
        return root;
    }
    QQuickItem *item(QQuickWindow *window, const QString &name) { return findVisual(rootOf(window), name); }
    QObject *picker() { return m_picker->property("picker").value<QObject *>(); }
    QQuickItem *section(const QString &name) { return picker()->property(name.toUtf8()).value<QQuickItem *>(); }
    static QQuickItem *row(QQuickItem *list, int index) {
        QQuickItem *found = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, found), Q_ARG(int, index));
        return found;
    }
    // The one row a search left in the list, once the list shows it: the count follows the
    // model at once, the rows only the view's next polish, so until then row 0 may be missing
    // or still the contact of the text before (under load, a click there dialled that one).
    static QQuickItem *onlyRow(QQuickItem *list, const QString &name) {
        QQuickItem *found = nullptr;
        const bool shown = QTest::qWaitFor([&] {
            found = list->property("count").toInt() == 1 ? row(list, 0) : nullptr;
            return found && found->isVisible() && nameOf(found).contains(name);
        }, 10000);
        return shown ? found : nullptr;
    }
    static QQuickItem *part(QQuickItem *row, const char *alias) { return row->property(alias).value<QQuickItem *>(); }
    static QString nameOf(QQuickItem *row) {
        QObject *contact = row->property("searchResultItem").value<QObject *>();
        QObject *core = contact ? contact->property("core").value<QObject *>() : nullptr;
        return core ? core->property("presentationName").toString() : QString();
    }
    bool activate(QQuickWindow *window) {
        window->requestActivate();
        return QTest::qWaitForWindowActive(window);
    }
    // Clicks the item where the window draws it: once the window's layouts have run. A section
    // makes an answer's rows at once, as they go in, while the scrolling area around them takes
    // its new height (and so the scroll its new bounds) only at the window's next polish: under
    // load that came after the look-up, and a click on a row just shown, the area scrolled down
    // before, landed above the window.
    void clickItem(QQuickWindow *window, QQuickItem *target, Qt::MouseButton button = Qt::LeftButton) {
        QVERIFY(target);
        QTRY_VERIFY(target->isVisible());
        QVERIFY(QQuickTest::qWaitForPolish(window));
        const QPoint centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
        QVERIFY2(window->contentItem()->contains(centre),
                 qPrintable(u"the item's centre (%1, %2) is outside the window"_s.arg(centre.x()).arg(centre.y())));
        QTest::mouseClick(window, button, {}, centre);
    }
    // Clicks a row of the picker's list until one click lands: a list still laying itself out
    // on a loaded machine can move the row from under the pointer between the look-up and the
    // click. Delivery is synchronous, so a click that landed is counted before the next is sent.
    void clickPickerRow(QQuickItem *list, int index, const QSignalSpy &landed) {
        const qsizetype before = landed.count();
        for (int attempt = 0; attempt < 5 && landed.count() == before; ++attempt) {
            if (attempt > 0)
                QTest::qWait(200);
            QQuickItem *found = nullptr;
            QTRY_VERIFY((found = row(list, index)));
            clickItem(m_picker, findVisual(found, u"contactRow"_s));
        }
        QCOMPARE(landed.count(), before + 1);
    }
    // Types into the picker's field and waits for the search of that text to be shown.
    // Once the answer is in, its contacts' presence is read once more in the SDK thread and
    // set on their objects after a crossing back: one more pass through the SDK thread and back
    // waits for it, so that what a test then sets on a contact is not overwritten.
    void searchPicker(const QString &text) {
        m_picker->setProperty("searchText", text);
        const QString searched = text.isEmpty() ? u"*"_s : text;
        QTRY_COMPARE(picker()->property("searchedText").toString(), searched);
        QTRY_VERIFY(!picker()->property("loading").toBool());
        passThroughSdkThread();
        waitForScrollToRest();
    }
    // The area's own scroll (to a selected row, to an answer's top: half a second, eased) ended:
    // a scroll the test then sets is not undone by it, and a row is clicked where it rests.
    void waitForScrollToRest() {
        QObject *animation = picker()->findChild<QObject *>(u"contactsScrollAnimation"_s);
        QVERIFY(animation);
        QTRY_VERIFY(!animation->property("running").toBool());
    }
    static void passThroughSdkThread() {
        auto back = std::make_shared<bool>(false);
        QObject *gui = QCoreApplication::instance();
        QMetaObject::invokeMethod(
            App::getTavrelThread()->getThreadId(),
            [back, gui] { QMetaObject::invokeMethod(gui, [back] { *back = true; }, Qt::QueuedConnection); },
            Qt::QueuedConnection);
        QTRY_VERIFY_WITH_TIMEOUT(*back, 60000);
    }
    void typeInSearchBar(const QString &text) {
        QQuickItem *field = item(m_mainWindow, u"magicSearchBarInput"_s);
        QVERIFY(field);
        typeIntoInput(m_mainWindow, field, text);
        QCOMPARE(field->property("text").toString(), text);
    }
    int toastCount(QQuickWindow *window) {
        QVariant count;
        QMetaObject::invokeMethod(window, "toastCount", Q_RETURN_ARG(QVariant, count));
        return count.toInt();
    }
    QVariantMap lastToast(QQuickWindow *window) {
        QVariant toast;
        QMetaObject::invokeMethod(window, "lastToast", Q_RETURN_ARG(QVariant, toast));
        return toast.toMap();
    }
    void endCalls() {
        inSdk([&] { m_core->terminateAllCalls(); });
        QTRY_COMPARE(callsNb(), 0);
        waitSdkIdle();
    }
    // Whether every avatar shown has built its face (they build in the background).
    static bool avatarsReady(QQuickItem *from) {
        // A picture decodes in the background too; drawn through its effect, the image itself
        // is hidden while its face shows.
        if (from && from->objectName() == u"avatarPicture"_s && from->parentItem() && from->parentItem()->isVisible()
            && !from->property("source").toUrl().isEmpty() && from->property("status").toInt() != 1)
            return false;
        if (!from || !from->isVisible())
            return true;
        if (from->property("haveAvatar").isValid() && from->property("status").toInt() != 1)
            return false;
        for (QQuickItem *child : from->childItems()) {
            if (!avatarsReady(child))
                return false;
        }
        return true;
    }
    void render(QQuickWindow *window, const QString &name) {
        // Pictures decode off the GUI thread: under a loaded machine that took over seven seconds.
        QTRY_VERIFY_WITH_TIMEOUT(avatarsReady(rootOf(window)), 30000);
        const QString dir = QString::fromUtf8(RURU_RENDER_DIR) + u"/contactdisplays"_s;
        QDir().mkpath(dir);
        QTest::qWait(200);
        const QImage image = window->grabWindow();
        QVERIFY(!image.isNull());
        QVERIFY(image.save(dir + u"/"_s + name + u".png"_s));
    }
    // A display made on the picker window's stage from a QML snippet of the module.
    QQuickItem *stage(const QByteArray &qml) {
        QQmlComponent component(m_app->getEngine());
        component.setData("import QtQuick\nimport QtQuick.Layouts\nimport Tavrel\n" + qml, QUrl(u"qrc:/test/staged.qml"_s));
        QObject *made = component.create();
        auto *shown = qobject_cast<QQuickItem *>(made);
        if (!shown) {
            qWarning() << component.errorString();
            delete made;
            return nullptr;
        }
        shown->setParentItem(m_picker->property("stage").value<QQuickItem *>());
        m_staged << shown;
        return shown;
    }
    void clearStage() {
        qDeleteAll(m_staged);
        m_staged.clear();
    }
    // A contact handle of the picker's search, found by its name.
    QObject *contactNamed(const QString &name) {
        for (const QString &list : {u"favoritesList"_s, u"contactsList"_s, u"suggestionsList"_s}) {
            QQuickItem *view = section(list);
            for (int i = 0; i < view->property("count").toInt(); ++i) {
                if (QQuickItem *r = row(view, i); r && nameOf(r) == name)
                    return r->property("searchResultItem").value<QObject *>();
            }
        }
        return nullptr;
    }
    // The Contacts row of the address, loaded into the section if need be.
    QQuickItem *contactRowFor(const QString &address) {
        // The list takes a search's answer a moment after the text changes (rows of the text before
        // stay while it answers): the contact is looked for until the answer has it.
        int index = -1;
        if (!QTest::qWaitFor([&] {
                QMetaObject::invokeMethod(picker(), "selectContact", Q_RETURN_ARG(int, index), Q_ARG(QString, address));
                return index >= 0;
            }, 20000))
            return nullptr;
        // A row not made yet is scrolled to, and selected a pass after it is made (its section
        // tries again 100 ms later): until then a scroll the test sets is undone by the
        // selection's own.
        QQuickItem *found = nullptr;
        if (!QTest::qWaitFor([&] {
                found = row(section(u"contactsList"_s), index);
                return found && found->property("isSelected").toBool();
            }, 20000))
            return nullptr;
        waitForScrollToRest();
        return found;
    }
    // Every text and accessible name drawn under the item.
    static void texts(QQuickItem *from, QStringList &out) {
        if (!from || !from->isVisible())
            return;
        const QVariant text = from->property("text");
        if (text.isValid() && !text.toString().isEmpty())
            out << text.toString();
        if (QAccessibleInterface *access = QAccessible::queryAccessibleInterface(from))
            out << access->text(QAccessible::Name);
        for (QQuickItem *child : from->childItems())
            texts(child, out);
    }

    void seed() {
        const QString avatars = Paths::getAvatarsDirPath();
        QDir().mkpath(avatars);
        QImage face(64, 64, QImage::Format_RGB32);
        face.fill(QColor(u"#3a7bd5"_s));
        QVERIFY(face.save(QDir(avatars).filePath(u"pia.png"_s)));
        const QString https = loopback(u"h.png"_s);
        const QString img = u"<img src=\""_s + loopback(u"name.png"_s) + u"\">"_s;
        inSdk([&] {
            auto list = ToolModel::getAppFriendList();
            auto add = [&](const QString &name, const QString &uri, const QString &number, bool starred,
                           const QString &photo) {
                auto contact = tavrel::Friend::create();
                // As the address book makes them: with a card.
                contact->createVcard(name.toStdString());
                contact->setName(name.toStdString());
                if (!uri.isEmpty())
                    contact->addAddress(m_core->interpretUrl(uri.toStdString(), false));
                if (!number.isEmpty())
                    contact->addPhoneNumber(number.toStdString());
                if (!photo.isEmpty())
                    contact->setPhoto(photo.toStdString());
                contact->setStarred(starred);
                list->addFriend(contact);
            };
            add(u"Zoe Star"_s, u"sip:5550201@example.org"_s, QString(), true, QString());
            add(u"Yann Phone"_s, QString(), u"+5550202"_s, false, QString());
            add(u"Xena Video"_s, u"sip:5550203@example.org"_s, QString(), false, QString());
            add(u"Walt <b>Bold</b>"_s, u"sip:5550204@example.org"_s, QString(), false, QString());
            add(u"Tom &amp; Jerry"_s, u"sip:5550205@example.org"_s, QString(), false, QString());
            add(Rlo + u"Evil Override"_s, u"sip:5550206@example.org"_s, QString(), false, QString());
            add(img, u"sip:5550207@example.org"_s, QString(), false, QString());
            add(u"Dina Blocked"_s, u"sip:5550208@example.org"_s, QString(), false, QString());
            add(u"Carl Confirm"_s, u"sip:5550209@example.org"_s, QString(), false, QString());
            add(u"Pia Picture"_s, u"sip:5550211@example.org"_s, QString(), false, u"image://avatar/pia.png"_s);
            add(u"Fifi File"_s, u"sip:5550212@example.org"_s, QString(), false, u"file:///etc/hostname"_s);
            add(u"Hugo Https"_s, u"sip:5550213@example.org"_s, QString(), false, https);
            add(u"Lara Latch"_s, u"sip:5550214@example.org"_s, QString(), false, QString());
            add(u"Fred Fail"_s, u"sip:5550215@example.org"_s, QString(), false, QString());
            add(u"Tim Timeout"_s, u"sip:5550216@example.org"_s, QString(), false, QString());
            add(u"Paul Plus"_s, QString(), u"+5550217"_s, false, QString());
            add(u"Priya Private"_s, u"sip:5550218@example.org"_s, u"+15550218"_s, false, QString());
            add(u"Sam Share"_s, u"sip:5550219@example.org"_s, u"+15550219"_s, false, QString());
            for (int i = 1; i <= 60; ++i)
                add(u"Bulk %1"_s.arg(i, 3, 10, QChar(u'0')), u"sip:bulk%1@example.org"_s.arg(i), QString(), false, QString());
            // Numbers of an address book that are no contact: the suggestions.
            m_core->addRemoteContactDirectory(tavrel::RemoteContactDirectory::create(
                tavrel::RemoteContactDirectory::Type::CardDav, "https://cards.example.com"));
            tavrel::TestControl::setDirectoryPhoneNumbers(m_core, {"5550301", "5550302", "5550303"});
        });
    }

private:
    QString m_profile;

private slots:
    void initTestCase() {
        QVERIFY(m_listener.listen(QHostAddress::LocalHost));
        connect(&m_listener, &QTcpServer::newConnection, this, [this] {
            ++m_requests;
            delete m_listener.nextPendingConnection();
        });
        QDesktopServices::setUrlHandler(u"mailto"_s, &m_mail, "open");
        startSignedInApp(m_app, m_profile, Tavrelrc);
        if (QTest::currentTestFailed())
            return;
        seed();
        m_preDial = new PreDialCore(m_gate, nullptr, this);
        PreDialGate::setShared(m_gate);

        QQmlComponent mainComponent(m_app->getEngine(), QUrl(u"qrc:/test/MainLayoutTestWindow.qml"_s));
        m_mainWindow = qobject_cast<QQuickWindow *>(mainComponent.create());
        QVERIFY2(m_mainWindow, qPrintable(mainComponent.errorString()));
        m_app->setMainWindow(m_mainWindow);
        QVERIFY(QTest::qWaitForWindowExposed(m_mainWindow));
        m_layout = item(m_mainWindow, u"mainPage"_s);
        QVERIFY(m_layout);
        m_layout->setProperty("preDial", QVariant::fromValue<QObject *>(m_preDial));

        QQmlComponent pickerComponent(m_app->getEngine(), QUrl(u"qrc:/test/ContactDisplaysTestWindow.qml"_s));
        m_picker = qobject_cast<QQuickWindow *>(pickerComponent.create());
        QVERIFY2(m_picker, qPrintable(pickerComponent.errorString()));
        m_picker->setProperty("preDial", QVariant::fromValue<QObject *>(m_preDial));
        QVERIFY(QTest::qWaitForWindowExposed(m_picker));
        searchPicker(QString());
    }

    void cleanupTestCase() {
        clearStage();
        delete m_picker;
        delete m_mainWindow;
        QDesktopServices::unsetUrlHandler(u"mailto"_s);
        inSdk([&] { m_core->terminateAllCalls(); });
        QTRY_COMPARE(callsNb(), 0);
        waitSdkIdle();
        stopCoreModel();
        QCOMPARE(m_requests, 0);
    }

    void init() {
        // A binding loop in a row is a fault of the row, whichever case meets it.
        QTest::failOnWarning(QRegularExpression(u"Binding loop detected"_s));
        m_gate->decision = Decision::Allow;
        m_picker->setProperty("toasts", QVariantList());
        m_mainWindow->setProperty("toasts", QVariantList());
        settings()->setPrivacyMode(false);
        // Whatever a failed test left on the picker.
        picker()->setProperty("multiSelectionEnabled", false);
        picker()->setProperty("showActions", true);
        picker()->setProperty("selectedContacts", QStringList());
    }
    void cleanup() { clearStage(); }
};
