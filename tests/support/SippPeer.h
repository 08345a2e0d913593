// One sipp process running a scenario of the test's, as the far end of a call; test thread.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// Runs on 127.0.0.1 over UDP on a free port (over TCP when extra names "-t t1"), handles one
// call (-m 1) and writes every message it sent and received to its message file. Stopped by its pid when still running at stop()
// or destruction.
class SippPeer {
public:
    ~SippPeer();
    // Starts sipp in the folder with the scenario; remote is "host:port" for a caller, empty
    // for an answerer. extra goes to sipp as is (-s service ...).
    bool start(const QString &folder, const QString &scenario, const QString &remote = {},
               const QStringList &extra = {});
    quint16 port() const { return m_port; }
    // Waits until sipp ends by itself, at most waitMs; true when its one call succeeded (exit
    // code 0). Its scenario ends with its call: one still running then waits for a message that
    // never came (its own time-out is far longer than a test's), and is stopped.
    bool finishedWithSuccess(int waitMs = 180000);
    // Whether sipp still runs, as far as the events served so far tell.
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }
    void stop();
    // What sipp saw and sent, as its message file has it.
    QString messages() const;
    // The end of that, for a failure's message, which Qt Test cuts at about a thousand
    // characters: the last exchange of a sipp that still waits.
    QString lastMessages() const;
    QString output();
    QString error() const { return m_error; }

private:
    QProcess m_process;
    QString m_folder;
    QString m_output;
    QString m_error;
    quint16 m_port = 0;
};
