// baresip as an independent far end: of calls, which it answers at once, sending a sine of its
// own and writing what it decodes to WAV files in its folder; or of plain-text chat, through a
// proxy; test thread.
#pragma once

#include <QProcess>
#include <QString>
#include <functional>
#include <QStringList>

#include <cstdint>
#include <vector>

class BaresipPeer {
public:
    ~BaresipPeer();
    // Its sine source runs at 48 kHz stereo only: baresip resamples it for the codec; a toneHz
    // of 0 makes it a silent party instead (digital silence from a file, for ten minutes). With
    // srtp, baresip takes only SRTP with SDES keys (RTP/SAVP and a=crypto); ptime is its packet
    // time in ms (0: its default of 20). The folder must have no blank in its path (baresip
    // reads its configuration up to the first). The user answers as sip:user@127.0.0.1.
    bool start(const QString &folder, const QString &codecModule, int toneHz, bool srtp = false, int ptime = 0,
               const QString &user = QStringLiteral("bob"));
    // start() in a folder named after the folder and the attempt, then waits until it is
    // ready; a port taken by then is given up for another, twice at most.
    bool startedAndReady(const QString &folder, const QString &codecModule, int toneHz, bool srtp, int ptime,
                         const QString &user, int timeoutMs);
    // As a chat party "user@127.0.0.1:port()", registered nowhere: the texts it is told to send
    // (sendText) go to contact, a SIP URI (a proxy's, whose challenge it answers with user and
    // password); it takes only text/plain (anything else gets 415) and writes each text it
    // receives to its log. Waits until it is ready, on another port when its own was taken.
    bool startChat(const QString &folder, const QString &user, const QString &password, const QString &contact,
                   int timeoutMs);
    // Sends the text to the contact through its control port; false when it refused the command
    // (the MESSAGE's answer comes later: a failure is written to its log as "<code> <reason>").
    bool sendText(const QString &text);
    // The texts it received from the sender's URI, in order, as its log gives them.
    QStringList receivedTexts(const QString &senderUri) const;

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
    // A 16-bit mono PCM WAV file of that many seconds of zeros.
    static bool writeSilence(const QString &path, int rate, int seconds);
    // Writes the configuration and the accounts file into the folder and starts baresip on it.
    bool launch(const QString &folder, const QByteArray &config, const QByteArray &account);
    // Runs start up to three times, each in a folder named after the attempt, until baresip is
    // ready: a port taken between the probe and baresip's bind makes it say so and never ready.
    bool startUntilReady(const QString &folder, int timeoutMs, const std::function<bool(const QString &)> &start);

    QProcess m_process;
    QString m_folder;
    QString m_user;
    quint16 m_port = 0;
    quint16 m_controlPort = 0;
};
