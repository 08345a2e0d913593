// Drives the Contacts tab of the real main window for the contact pages' tests: the application
// signed in on a throw-away profile with contacts stored in the SDK, items found by object name
// (popups included), clicks, keys, toasts, questions and renders; test thread.
#pragma once

#include "app/App.h"
#include "core/friend/FriendCore.h"
#include "core/friend/FriendGui.h"
#include "core/predial/PreDialCore.h"
#include "core/setting/SettingsCore.h"
#include "model/tool/ToolModel.h"
#include "sdk/FriendList.h"
#include "sdk/TestControl.h"
#include "tests/app/ScriptedGate.h"
#include "tests/support/AppOnPrivateBus.h"
#include "tests/support/SignedInAppFixture.h"

#include <QDesktopServices>
#include <QDir>
#include <QImage>
#include <QSet>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace contactpage {
const QByteArray Tavrelrc = "[sip]\ndefault_proxy=0\n"
                            "[proxy_0]\nreg_identity=\"Alice Smith\" <sip:alice@example.org>\n"
                            "reg_proxy=sip:example.org;transport=tls\nreg_sendregister=1\n"
                            "[ui]\nrc_version=10\n";
} // namespace contactpage


class ContactPageDriver : protected SignedInAppFixture {
protected:

    QSharedPointer<App> m_app;
    QString m_renders;
    // Render files are named after the program: "<prefix>_<state>.png".
    QString m_renderPrefix = u"ContactPage"_s;
    std::shared_ptr<ScriptedGate> m_gate = std::make_shared<ScriptedGate>();
    PreDialCore *m_preDial = nullptr;

    QQuickWindow *window() const { return qobject_cast<QQuickWindow *>(m_app->getMainWindow()); }
    SettingsCore *settings() { return m_app->getSettings().data(); }

    // Runs the JavaScript in the window document's own scope (its ids, its functions).
    QVariant inWindow(const QString &script) {
        QQmlExpression expression(qmlContext(window()), window(), script);
        const QVariant result = expression.evaluate();
        if (expression.hasError())
            qWarning().noquote() << expression.error().toString();
        return result;
    }
    QQuickItem *page() {
        return inWindow(u"(p => p && p.mainStackLayout.children[1].item)(mainWindow.mainPage())"_s).value<QQuickItem *>();
    }
    QVariant onPage(const QString &script) {
        QQuickItem *p = page();
        if (!p)
            return QVariant();
        QQmlExpression expression(qmlContext(p), p, script);
        const QVariant result = expression.evaluate();
        if (expression.hasError())
            qWarning().noquote() << expression.error().toString();
        return result;
    }
    static QQuickItem *findItem(QQuickItem *root, const QString &name) {
        if (!root)
            return nullptr;
        for (QQuickItem *child : root->childItems()) {
            if (child->objectName() == name)
                return child;
            if (QQuickItem *found = findItem(child, name))
                return found;
        }
        return nullptr;
    }
    static void findAll(QQuickItem *root, const QString &name, QList<QQuickItem *> &out) {
        if (!root)
            return;
        for (QQuickItem *child : root->childItems()) {
            if (child->objectName() == name && child->isVisible())
                out << child;
            findAll(child, name, out);
        }
    }
    // Anywhere in the window, the popups' overlay included.
    QQuickItem *anywhere(const QString &name) {
        QQuickItem *root = window()->contentItem();
        while (root->parentItem())
            root = root->parentItem();
        return findItem(root, name);
    }
    QList<QQuickItem *> allShown(const QString &name) {
        QQuickItem *root = window()->contentItem();
        while (root->parentItem())
            root = root->parentItem();
        QList<QQuickItem *> out;
        findAll(root, name, out);
        return out;
    }
    bool shown(const QString &name) {
        QQuickItem *found = anywhere(name);
        return found && found->isVisible();
    }
    // The objectName of the right-hand stack's current item ("" when empty).
    QString rightPanel() { return onPage(u"currentStackItem ? currentStackItem.objectName : \"\""_s).toString(); }
    int stackDepth() { return onPage(u"rightPanelStackView.depth"_s).toInt(); }
    // Scrolls every flickable around the item so that the item shows, as a user would.
    static void bringIntoView(QQuickItem *item) {
        for (QQuickItem *up = item->parentItem(); up; up = up->parentItem()) {
            if (!up->inherits("QQuickFlickable"))
                continue;
            auto *content = up->property("contentItem").value<QQuickItem *>();
            if (!content)
                continue;
            const qreal top = item->mapToItem(content, QPointF(0, 0)).y();
            const qreal y = up->property("contentY").toReal();
            if (top < y)
                up->setProperty("contentY", top);
            else if (top + item->height() > y + up->height())
                up->setProperty("contentY", top + item->height() - up->height());
        }
    }
    void clickItem(QQuickItem *item) {
        QVERIFY(item);
        QTRY_VERIFY2(item->isVisible() && item->isEnabled(), qPrintable(item->objectName()));
        bringIntoView(item);
        QCoreApplication::processEvents();
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier,
                          item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }
    void click(const QString &name) {
        QQuickItem *target = nullptr;
        QTRY_VERIFY2((target = anywhere(name)) && target->isVisible(), qPrintable(name));
        clickItem(target);
    }
    // Key by key into the field, as the keyboard delivers them to the window.
    void type(const QString &field, const QString &text) {
        QQuickItem *edit = anywhere(field);
        QVERIFY2(edit, qPrintable(field));
        edit->forceActiveFocus(Qt::TabFocusReason);
        QTRY_VERIFY(edit->hasActiveFocus());
        for (const QChar c : text)
            QTest::keyClick(window(), c.toLatin1());
        QTRY_COMPARE(edit->property("text").toString(), text);
    }
    void render(const QString &name) {
        QCoreApplication::processEvents();
        QTest::qWait(50);
        const QImage image = window()->grabWindow();
        QVERIFY(!image.isNull());
        QVERIFY(image.save(m_renders + u"/"_s + m_renderPrefix + u"_"_s + name + u".png"_s));
    }
    // How many of the item's pixels, as the window draws them, are clearly lighter than the
    // dark ground.
    int lightPixels(QQuickItem *item) {
        const QImage image = window()->grabWindow();
        const QRect area = item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toRect() & image.rect();
        int light = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (qGray(image.pixel(x, y)) > 90)
                    ++light;
        return light;
    }
    // The colours the window draws along a line across the item, from one inset to the other,
    // at a height of the item's where nothing stands on its background.
    QSet<QRgb> coloursAcross(QQuickItem *item, qreal fromX, qreal toX, qreal atY) {
        const QImage image = window()->grabWindow();
        QSet<QRgb> colours;
        for (qreal x = fromX; x <= toX; x += 4) {
            const QPoint at = item->mapToScene(QPointF(x, atY)).toPoint();
            if (image.rect().contains(at))
                colours.insert(image.pixel(at));
        }
        return colours;
    }
    int toastCount() { return inWindow(u"popupLayout.popupList.length"_s).toInt(); }
    QVariantMap lastToast() {
        return inWindow(u"(l => ({ title: l[l.length - 1].title, description: l[l.length - 1].description,"
                        " isSuccess: l[l.length - 1].isSuccess }))(popupLayout.popupList)"_s)
            .toMap();
    }
    QObject *openConfirmation() {
        const auto popups = window()->findChildren<QObject *>(u"confirmationPopup"_s);
        for (auto it = popups.crbegin(); it != popups.crend(); ++it)
            if ((*it)->property("opened").toBool())
                return *it;
        return nullptr;
    }
    // The newest confirmation, answered by its role.
    void answerConfirmation(bool accept) {
        QObject *popup = nullptr;
        QTRY_VERIFY((popup = openConfirmation()));
        const bool firstAccepts = popup->property("firstButtonAccept").toBool();
        auto *button = popup->property(accept == firstAccepts ? "firstButton" : "secondButton").value<QQuickItem *>();
        QTest::qWait(100); // the popup is placed once its size is known
        clickItem(button);
        QTRY_VERIFY(!popup->property("opened").toBool());
    }

    std::shared_ptr<tavrel::FriendList> appList() {
        return inSdk([&] { return ToolModel::getAppFriendList(); });
    }
    // Stores a contact in the application's list, as an earlier session left it.
    std::shared_ptr<tavrel::Friend> storeContact(const QString &name, const QStringList &sipAddresses,
                                                 const QStringList &phones = {}) {
        return inSdk([&] {
            auto contact = tavrel::Friend::create();
            contact->createVcard(name.toStdString());
            contact->setName(name.toStdString());
            const qsizetype blank = name.indexOf(u' ');
            contact->getVcard()->setGivenName((blank < 0 ? name : name.left(blank)).toStdString());
            contact->getVcard()->setFamilyName((blank < 0 ? QString() : name.mid(blank + 1)).toStdString());
            for (const auto &address : sipAddresses)
                contact->addAddress(m_core->interpretUrl(address.toStdString(), false));
            for (const auto &phone : phones)
                contact->addPhoneNumber(phone.toStdString());
            ToolModel::getAppFriendList()->addFriend(contact);
            return contact;
        });
    }
    QStringList storedNames() {
        return inSdk([&] {
            QStringList names;
            for (const auto &contact : ToolModel::getAppFriendList()->getFriends())
                names << QString::fromStdString(contact->getName());
            return names;
        });
    }
    void clearContacts() {
        inSdk([&] {
            const auto contacts = ToolModel::getAppFriendList()->getFriends();
            for (const auto &contact : contacts)
                contact->remove();
        });
    }
    // The Contacts tab built anew (the tab is left and entered again).
    void openContactsTab() {
        inWindow(u"mainWindow.mainPage().tabbar.currentIndex = 0"_s);
        QTRY_VERIFY(!page());
        inWindow(u"mainWindow.mainPage().tabbar.currentIndex = 1"_s);
        QTRY_VERIFY(page());
        QTRY_VERIFY(!onPage(u"contactList.loading"_s).toBool());
    }
    QList<QQuickItem *> rows() { return allShown(u"contactRow"_s); }
    void selectRow(const QString &name) {
        QQuickItem *found = nullptr;
        QTRY_VERIFY2((found = rowNamed(name)), qPrintable(name));
        clickItem(found);
        QTRY_COMPARE(rightPanel(), u"contactDetail"_s);
    }
    QQuickItem *rowNamed(const QString &name) {
        for (QQuickItem *row : rows())
            for (QQuickItem *up = row; up; up = up->parentItem())
                if (auto *core = up->property("contactCore").value<FriendCore *>()) {
                    if (core->getFullName() == name)
                        return row;
                    break;
                }
        return nullptr;
    }
    FriendCore *editedCore() {
        auto *gui = onPage(u"currentStackItem && currentStackItem.contact"_s).value<FriendGui *>();
        return gui ? gui->getCore() : nullptr;
    }

    // The start every program of the page shares: the signed-in application, the scripted gate
    // in place of the real one, the device check asked first.
    void startContactPageApp(const QString &applicationName) {
        m_renders = QDir(QStringLiteral(RURU_RENDER_DIR)).absolutePath();
        QDir().mkpath(m_renders);
        startSignedInApp(m_app, applicationName, contactpage::Tavrelrc);
        QTRY_VERIFY(window()->isExposed());
        m_preDial = new PreDialCore(m_gate, nullptr, window());
        QVERIFY(window()->setProperty("preDial", QVariant::fromValue<QObject *>(m_preDial)));
        PreDialGate::setShared(m_gate);
        QTRY_VERIFY(inWindow(u"mainWindow.mainPage() !== null"_s).toBool());
        settings()->setDisplayDeviceCheckConfirmation(true);
    }
    void stopContactPageApp() {
        PreDialGate::setShared(m_app->preDialGate());
        window()->setProperty("preDial", QVariant::fromValue<QObject *>(m_app->getPreDial()));
        QVERIFY(releaseApp(m_app));
    }
    // After each test: no call, no latch, no privacy, no toast left for the next.
    void resetBetweenTests() {
        m_gate->decision = PreDialGate::Decision::Allow;
        inSdk([&] { m_core->terminateAllCalls(); });
        QTRY_COMPARE(callsNb(), 0);
        inWindow(u"dialLatch.release()"_s);
        settings()->setPrivacyMode(false);
        // The toasts of a test would lie over the next test's buttons.
        inWindow(u"while (popupLayout.popupList.length > 0) removeFromPopupLayout(0)"_s);
        waitSdkIdle();
    }
};
