#include "app/App.h"
#include "app/CliModel.h"
#include "app/CommandFrame.h"
#include "tool/predial/PreDialGate.h"
#include "tests/app/ScriptedGate.h"
#include "model/core/CoreModel.h"
#include "tests/support/CoreModelFixture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/AppProgram.h"

#include "sdk/TestControl.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QWindow>
#include <QtTest>

using namespace Qt::StringLiterals;
using OnInvite = tavrel::SimulatedCallParty::OnInvite;

namespace {
const QByteArray Tavrelrc = "[sip]\ndefault_proxy=0\n"
                            "[proxy_0]\nreg_identity=sip:alice@example.org\n"
                            "reg_proxy=sip:example.org;transport=tls\nreg_sendregister=1\n"
                            "[ui]\nrc_version=10\n";

// The visible message box of that object name, or null.
QMessageBox *box(const QString &objectName) {
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *messageBox = qobject_cast<QMessageBox *>(widget);
            messageBox && messageBox->objectName() == objectName && messageBox->isVisible())
            return messageBox;
    return nullptr;
}

int visibleBoxes() {
    int n = 0;
    for (QWidget *widget : QApplication::topLevelWidgets())
        n += qobject_cast<QMessageBox *>(widget) && widget->isVisible() ? 1 : 0;
    return n;
}
} // namespace

// Stands in for the main window's toast function: records what the program told the user.
class ToastRecorder : public QObject {
    Q_OBJECT

public:
    QStringList shown;
    Q_INVOKABLE void showInformationPopup(const QVariant &title, const QVariant &description, const QVariant &isSuccess) {
        shown.append(title.toString() + u" | "_s + description.toString() + (isSuccess.toBool() ? u""_s : u" | error"_s));
    }
};

// The application object's bridge to the interpreter, offscreen: messages from later starts
// reach the interpreter, its questions become message boxes found by their object names, and
// the user's answers decide whether the real core places the call.
class TestAppCliBridge : public QObject, private CoreModelFixture {
    Q_OBJECT

    QSharedPointer<App> m_app;
    std::shared_ptr<ScriptedGate> m_gate = std::make_shared<ScriptedGate>();

    // A later start's text as it arrives from the bus, framed; an empty message stays empty.
    void send(const QByteArray &message) {
        emit m_app->receivedMessage(1, message.isEmpty() ? message : CommandFrame::encode(QString::fromUtf8(message)));
    }
    int pending() {
        return inSdk([] { return CliModel::getInstance()->pendingClickToCallCount(); });
    }
    void party(const std::string &user) {
        inSdk([&] {
            auto p = tavrel::TestControl::party(m_core, user, "example.org");
            tavrel::SimulatedCallParty::Script script;
            script.onInvite = OnInvite::Ring;
            p->setScript(script);
        });
    }

private slots:
    void initTestCase() {
        QVERIFY(startCoreModel(u"ruruapp"_s, Tavrelrc));
        QTRY_COMPARE(defaultAccountState(), tavrel::RegistrationState::Ok);
        // The test's App lives on the stack of main(): the pointer must never delete it.
        m_app = QSharedPointer<App>(App::getInstance(), [](App *) {});
        m_app->setSelf(m_app);
    }

    void cleanupTestCase() {
        PreDialGate::setShared(nullptr);
        m_app.clear();
        stopCoreModel();
    }

    void init() { m_gate->decision = PreDialGate::Decision::Allow; }

    void cleanup() {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *messageBox = qobject_cast<QMessageBox *>(widget); messageBox && messageBox->isVisible())
                messageBox->reject();
        QTRY_COMPARE(pending(), 0);
        PreDialGate::setShared(nullptr);
        inSdk([&] { m_core->terminateAllCalls(); });
        QTRY_COMPARE(callsNb(), 0);
        waitSdkIdle();
    }

    void emptyMessageRunsQueue() {
        LogCapture log;
        send(QByteArray());
        QTRY_COMPARE(log.count(QtInfoMsg, u"Queue is empty. Nothing to do."_s), 1);
        QCOMPARE(log.count(QtInfoMsg, u"Check with CliModel for commands"_s), 1);
    }

    void messageExecuted() {
        LogCapture log;
        send("frobnicate");
        QTRY_COMPARE(log.count(QtWarningMsg, u"This command doesn't exist: `frobnicate`."_s), 1);
        QCOMPARE(log.count(QtInfoMsg, u"Received command from other application: `frobnicate`."_s), 1);
    }

    // Only an explicit yes places the call.
    void confirmation_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("placed");
        QTest::newRow("yes") << u"yes"_s << true;
        QTest::newRow("no") << u"no"_s << false;
        QTest::newRow("escape") << u"escape"_s << false;
        QTest::newRow("closed") << u"closed"_s << false;
    }
    void confirmation() {
        QFETCH(QString, answer);
        QFETCH(bool, placed);
        party("bob");
        send("sip:bob@example.org");
        QTRY_VERIFY(box(u"clickToCallConfirmDialog"_s));
        QMessageBox *question = box(u"clickToCallConfirmDialog"_s);
        QCOMPARE(question->property("c2cTarget").toString(), u"bob@example.org"_s);
        QCOMPARE(question->text(), u"A link asks to call bob@example.org."_s);
        QCOMPARE(question->windowTitle(), u"Call this number?"_s);
        QCOMPARE(question->icon(), QMessageBox::Question);
        QCOMPARE(question->defaultButton(), question->button(QMessageBox::No));
        QCOMPARE(question->escapeButton(), question->button(QMessageBox::No));
        QCOMPARE(pending(), 1);
        if (answer == u"yes"_s)
            question->button(QMessageBox::Yes)->click();
        else if (answer == u"no"_s)
            question->button(QMessageBox::No)->click();
        else if (answer == u"escape"_s)
            QTest::keyClick(question, Qt::Key_Escape);
        else
            question->close();
        QTRY_COMPARE(pending(), 0);
        if (placed) {
            QTRY_COMPARE(callsNb(), 1);
        } else {
            waitSdkIdle();
            QCOMPARE(callsNb(), 0);
        }
        QTRY_VERIFY(!box(u"clickToCallConfirmDialog"_s));
    }

    // The question comes with the window it is about: tied to the main window, which is shown.
    void questionBelongsToTheMainWindow() {
        QWindow window;
        window.resize(200, 100);
        m_app->setMainWindow(&window);
        party("bob");
        send("sip:bob@example.org");
        QTRY_VERIFY(box(u"clickToCallConfirmDialog"_s));
        QMessageBox *question = box(u"clickToCallConfirmDialog"_s);
        QVERIFY(question->windowHandle());
        QCOMPARE(question->windowHandle()->transientParent(), &window);
        QVERIFY(window.isVisible());
        question->button(QMessageBox::No)->click();
        QTRY_COMPARE(pending(), 0);
        m_app->setMainWindow(nullptr);
    }

    void overrideBox() {
        party("bob");
        PreDialGate::setShared(m_gate);
        m_gate->decision = PreDialGate::Decision::Confirm;
        send("sip:bob@example.org");
        QTRY_VERIFY(box(u"clickToCallOverrideDialog"_s));
        QMessageBox *question = box(u"clickToCallOverrideDialog"_s);
        QCOMPARE(question->windowTitle(), u"Call anyway?"_s);
        QCOMPARE(question->text(), u"It is outside calling hours where bob@example.org is. Call anyway?"_s);
        QCOMPARE(question->icon(), QMessageBox::Warning);
        QCOMPARE(question->defaultButton(), question->button(QMessageBox::No));
        QVERIFY(!box(u"clickToCallConfirmDialog"_s));
        question->button(QMessageBox::Yes)->click();
        QTRY_COMPARE(callsNb(), 1);
    }

    void blockedBox_data() {
        QTest::addColumn<PreDialGate::Decision>("decision");
        QTest::addColumn<QString>("text");
        QTest::newRow("do not call") << PreDialGate::Decision::BlockDnc << u"+15550109 is on the do-not-call list."_s;
        QTest::newRow("hours") << PreDialGate::Decision::BlockHours
                               << u"It is outside calling hours where +15550109 is."_s;
    }
    void blockedBox() {
        QFETCH(PreDialGate::Decision, decision);
        QFETCH(QString, text);
        PreDialGate::setShared(m_gate);
        m_gate->decision = decision;
        send("tel:+1 555 0109");
        QTRY_VERIFY(box(u"clickToCallBlockedDialog"_s));
        QMessageBox *info = box(u"clickToCallBlockedDialog"_s);
        QCOMPARE(info->windowTitle(), u"Call not placed"_s);
        QCOMPARE(info->text(), text);
        QCOMPARE(info->icon(), QMessageBox::Information);
        // Nothing is asked back.
        QCOMPARE(pending(), 0);
        QCOMPARE(visibleBoxes(), 1);
        info->button(QMessageBox::Ok)->click();
        QTRY_VERIFY(!box(u"clickToCallBlockedDialog"_s));
        QCOMPARE(callsNb(), 0);
    }

    // The application's own gate, which fails closed: a number it has nothing fresh on is
    // checked by the pre-dial object first. Without a platform session the check cannot be
    // made, and the box says so; once a context is cached the link goes on to its question.
    void uncheckedNumberIsCheckedFirst() {
        PreDialGate::setShared(m_app->preDialGate());
        const auto restore = qScopeGuard([this] { PreDialGate::setShared(m_gate); });
        m_app->preDialGate()->cache()->clear();
        send("tel:+1 555 0199 321");
        QTRY_VERIFY_WITH_TIMEOUT(box(u"clickToCallBlockedDialog"_s), 20000);
        QCOMPARE(box(u"clickToCallBlockedDialog"_s)->text(),
                 u"The number could not be checked against the do-not-call list: the platform is unreachable."_s);
        QCOMPARE(pending(), 0);
        box(u"clickToCallBlockedDialog"_s)->button(QMessageBox::Ok)->click();
        QTRY_VERIFY(!box(u"clickToCallBlockedDialog"_s));

        m_app->preDialGate()->cache()->store(u"+15550199321"_s, "{\"dnc\":false}", {});
        send("tel:+1 555 0199 321");
        QTRY_VERIFY(box(u"clickToCallConfirmDialog"_s));
        QCOMPARE(box(u"clickToCallConfirmDialog"_s)->property("c2cTarget").toString(), u"+15550199321"_s);
        QCOMPARE(callsNb(), 0);
    }

    // A link to a number over the application's own gate, for each verdict the cache can give:
    // INVITEs counted at the far party. "Call anyway" places that one call; a refusal places
    // none, whatever the user then answers.
    void clickToCallVerdicts_data() {
        QTest::addColumn<QByteArray>("context"); // stored for the number before the link
        QTest::addColumn<QString>("boxName");    // the box the link opens
        QTest::addColumn<int>("invites");        // after an explicit yes, when asked
        QTest::newRow("cached allow") << QByteArray("{\"dnc\":false}") << u"clickToCallConfirmDialog"_s << 1;
        QTest::newRow("do-not-call") << QByteArray("{\"dnc\":true}") << u"clickToCallBlockedDialog"_s << 0;
        QTest::newRow("hours, call anyway") << QByteArray() << u"clickToCallOverrideDialog"_s << 1;
    }
    void clickToCallVerdicts() {
        QFETCH(QByteArray, context);
        QFETCH(QString, boxName);
        QFETCH(int, invites);
        static int serial = 0;
        const QString number = u"+1212555%1"_s.arg(2000 + serial++);
        PreDialGate::setShared(m_app->preDialGate());
        const auto restore = qScopeGuard([this] { PreDialGate::setShared(m_gate); });
        if (context.isEmpty()) {
            // A window that excludes the time in New York now, override allowed.
            const QTime local = QDateTime::currentDateTimeUtc().toTimeZone(QTimeZone("America/New_York")).time();
            const QTime start = QTime(local.hour(), 0).addSecs(2 * 3600);
            context = u"{\"callingHours\":{\"start\":\"%1\",\"end\":\"%2\"}}"_s
                          .arg(start.toString(u"HH:mm"_s), start.addSecs(3600).toString(u"HH:mm"_s))
                          .toUtf8();
        }
        m_app->preDialGate()->cache()->store(number, context, {});
        const auto far = inSdk([&] {
            auto p = tavrel::TestControl::party(m_core, number.toStdString(), "example.org");
            tavrel::SimulatedCallParty::Script script;
            script.onInvite = OnInvite::Ring;
            p->setScript(script);
            return p;
        });
        send(u"tel:%1"_s.arg(number).toUtf8());
        QTRY_VERIFY(box(boxName));
        QMessageBox *shown = box(boxName);
        if (QAbstractButton *yes = shown->button(QMessageBox::Yes))
            yes->click();
        else
            shown->button(QMessageBox::Ok)->click();
        if (invites > 0)
            QTRY_COMPARE(inSdk([&] { return int(far->invites().size()); }), invites);
        waitSdkIdle();
        QCOMPARE(inSdk([&] { return int(far->invites().size()); }), invites);
        inSdk([&] { m_core->terminateAllCalls(); });
        QTRY_COMPARE(callsNb(), 0);
    }

    // A request the interpreter refuses because too many wait takes its box away; the others stay.
    void droppedRequestClosesBox() {
        PreDialGate::setShared(m_gate);
        const int total = CliModel::MaxPendingClickToCall + 1;
        for (int i = 0; i < total; ++i)
            send(u"tel:+1555010%1"_s.arg(i).toUtf8());
        const auto shownTargets = [] {
            QStringList targets;
            for (QWidget *widget : QApplication::topLevelWidgets())
                if (widget->isVisible())
                    targets << widget->property("c2cTarget").toString();
            return targets;
        };
        QTRY_COMPARE(pending(), CliModel::MaxPendingClickToCall);
        // The last box opens and the first one closes after the refusal, each on its own turn
        // of the event loop: wait for both, not for a count that passes on the way.
        QTRY_VERIFY(shownTargets().contains(u"+15550108"_s) && !shownTargets().contains(u"+15550100"_s));
        QCOMPARE(visibleBoxes(), CliModel::MaxPendingClickToCall);
    }

    void showRaisesMinimisedWindow() {
        QWindow window;
        window.resize(200, 100);
        window.showMinimized();
        QTRY_COMPARE(window.windowState(), Qt::WindowMinimized);
        m_app->setMainWindow(&window);
        send("show");
        QTRY_VERIFY(!(window.windowState() & Qt::WindowMinimized));
        QVERIFY(window.isVisible());
        m_app->setMainWindow(nullptr);
    }

    // A dial that cannot leave, from the command road and from a link after the user's yes, says
    // why in the window and places nothing. Last: it takes the line away.
    void refusedDialIsShown_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("fromLink");
        QTest::addColumn<QString>("shown");
        QTest::newRow("command, unregistered") << u"unregistered"_s << false
                                               << u"Call not placed | The line is not registered | error"_s;
        QTest::newRow("link, unregistered") << u"unregistered"_s << true
                                            << u"Call not placed | The line is not registered | error"_s;
        QTest::newRow("command, no line") << u"none"_s << false << u"Call not placed | No line is signed in | error"_s;
        QTest::newRow("link, no line") << u"none"_s << true << u"Call not placed | No line is signed in | error"_s;
    }
    void refusedDialIsShown() {
        QFETCH(QString, line);
        QFETCH(bool, fromLink);
        QFETCH(QString, shown);
        party("bob");
        inSdk([&] {
            const auto account = m_core->getDefaultAccount();
            if (!account)
                return;
            if (line == u"none"_s) {
                m_core->removeAccount(account);
            } else {
                auto params = account->getParams()->clone();
                params->enableRegister(false);
                account->setParams(params);
            }
        });
        QTRY_VERIFY(inSdk([&] {
            const auto account = m_core->getDefaultAccount();
            return !account || account->getState() != tavrel::RegistrationState::Ok;
        }));
        ToastRecorder window;
        m_app->setMainWindow(&window);
        if (fromLink) {
            send("sip:bob@example.org");
            QTRY_VERIFY(box(u"clickToCallConfirmDialog"_s));
            box(u"clickToCallConfirmDialog"_s)->button(QMessageBox::Yes)->click();
        } else {
            send("call sip-address=sip:bob@example.org");
        }
        QTRY_COMPARE(window.shown, QStringList{shown});
        waitSdkIdle();
        QCOMPARE(callsNb(), 0);
        m_app->setMainWindow(nullptr);
    }
};

int main(int argc, char *argv[]) {
    return runWithApp<TestAppCliBridge>(argc, argv);
}

#include "tst_AppCliBridge.moc"
