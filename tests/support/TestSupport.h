// Helpers shared by the tests; test threads only.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtMessageHandler>

// Collects the Qt log lines written while it lives (any thread), then restores the
// previous handler. One at a time.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    QStringList lines() const;
    // Lines of the given severity that contain the text.
    int count(QtMsgType type, const QString &contains) const;
    void clear();

private:
    QtMessageHandler m_previous = nullptr;
};

// The bytes of a file as they are on disk; empty when it cannot be read.
QByteArray readFileBytes(const QString &path);
// The files under the folder (and its subfolders) whose bytes on disk contain the text.
QStringList filesContaining(const QString &folder, const QByteArray &text);
// Replaces a file's bytes as they are, making its folder first; false on any failure.
bool writeFileBytes(const QString &path, const QByteArray &bytes);
// A loopback port to try for a test's server: drawn at random below the kernel's range of
// ephemeral ports, from which every outgoing connection and every bind to port 0 takes its
// port. A port found free there is taken again before the server binds it only by another test
// drawing the same one, not by the next connection anything on the machine makes. 0 when the
// ports below that range are too few (then bind to port 0).
quint16 serverPortCandidate();
// A TCP port free on the loopback address now, drawn as above (0 when none is); a server
// started next takes it. Needs no application object: a program may choose its ports before
// it makes one.
quint16 freeLoopbackTcpPort();
// The same for UDP.
quint16 freeLoopbackUdpPort();
// The first of count ports in a row each free on both UDP and TCP, for a SIP server or peer
// (its TLS on the next port): a proxy that listens on the port of a peer's address over any
// transport takes that address for its own (kamailio's TLS port over TCP, a peer's over UDP) and
// answers for it itself. 0 when none is found.
quint16 freeLoopbackSipPorts(int count = 1);
// A TCP socket listening on a free loopback port, closed on exec, and that port (-1 and 0 when
// none is): held from now, so no other program can take the port before a server adopts the
// socket (QTcpServer::setSocketDescriptor). Needs no application object.
int listeningLoopbackTcpSocket(quint16 *port);
// True when something takes TCP connections on the loopback port within half a second.
bool loopbackAccepts(quint16 port);
// Whether the process itself holds the loopback port: a UDP socket bound to it, or a TCP socket
// listening on it. A port merely taken may be another program's for a moment (a test probing
// for a free port is handed the one just released), so a server started on it is ready only
// once it holds it.
enum class LoopbackTransport { Udp, Tcp };
bool processHoldsLoopbackPort(qint64 pid, quint16 port, LoopbackTransport transport);
