/*
 * Turns Qt messages and SDK log lines into redacted console output through one static object,
 * whose constructor installs both message handlers. A Qt message is first emitted raw, then
 * redacted, and printed here only when verbose is on or nobody listens to the raw signal. SDK
 * lines arrive in onTavrelLog, which uses the same printer and, for a fatal one, runs a
 * replaceable action, on the application's thread if there is an application. The handlers may run
 * in several threads, so the verbose flag is atomic and the action sits behind a mutex.
 */
#include "QtLogger.h"

#include "sdk/c/tavrel_c.h"
#include "tool/constants/Constants.h"
#include "tool/enum/TavrelEnums.h"
#include "tool/crash/SentryReporter.h"
#include "tool/privacy/PrivacyPolicy.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QMessageBox>
#include <QMetaMethod>
#include <QMutex>
#include <cstdio>
#include <cstring>

using namespace Qt::StringLiterals;

namespace {

// Must stay above gQtLogger: statics of one file are built in order, and a Qt message logged
// before main already reaches printLog, which uses this string.
const QString kEscape = QString(QChar(27));

QString redact(const QString &text) {
    return PrivacyPolicy::redactLog(text);
}

bool sdkUsesUtf8() {
    return std::strcmp(Constants::TavrelLocaleEncoding, "UTF-8") == 0;
}

QString fromSdk(const std::string &text) {
    return sdkUsesUtf8() ? QString::fromUtf8(text.data(), qsizetype(text.size()))
                         : QString::fromLocal8Bit(text.data(), qsizetype(text.size()));
}

// The inverse of fromSdk: onQtLog encodes with this and printLog decodes again, so both must
// choose by the same constant.
std::string toSdk(const QString &text) {
    return sdkUsesUtf8() ? text.toStdString() : text.toLocal8Bit().toStdString();
}

QMutex &fatalActionMutex() {
    static QMutex mutex;
    return mutex;
}

// Read and written only under fatalActionMutex(). Empty means the default, which onTavrelLog fills
// in.
QtLogger::FatalAction &fatalAction() {
    static QtLogger::FatalAction action;
    return action;
}

// The toolbox's console handler: "domain: message", both redacted, on standard error. Any thread.
void privateSdkConsole(const char *domain, VxktLogLevel level, const char *format, va_list args) {
    Q_UNUSED(level)
    const QString message = QString::vasprintf(format, args);
    const QString line = redact(QString::fromUtf8(domain ? domain : "")) + u": "_s + redact(message);
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

// Does not return. critical() blocks in its own event loop until the box is closed, so the text
// can be read before the process ends.
void showFatalAndTerminate(const QString &message) {
    QMessageBox::critical(nullptr, u"rururarezov will crash"_s, message, QMessageBox::Ok);
    std::terminate();
}

} // namespace

// Made during static initialisation, so Qt messages logged before main are handled too.
struct QtLoggerHolder {
    QtLogger logger;
};
static QtLoggerHolder gQtLogger;

QtLogger::QtLogger() : QObject(nullptr) {
    qInstallMessageHandler(&QtLogger::onQtLog);
    vxkt_set_log_handler(&privateSdkConsole);
}

QtLogger::~QtLogger() {
    // Null brings Qt's own handler back, so messages logged by later static destructors do not
    // reach a destroyed object.
    qInstallMessageHandler(nullptr);
}

QtLogger *QtLogger::getInstance() {
    return &gQtLogger.logger;
}

// The flag is stored before the signal goes out, so a directly connected receiver that asks
// isVerbose() already gets the new value.
void QtLogger::enableVerbose(bool enable) {
    getInstance()->m_verbose = enable;
    emit getInstance()->requestVerboseEnabled(enable);
}

void QtLogger::enableQtOnly(bool enable) {
    emit getInstance()->requestQtOnlyEnabled(enable);
}

bool QtLogger::isVerbose() {
    return getInstance()->m_verbose;
}

QString QtLogger::formatLog(const QString &file, int line, const QString &message) {
    Q_UNUSED(file)
    Q_UNUSED(line)
    return message;
}

void QtLogger::onQtLog(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    QtLogger *self = getInstance();
    const QString formatted =
        formatLog(QString::fromUtf8(context.file ? context.file : ""), context.line, message);
    emit self->qtLogReceivedRaw(type, formatted);
    const QString redacted = redact(formatted);
    static const QMetaMethod rawSignal = QMetaMethod::fromSignal(&QtLogger::qtLogReceivedRaw);
    // Until something connects to the raw signal, messages are printed here, so those logged early
    // in the start still show. Once it is connected, only verbose mode prints them here.
    if (self->m_verbose || !self->isSignalConnected(rawSignal)) {
        QString ignored;
        printLog(&ignored, "app", TavrelEnums::toTavrel(type), toSdk(redacted));
    }
    emit self->qtLogReceived(type, redacted);
    // Qt aborts the process once the handler returns from a fatal message, so the report has to be
    // made before that.
    if (type == QtFatalMsg)
        SentryReporter::captureFatal(u"qt"_s, formatted);
}

void QtLogger::printLog(QString *output, const std::string &domain, tavrel::LogLevel level,
                        const std::string &message) {
    const QString redactedMessage = redact(fromSdk(message));
    if (output)
        *output = redactedMessage;

    QString colour;
    QString name;
    FILE *stream = stdout;
    // Levels 8, 16 and 32 go to standard error, the rest to standard output. An unlisted value
    // leaves colour and name empty, but its line is still printed.
    switch (int(level)) {
    case 1:
        colour = kEscape + u"[1;32m"_s, name = u"DEBUG"_s;
        break;
    case 2:
        colour = kEscape + u"[1;34m"_s, name = u"TRACE"_s;
        break;
    case 4:
        colour = kEscape + u"[1;34m"_s, name = u"MESSAGE"_s;
        break;
    case 8:
        colour = kEscape + u"[1;31m"_s, name = u"WARNING"_s, stream = stderr;
        break;
    case 16:
        colour = kEscape + u"[1;31m"_s, name = u"ERROR"_s, stream = stderr;
        break;
    case 32:
        colour = kEscape + u"[1;31m"_s, name = u"FATAL"_s, stream = stderr;
        break;
    default:
        break;
    }
    const QString domainColour = kEscape + (domain == "app" ? u"[1;35m"_s : u"[1;33m"_s);
    // %1 stands twice so that the level's colour returns after the domain's. Level 8 with domain
    // app gives a red time, a magenta [app], a red WARNING, then the reset and the plain message.
    // The message has an arg() of its own, so a %2 inside it is not taken for a placeholder.
    const QString line =
        u"%1 %2 %3[%4]%1 %5"_s.arg(colour,
                                   QDateTime::currentDateTime().toString(u"yyyy-MM-dd hh:mm:ss:zzz"_s),
                                   domainColour, redact(fromSdk(domain)), name) +
        kEscape + u"[0m"_s + u" %1\n"_s.arg(redactedMessage);
    // One write per line, so lines of several threads do not interleave.
    const QByteArray bytes = line.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

void QtLogger::setFatalAction(FatalAction action) {
    QMutexLocker lock(&fatalActionMutex());
    fatalAction() = std::move(action);
}

void QtLogger::onTavrelLog(const std::string &domain, tavrel::LogLevel level, const std::string &message) {
    QString redacted;
    printLog(&redacted, domain, level, message);
    if (level != tavrel::LogLevel::Fatal)
        return;
    FatalAction action;
    {
        // Copied under the lock but called after its release: an action that itself calls
        // setFatalAction() would otherwise deadlock on this non-recursive mutex, and a modal box
        // would hold it until closed.
        QMutexLocker lock(&fatalActionMutex());
        action = fatalAction();
    }
    if (!action)
        action = &showFatalAndTerminate;
    QObject *application = QCoreApplication::instance();
    if (!application) {
        action(redacted);
        return;
    }
    // Runs directly when already on the application's thread; otherwise it is queued there and
    // this method returns before the action has run, which is why the lambda holds copies.
    QMetaObject::invokeMethod(application, [action, redacted] { action(redacted); },
                              Qt::AutoConnection);
}
