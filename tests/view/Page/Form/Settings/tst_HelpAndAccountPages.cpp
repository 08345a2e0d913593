// The Help and My account pages in the real main window, over the application object with its
// real settings object, SDK thread and simulated network, on a profile in the run's throw-away
// XDG folders: driven by object names, mouse and keys; checked on disk (the log archive, the
// uploads), by the toasts of the window, and by renders.
#include "SettingsPagesDriver.h"
#include "model/core/CoreModel.h"

#include <QLocale>
#include <QQmlContext>
#include <QScopeGuard>
#include <QSemaphore>

using namespace Qt::StringLiterals;

class TestHelpAndAccountPages : public QObject, private SettingsPagesDriver {
    Q_OBJECT

private slots:
    void initTestCase() { startMainWindow(u"ruruhelpaccount"_s); }
    void cleanupTestCase() { stopMainWindow(); }
    void cleanup() {
        if (m_layout)
            leavePage();
        m_window->resize(1600, 900);
    }

    // The copy button follows the log switches, saved or not; a copy leaves one owner-only ZIP
    // archive on the desktop, or reports the log folder.
    void copyLogs() {
        openSettings();
        openFamily(1, u"generalSettingsLayout"_s);
        const bool logs = settings()->getLogsEnabled();
        const bool full = settings()->getFullLogsEnabled();
        settings()->setLogsEnabled(false);
        settings()->setFullLogsEnabled(false);
        QTRY_VERIFY(!item(u"copyLogsButton"_s)->isEnabled());
        settings()->setLogsEnabled(true);
        QTRY_VERIFY(item(u"copyLogsButton"_s)->isEnabled());
        Q_UNUSED(logs);
        settings()->setFullLogsEnabled(full);
        settings()->setIsSaved(true);

        const QDir desktop(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
        const QStringList before = desktop.entryList({u"RururarEzov-logs-*.zip"_s}, QDir::Files);
        closeToasts();
        click(u"copyLogsButton"_s);
        QTRY_COMPARE(toasts().size(), 1);
        const QVariantMap shown = toast(0);
        const QStringList after = desktop.entryList({u"RururarEzov-logs-*.zip"_s}, QDir::Files);
        if (shown.value(u"isSuccess"_s).toBool()) {
            QCOMPARE(shown.value(u"title"_s).toString(), u"Copied"_s);
            QCOMPARE(after.size(), before.size() + 1);
            QString made;
            for (const QString &name : after)
                if (!before.contains(name))
                    made = name;
            QVERIFY(QRegularExpression(u"^RururarEzov-logs-\\d{8}-\\d{6}\\.zip$"_s).match(made).hasMatch());
            const QString path = desktop.filePath(made);
            QCOMPARE(shown.value(u"description"_s).toString(), u"Debug logs copied to: %1"_s.arg(path));
            QFile zip(path);
            QVERIFY(zip.open(QIODevice::ReadOnly));
            const QByteArray bytes = zip.readAll();
            QVERIFY(bytes.startsWith("PK\x03\x04"));
            QVERIFY(bytes.contains("PK\x05\x06"));
            QCOMPARE(zip.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                     QFile::Permissions());
        } else {
            QCOMPARE(shown.value(u"title"_s).toString(), u"Error"_s);
            QVERIFY(shown.value(u"description"_s).toString().endsWith(settings()->getLogsFolder()));
            QCOMPARE(after, before);
        }
        render(u"general-logs-copied"_s);
    }

    // Help: the version entry is static; "Send logs to support" shows the not-delivered answer
    // with the folder, then the copy's own answer; the copy entry follows the log switches.
    void helpSendLogs() {
        QVERIFY(QMetaObject::invokeMethod(m_layout, "openHelpPage"));
        QTRY_COMPARE(currentPage(), u"helpPage"_s);
        QTRY_VERIFY(item(u"helpVersionEntry"_s));
        QCOMPARE(item(u"helpVersionEntry"_s)->property("subTitle").toString(), m_app->getShortApplicationVersion());
        QVERIFY(!item(u"helpVersionEntry"_s)->property("actionable").toBool());
        QVERIFY(!item(u"aboutPicture"_s));
        render(u"help"_s);

        const bool logs = settings()->getLogsEnabled();
        const bool full = settings()->getFullLogsEnabled();
        settings()->setLogsEnabled(false);
        settings()->setFullLogsEnabled(false);
        QTRY_VERIFY(!item(u"helpCopyLogsEntry"_s)->isEnabled());
        QVERIFY(item(u"helpSendLogsEntry"_s)->isEnabled());
        settings()->setLogsEnabled(logs);
        settings()->setFullLogsEnabled(full);
        settings()->setIsSaved(true);

        closeToasts();
        click(u"helpSendLogsEntry"_s);
        QTRY_COMPARE(toasts().size(), 2);
        QTRY_VERIFY(!m_window->property("loadingPopup").value<QObject *>()->property("visible").toBool());
        const QVariantMap error = toast(0);
        QCOMPARE(error.value(u"title"_s).toString(), u"Error"_s);
        QVERIFY(!error.value(u"isSuccess"_s).toBool());
        const QStringList lines = error.value(u"description"_s).toString().split(u'\n');
        QCOMPARE(lines.value(0), u"Encrypted log export is unavailable. View the redacted logs locally."_s);
        QVERIFY(lines.value(1).endsWith(settings()->getLogsFolder()));
        const QVariantMap copy = toast(1);
        if (copy.value(u"isSuccess"_s).toBool()) {
            QCOMPARE(copy.value(u"title"_s).toString(), u"Copied"_s);
            QVERIFY(copy.value(u"description"_s).toString().endsWith(u". Attach that file to an email to support."_s));
        } else {
            QCOMPARE(copy.value(u"title"_s).toString(), u"Something went wrong"_s);
        }
        render(u"help-send-logs"_s);
    }

    // Help at a user's window size: the list on the left, and the width beside it used. Closed,
    // the privacy page leaves the About lines there (the policy, licence and copyright); open,
    // it stands there, wider than the list, its lines of a readable length, with the list still
    // beside it and its entry marked. Back brings the About lines again.
    void helpUsesTheWidth() {
        m_window->resize(1600, 1000);
        QVERIFY(QMetaObject::invokeMethod(m_layout, "openHelpPage"));
        QTRY_COMPARE(currentPage(), u"helpPage"_s);
        QQuickItem *list = nullptr;
        QTRY_VERIFY((list = item(u"leftPanel"_s)) && list->width() > 0);
        const qreal listRight = list->mapToScene(QPointF(list->width(), 0)).x();
        const qreal windowWidth = m_window->contentItem()->width();
        QQuickItem *about = nullptr;
        QTRY_VERIFY((about = item(u"helpAboutPane"_s)));
        QVERIFY(about->mapToScene(QPointF(0, 0)).x() >= listRight);
        QCOMPARE(item(u"helpLicenceEntry"_s)->property("subTitle").toString(),
                 qmlContext(about)->contextProperty(u"applicationLicence"_s).toString());
        QVERIFY(!item(u"helpLicenceEntry"_s)->property("subTitle").toString().isEmpty());
        QVERIFY(!item(u"helpCopyrightEntry"_s)->property("subTitle").toString().isEmpty());
        QVERIFY(item(u"helpPrivacyPolicyEntry"_s)->property("actionable").toBool());
        render(u"help-1600"_s);

        click(u"helpPrivacyEntry"_s);
        QQuickItem *privacy = nullptr;
        QTRY_VERIFY((privacy = item(u"privacyPage"_s)));
        QTRY_VERIFY(item(u"helpList"_s));
        QVERIFY(item(u"helpPrivacyEntry"_s)->property("current").toBool());
        QVERIFY(!item(u"helpAboutPane"_s));
        const qreal left = privacy->mapToScene(QPointF(0, 0)).x();
        QVERIFY2(left >= listRight, qPrintable(u"the privacy page starts at %1, inside the list ending at %2"_s.arg(left).arg(listRight)));
        QVERIFY2(privacy->width() > list->width(), qPrintable(u"%1 wide beside a list of %2"_s.arg(privacy->width()).arg(list->width())));
        QVERIFY2(left + privacy->width() <= windowWidth, qPrintable(u"it ends at %1 of %2"_s.arg(left + privacy->width()).arg(windowWidth)));
        QQuickItem *disclosure = item(u"crashReportDisclosure"_s);
        QVERIFY(disclosure);
        // Of a readable length: below about a hundred characters a line, and more than a few lines.
        const qreal charWidth = disclosure->property("font").value<QFont>().pixelSize() * 0.5;
        QVERIFY2(disclosure->width() / charWidth <= 110, qPrintable(QString::number(disclosure->width())));
        QVERIFY(disclosure->property("lineCount").toInt() >= 3);
        render(u"privacy-1600"_s);

        click(u"privacyBackButton"_s);
        QTRY_VERIFY(!item(u"privacyPage"_s));
        QTRY_VERIFY(item(u"helpAboutPane"_s));
        QVERIFY(!item(u"helpPrivacyEntry"_s)->property("current").toBool());
    }

    // Privacy: the consent switch saves at once and is stored; controls are disabled while the
    // settings are unsaved; without a built-in endpoint both stay disabled with the note.
    void privacyConsent() {
        QVERIFY(QMetaObject::invokeMethod(m_layout, "openHelpPage"));
        QTRY_COMPARE(currentPage(), u"helpPage"_s);
        click(u"helpPrivacyEntry"_s);
        QTRY_VERIFY(item(u"privacyPage"_s));
        const bool available = settings()->getCrashReportingAvailable();
        QCOMPARE(bool(item(u"reportingUnavailable"_s)), !available);
        render(u"privacy"_s);
        if (available) {
            const bool consent = settings()->getCrashReporterEnabled();
            click(u"crashReportSwitch"_s);
            QTRY_VERIFY(settings()->isSaved());
            waitSdkIdle();
            QCOMPARE(settings()->getCrashReporterEnabled(), !consent);
            QCOMPARE(storedUiValue(u"send_crash_reports"_s), consent ? u"0"_s : u"1"_s);
        } else {
            QVERIFY(!item(u"crashReportSwitch"_s)->isEnabled());
            QVERIFY(!item(u"sendDiagnosticsButton"_s)->isEnabled());
        }
        settings()->setPrivacyMode(!settings()->getPrivacyMode());
        QTRY_VERIFY(!item(u"crashReportSwitch"_s)->isEnabled());
        QVERIFY(!item(u"sendDiagnosticsButton"_s)->isEnabled());
        render(u"privacy-unsaved"_s);
        settings()->setPrivacyMode(!settings()->getPrivacyMode());
        settings()->setIsSaved(true);
        click(u"privacyBackButton"_s);
        QTRY_VERIFY(item(u"helpList"_s));
        QVERIFY(!item(u"privacyPage"_s));
    }

    // My account without line data: the account's name, dashes for the line's values, the
    // login from the identity, the copy button disabled; privacy mode masks what it shows.
    void myAccount() {
        settings()->setPrivacyMode(false);
        settings()->setIsSaved(true);
        AccountGui *account = m_app->getCurrentAccount();
        QVERIFY(account);
        QVERIFY(QMetaObject::invokeMethod(m_layout, "openAccountSettings", Q_ARG(QVariant, QVariant::fromValue<QObject *>(account))));
        QTRY_COMPARE(currentPage(), u"accountSettingsPage"_s);
        QTRY_VERIFY(item(u"accountDetailsCard"_s));
        QCOMPARE(item(u"settingsMenuTitle"_s)->property("text").toString(), u"My account"_s);
        QVERIFY(!item(u"settingsSaveButton"_s));
        const QString dash = QString(QChar(0x2014));
        QTRY_COMPARE(item(u"accountDisplayNameValue"_s)->property("text").toString(), account->getCore()->getDisplayName());
        QCOMPARE(item(u"accountExtensionValue"_s)->property("text").toString(), dash);
        QCOMPARE(item(u"accountIdentityValue"_s)->property("text").toString(), dash);
        QCOMPARE(item(u"accountCallerIdValue"_s)->property("text").toString(), dash);
        QCOMPARE(item(u"accountLoginValue"_s)->property("text").toString(), u"1001"_s);
        QVERIFY(!item(u"accountCopyNumberButton"_s)->isEnabled());
        QVERIFY(item(u"settingsServerPicker"_s));
        render(u"account-no-line-data"_s);

        settings()->setPrivacyMode(true);
        QTRY_COMPARE(item(u"accountLoginValue"_s)->property("text").toString(), u"*001"_s);
        QCOMPARE(item(u"accountExtensionValue"_s)->property("text").toString(), dash);
        render(u"account-privacy"_s);
        settings()->setPrivacyMode(false);
        settings()->setIsSaved(true);

        // A name with a control character is refused with its line; nothing is written.
        const QString name = account->getCore()->getDisplayName();
        QVERIFY(QMetaObject::invokeMethod(item(u"accountSettingsGeneralLayout"_s), "applyDisplayName",
                                          Q_ARG(QString, u"Desk\u00074"_s)));
        QTRY_VERIFY(item(u"accountDisplayNameError"_s));
        waitSdkIdle();
        QCOMPARE(account->getCore()->getDisplayName(), name);
        render(u"account-name-refused"_s);
    }

    // My account with what the platform and the edge service report: the line's name, extension,
    // numbers and caller ID as plain text, the copy button copying the first number, privacy
    // masking the numbers; the edge lines connected (name, ping, encryption) and unavailable.
    void myAccountWithLineData_data() {
        QTest::addColumn<QString>("edge");
        QTest::addColumn<int>("pingMs");
        QTest::addColumn<bool>("encrypted");
        QTest::addColumn<QString>("edgeText");
        QTest::addColumn<QString>("pingText");
        QTest::newRow("connected") << u"Frankfurt <b>2</b>"_s << 23 << true << u"Connected: Frankfurt <b>2</b>"_s << u"ping: 23 ms"_s;
        QTest::newRow("unavailable") << QString() << -1 << false << u"Server unavailable"_s
                                     << u"ping: measuring / unavailable"_s;
    }
    void myAccountWithLineData() {
        QFETCH(QString, edge);
        QFETCH(int, pingMs);
        QFETCH(bool, encrypted);
        QFETCH(QString, edgeText);
        QFETCH(QString, pingText);
        settings()->setPrivacyMode(false);
        settings()->setIsSaved(true);
        LineDetails line;
        line.valid = true;
        line.displayName = u"Desk <i>4</i>"_s;
        line.extension = u"204"_s;
        line.numbers = {LineNumber{u"+442071234567"_s, u"Main"_s, true}, LineNumber{u"+442071234999"_s, QString(), true}};
        line.callerIds = {LineCallerId{u"+442071234568"_s, true}};
        AccountGui *account = m_app->getCurrentAccount();
        QVERIFY(account);
        QVERIFY(QMetaObject::invokeMethod(m_layout, "openAccountSettings", Q_ARG(QVariant, QVariant::fromValue<QObject *>(account))));
        QTRY_VERIFY(item(u"accountDetailsCard"_s));
        waitSdkIdle();
        m_app->lineDetails()->apply(line);
        m_app->getEdgeStatus()->update(edge, encrypted, QString(), -1, pingMs);
        QCOMPARE(item(u"accountEdgeName"_s)->property("text").toString(), edgeText);
        QCOMPARE(item(u"accountEdgeName"_s)->property("textFormat").toInt(), int(Qt::PlainText));
        QCOMPARE(item(u"accountEdgeRtt"_s)->property("text").toString(), pingText);
        QCOMPARE(bool(item(u"accountEdgeEncrypted"_s)), encrypted);

        const auto digits = [](QString text) { return text.remove(QRegularExpression(u"[^0-9*]"_s)); };
        QQuickItem *name = item(u"accountDisplayNameValue"_s);
        QCOMPARE(name->property("text").toString(), u"Desk <i>4</i>"_s);
        QCOMPARE(name->property("textFormat").toInt(), int(Qt::PlainText));
        QCOMPARE(item(u"accountExtensionValue"_s)->property("text").toString(), u"204"_s);
        const QString numbers = item(u"accountIdentityValue"_s)->property("text").toString();
        QVERIFY2(digits(numbers).contains(u"2071234567"_s) && digits(numbers).contains(u"2071234999"_s), qPrintable(numbers));
        QVERIFY2(digits(item(u"accountCallerIdValue"_s)->property("text").toString()).contains(u"2071234568"_s),
                 qPrintable(item(u"accountCallerIdValue"_s)->property("text").toString()));
        QQuickItem *copy = item(u"accountCopyNumberButton"_s);
        QVERIFY(copy->isEnabled());
        QGuiApplication::clipboard()->clear();
        closeToasts();
        // A toast still closing can take the first click on a loaded machine: click again until
        // the number is copied.
        const auto copied = [&] { return digits(QGuiApplication::clipboard()->text()).right(10) == u"2071234567"_s; };
        for (int attempt = 0; attempt < 3 && !copied(); ++attempt) {
            clickItem(copy);
            (void)QTest::qWaitFor(copied, 3000);
        }
        QVERIFY(copied());
        QTRY_VERIFY(!toasts().isEmpty());
        QVERIFY(toast(0).value(u"isSuccess"_s).toBool());
        closeToasts();
        m_app->getEdgeStatus()->update(edge, encrypted, QString(), -1, pingMs);
        render(u"account-line-data-"_s + QString::fromLatin1(QTest::currentDataTag()));

        settings()->setPrivacyMode(true);
        QTRY_VERIFY(item(u"accountIdentityValue"_s)->property("text").toString().contains(u'*'));
        QVERIFY(!digits(item(u"accountIdentityValue"_s)->property("text").toString()).contains(u"2071234567"_s));
        QVERIFY(!digits(item(u"accountCallerIdValue"_s)->property("text").toString()).contains(u"2071234568"_s));
        QCOMPARE(item(u"accountExtensionValue"_s)->property("text").toString(), u"204"_s);
        m_app->getEdgeStatus()->update(edge, encrypted, QString(), -1, pingMs);
        render(u"account-line-data-privacy-"_s + QString::fromLatin1(QTest::currentDataTag()));
        settings()->setPrivacyMode(false);
        settings()->setIsSaved(true);
        m_app->lineDetails()->apply(LineDetails());
    }

    // My account in privacy mode for a line with two numbers and two caller IDs, shown in the
    // national form of an agent in the United States ("(312) 555-0121, (312) 555-0129"), and a
    // login name: one rule for every own number and the login, each keeping its own last three
    // digits (the list once read as one number hid the first in full), and no longer run of
    // digits anywhere on the card.
    void myAccountMasksEachNumber() {
        const QLocale locale;
        QLocale::setDefault(QLocale(u"en_US"_s));
        auto restoreLocale = qScopeGuard([&] { QLocale::setDefault(locale); });
        settings()->setPrivacyMode(true);
        settings()->setIsSaved(true);
        LineDetails line;
        line.valid = true;
        line.displayName = u"Ana Agent"_s;
        line.extension = u"201"_s;
        line.numbers = {LineNumber{u"+13125550121"_s, u"Sales"_s, true}, LineNumber{u"+13125550129"_s, u"Outbound"_s, false}};
        line.callerIds = {LineCallerId{u"+13125550129"_s, true}, LineCallerId{u"+13125550121"_s, false}};
        AccountGui *account = m_app->getCurrentAccount();
        QVERIFY(account);
        QVERIFY(QMetaObject::invokeMethod(m_layout, "openAccountSettings", Q_ARG(QVariant, QVariant::fromValue<QObject *>(account))));
        QTRY_VERIFY(item(u"accountDetailsCard"_s));
        waitSdkIdle();
        m_app->lineDetails()->apply(line);
        auto restoreLine = qScopeGuard([&] {
            settings()->setPrivacyMode(false);
            settings()->setIsSaved(true);
            m_app->lineDetails()->apply(LineDetails());
        });
        QTRY_COMPARE(item(u"accountIdentityValue"_s)->property("text").toString(), u"(***) ***-*121, (***) ***-*129"_s);
        QCOMPARE(item(u"accountCallerIdValue"_s)->property("text").toString(), u"(***) ***-*129, (***) ***-*121"_s);
        QCOMPARE(item(u"accountLoginValue"_s)->property("text").toString(), u"*001"_s);

        static const QRegularExpression run(u"\\+?\\d[\\d \\t().-]*\\d"_s);
        QStringList leaks;
        QList<QQuickItem *> all{item(u"accountDetailsCard"_s)};
        for (qsizetype i = 0; i < all.size(); ++i) {
            QQuickItem *it = all.at(i);
            for (QQuickItem *child : it->childItems())
                if (child->isVisible())
                    all << child;
            const QString text = it->property("text").toString();
            for (auto m = run.globalMatch(text); m.hasNext();)
                if (m.next().captured().remove(QRegularExpression(u"[^0-9]"_s)).size() > 3)
                    leaks << it->objectName() + u": "_s + text;
        }
        QVERIFY2(leaks.isEmpty(), qPrintable(leaks.join(u"; "_s)));
        render(u"account-privacy-two-numbers"_s);
    }

    // A line whose identity carries neither a name nor a number (a user name such as agent7) is
    // shown by that user name until the platform's details of that line are in: then the account takes
    // the line's name, and My account's name field starts with it. The line's details name no
    // other account, and an account with a name of its own keeps it.
    void lineNamesItsAccount() {
        const std::string address = "sip:agent7@example.org";
        inSdk([&] {
            auto params = m_core->createAccountParams();
            params->setIdentityAddress(tavrel::Address::parse(address));
            params->setServerAddress(tavrel::Address::parse("sip:example.org;transport=tls"));
            params->enableRegister(false);
            m_core->addAccount(m_core->createAccount(params));
        });
        const auto lineAccount = [&] { return m_app->getAccountList()->findAccountByAddress(QString::fromStdString(address)); };
        QTRY_VERIFY(lineAccount());
        QCOMPARE(lineAccount()->getDisplayName(), u"agent7"_s);
        const QString ownName = m_app->getCurrentAccount()->getCore()->getDisplayName();

        LineDetails line;
        line.valid = true;
        line.displayName = u"Ana Agent"_s;
        line.numbers = {LineNumber{u"+15550100201"_s, u"Sales"_s, true}};
        // Another line's details: nothing is named.
        m_app->lineDetails()->setIdentity(u"agent8@example.org"_s);
        m_app->lineDetails()->apply(line);
        waitSdkIdle();
        QCOMPARE(lineAccount()->getDisplayName(), u"agent7"_s);
        // Its own line's.
        m_app->lineDetails()->setIdentity(u"agent7@example.org"_s);
        m_app->lineDetails()->apply(line);
        QTRY_COMPARE(lineAccount()->getDisplayName(), u"Ana Agent"_s);
        QCOMPARE(inSdk([&] {
            for (const auto &account : m_core->getAccountList())
                if (account->getParams()->getIdentityAddress()->asStringUriOnly() == address)
                    return QString::fromStdString(account->getParams()->getIdentityAddress()->getDisplayName());
            return QString();
        }), u"Ana Agent"_s);
        QCOMPARE(m_app->getCurrentAccount()->getCore()->getDisplayName(), ownName);

        AccountGui *handle = m_app->getAccountList()->handOut(lineAccount());
        QVERIFY(QMetaObject::invokeMethod(m_layout, "openAccountSettings", Q_ARG(QVariant, QVariant::fromValue<QObject *>(handle))));
        QTRY_VERIFY(item(u"accountDisplayNameField"_s));
        QTRY_COMPARE(item(u"accountDisplayNameField"_s)->property("text").toString(), u"Ana Agent"_s);
        render(u"account-named-by-line"_s);

        m_app->lineDetails()->setIdentity(QString());
        inSdk([&] {
            for (const auto &account : m_core->getAccountList())
                if (account->getParams()->getIdentityAddress()->asStringUriOnly() == address)
                    m_core->removeAccount(account);
        });
        QTRY_VERIFY(!lineAccount());
    }
};

int main(int argc, char *argv[]) {
    return runWithAppOnPrivateBus<TestHelpAndAccountPages>(argc, argv);
}
#include "tst_HelpAndAccountPages.moc"
