// The application object's command line and links: its options, a later start's commands, the
// command interpreter's wiring and the click-to-call questions; GUI thread.
#include "App.h"

#include "app/AppPrivate.h"
#include "app/ClickToCallCheck.h"
#include "app/CliModel.h"
#include "app/CommandFrame.h"
#include "app/CommandLineOptions.h"
#include "core/predial/PreDialCore.h"
#include "tool/Utils.h"
#include "tool/privacy/PrivacyPolicy.h"

#include <QMessageBox>
#include <QWindow>
#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {
// The bus default time-out for each forwarded message.
constexpr int ForwardTimeout = -1;

} // namespace

void App::createCommandParser() {
    CommandLineOptions::addTo(m_parser, [](const char *id) { return tr(id); });
}

void App::processCommandLine() {
    if (!m_parser.parse(QCoreApplication::arguments())) {
        std::fputs(qPrintable(applicationName() + u": "_s + m_parser.errorText() + u'\n'), stderr);
        std::exit(EXIT_FAILURE);
    }
    if (m_parser.isSet(u"help"_s)) {
        std::fputs(qPrintable(CommandLineOptions::helpText(m_parser, QCoreApplication::arguments().value(0))), stdout);
        std::exit(EXIT_SUCCESS);
    }
    if (m_parser.isSet(u"version"_s)) {
        std::fputs(qPrintable(applicationName() + u' ' + applicationVersion() + u'\n'), stdout);
        std::exit(EXIT_SUCCESS);
    }
}

bool App::sendCommand(bool forceSend) {
    // The words after a command word belong to it: "call sip-address=<address>" typed as two
    // words is one command.
    const QStringList texts = CommandFrame::commandTexts(
        m_parser.positionalArguments(), [](const QString &word) { return !CliModel::parseFunctionName(word, true).isEmpty(); });
    // A test instance runs in full beside the user's instance: its commands are its own.
    const bool local = isPrimary() || isTestInstance();
    if (!forceSend) {
        if (local) {
            qDebug().noquote() << log().arg(u"Check with CliModel for commands"_s);
            emit receivedMessage(0, QByteArray());
        }
        return true;
    }
    if (!local) {
        if (texts.isEmpty()) {
            qDebug().noquote() << log().arg(u"No arguments. Sending show command"_s);
            return handOver(u"show"_s);
        }
        bool allTaken = true;
        for (const QString &text : texts)
            allTaken = handOver(text) && allTaken;
        return allTaken;
    }
    if (texts.isEmpty())
        return true;
    qDebug().noquote() << log().arg(u"Executing %1 command text(s)"_s.arg(texts.size()));
    for (const QString &text : texts)
        emit receivedMessage(0, CommandFrame::encode(text));
    return true;
}

bool App::handOver(const QString &text) {
    const auto complain = [&text](const QString &why) {
        std::fputs(qPrintable(applicationName() + u": "_s + CommandFrame::printable(text.left(80)) + u": "_s +
                              CommandFrame::printable(why) + u'\n'),
                   stderr);
        return false;
    };
    const QByteArray frame = CommandFrame::encode(text);
    if (frame.isEmpty())
        return complain(u"not handed over, too long or not printable"_s);
    QString refusal;
    if (!sendMessage(frame, ForwardTimeout, SingleApplication::DefaultSend, &refusal))
        return complain(u"no running instance took it"_s);
    return refusal.isEmpty() || complain(refusal);
}

void App::connectCliModel() {
    Thread::mustBeInMainThread(log().arg(u"connectCliModel"_s));
    if (!m_cliConnection)
        return;
    const QWeakPointer<SafeConnection<App, CliModel>> weak = m_cliConnection.toWeakRef();

    // 1. Messages: a later start's texts, or an empty message that runs the queue once.
    connect(
        this, &SingleApplication::receivedMessage, this,
        [this](uint, const QByteArray &message, const CommandAnswer &answer) {
            if (!m_cliConnection)
                return;
            if (message.isEmpty()) {
                qInfo().noquote() << log().arg(u"Check with CliModel for commands"_s);
                m_cliConnection->invokeToModel([] { CliModel::getInstance()->runProcess(); });
                return;
            }
            // Any process of the session may call us: only one whole frame is a command.
            const std::optional<QString> text = CommandFrame::decode(message);
            if (!text) {
                const QString reason = u"Refused a message that is not one whole command (%1 bytes)."_s.arg(message.size());
                qWarning().noquote() << log().arg(reason);
                answer.refuse(reason);
                return;
            }
            qInfo().noquote() << log().arg(
                u"Received command from other application: `%1`."_s.arg(PrivacyPolicy::redactLog(*text)));
            m_cliConnection->invokeToModel(
                [text = *text, answer] { CliModel::getInstance()->executeCommand(text, answer); });
        },
        Qt::DirectConnection);

    // 2 to 7: emitted in the SDK thread, copied there into a task for this thread.
    const auto toCore = [weak](std::function<void()> task) {
        if (const auto connection = weak.toStrongRef())
            connection->invokeToCore(std::move(task));
    };
    m_cliConnection->connectFromModel(&CliModel::clickToCallConfirmRequested,
                                      [this, toCore](int requestId, const QString &target) {
                                          toCore([this, requestId, target] { askClickToCall(requestId, target, false); });
                                      });
    m_cliConnection->connectFromModel(&CliModel::clickToCallOverrideRequested,
                                      [this, toCore](int requestId, const QString &target) {
                                          toCore([this, requestId, target] { askClickToCall(requestId, target, true); });
                                      });
    m_cliConnection->connectFromModel(&CliModel::clickToCallBlocked,
                                      [this, toCore](const QString &target, bool, const QString &reason) {
                                          toCore([this, target, reason] { showClickToCallBlocked(target, reason); });
                                      });
    // 5. The pre-dial panel shows the number the link asks about, before any question on it.
    m_cliConnection->connectFromModel(&CliModel::clickToCallTargetPresented, [this, toCore](const QString &target) {
        toCore([this, target] {
            if (m_preDial)
                m_preDial->showNumber(target);
        });
    });
    // A number without a fresh context: the pre-dial object checks it, then the link goes on.
    if (!m_clickToCallChecks)
        m_clickToCallChecks = new ClickToCallCheck(m_preDial, [this](int requestId) { answerClickToCall(requestId, true); }, this);
    m_cliConnection->connectFromModel(&CliModel::clickToCallCheckRequested,
                                      [this, toCore](int requestId, const QString &target) {
                                          toCore([this, requestId, target] { m_clickToCallChecks->start(requestId, target); });
                                      });
    m_cliConnection->connectFromModel(&CliModel::showMainWindow, [this, toCore] {
        toCore([this] { Utils::smartShowWindow(getMainWindow()); });
    });
    m_cliConnection->connectFromModel(&CliModel::clickToCallRequestDropped, [this, toCore](int requestId) {
        toCore([this, requestId] { dropClickToCallRequest(requestId); });
    });
}

void App::askClickToCall(int requestId, const QString &target, bool override) {
    auto *box = override ? new QMessageBox(QMessageBox::Warning, u"Call anyway?"_s,
                                           u"It is outside calling hours where %1 is. Call anyway?"_s.arg(target),
                                           QMessageBox::Yes | QMessageBox::No)
                         : new QMessageBox(QMessageBox::Question, tr("click_to_call_confirm_title"),
                                           tr("click_to_call_confirm_message").arg(target),
                                           QMessageBox::Yes | QMessageBox::No);
    // The target comes from a link: never read as markup.
    box->setTextFormat(Qt::PlainText);
    box->setDefaultButton(QMessageBox::No);
    box->setEscapeButton(QMessageBox::No);
    box->setAttribute(Qt::WA_DeleteOnClose);
    if (override) {
        box->setObjectName(u"clickToCallOverrideDialog"_s);
    } else {
        box->setObjectName(u"clickToCallConfirmDialog"_s);
        box->setProperty("c2cTarget", target);
    }
    m_clickToCallBoxes.insert(requestId, box);
    attachToMainWindow(box);
    // Escape and the window manager's close give No: only an explicit yes accepts.
    connect(box, &QDialog::finished, this, [this, requestId](int result) {
        m_clickToCallBoxes.remove(requestId);
        answerClickToCall(requestId, result == QMessageBox::Yes);
    });
    box->open();
}

void App::attachToMainWindow(QWidget *box) {
    auto *main = qobject_cast<QWindow *>(getMainWindow());
    if (!main)
        return;
    // The window the question is about comes forward first, then the question above it: tied to
    // the window, the desktop keeps it over the window, centred on it, and raises them together.
    Utils::smartShowWindow(main);
    box->winId();
    if (QWindow *handle = box->windowHandle())
        handle->setTransientParent(main);
}

void App::answerClickToCall(int requestId, bool accepted) {
    if (m_cliConnection)
        m_cliConnection->invokeToModel(
            [requestId, accepted] { CliModel::getInstance()->resolveClickToCall(requestId, accepted); });
}

void App::showClickToCallBlocked(const QString &, const QString &reason) {
    auto *box = new QMessageBox(QMessageBox::Information, u"Call not placed"_s, reason, QMessageBox::Ok);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(u"clickToCallBlockedDialog"_s);
    attachToMainWindow(box);
    box->open();
}

void App::dropClickToCallRequest(int requestId) {
    // Its answer would be ignored now: the box goes, answering No to nothing.
    if (m_clickToCallChecks)
        m_clickToCallChecks->drop(requestId);
    if (const QPointer<QMessageBox> box = m_clickToCallBoxes.take(requestId))
        box->reject();
}
