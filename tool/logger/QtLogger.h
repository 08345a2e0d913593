// The process-wide Qt message handler and console printer; exists from static
// initialisation to exit, its handlers run in whatever thread logs, its slot in the GUI thread.
#pragma once

#include "sdk/Enums.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <string>

class QtLogger : public QObject {
    Q_OBJECT

public:
    static QtLogger *getInstance();

    // Verbose: Qt messages are printed even while the log pipeline takes them.
    static void enableVerbose(bool enable);
    // Only forwarded to the log pipeline; nothing is stored here.
    static void enableQtOnly(bool enable);
    static bool isVerbose();

    static QString formatLog(const QString &file, int line, const QString &message);
    // The Qt message handler.
    static void onQtLog(QtMsgType type, const QMessageLogContext &context, const QString &message);
    // Prints one coloured, redacted console line; the redacted message goes to output.
    static void printLog(QString *output, const std::string &domain, tavrel::LogLevel level,
                         const std::string &message);

    // What a fatal SDK line does: by default a message box titled "rururarezov will crash"
    // and then std::terminate. Tests put a recorder here; the default is restored with null.
    using FatalAction = std::function<void(const QString &redactedMessage)>;
    static void setFatalAction(FatalAction action);

    ~QtLogger() override;

signals:
    void qtLogReceivedRaw(QtMsgType type, QString message);
    void qtLogReceived(QtMsgType type, QString message);
    void requestVerboseEnabled(bool enable);
    void requestQtOnlyEnabled(bool enable);

public slots:
    // An SDK line echoed by the log pipeline; a fatal line ends the program.
    void onTavrelLog(const std::string &domain, tavrel::LogLevel level, const std::string &message);

private:
    QtLogger();
    friend struct QtLoggerHolder;

    std::atomic<bool> m_verbose{false};
};
