/*
 * Runs baresip as a child process that is set up through files and watched through its log. The
 * public starters build a configuration and an account, and launch writes both into a folder and
 * starts the program there. startUntilReady wraps that in attempts, each with a new folder and new
 * ports, and reads the log to tell success from a taken port. The folder of the latest launch is
 * shared state: the log, the received texts and the decoded files are all looked up under it.
 */
#include "tests/support/BaresipPeer.h"

#include "tests/support/ProcessStop.h"
#include "tests/support/TestSupport.h"

#include <QTest>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QtEndian>

using namespace Qt::StringLiterals;

bool BaresipPeer::writeSilence(const QString &path, int rate, int seconds) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Two bytes a sample: 8000 Hz for 600 seconds gives 9,600,000 bytes.
    const quint32 dataBytes = quint32(rate) * 2 * quint32(seconds);
    QByteArray header;
    const auto put32 = [&](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        header.append(b, 4);
    };
    const auto put16 = [&](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        header.append(b, 2);
    };
    header += "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the fmt chunk and 8 for
    // the data chunk's header make 36, and the samples come on top.
    put32(36 + dataBytes);
    header += "WAVEfmt ";
    put32(16);
    put16(1); // PCM
    put16(1); // mono
    put32(quint32(rate));
    // Bytes per second, then below it bytes per frame and bits per sample; the three must agree
    // with the rate and the single channel.
    put32(quint32(rate) * 2);
    put16(2);
    put16(16);
    header += "data";
    put32(dataBytes);
    if (file.write(header) != header.size())
        return false;
    // One second is written over and over, so the whole file is never held in memory.
    const QByteArray second(rate * 2, '\0');
    for (int i = 0; i < seconds; ++i)
        if (file.write(second) != second.size())
            return false;
    return true;
}

BaresipPeer::~BaresipPeer() {
    stopProcess(m_process);
}

// True means only that the process runs, not that it is ready for calls; isReady tells that from
// the log.
bool BaresipPeer::launch(const QString &folder, const QByteArray &config, const QByteArray &account) {
    m_folder = folder;
    QDir().mkpath(folder);
    QFile configFile(folder + u"/config"_s);
    if (!configFile.open(QIODevice::WriteOnly) || configFile.write(config) != config.size())
        return false;
    // Closing flushes the file; baresip must find the full text when it starts.
    configFile.close();
    QFile accounts(folder + u"/accounts"_s);
    if (!accounts.open(QIODevice::WriteOnly) || accounts.write(account + '\n') != account.size() + 1)
        return false;
    accounts.close();
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // With the channels merged, errors land in this file too, and log() sees them.
    m_process.setStandardOutputFile(folder + u"/baresip.log"_s);
    endWithStartingThread(m_process);
    m_process.start(u"baresip"_s, {u"-f"_s, folder});
    return m_process.waitForStarted();
}

// For a folder "x" the attempts use x-0, x-1 and x-2, so no attempt reads the log of the one
// before. Only a taken port leads to another attempt; any other failure or a timeout returns false
// at once and leaves the process to stop() or the destructor.
bool BaresipPeer::startUntilReady(const QString &folder, int timeoutMs, const std::function<bool(const QString &)> &start) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!start(folder + u"-"_s + QString::number(attempt)))
            return false;
        const bool ready = QTest::qWaitFor([&] { return isReady() || log().contains(u"Address already in use"_s); },
                                           timeoutMs);
        // The wait also ends when the port is taken, so readiness is asked for again.
        if (ready && isReady())
            return true;
        if (!log().contains(u"Address already in use"_s))
            return false;
        // The next attempt starts the same QProcess object, which must not be running then.
        stop();
    }
    return false;
}

bool BaresipPeer::start(const QString &folder, const QString &codecModule, int toneHz, bool srtp, int ptime,
                        const QString &user) {
    m_user = user;
    // Two ports, because baresip's TLS transport takes the one after the SIP port.
    m_port = freeLoopbackSipPorts(2);
    // Makes the peer's folder as well, which the silence file needs before launch runs.
    // decodedFiles looks in snd.
    QDir().mkpath(folder + u"/snd"_s);
    // A silent party reads zeros from a file: the file source takes only its configured rate
    // and channels, 8 kHz mono keeps the file small.
    const QString silence = folder + u"/silence.wav"_s;
    if (toneHz <= 0 && !writeSilence(silence, 8000, 600))
        return false;
    const QString source = toneHz > 0 ? u"audio_source ausine,%1\nmodule ausine.so\nausrc_srate 48000\nausrc_channels 2\n"_s.arg(toneHz)
                                      : u"audio_source aufile,%1\nmodule aufile.so\nausrc_srate 8000\nausrc_channels 1\n"_s.arg(silence);
    // The source text ends with a line break of its own, so audio_alert starts a new line after
    // it.
    const QString config =
        u"poll_method epoll\nsip_listen 127.0.0.1:%1\naudio_player aubridge,nowhere\n"
        "%2audio_alert aubridge,nowhere\nmodule_path /usr/lib/baresip/modules\n"
        "module %3\nmodule aubridge.so\nmodule sndfile.so\nmodule_tmp account.so\n"
        "snd_path %4/snd\nrtp_ports 20000-40000\nauplay_srate 48000\n%5"_s
            .arg(m_port)
            .arg(source)
            .arg(codecModule, folder, srtp ? u"module srtp.so\n"_s : QString());
    // regint=0 keeps it from registering, and answermode=auto makes it pick up without a user. A
    // ptime of 0 adds nothing, which leaves baresip's default.
    const QByteArray account = "<sip:" + user.toUtf8() + "@127.0.0.1>;regint=0;answermode=auto" +
                               (srtp ? ";mediaenc=srtp-mand" : "") + (ptime > 0 ? ";ptime=" + QByteArray::number(ptime) : "");
    return launch(folder, config.toUtf8(), account);
}

bool BaresipPeer::startedAndReady(const QString &folder, const QString &codecModule, int toneHz, bool srtp, int ptime,
                                  const QString &user, int timeoutMs) {
    return startUntilReady(folder, timeoutMs, [&](const QString &attemptFolder) {
        return start(attemptFolder, codecModule, toneHz, srtp, ptime, user);
    });
}

bool BaresipPeer::startChat(const QString &folder, const QString &user, const QString &password, const QString &contact,
                            int timeoutMs) {
    return startUntilReady(folder, timeoutMs, [&](const QString &attemptFolder) {
        m_user = user;
        m_port = freeLoopbackSipPorts(2);
        // Its TLS transport takes the SIP port's successor: the control port must be another.
        do {
            // With a SIP port of 5000, both 5000 and 5001 are turned down here.
            m_controlPort = freeLoopbackSipPorts(2);
        } while (m_controlPort == m_port || m_controlPort == m_port + 1);
        // The menu module takes received texts (without a listener baresip refuses every
        // MESSAGE with 415) and prints them through the user interfaces: stdio's, whose
        // terminal set-up fails on a pipe, still writes to standard output. The contact module
        // sends to its current contact.
        const QString config = u"poll_method epoll\nsip_listen 127.0.0.1:%1\nmodule_path /usr/lib/baresip/modules\n"
                               "module stdio.so\nmodule menu.so\nmodule contact.so\nmodule ctrl_tcp.so\n"
                               "module_tmp account.so\n"
                               "ctrl_tcp_listen 127.0.0.1:%2\n"_s.arg(m_port)
                                   .arg(m_controlPort);
        // launch makes the folder too, but the contact files are written before it runs.
        QDir().mkpath(attemptFolder);
        QFile contacts(attemptFolder + u"/contacts"_s);
        QFile current(attemptFolder + u"/current_contact"_s);
        if (!contacts.open(QIODevice::WriteOnly) || !current.open(QIODevice::WriteOnly))
            return false;
        contacts.write("<" + contact.toUtf8() + ">\n");
        current.write(contact.toUtf8()); // read whole: a line end would join the address
        contacts.close();
        current.close();
        // uri() reads the user and port set above. Both values go in with one arg call, so a
        // percent sign in the password isn't taken for a place marker.
        const QByteArray account = u"<%1>;auth_pass=%2;regint=0"_s.arg(uri(), password).toUtf8();
        return launch(attemptFolder, config.toUtf8(), account);
    });
}

bool BaresipPeer::sendText(const QString &text) {
    QTcpSocket control;
    control.connectToHost(QHostAddress::LocalHost, m_controlPort);
    if (!control.waitForConnected(5000))
        return false;
    // One command as a netstring of JSON; its answer comes the same way.
    const QByteArray command =
        QJsonDocument(QJsonObject{{u"command"_s, u"message"_s}, {u"params"_s, text}, {u"token"_s, u"t"_s}})
            .toJson(QJsonDocument::Compact);
    // The length counts the JSON bytes alone. For the text "hi" they are 47, so the command goes
    // out as 47:, the JSON and a closing comma.
    control.write(QByteArray::number(command.size()) + ':' + command + ',');
    QByteArray answer;
    // The five seconds apply to each wait for data, not to the whole answer; silence or a closed
    // connection ends the loop.
    while (!answer.endsWith(',') && control.waitForReadyRead(5000))
        answer += control.readAll();
    const qsizetype colon = answer.indexOf(':');
    if (colon < 0 || !answer.endsWith(','))
        return false;
    // Cuts off the length with its colon and the final comma. An answer of 11:{"ok":true}, has 15
    // characters and its colon at 2, which leaves 11. Broken JSON or a missing ok gives false.
    return QJsonDocument::fromJson(answer.mid(colon + 1, answer.size() - colon - 2)).object().value(u"ok"_s).toBool();
}

QStringList BaresipPeer::receivedTexts(const QString &senderUri) const {
    // Its menu module writes each as: <sender>: "<text>"
    QStringList texts;
    const QString prefix = senderUri + u": \""_s;
    for (QString line : log().split(u'\n')) {
        // A carriage return at the end would hide the closing quote from the test below.
        line.remove(u'\r');
        if (line.startsWith(prefix) && line.endsWith(u'"'))
            texts << line.mid(prefix.size(), line.size() - prefix.size() - 1);
    }
    return texts;
}

QString BaresipPeer::uri() const {
    return u"sip:%1@127.0.0.1:%2"_s.arg(m_user).arg(m_port);
}

void BaresipPeer::stop() {
    stopProcess(m_process);
}

// Reads the whole file anew on each call, so a waiting loop sees what was added; empty while there
// is no file.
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

// Walks the RIFF chunks, skipping unknown ones. rate and channels are set only by a fmt chunk;
// without one they keep the caller's values.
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
            // A data chunk may claim more bytes than the file has; only those present are read.
            const qsizetype bytes = std::min<qsizetype>(size, data.size() - body);
            // Steps by whole frames: 4 bytes for stereo, which keeps the first channel. At least
            // one channel is assumed, or the step would be 0 and the loop endless.
            for (qsizetype i = 0; i + 1 < bytes; i += 2 * std::max(channels, 1))
                out.push_back(qFromLittleEndian<qint16>(data.constData() + body + i));
        }
        // RIFF pads chunks to an even length: a chunk of 5 bytes is followed by one filler byte.
        at = body + size + (size & 1);
    }
    return out;
}
