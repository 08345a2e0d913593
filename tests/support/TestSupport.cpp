#include "TestSupport.h"

#include <QDir>
#include <QTcpServer>
#include <QTcpSocket>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QPair>
#include <QVector>

namespace {
QMutex s_mutex;
QVector<QPair<QtMsgType, QString>> s_lines;

void capture(QtMsgType type, const QMessageLogContext &, const QString &message) {
    QMutexLocker locker(&s_mutex);
    s_lines.append({type, message});
}
} // namespace

LogCapture::LogCapture() {
    clear();
    m_previous = qInstallMessageHandler(capture);
}

LogCapture::~LogCapture() {
    qInstallMessageHandler(m_previous);
}

QStringList LogCapture::lines() const {
    QMutexLocker locker(&s_mutex);
    QStringList result;
    for (const auto &line : s_lines)
        result << line.second;
    return result;
}

int LogCapture::count(QtMsgType type, const QString &contains) const {
    QMutexLocker locker(&s_mutex);
    int n = 0;
    for (const auto &line : s_lines)
        if (line.first == type && line.second.contains(contains))
            ++n;
    return n;
}

void LogCapture::clear() {
    QMutexLocker locker(&s_mutex);
    s_lines.clear();
}

QByteArray readFileBytes(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList filesContaining(const QString &folder, const QByteArray &text) {
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (readFileBytes(path).contains(text))
            found << path;
    }
    return found;
}

bool writeFileBytes(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

quint16 freeLoopbackTcpPort() {
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

bool loopbackAccepts(quint16 port) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    const bool connected = socket.waitForConnected(500);
    socket.abort();
    return connected;
}
