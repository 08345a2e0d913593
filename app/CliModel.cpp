#include "CliModel.h"
#include "app/CommandFrame.h"

#include "app/ClickToCallPreDial.h"
#include "tool/predial/PreDialGate.h"
#include "model/call/LocalCallEnds.h"
#include "model/core/CoreModel.h"
#include "model/core/IApplicationPort.h"
#include "model/setting/SettingsModel.h"
#include "model/tool/ToolModel.h"
#include "sdk/Factory.h"
#include "sdk/c/tavrel_c.h"
#include "tool/Utils.h"
#include "tool/number/RemotePartySdkAdapter.h"
#include "tool/privacy/PrivacyPolicy.h"
#include "tool/thread/Thread.h"

#include <QStringDecoder>
#include <QThread>
#include <QUrl>
#include <algorithm>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(CliModel)

std::shared_ptr<CliModel> CliModel::gCliModel;

namespace {
const QString SipAddressKey = u"sip-address"_s;
// Set on a call whose number has been checked against the platform once.
const QString CheckedKey = u"(checked)"_s;

QString sLog() {
    return u"[CliModel]: %1"_s;
}

// Texts that come from outside may hold numbers and addresses: logged through the redaction,
// and any character a console cannot show written as its code.
QString outside(const QString &text) {
    return PrivacyPolicy::redactLog(CommandFrame::printable(text));
}

std::shared_ptr<tavrel::Core> readyCore() {
    const auto model = CoreModel::getInstance();
    const auto core = model ? model->getCore() : nullptr;
    return core && core->getGlobalState() == tavrel::GlobalState::On ? core : nullptr;
}

std::shared_ptr<tavrel::Call> callByAddress(const std::shared_ptr<tavrel::Core> &core, const QString &text) {
    const auto address = ToolModel::interpretUrl(text);
    return address ? core->getCallByRemoteAddress2(address) : nullptr;
}
} // namespace

// --- Command table and grammar

const std::map<QString, CliModel::Command> &CliModel::commands() {
    static const std::map<QString, Command> table = [] {
        const std::map<QString, Handler> handlers = {
            {u"show"_s, &CliModel::cliShow},       {u"call"_s, &CliModel::cliCall},
            {u"bye"_s, &CliModel::cliBye},         {u"accept"_s, &CliModel::cliAccept},
            {u"decline"_s, &CliModel::cliDecline}, {u"use-sips"_s, &CliModel::cliUseSips},
        };
        std::map<QString, Command> made;
        for (const auto &[word, entry] : CommandPlan::grammar())
            made.emplace(word, Command(entry.arguments, word, entry.description, handlers.at(word),
                                       entry.acceptsOtherArguments));
        return made;
    }();
    return table;
}

namespace {
// Built with the program, before any thread can read it.
[[maybe_unused]] const bool s_tableBuilt = (CliModel::commands(), true);
} // namespace

CliModel::Command::Command(QHash<QString, Argument> arguments, const QString &name,
                           const char *description, Handler handler, bool acceptsOtherArguments)
    : mArgsSpec(std::move(arguments)), mFunctionName(name), mFunctionDescription(description),
      mHandler(handler), mAllowExtraArgs(acceptsOtherArguments) {
}

QString CliModel::parseFunctionName(const QString &text, bool silent) {
    return CommandPlan::parseFunctionName(text, silent);
}

CliModel::Arguments CliModel::parseArgs(const QString &text) {
    return CommandPlan::parseArgs(text);
}

void CliModel::Command::execute(Arguments arguments, CliModel *interpreter) const {
    const auto refuse = [interpreter](const QString &reason) {
        if (interpreter)
            interpreter->refuse(reason);
        else
            qWarning().noquote() << sLog().arg(reason);
    };
    if (!mAllowExtraArgs) {
        for (auto it = arguments.cbegin(); it != arguments.cend(); ++it) {
            if (!mArgsSpec.contains(it.key())) {
                refuse(
                    u"Command with invalid argument: `%1 (%2)`."_s.arg(mFunctionName, outside(it.key())));
                return;
            }
        }
    }
    for (auto it = mArgsSpec.cbegin(); it != mArgsSpec.cend(); ++it) {
        if (!it->optional && arguments.value(it.key()).isEmpty()) {
            refuse(
                u"Missing argument for command: '%1' (%2)."_s.arg(mFunctionName, it.key()));
            return;
        }
    }
    qDebug().noquote() << sLog().arg(u"Execute"_s) << mFunctionName;
    if (interpreter && mHandler)
        (interpreter->*mHandler)(arguments);
}

QString CliModel::Command::getFunctionSyntax() const {
    QString syntax = u"\""_s + mFunctionName;
    for (auto it = mArgsSpec.cbegin(); it != mArgsSpec.cend(); ++it) {
        syntax += u' ';
        if (it->optional)
            syntax += u'[';
        syntax += it.key() + u"=<"_s + (it->type != 0 ? u"value"_s : u"str"_s) + u'>';
        if (it->optional)
            syntax += u']';
    }
    return syntax + u'"';
}

// --- Interpreter object and queue

std::shared_ptr<CliModel> CliModel::getInstance() {
    if (!gCliModel)
        gCliModel = create(nullptr);
    return gCliModel;
}

std::shared_ptr<CliModel> CliModel::create(QObject *parent) {
    auto interpreter = std::make_shared<CliModel>(PrivateTag{}, parent);
    // The one interpreter goes with the SDK thread, in that thread, as the core owner does.
    if (const auto coreModel = CoreModel::getInstance(); coreModel && coreModel->thread()) {
        QObject::connect(
            coreModel->thread(), &QThread::finished, interpreter.get(),
            [raw = interpreter.get()] {
                if (gCliModel.get() == raw)
                    gCliModel.reset();
            },
            Qt::DirectConnection);
    }
    return interpreter;
}

CliModel::CliModel(PrivateTag, QObject *parent) : QObject(parent) {
    const auto coreModel = CoreModel::getInstance();
    if (!coreModel) {
        qWarning().noquote() << log().arg(u"no core owner yet: the interpreter stays in the thread that made it"_s);
        return;
    }
    if (!parent)
        moveToThread(coreModel->thread());
}

CliModel::~CliModel() = default;

// The answer of the text being run: what runs now, and what it defers, answers its sender.
class CliModel::AnswerScope {
public:
    AnswerScope(CliModel *interpreter, CommandAnswer answer)
        : m_interpreter(interpreter), m_saved(std::exchange(interpreter->mAnswer, std::move(answer))) {}
    ~AnswerScope() { m_interpreter->mAnswer = std::move(m_saved); }
    AnswerScope(const AnswerScope &) = delete;
    AnswerScope &operator=(const AnswerScope &) = delete;

private:
    CliModel *m_interpreter;
    CommandAnswer m_saved;
};

void CliModel::refuse(const QString &reason) {
    qWarning().noquote() << log().arg(reason);
    mAnswer.refuse(reason);
}

void CliModel::executeCommand(QString text, CommandAnswer answer) {
    Thread::mustBeInTavrelThread(log().arg(u"executeCommand"_s));
    const AnswerScope scope(this, std::move(answer));
    const ClickToCall::Dispatcher dispatcher(clickToCallHooks());
    const ClickToCall::Dispatcher::Result result = dispatcher.handle(text);
    if (result == ClickToCall::Dispatcher::Result::Malformed) {
        refuse(u"Rejected malformed click-to-call link."_s);
        return;
    }
    if (result != ClickToCall::Dispatcher::Result::NotLink)
        return;

    CommandPlan::AddressReader reader;
    reader.create = [](const QString &text) -> std::shared_ptr<tavrel::Address> {
        const auto factory = tavrel::Factory::get();
        return factory ? factory->createAddress(Utils::appStringToCoreString(text)) : nullptr;
    };
    reader.interpret = [](const QString &text) { return ToolModel::interpretUrl(text); };
    const CommandPlan::Plan plan = CommandPlan::read(text, reader);
    for (const QString &refusal : plan.refusals)
        refuse(refusal);
    if (plan.unsupportedScheme) {
        const auto &[link, scheme] = *plan.unsupportedScheme;
        Utils::showInformationPopup(tr("info_popup_error_title"),
                                    tr("info_popup_cli_unsupported_scheme_message").arg(link, scheme), false);
    }
    for (const CommandPlan::Step &step : plan.steps) {
        if (plan.fromLink)
            queueFromLink(step.word, step.priority, step.arguments);
        else
            addProcess(ProcessCommand(commands().at(step.word), step.priority, this, step.arguments));
    }
    if (plan.runQueue)
        runProcess();
}

void CliModel::addProcess(ProcessCommand process) {
    mQueue.append(std::move(process));
    // Stable: among equal priorities the order of arrival stays.
    std::stable_sort(mQueue.begin(), mQueue.end(),
                     [](const ProcessCommand &a, const ProcessCommand &b) { return a.mPriority > b.mPriority; });
}

void CliModel::runProcess() {
    if (mQueue.isEmpty()) {
        qInfo().noquote() << log().arg(u"Queue is empty. Nothing to do."_s);
        return;
    }
    qInfo().noquote() << log().arg(u"Processing command from queue"_s);
    // Taken out first: the handler may queue and run further processes.
    const ProcessCommand head = mQueue.takeFirst();
    head.execute(head.mArguments, head.mParent);
}

void CliModel::resetProcesses() {
    mQueue.clear();
}

bool CliModel::queueFromLink(const QString &word, int priority, Arguments arguments) {
    const auto it = commands().find(word);
    if (it == commands().end())
        return false;
    // The plan lets no other word through; this holds even if a new route forgets to ask it.
    if (!CommandPlan::linkMayRun(word)) {
        refuse(u"A link may only show the window or dial; `%1` refused."_s.arg(word));
        return false;
    }
    Command entry = it->second;
    if (word == u"call"_s)
        entry.mHandler = &CliModel::cliCallFromLink;
    addProcess(ProcessCommand(entry, priority, this, std::move(arguments)));
    return true;
}

// --- Link dispatch

ClickToCall::Dispatcher::Hooks CliModel::clickToCallHooks() {
    using Gate = ClickToCall::Dispatcher::Gate;
    ClickToCall::Dispatcher::Hooks hooks;
    hooks.confirmationRequired = [] {
        const auto settings = SettingsModel::getInstance();
        return settings ? settings->getConfirmClickToCall() : true;
    };
    hooks.requestConfirmation = [this](const QString &target, ClickToCall::Dispatcher::Continuation continuation) {
        const int id = storeClickToCall(std::move(continuation));
        emit clickToCallConfirmRequested(id, target);
    };
    hooks.placeCall = [this](const QString &target) { cliCall({{SipAddressKey, target}}); };
    hooks.showWindow = [this] { emit showMainWindow(); };
    hooks.gate = [](const QString &target) {
        // Fail closed: without a gate a phone number cannot be checked, only a SIP name passes.
        const auto gate = PreDialGate::shared();
        if (!gate)
            return PreDialGate().holdsPhoneNumber(target) ? Gate::BlockUnverified : Gate::Allow;
        switch (gate->decide(target)) {
        case PreDialGate::Decision::Allow:
            return Gate::Allow;
        case PreDialGate::Decision::Confirm:
            return Gate::Override;
        case PreDialGate::Decision::BlockDnc:
            return Gate::BlockDnc;
        case PreDialGate::Decision::BlockHours:
            return Gate::BlockHours;
        case PreDialGate::Decision::Unverified:
            break;
        }
        // Only a number the gate can place can be checked against the list.
        return gate->numberOf(target).isEmpty() ? Gate::BlockUnverified : Gate::Check;
    };
    hooks.requestOverride = [this](const QString &target, ClickToCall::Dispatcher::Continuation continuation) {
        // "Call anyway": the call that follows passes the gate below the interpreter too.
        const int id = storeClickToCall([target, continuation = std::move(continuation)](bool accepted) {
            if (const auto gate = accepted ? PreDialGate::shared() : nullptr)
                gate->recordOverride(target);
            if (continuation)
                continuation(accepted);
        });
        emit clickToCallOverrideRequested(id, target);
    };
    hooks.requestCheck = [this](const QString &target, ClickToCall::Dispatcher::Continuation continuation) {
        // Parked like a question, under the same cap: the pre-dial object fetches and answers.
        const int id = storeClickToCall(std::move(continuation));
        emit clickToCallCheckRequested(id, target);
    };
    hooks.notifyBlocked = [this](const QString &target, Gate why) {
        QString reason;
        switch (why) {
        case Gate::BlockDnc:
            reason = u"%1 is on the do-not-call list."_s.arg(target);
            break;
        case Gate::BlockHours:
            reason = u"It is outside calling hours where %1 is."_s.arg(target);
            break;
        default: {
            const auto gate = PreDialGate::shared();
            // No gate to ask is as good as an unreachable platform; with one, an empty number
            // means it could not place the number in a country.
            reason = PreDialGate::refusalReason(PreDialGate::Decision::Unverified,
                                                !gate || !gate->numberOf(target).isEmpty());
            break;
        }
        }
        mAnswer.refuse(reason);
        emit clickToCallBlocked(target, why == Gate::BlockDnc, reason);
    };
    hooks.presentTarget =
        ClickToCallPreDial::presenter([this](const QString &target) { emit clickToCallTargetPresented(target); });
    return hooks;
}

int CliModel::storeClickToCall(ClickToCall::Dispatcher::Continuation continuation) {
    // A page that opens links in a loop must not pile up questions without end.
    while (int(mClickToCallPending.size()) >= MaxPendingClickToCall) {
        const int oldest = mClickToCallPending.begin()->first;
        mClickToCallPending.erase(mClickToCallPending.begin());
        qWarning().noquote() << log().arg(u"Too many click-to-call requests waiting; request %1 refused."_s.arg(oldest));
        emit clickToCallRequestDropped(oldest);
    }
    const int id = mNextClickToCallId++;
    mClickToCallPending[id] = std::move(continuation);
    return id;
}

void CliModel::resolveClickToCall(int requestId, bool accepted) {
    Thread::mustBeInTavrelThread(log().arg(u"resolveClickToCall"_s));
    const auto it = mClickToCallPending.find(requestId);
    if (it == mClickToCallPending.end())
        return;
    const ClickToCall::Dispatcher::Continuation continuation = std::move(it->second);
    mClickToCallPending.erase(it);
    if (continuation)
        continuation(accepted);
}

void CliModel::cliCallFromLink(Arguments arguments) {
    const QString candidate = arguments.value(SipAddressKey);
    const ClickToCall::Dispatcher dispatcher(clickToCallHooks());
    if (dispatcher.dial(candidate) == ClickToCall::Dispatcher::Result::Malformed)
        refuse(u"Rejected malformed click-to-call link."_s);
}

// --- Instance commands

bool CliModel::waitForCore(Handler handler, const Arguments &arguments) {
    if (readyCore())
        return true;
    const auto coreModel = CoreModel::getInstance();
    if (!coreModel) {
        refuse(u"no core owner: command dropped"_s);
        return false;
    }
    // Any global state change runs the command again; it waits once more while the core is not On.
    // Its sender waits with it.
    connect(
        coreModel.get(), &CoreModel::globalStateChanged, this,
        [this, handler, arguments, answer = mAnswer] {
            const AnswerScope scope(this, answer);
            (this->*handler)(arguments);
        },
        Qt::SingleShotConnection);
    return false;
}

void CliModel::cliShow(Arguments) {
    emit showMainWindow();
}

void CliModel::cliCall(Arguments arguments) {
    if (!arguments.contains(SipAddressKey))
        return;
    if (!waitForCore(&CliModel::cliCall, arguments))
        return;
    const auto core = readyCore();
    const QString address = arguments.value(SipAddressKey);
    // A number the gate has nothing fresh on is checked against the platform first, once, parked
    // like a link's check; the call is then decided again on what the check cached. The marker
    // is no argument name the grammar can read, so a command line cannot skip the check (and
    // the gate below would still refuse the number unchecked).
    if (!arguments.contains(CheckedKey)) {
        const auto gate = PreDialGate::shared();
        if (gate && gate->decide(address) == PreDialGate::Decision::Unverified && !gate->numberOf(address).isEmpty()) {
            Arguments checked = arguments;
            checked.insert(CheckedKey, u"1"_s);
            const int id = storeClickToCall([this, checked, answer = mAnswer](bool) {
                const AnswerScope scope(this, answer);
                cliCall(checked);
            });
            emit clickToCallCheckRequested(id, address);
            return;
        }
    }
    // A dial that cannot leave says why in the window: the user asked for it somewhere else (a
    // command line, a link) and would otherwise see nothing happen.
    QString refusal = dialRefusal(core);
    if (refusal.isEmpty()) {
        const auto kind = RemotePartySdkAdapter::destinationKindForInput(tavrel::toC(core.get()), address);
        if (!ToolModel::createCall(address, {}, QString(), {}, tavrel::MediaEncryption::None, &refusal,
                                   kind == RemotePartySdkAdapter::DestinationKind::SipAddress) &&
            refusal.isEmpty())
            refusal = u"The call could not be placed"_s;
    }
    if (refusal.isEmpty())
        return;
    qWarning().noquote() << log().arg(u"Call to `%1` not placed: %2"_s.arg(outside(address), refusal));
    mAnswer.refuse(refusal);
    Utils::showInformationPopup(u"Call not placed"_s, refusal, false);
}

QString CliModel::dialRefusal(const std::shared_ptr<tavrel::Core> &core) {
    const auto account = core ? core->getDefaultAccount() : nullptr;
    if (!account)
        return u"No line is signed in"_s;
    if (account->getState() != tavrel::RegistrationState::Ok)
        return u"The line is not registered"_s;
    return QString();
}

void CliModel::cliBye(Arguments arguments) {
    if (!waitForCore(&CliModel::cliBye, arguments))
        return;
    const auto core = readyCore();
    const QString address = arguments.value(SipAddressKey);
    if (address == u"*"_s) {
        LocalCallEnds::terminateAll(core);
        return;
    }
    const auto call = address.isEmpty() ? core->getCurrentCall() : callByAddress(core, address);
    if (call)
        LocalCallEnds::terminate(call);
    else
        refuse(u"Cannot find a call to bye."_s);
}

void CliModel::cliAccept(Arguments arguments) {
    if (!waitForCore(&CliModel::cliAccept, arguments))
        return;
    const auto core = readyCore();
    const QString address = arguments.value(SipAddressKey);
    const bool byAddress = !address.isEmpty() && address != u"*"_s;
    const auto call = byAddress ? callByAddress(core, address) : core->getCurrentCall();
    if (!call) {
        refuse(u"Cannot find a call to accept."_s);
        return;
    }
    // A required update blocks new calls: the call keeps ringing.
    if (const auto *application = IApplicationPort::instance(); application && application->newCallsBlocked())
        return;
    call->accept();
}

void CliModel::cliDecline(Arguments arguments) {
    if (!waitForCore(&CliModel::cliDecline, arguments))
        return;
    const auto core = readyCore();
    const QString address = arguments.value(SipAddressKey);
    const bool byAddress = !address.isEmpty() && address != u"*"_s;
    const auto call = byAddress ? callByAddress(core, address) : core->getCurrentCall();
    if (call)
        LocalCallEnds::decline(call, tavrel::Reason::Declined);
    else
        refuse(u"Cannot find a call to decline."_s);
}

void CliModel::cliUseSips(Arguments) {
}
