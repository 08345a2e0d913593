#include "CliModel.h"
#include "app/CommandFrame.h"

#include "app/ClickToCallPreDial.h"
#include "tool/predial/PreDialGate.h"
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
// The product's link-scheme word; a command word or an argument name may carry it and a dash.
const QString ProductWord = u"rururarezov"_s;
const QString ProductPrefix = ProductWord + u'-';
const QString SipAddressKey = u"sip-address"_s;
const QString ActionHeader = ProductWord + u"-action"_s;
const QString UseSipsHeader = ProductWord + u"-use-sips"_s;
const QString RetiredScheme = ProductWord + u"-config"_s;

// The commands a link may run; a link's `call` dials through the click-to-call dispatcher.
const QString ShowWord = u"show"_s;
const QString CallWord = u"call"_s;

QString sLog() {
    return u"[CliModel]: %1"_s;
}

// Texts that come from outside may hold numbers and addresses: logged through the redaction,
// and any character a console cannot show written as its code.
QString outside(const QString &text) {
    return PrivacyPolicy::redactLog(CommandFrame::printable(text));
}

const QRegularExpression &functionNamePattern() {
    static const QRegularExpression pattern(u"^\\s*([a-z-]+)\\s*"_s);
    return pattern;
}

const QRegularExpression &argumentsPattern() {
    static const QRegularExpression pattern(
        u"(?:(?:([\\w-]+)\\s*)(?:=|\\s)(?:\"([^\"\\\\]*(?:\\\\.[^\"\\\\]*)*)\"|([^\\s]+)\\s*))"_s);
    return pattern;
}

const QStringList &validSchemes() {
    static const QStringList schemes = {ProductWord,          u"sip"_s,        u"sip-"_s + ProductWord,
                                        u"sips"_s,            u"sips-"_s + ProductWord, ProductPrefix + u"sip"_s,
                                        ProductPrefix + u"sips"_s, u"tel"_s,   u"callto"_s};
    return schemes;
}

const QStringList &deprecatedSchemes() {
    static const QStringList schemes = {u"sips-"_s + ProductWord};
    return schemes;
}

QString sipArgumentsWarning() {
    return u"sip and sips scheme does not take arguments into account anymore. Use sip-%1 instead."_s.arg(ProductWord);
}

QString methodDeprecationWarning() {
    return u"\"method\" argument is deprecated. Use \"%1\" instead."_s.arg(ActionHeader);
}

std::pair<QString, CliModel::Command> createCommand(const QString &name, const char *description,
                                                   CliModel::Handler handler,
                                                   const QHash<QString, CliModel::Argument> &arguments,
                                                   bool acceptsOtherArguments) {
    const QString lower = name.toLower();
    return {lower, CliModel::Command(arguments, lower, description, handler, acceptsOtherArguments)};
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
    static const std::map<QString, Command> table = {
        createCommand(u"show"_s, QT_TR_NOOP("show_function_description"), &CliModel::cliShow, {}, true),
        createCommand(u"call"_s, QT_TR_NOOP("call_function_description"), &CliModel::cliCall,
                      {{SipAddressKey, Argument{0, false}}}, true),
        createCommand(u"bye"_s, QT_TR_NOOP("bye_function_description"), &CliModel::cliBye, {}, true),
        createCommand(u"accept"_s, QT_TR_NOOP("accept_function_description"), &CliModel::cliAccept, {}, true),
        createCommand(u"decline"_s, QT_TR_NOOP("decline_function_description"), &CliModel::cliDecline, {}, true),
        createCommand(u"use-sips"_s, QT_TR_NOOP("use_sips_function_description"), &CliModel::cliUseSips, {}, true),
    };
    return table;
}

namespace {
// Built with the program, before any thread can read them.
[[maybe_unused]] const bool s_tableBuilt = (CliModel::commands(), functionNamePattern(), argumentsPattern(),
                                            validSchemes(), deprecatedSchemes(), true);
} // namespace

CliModel::Command::Command(QHash<QString, Argument> arguments, const QString &name,
                           const char *description, Handler handler, bool acceptsOtherArguments)
    : mArgsSpec(std::move(arguments)), mFunctionName(name), mFunctionDescription(description),
      mHandler(handler), mAllowExtraArgs(acceptsOtherArguments) {
}

QString CliModel::parseFunctionName(const QString &text, bool silent) {
    const QRegularExpressionMatch match = functionNamePattern().match(text.toLower());
    if (!match.hasMatch()) {
        if (!silent)
            qWarning().noquote() << sLog().arg(u"Unable to parse function name of command: `%1`."_s.arg(outside(text)));
        return QString();
    }
    QString word = match.captured(1);
    if (word.startsWith(ProductPrefix))
        word.remove(ProductPrefix);
    if (commands().count(word)) {
        qDebug().noquote() << sLog().arg(u"Function parsed : %1"_s.arg(word));
        return word;
    }
    if (!silent)
        qWarning().noquote() << sLog().arg(u"This command doesn't exist: `%1`."_s.arg(outside(word)));
    return QString();
}

CliModel::Arguments CliModel::parseArgs(const QString &text) {
    Arguments arguments;
    QRegularExpressionMatchIterator it = argumentsPattern().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        const QString name = match.captured(1);
        const QString value = match.captured(2).isEmpty() ? match.captured(3) : match.captured(2);
        qInfo().noquote() << sLog().arg(u"arg parsed"_s) << outside(name) << outside(value);
        arguments.insert(name, value);
    }
    return arguments;
}

QByteArray decodeBase64Url(const QString &text) {
    if (CliModel::commands().count(text))
        return text.toLocal8Bit();
    const QUrl url(text, QUrl::TolerantMode);
    if (url.isValid() && !url.scheme().isEmpty())
        return QByteArray::fromPercentEncoding(text.toUtf8());
    return QByteArray::fromBase64(text.toUtf8());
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

    // A text that only becomes a command once decoded came out of a link.
    bool fromLink = false;
    QString word = parseFunctionName(text, false);
    if (word.isEmpty()) {
        const QByteArray decoded = decodeBase64Url(text);
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        text = utf8(decoded);
        // Bytes that decode to no readable text are no command and no link: nothing to act on.
        if (utf8.hasError() || text.isEmpty() || !CommandFrame::isPrintable(text)) {
            refuse(u"Refused a text that is neither a command nor a link."_s);
            return;
        }
        fromLink = true;
        word = parseFunctionName(text, false);
    }
    if (word.isEmpty()) {
        executeLink(text);
        return;
    }

    qInfo().noquote() << log().arg(u"Detecting cli command: `%1`…"_s.arg(outside(text)));
    // The grammar reads what follows the command word, so that "call sip-address=<address>"
    // gives the main command its address.
    static const QRegularExpression leadingWord(u"^\\s*[A-Za-z-]+"_s);
    const QRegularExpressionMatch lead = leadingWord.match(text);
    const Arguments pairs = parseArgs(lead.hasMatch() ? text.mid(lead.capturedEnd()) : text);
    Arguments mainArguments;
    for (auto it = pairs.cbegin(); it != pairs.cend(); ++it) {
        const QString sub = parseFunctionName(it.key(), true);
        if (sub.isEmpty()) {
            mainArguments.insert(it.key(), it.value());
            continue;
        }
        const Arguments only = {{it.key(), it.value()}};
        if (fromLink)
            queueFromLink(sub, 1, only);
        else
            addProcess(ProcessCommand(commands().at(sub), 1, this, only));
    }
    if (fromLink)
        queueFromLink(word, 0, mainArguments);
    else
        addProcess(ProcessCommand(commands().at(word), 0, this, mainArguments));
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
    Command entry = it->second;
    if (word == CallWord) {
        entry.mHandler = &CliModel::cliCallFromLink;
    } else if (word != ShowWord) {
        refuse(u"A link may only show the window or dial; `%1` refused."_s.arg(word));
        return false;
    }
    addProcess(ProcessCommand(entry, priority, this, std::move(arguments)));
    return true;
}

// --- Links and URIs of the product's other schemes

void CliModel::executeLink(QString text) {
    // 1. The product's scheme, decoded from a link: read as a sip address.
    if (text.startsWith(ProductWord + u':', Qt::CaseInsensitive)) {
        QString rest = text.mid(ProductWord.size() + 1);
        while (rest.startsWith(u'/'))
            rest.remove(0, 1);
        text = u"sip:"_s + rest;
    }
    // 2. A sip link's query is not read.
    if (text.startsWith(u"sip:"_s) || text.startsWith(u"sips:"_s)) {
        if (!text.section(u'?', 1, 1).isEmpty()) {
            qWarning().noquote() << log().arg(sipArgumentsWarning());
            text.truncate(text.indexOf(u'?'));
            qInfo().noquote() << log().arg(u"Command has been reduced to "_s + outside(text));
        }
    }
    // 3. The scheme.
    QString scheme = u"sip"_s;
    QString uri;
    QStringList parts = text.split(u':');
    if (parts.size() < 2) {
        uri = u"sip:"_s + text;
    } else {
        scheme = parts.first().toLower();
        if (scheme == RetiredScheme) {
            qInfo().noquote() << log().arg(u"Scheme %1 is no longer supported; silently ignoring."_s.arg(scheme));
            return;
        }
        qInfo().noquote() << log().arg(u"Using scheme %1"_s.arg(outside(scheme)));
        if (!validSchemes().contains(scheme)) {
            const QString message = u"Not a valid URI: `%1` Unsupported scheme: `%2`."_s;
            qWarning().noquote() << log().arg(message.arg(outside(text), outside(scheme)));
            Utils::showInformationPopup(tr("info_popup_error_title"),
                                        tr("info_popup_cli_unsupported_scheme_message").arg(text, scheme), false);
            return;
        }
        if (deprecatedSchemes().contains(scheme)) {
            qWarning().noquote() << log().arg(
                scheme + u"is deprecated. It will be removed in a further version. Use sip-%1 instead."_s.arg(ProductWord));
        }
        parts[0] = u"sip"_s;
        uri = parts.join(u':');
    }
    const bool sipScheme = scheme == u"sip"_s || scheme == u"sips"_s;

    // 4. The address.
    QString addressText = uri;
    std::shared_ptr<tavrel::Address> address;
    const auto factory = tavrel::Factory::get();
    if (Utils::isUsername(uri)) {
        address = factory ? factory->createAddress(Utils::appStringToCoreString(uri + u"@placeholder.invalid"_s))
                          : nullptr;
        // An address whose domain cannot be cleared keeps the URI: the placeholder domain must
        // never reach the dial.
        if (address && address->setDomain(std::string())) {
            const QString made = Utils::coreStringToAppString(address->asString());
            if (!made.isEmpty())
                addressText = made;
        }
    } else if (factory) {
        address = factory->createAddress(Utils::appStringToCoreString(uri));
    }
    qInfo().noquote() << log().arg(u"Detecting URI command: `%1`…"_s.arg(outside(text)));

    // 5. The command word.
    QString word;
    if (address) {
        const auto header = [&](const QString &name) {
            return Utils::coreStringToAppString(address->getHeader(Utils::appStringToCoreString(name)));
        };
        const QString method = header(u"method"_s);
        const QString action = header(ActionHeader);
        const QString useSips = header(UseSipsHeader);
        if (!method.isEmpty() || !action.isEmpty() || !useSips.isEmpty()) {
            if (sipScheme) {
                qWarning().noquote() << log().arg(sipArgumentsWarning());
                word = CallWord;
            } else if (!method.isEmpty()) {
                qWarning().noquote() << log().arg(methodDeprecationWarning());
                word = method;
            } else if (!action.isEmpty()) {
                word = action;
            } else {
                word = u"use-sips"_s;
            }
        } else {
            word = CallWord;
        }
    } else {
        const QStringList pieces = text.split(u'?');
        if (pieces.size() > 1) {
            if (sipScheme) {
                qWarning().noquote() << log().arg(sipArgumentsWarning());
                word = CallWord;
            } else {
                for (const QString &parameter : pieces.at(1).split(u'&')) {
                    if (!word.isEmpty())
                        break;
                    const QStringList pair = parameter.split(u'=');
                    const QString name = pair.first();
                    const QString value = pair.size() > 1 ? pair.at(1) : QString();
                    if (name == u"method"_s && !value.isEmpty()) {
                        qWarning().noquote() << log().arg(methodDeprecationWarning());
                        word = value;
                    } else if (name.startsWith(ProductPrefix) && !value.isEmpty()) {
                        word = QString(name).remove(ProductPrefix);
                        qInfo().noquote() << log().arg(u"Detecting parameter method"_s) << word;
                        if (word == u"action"_s) {
                            word = value;
                            qInfo().noquote() << log().arg(u"Using method"_s) << outside(word);
                        }
                    }
                }
                if (word.isEmpty())
                    word = CallWord;
            }
        }
    }
    word = word.toLower();
    if (word.isEmpty()) {
        refuse(u"There is no method set in `%1`."_s.arg(outside(text)));
        return;
    }
    const auto entry = commands().find(word);
    if (entry == commands().end()) {
        refuse(u"This command doesn't exist: `%1`."_s.arg(outside(word)));
        return;
    }
    if (word != ShowWord && word != CallWord) {
        refuse(u"A link may only show the window or dial; `%1` refused."_s.arg(word));
        return;
    }

    // 6. Arguments and queueing.
    if (address) {
        qInfo().noquote() << log().arg(u"scheme is"_s) << outside(scheme);
        Arguments arguments;
        if (!entry->second.mArgsSpec.isEmpty() && sipScheme) {
            qWarning().noquote() << log().arg(u"This scheme does not support arguments"_s);
        } else {
            for (auto it = entry->second.mArgsSpec.cbegin(); it != entry->second.mArgsSpec.cend(); ++it)
                arguments.insert(it.key(), Utils::coreStringToAppString(
                                               address->getHeader(Utils::appStringToCoreString(it.key()))));
        }
        entry->second.executeUri(addressText, arguments, this);
    } else {
        entry->second.executeUrl(text, this);
    }
    runProcess();
}

void CliModel::Command::executeUri(const QString &addressText, Arguments arguments, CliModel *interpreter) const {
    const QString query = QUrl(addressText, QUrl::TolerantMode).query();
    qInfo().noquote() << sLog().arg(u"CliModel : execute uri : %1"_s.arg(outside(query)));
    for (const QString &parameter : query.split(u'&')) {
        qDebug().noquote() << sLog().arg(u"CliModel : Detecting parameter : %1"_s.arg(outside(parameter.section(u'=', 0, 0))));
        const Arguments pairs = parseArgs(parameter);
        for (auto it = pairs.cbegin(); it != pairs.cend(); ++it) {
            const QString sub = parseFunctionName(it.key(), true);
            if (sub.isEmpty())
                continue;
            const QString value = QString::fromUtf8(decodeBase64Url(it.value()));
            interpreter->queueFromLink(sub, 1, {{sub, value}});
            qDebug().noquote() << sLog().arg(u"parsing parameters"_s) << sub << outside(value);
        }
    }
    QString bare = addressText.section(u'?', 0, 0);
    if (bare.startsWith(u"sip:"_s))
        bare.remove(u"sip:"_s);
    const auto address = ToolModel::interpretUrl(bare);
    const QString uriOnly = address ? Utils::coreStringToAppString(address->asStringUriOnly()) : QString();
    qInfo().noquote() << sLog().arg(u"CliModel: getting sip address "_s) << (address ? outside(uriOnly) : u"null !"_s);
    if (!address) {
        qWarning().noquote() << sLog().arg(u"CliModel: Could not get sip address from"_s)
                             << outside(arguments.value(SipAddressKey)) << u"; not adding process"_s;
        return;
    }
    arguments.insert(SipAddressKey, uriOnly);
    interpreter->queueFromLink(mFunctionName, 0, arguments);
}

void CliModel::Command::executeUrl(const QString &text, CliModel *interpreter) const {
    const QStringList parts = text.split(u'?');
    const QString query = parts.size() >= 2 ? parts.at(1) : text;
    QString addressPart;
    if (parts.size() >= 2 && parts.first().contains(u':'))
        addressPart = parts.first().section(u':', 1, 1);
    qDebug().noquote() << sLog().arg(u"CliModel : execute url : %1"_s.arg(outside(query)));
    for (const QString &parameter : query.split(u'&')) {
        qDebug().noquote() << sLog().arg(u"CliModel : Detecting parameter : %1"_s.arg(outside(parameter.section(u'=', 0, 0))));
        const Arguments pairs = parseArgs(parameter);
        for (auto it = pairs.cbegin(); it != pairs.cend(); ++it) {
            QString name = it.key();
            if (name.startsWith(ProductPrefix))
                name.remove(ProductPrefix);
            const QString sub = parseFunctionName(name, true);
            if (sub.isEmpty())
                continue;
            const QString value = QString::fromUtf8(decodeBase64Url(it.value()));
            interpreter->queueFromLink(sub, 1, {{name, value}});
            qDebug().noquote() << sLog().arg(u"parsing parameters"_s) << name << outside(value);
        }
    }
    if (addressPart.isEmpty()) {
        interpreter->queueFromLink(mFunctionName, 0, {});
        return;
    }
    const auto address = ToolModel::interpretUrl(addressPart);
    if (!address) {
        qWarning().noquote() << sLog().arg(u"CliModel: Could not get sip address from"_s) << outside(addressPart)
                             << u"; not adding process"_s;
        return;
    }
    interpreter->queueFromLink(mFunctionName, 0,
                               {{SipAddressKey, Utils::coreStringToAppString(address->asStringUriOnly())}});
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
        core->terminateAllCalls();
        return;
    }
    const auto call = address.isEmpty() ? core->getCurrentCall() : callByAddress(core, address);
    if (call)
        call->terminate();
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
        call->decline(tavrel::Reason::Declined);
    else
        refuse(u"Cannot find a call to decline."_s);
}

void CliModel::cliUseSips(Arguments) {
}
