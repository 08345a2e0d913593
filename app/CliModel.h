// The command interpreter of the running instance: command table, argument grammar, process queue, links and the instance commands; SDK thread.
#pragma once

#include "app/ClickToCall.h"
#include "app/CommandPlan.h"
#include "tool/single/CommandAnswer.h"
#include "tool/thread/AbstractObject.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QRegularExpression>
#include <QString>
#include <functional>
#include <map>
#include <memory>

namespace tavrel {
class Core;
}

// Texts arrive from the command bridge (later starts of the program and the instance's own
// command line). Each is offered to the click-to-call dispatcher first, then read into a plan
// (CommandPlan: a command text, or a link of the product's other schemes), whose steps become
// queued processes, and the head of the queue runs.
//
// What may act: a command text typed on a command line runs any command. Everything that comes
// out of a link may only show the window or dial, and every such dial goes through the
// click-to-call dispatcher (gate and user). A link never ends, answers or declines a call.
class CliModel : public QObject, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT

    struct PrivateTag {};

public:
    using Arguments = QHash<QString, QString>;
    using Handler = void (CliModel::*)(Arguments);

    using Argument = CommandPlan::Argument;

    // One entry of the command table.
    class Command {
    public:
        Command() = default;
        Command(QHash<QString, Argument> arguments, const QString &name, const char *description,
                Handler handler, bool acceptsOtherArguments);

        // Checks the arguments against the entry and calls the handler on the interpreter; a
        // refusal is only logged.
        void execute(Arguments arguments, CliModel *interpreter) const;
        // The entry's word and arguments between double quotes: "call sip-address=<str>".
        QString getFunctionSyntax() const;

        QHash<QString, Argument> mArgsSpec;
        QString mFunctionName;
        const char *mFunctionDescription = nullptr;
        Handler mHandler = nullptr;
        bool mAllowExtraArgs = false;
    };

    // One queued process: a copy of its entry, a priority (1 sub-command, 0 main command), the
    // interpreter and the arguments.
    struct ProcessCommand : Command {
        ProcessCommand() = default;
        ProcessCommand(const Command &command, int priority, CliModel *interpreter, Arguments arguments)
            : Command(command), mPriority(priority), mParent(interpreter), mArguments(std::move(arguments)) {}
        int mPriority = 0;
        CliModel *mParent = nullptr;
        Arguments mArguments;
    };

    // The answers that may wait at once for the user; when a new request would exceed it, the
    // oldest is refused (its box closes and a late answer to it is ignored).
    static constexpr int MaxPendingClickToCall = 8;

    // The one interpreter, made on first use. Its creator must make the core owner first: the
    // interpreter moves itself into the SDK thread.
    static std::shared_ptr<CliModel> getInstance();
    static std::shared_ptr<CliModel> create(QObject *parent = nullptr);

    CliModel(PrivateTag, QObject *parent);
    ~CliModel() override;

    // The table, the two patterns and the grammar; built before main, read-only afterwards.
    // Why a dial cannot leave through the core's default line now; empty when it can.
    static QString dialRefusal(const std::shared_ptr<tavrel::Core> &core);
    static const std::map<QString, Command> &commands();
    static QString parseFunctionName(const QString &text, bool silent);
    static Arguments parseArgs(const QString &text);

    // The entry point of one text. SDK thread. A refusal of the text, or of the command it runs
    // now or once the core is ready, goes to the answer; commands left queued answer no one.
    void executeCommand(QString text, CommandAnswer answer = CommandAnswer());
    void addProcess(ProcessCommand process);
    // Runs and removes the head of the queue.
    void runProcess();
    void resetProcesses();
    int processCount() const { return int(mQueue.size()); }

    ClickToCall::Dispatcher::Hooks clickToCallHooks();
    // The user's answer to a confirmation or override request; an id not waiting is ignored.
    void resolveClickToCall(int requestId, bool accepted);
    int pendingClickToCallCount() const { return int(mClickToCallPending.size()); }

    // The handlers of the six commands.
    void cliShow(Arguments arguments);
    void cliCall(Arguments arguments);
    void cliBye(Arguments arguments);
    void cliAccept(Arguments arguments);
    void cliDecline(Arguments arguments);
    void cliUseSips(Arguments arguments);
    // The `call` of a link: its `sip-address` goes through the click-to-call dispatcher.
    void cliCallFromLink(Arguments arguments);

signals:
    void showMainWindow();
    void clickToCallConfirmRequested(int requestId, QString target);
    void clickToCallOverrideRequested(int requestId, QString target);
    // reason: the text the user reads (do-not-call, calling hours, or why it could not be checked).
    void clickToCallBlocked(QString target, bool dnc, QString reason);
    // A number the gate has no fresh context for: the pre-dial object checks it, then
    // resolveClickToCall(requestId, true) lets the link go on.
    void clickToCallCheckRequested(int requestId, QString target);
    void clickToCallTargetPresented(QString target);
    // A request refused because too many were waiting; its question is void.
    void clickToCallRequestDropped(int requestId);

private:
    // Queues the entry of the word for a link: only show and call (which dials through the
    // dispatcher) pass; anything else is refused with a warning. False when refused.
    bool queueFromLink(const QString &word, int priority, Arguments arguments);
    int storeClickToCall(ClickToCall::Dispatcher::Continuation continuation);
    // Whether the core is On; otherwise the handler runs again at the next global state change.
    bool waitForCore(Handler handler, const Arguments &arguments);
    // Logs why and tells the sender of the text being run.
    void refuse(const QString &reason);
    class AnswerScope;

    QList<ProcessCommand> mQueue;
    CommandAnswer mAnswer;
    std::map<int, ClickToCall::Dispatcher::Continuation> mClickToCallPending;
    int mNextClickToCallId = 1;

    static std::shared_ptr<CliModel> gCliModel;
};
