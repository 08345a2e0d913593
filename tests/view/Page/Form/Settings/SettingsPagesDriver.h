// Drives the real main window of the settings pages test: the application signed in on a throw-away
// profile, items found by object name (popups included), clicks, toasts, questions, renders and
// the stored configuration; test thread.
#pragma once

#include "app/App.h"
#include "core/account/AccountCore.h"
#include "core/account/AccountList.h"
#include "core/agent/LineDetailsCore.h"
#include "core/edge/EdgeStatusCore.h"
#include "core/setting/SettingsCore.h"
#include "tests/support/AppOnPrivateBus.h"
#include "tests/support/SignedInAppFixture.h"
#include "tests/support/TestSupport.h"
#include "tool/Utils.h"
#include "sdk/Config.h"
#include "sdk/Factory.h"
#include "sdk/TestControl.h"
#include "sdk/engine/SimulatedNetwork.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QFile>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

using namespace Qt::StringLiterals;

class SettingsPagesDriver : protected SignedInAppFixture {
protected:
    // The profile: one TLS line, recordings allowed, the full-logs switch locked off, and the
    // recordings in the given folder.
    static QByteArray profileRc(const QString &savedCalls) {
        return "[sip]\ndefault_proxy=0\n"
               "[proxy_0]\nreg_identity=\"Alice Smith\" <sip:1001@example.org>\n"
               "reg_proxy=sip:example.org;transport=tls\nreg_sendregister=1\n"
               "[ui]\nrc_version=10\ndisable_call_recordings_feature=0\nfull_logs_enabled/readonly=0\nsaved_calls_folder=" +
               savedCalls.toUtf8() + "\n";
    }

    // A 16-bit mono 8 kHz WAV of silence, written byte by byte.
    static bool writeWav(const QString &path, int durationMs) {
        const quint32 dataBytes = quint32(16 * durationMs);
        QByteArray bytes;
        const auto u32 = [&](quint32 v) { char b[4]; qToLittleEndian(v, b); bytes.append(b, 4); };
        const auto u16 = [&](quint16 v) { char b[2]; qToLittleEndian(v, b); bytes.append(b, 2); };
        bytes.append("RIFF");
        u32(36 + dataBytes);
        bytes.append("WAVEfmt ");
        u32(16); u16(1); u16(1); u32(8000); u32(16000); u16(2); u16(16);
        bytes.append("data");
        u32(dataBytes);
        bytes.append(QByteArray(int(dataBytes), '\0'));
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }

    QSharedPointer<App> m_app;
    QQuickWindow *m_window = nullptr;
    QPointer<QObject> m_layout;
    QTemporaryDir m_root;
    QString m_savedCalls;
    const QString m_configHome = qEnvironmentVariable("XDG_CONFIG_HOME");

    // Signs the application in on the driver's profile, with the extra lines at the end of its
    // [ui] section and the recordings in a folder of m_root named with a blank and a "%", and
    // waits for the main window's layout. Callers return when the test has failed.
    void startMainWindow(const QString &applicationName, const QByteArray &extraUi = {}) {
        QVERIFY(m_root.isValid());
        m_savedCalls = m_root.filePath(u"saved calls %1"_s);
        QVERIFY(QDir().mkpath(m_savedCalls));
        startSignedInApp(m_app, applicationName, profileRc(m_savedCalls) + extraUi);
        if (QTest::currentTestFailed())
            return;
        m_window = qobject_cast<QQuickWindow *>(m_app->getMainWindow());
        QVERIFY(m_window);
        m_window->resize(1600, 900);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        QTRY_VERIFY((m_layout = item(u"mainPage"_s)));
    }
    void stopMainWindow() {
        m_layout = nullptr;
        m_window = nullptr;
        stopCoreModel();
    }

    SettingsCore *settings() { return m_app->getSettings().data(); }
    // The value of a [ui] key as the file on disk holds it, read through a configuration of its
    // own (the profile's files are encrypted at rest); "" when the key is absent.
    QString storedUiValue(const QString &key) {
        const std::string path = tavrelrcPath().toStdString();
        return inSdk([&] {
            const auto config = tavrel::Factory::get()->createConfig(path);
            return config ? QString::fromStdString(config->getString("ui", key.toStdString(), "")) : u"<unreadable>"_s;
        });
    }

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
    // The visible item of that name, searched from the window's root item so that popups in
    // the overlay are found too.
    QQuickItem *item(const QString &name) {
        QQuickItem *root = m_window->contentItem();
        while (root->parentItem())
            root = root->parentItem();
        return findVisual(root, name);
    }
    QQuickItem *itemIn(QQuickItem *from, const QString &name) { return findVisual(from, name); }
    QString currentPage() {
        auto *stack = m_layout ? itemIn(qobject_cast<QQuickItem *>(m_layout.data()), u"mainStackView"_s) : nullptr;
        auto *top = stack ? stack->property("currentItem").value<QQuickItem *>() : nullptr;
        return top ? top->objectName() : QString();
    }
    void clickItem(QQuickItem *target, QPointF at = QPointF(-1, -1)) {
        QVERIFY(target);
        QTRY_VERIFY(target->isVisible());
        if (at.x() < 0)
            at = QPointF(target->width() / 2, target->height() / 2);
        QTest::mouseClick(m_window, Qt::LeftButton, {}, target->mapToScene(at).toPoint());
    }
    void click(const QString &name) {
        QQuickItem *target = nullptr;
        QTRY_VERIFY2((target = item(name)), qPrintable(u"no item "_s + name));
        clickItem(target);
    }
    // The switch of a settings row.
    void toggle(const QString &row) {
        QQuickItem *setting = nullptr;
        QTRY_VERIFY2((setting = item(row)), qPrintable(row));
        clickItem(itemIn(setting, u"settingSwitch"_s));
    }
    QObject *popupLayout() { return m_window->property("popupLayout").value<QObject *>(); }
    QVariantList toasts() { return popupLayout()->property("popupList").toList(); }
    QVariantMap toast(int index) {
        const QVariantList list = toasts();
        if (index < 0 || index >= list.size())
            return {};
        QObject *popup = list.at(index).value<QObject *>();
        return {{u"title"_s, popup->property("title")},
                {u"description"_s, popup->property("description")},
                {u"isSuccess"_s, popup->property("isSuccess")}};
    }
    void closeToasts() {
        for (const QVariant &popup : toasts())
            QMetaObject::invokeMethod(popup.value<QObject *>(), "close");
        QTRY_COMPARE(toasts().size(), 0);
    }
    QObject *openQuestion() {
        for (QObject *child : popupLayout()->children()) {
            if (child->objectName() == u"confirmationPopup"_s && child->property("visible").toBool())
                return child;
        }
        return nullptr;
    }
    // Clicks the accepting or the rejecting button of the open question.
    void answer(bool accept) {
        QObject *dialog = nullptr;
        QTRY_VERIFY((dialog = openQuestion()));
        const bool firstAccepts = dialog->property("firstButtonAccept").toBool();
        auto *button = dialog->property(firstAccepts == accept ? "firstButton" : "secondButton").value<QQuickItem *>();
        clickItem(button);
        QTRY_VERIFY(!dialog->property("visible").toBool());
    }
    void render(const QString &name) {
        // Drawn by the software scene graph (QT_QUICK_BACKEND=software), the renders go beside
        // OpenGL's rather than over them.
        const bool software = m_window->rendererInterface()->graphicsApi() == QSGRendererInterface::Software;
        const QString dir = QString::fromUtf8(RURU_RENDER_DIR) + (software ? u"/settingspages-software"_s : u"/settingspages"_s);
        QDir().mkpath(dir);
        QTest::qWait(200);
        const QImage image = m_window->grabWindow();
        QVERIFY(!image.isNull());
        QVERIFY(image.save(dir + u"/"_s + name + u".png"_s));
    }
    void leavePage() {
        closeToasts();
        while (QObject *dialog = openQuestion()) {
            QMetaObject::invokeMethod(dialog, "close");
            QTRY_VERIFY(!dialog->property("visible").toBool());
        }
        settings()->setIsSaved(true);
        if (m_layout->property("contextualMenuOpenedComponent").value<QObject *>())
            QMetaObject::invokeMethod(m_layout, "closeContextualMenuComponent");
        QTRY_VERIFY(!m_layout->property("contextualMenuOpenedComponent").value<QObject *>());
    }
    void openSettings() {
        QVERIFY(QMetaObject::invokeMethod(m_layout, "openSettingsPage"));
        QTRY_COMPARE(currentPage(), u"settingsPage"_s);
        QTRY_VERIFY(item(u"callSettingsLayout"_s));
        QTRY_VERIFY(item(u"settingsFamily3"_s));
    }
    void openFamily(int index, const QString &layout) {
        click(u"settingsFamily"_s + QString::number(index));
        QTRY_VERIFY(item(layout));
    }
    QByteArray profileBytes() { return readFileBytes(tavrelrcPath()); }
    std::shared_ptr<tavrel::Config> liveConfig() {
        return inSdk([&] { return m_core->getConfig(); });
    }
    // The history's call ids, read in the SDK thread.
    QStringList historyIds() {
        return inSdk([&] {
            QStringList ids;
            for (const auto &log : m_core->getCallLogs())
                ids << QString::fromStdString(log->getCallId());
            return ids;
        });
    }
    void saveAndWait() {
        click(u"settingsSaveButton"_s);
        QTRY_VERIFY(settings()->isSaved());
        waitSdkIdle();
    }
};
