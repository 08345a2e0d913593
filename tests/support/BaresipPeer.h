// baresip as an independent far end of calls: it answers every call at once, sends a sine of
// its own and writes what it decodes to WAV files in its folder; test thread.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class BaresipPeer {
public:
    ~BaresipPeer();
    // Its sine source runs at 48 kHz stereo only: baresip resamples it for the codec. With
    // srtp, baresip takes only SRTP with SDES keys (RTP/SAVP and a=crypto); ptime is its packet
    // time in ms (0: its default of 20). The folder must have no blank in its path (baresip
    // reads its configuration up to the first). The user answers as sip:user@127.0.0.1.
    bool start(const QString &folder, const QString &codecModule, int toneHz, bool srtp = false, int ptime = 0,
               const QString &user = QStringLiteral("bob"));
    // start() in a folder named after the folder and the attempt, then waits until it is
    // ready; a port taken by then is given up for another, twice at most.
    bool startedAndReady(const QString &folder, const QString &codecModule, int toneHz, bool srtp, int ptime,
                         const QString &user, int timeoutMs);
    quint16 port() const { return m_port; }
    QString uri() const;
    // Stopped by its pid; a peer stopped so hangs up its calls first.
    void stop();
    QString log() const;
    // Whether it said it is ready for calls (an INVITE that comes while it still loads its
    // modules is retransmitted, and baresip 1.0 takes the copy for a second call).
    bool isReady() const { return log().contains(QStringLiteral("baresip is ready")); }
    // What it decoded from us: the files sndfile wrote for the decoding side, once a call ended.
    QStringList decodedFiles() const;

    // The samples of a 16-bit PCM WAV file (the first channel); empty when it is none.
    static std::vector<int16_t> readWav(const QString &path, int &rate, int &channels);

private:
    QProcess m_process;
    QString m_folder;
    QString m_user;
    quint16 m_port = 0;
};
