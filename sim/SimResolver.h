// A DNS responder on a loopback UDP port that answers every name under the simulator's zones
// with 127.0.0.1, so that dotted test host names resolve without touching the system's
// resolver. Lives on the simulator's thread.
#pragma once

#include <QHostAddress>
#include <QObject>
#include <QStringList>

class QUdpSocket;

namespace sim {

class SimResolver : public QObject {
    Q_OBJECT
public:
    explicit SimResolver(QObject *parent = nullptr);

    // Zones such as "sim.test": the zone itself and every name below it are answered.
    void setZones(const QStringList &zones) { m_zones = zones; }
    QStringList zones() const { return m_zones; }
    bool listen(const QHostAddress &address = QHostAddress::LocalHost, quint16 port = 0);
    void close();
    quint16 port() const;

    // The answer to one DNS query message; empty when the query cannot be read at all.
    QByteArray answer(const QByteArray &query) const;

private:
    void readPending();
    bool inZone(const QString &name) const;

    QUdpSocket *m_socket = nullptr;
    QStringList m_zones;
};

} // namespace sim
