#include "tests/support/BaresipPeer.h"

#include "tests/support/ProcessStop.h"

#include <QTest>

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QUdpSocket>
#include <QtEndian>

using namespace Qt::StringLiterals;

namespace {
// A port free for UDP and for TCP: baresip listens on both.
quint16 freeSipPort() {
    for (int attempt = 0; attempt < 20; ++attempt) {
        QUdpSocket udp;
        udp.bind(QHostAddress::LocalHost, 0, QAbstractSocket::DontShareAddress);
        QTcpServer tcp;
        if (tcp.listen(QHostAddress::LocalHost, udp.localPort()))
            return udp.localPort();
    }
    return 0;
}
} // namespace

BaresipPeer::~BaresipPeer() {
    stopProcess(m_process);
}

bool BaresipPeer::start(const QString &folder, const QString &codecModule, int toneHz, bool srtp, int ptime,
                        const QString &user) {
    m_folder = folder;
    m_user = user;
    m_port = freeSipPort();
    QDir().mkpath(folder + u"/snd"_s);
    QFile config(folder + u"/config"_s);
    if (!config.open(QIODevice::WriteOnly))
        return false;
    config.write(u"poll_method epoll\nsip_listen 127.0.0.1:%1\naudio_player aubridge,nowhere\n"
                 "audio_source ausine,%2\naudio_alert aubridge,nowhere\nmodule_path /usr/lib/baresip/modules\n"
                 "module %3\nmodule ausine.so\nmodule aubridge.so\nmodule sndfile.so\nmodule_tmp account.so\n"
                 "snd_path %4/snd\nrtp_ports 20000-40000\nausrc_srate 48000\nausrc_channels 2\nauplay_srate 48000\n%5"_s
                     .arg(m_port)
                     .arg(toneHz)
                     .arg(codecModule, folder, srtp ? u"module srtp.so\n"_s : QString())
                     .toUtf8());
    config.close();
    QFile accounts(folder + u"/accounts"_s);
    if (!accounts.open(QIODevice::WriteOnly))
        return false;
    accounts.write("<sip:" + user.toUtf8() + "@127.0.0.1>;regint=0;answermode=auto" +
                   (srtp ? ";mediaenc=srtp-mand" : "") + (ptime > 0 ? ";ptime=" + QByteArray::number(ptime) : "") +
                   "\n");
    accounts.close();
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.setStandardOutputFile(folder + u"/baresip.log"_s);
    endWithStartingThread(m_process);
    m_process.start(u"baresip"_s, {u"-f"_s, folder});
    return m_process.waitForStarted();
}

bool BaresipPeer::startedAndReady(const QString &folder, const QString &codecModule, int toneHz, bool srtp, int ptime,
                                  const QString &user, int timeoutMs) {
    // The port may be taken between the probe and baresip's bind (another test's server):
    // baresip then says so and never gets ready, and goes again on another port.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!start(folder + u"-"_s + QString::number(attempt), codecModule, toneHz, srtp, ptime, user))
            return false;
        const bool ready = QTest::qWaitFor([&] { return isReady() || log().contains(u"Address already in use"_s); },
                                           timeoutMs);
        if (ready && isReady())
            return true;
        if (!log().contains(u"Address already in use"_s))
            return false;
        stop();
    }
    return false;
}

QString BaresipPeer::uri() const {
    return u"sip:%1@127.0.0.1:%2"_s.arg(m_user).arg(m_port);
}

void BaresipPeer::stop() {
    stopProcess(m_process);
}

QString BaresipPeer::log() const {
    QFile file(m_folder + u"/baresip.log"_s);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QStringList BaresipPeer::decodedFiles() const {
    QStringList out;
    for (const auto &name : QDir(m_folder + u"/snd"_s).entryList({u"*dec*.wav"_s}, QDir::Files))
        out << m_folder + u"/snd/"_s + name;
    return out;
}

std::vector<int16_t> BaresipPeer::readWav(const QString &path, int &rate, int &channels) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = file.readAll();
    if (data.size() < 12 || !data.startsWith("RIFF") || data.mid(8, 4) != "WAVE")
        return {};
    std::vector<int16_t> out;
    for (qsizetype at = 12; at + 8 <= data.size();) {
        const QByteArray id = data.mid(at, 4);
        const quint32 size = qFromLittleEndian<quint32>(data.constData() + at + 4);
        const qsizetype body = at + 8;
        if (id == "fmt " && size >= 16) {
            channels = qFromLittleEndian<quint16>(data.constData() + body + 2);
            rate = int(qFromLittleEndian<quint32>(data.constData() + body + 4));
        } else if (id == "data") {
            const qsizetype bytes = std::min<qsizetype>(size, data.size() - body);
            for (qsizetype i = 0; i + 1 < bytes; i += 2 * std::max(channels, 1))
                out.push_back(qFromLittleEndian<qint16>(data.constData() + body + i));
        }
        at = body + size + (size & 1);
    }
    return out;
}
