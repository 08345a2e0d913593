/*
 * Captures Qt's log output, reads and writes whole files, and finds or checks loopback ports. The
 * handler of LogCapture is a plain function, so its lines live in a file-wide list behind a mutex,
 * which the object's methods read. The port functions rest on one probe that binds a socket and
 * closes it again, so a port they return was free at that moment but is not held.
 * listeningLoopbackTcpSocket differs: it hands over the open socket itself.
 */
#include "TestSupport.h"

#include <QDir>
#include <QTcpSocket>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QPair>
#include <QRandomGenerator>
#include <QSet>
#include <QVector>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// Guards s_lines: Qt calls the handler on whichever thread logs, while a test may be reading the
// list.
QMutex s_mutex;
QVector<QPair<QtMsgType, QString>> s_lines;

// Does not pass the message on to the previous handler, so captured lines are not printed.
void capture(QtMsgType type, const QMessageLogContext &, const QString &message) {
    QMutexLocker locker(&s_mutex);
    s_lines.append({type, message});
}
} // namespace

LogCapture::LogCapture() {
    // The list outlives each LogCapture, so lines left by an earlier one are dropped before the
    // handler goes in.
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

// An empty text is contained in every line, so it counts all lines of that severity.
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
    // Hidden files are searched too, while links to files are skipped and linked folders not
    // entered.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // An unreadable file yields empty bytes and so counts as not containing a non-empty text.
        if (readFileBytes(path).contains(text))
            found << path;
    }
    return found;
}

bool writeFileBytes(const QString &path, const QByteArray &bytes) {
    // The result of mkpath is not checked here, as a missing folder makes the open below fail.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

namespace {

// The lowest port the kernel hands out on its own (net.ipv4.ip_local_port_range); 32768 as
// Linux's default when the setting cannot be read.
quint16 ephemeralPortsStart() {
    // Read once per process; later calls reuse the value.
    static const quint16 start = [] {
        QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
        if (!range.open(QIODevice::ReadOnly))
            return quint16(32768);
        bool ok = false;
        // The two numbers are separated by a tab, which simplified() turns into a blank:
        // "32768\t60999\n" gives 32768.
        const uint low = QString::fromLatin1(range.readAll()).simplified().section(QLatin1Char(' '), 0, 0).toUInt(&ok);
        return ok && low > 0 && low <= 65535 ? quint16(low) : quint16(32768);
    }();
    return start;
}

// Binds a bare socket of the type to the loopback port (0: any) and gives the port bound, 0 when
// it is taken. A bare socket rather than a Qt one: usable before the application object exists.
quint16 bindLoopback(int type, quint16 port) {
    const int probe = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return 0;
    // The port is still zero in this structure until set below; with port 0 the kernel chooses one
    // and getsockname reads it back.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    socklen_t length = sizeof(address);
    const bool bound = ::bind(probe, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0 &&
                       ::getsockname(probe, reinterpret_cast<sockaddr *>(&address), &length) == 0;
    ::close(probe);
    return bound ? ntohs(address.sin_port) : 0;
}

// Tries up to 100 random candidates, then lets the kernel choose; that fallback port lies in the
// ephemeral range, where an outgoing connection may take it.
quint16 freeLoopbackPort(int type) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const quint16 candidate = serverPortCandidate();
        if (candidate == 0)
            break;
        if (bindLoopback(type, candidate) == candidate)
            return candidate;
    }
    return bindLoopback(type, 0);
}

} // namespace

quint16 serverPortCandidate() {
    // Far enough above the well-known and registered ports a machine's own services listen on.
    constexpr quint16 lowest = 20000;
    const quint16 end = ephemeralPortsStart();
    // Two below the end: some servers take the port after the one drawn too.
    if (end < lowest + 2000)
        return 0;
    // The upper bound is exclusive: with the range starting at 32768, draws run from 20000 to
    // 32765.
    return quint16(QRandomGenerator::global()->bounded(uint(lowest), uint(end - 2)));
}

quint16 freeLoopbackTcpPort() {
    return freeLoopbackPort(SOCK_STREAM);
}

quint16 freeLoopbackUdpPort() {
    return freeLoopbackPort(SOCK_DGRAM);
}

// Has no fallback to port 0, since such a bind yields a single port for one transport, not a run
// free on both.
quint16 freeLoopbackSipPorts(int count) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const quint16 first = serverPortCandidate();
        if (first == 0)
            break;
        bool free = true;
        // An int counter passes 65535 without wrapping, so a run that would leave the port range
        // is rejected. With first 20000 and count 2, ports 20000 and 20001 are each probed on UDP,
        // then TCP.
        for (int port = first; free && port < first + count; ++port)
            free = port <= 65535 && bindLoopback(SOCK_DGRAM, quint16(port)) == port &&
                   bindLoopback(SOCK_STREAM, quint16(port)) == port;
        if (free)
            return first;
    }
    return 0;
}

int listeningLoopbackTcpSocket(quint16 *port) {
    *port = 0;
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return -1;
    // The port stays 0, so the kernel picks a free one. On success the caller owns the descriptor
    // and must close it or hand it on.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (::bind(socket, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0 ||
        ::listen(socket, SOMAXCONN) != 0 ||
        ::getsockname(socket, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        ::close(socket);
        return -1;
    }
    *port = ntohs(address.sin_port);
    return socket;
}

bool processHoldsLoopbackPort(qint64 pid, quint16 port, LoopbackTransport transport) {
    // The sockets of the port in the kernel's table (local address 0100007F:PORT, the state in
    // the fourth column, 0A for a listening TCP socket, the inode in the tenth), among the
    // process's descriptors.
    QFile table(transport == LoopbackTransport::Udp ? QStringLiteral("/proc/net/udp") : QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return false;
    // Must match the kernel's spelling exactly, four upper-case hex digits: 5060 becomes
    // 0100007F:13C4 and 80 becomes 0100007F:0050. A socket bound to the wildcard address has
    // another local address and does not match.
    const QByteArray local = "0100007F:" + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    QSet<QByteArray> inodes;
    for (const QByteArray &line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 9 && fields.at(1) == local && (transport == LoopbackTransport::Udp || fields.at(3) == "0A"))
            inodes.insert("socket:[" + fields.at(9) + ']');
    }
    if (inodes.isEmpty())
        return false;
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    // The descriptors are links to names such as socket:[1234], which are no real paths; QDir
    // lists such dangling links only with the System filter.
    for (const QString &fd : QDir(fds).entryList(QDir::NoDotAndDotDot | QDir::System)) {
        // readlink adds no terminator, so the length it returns delimits the name.
        char target[64] = {};
        const ssize_t length = ::readlink(QFile::encodeName(fds + u'/' + fd).constData(), target, sizeof target - 1);
        if (length > 0 && inodes.contains(QByteArray(target, int(length))))
            return true;
    }
    return false;
}

bool loopbackAccepts(quint16 port) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    // Blocks the calling thread without needing an event loop; a refused connection returns before
    // the time is up.
    const bool connected = socket.waitForConnected(500);
    socket.abort();
    return connected;
}
