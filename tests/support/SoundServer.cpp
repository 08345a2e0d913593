/*
 * Runs a private pulseaudio whose devices are all virtual, controls it through pactl and records
 * its sinks through parec. start() prepares a runtime folder and an environment, launches the
 * daemon, polls it with pactl until it answers, and then sets the default devices. Each later call
 * reaches the server through m_address, so start() has to come before pactl() and the recordings.
 * The two recordings share their code but have a process each, so they can run side by side.
 */
#include "SoundServer.h"

#include "ProcessStop.h"

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QThread>

using namespace Qt::StringLiterals;

SoundServer::~SoundServer() {
    stop();
}

bool SoundServer::start(const QString &folder, int toneHz, Microphone microphone) {
    const QString runtime = folder + u"/run"_s;
    QDir().mkpath(runtime);
    // Owner-only access, which is what the XDG rules ask of a runtime directory.
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Linux limits a Unix socket's path to 107 characters, so the folder's path has to be short
    // enough to leave room for this name.
    const QString socket = folder + u"/native"_s;
    m_address = u"unix:"_s + socket;
    // Changes a copy that only the daemon gets; the test process keeps its own environment.
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(u"XDG_RUNTIME_DIR"_s, runtime);
    env.insert(u"PULSE_RUNTIME_PATH"_s, runtime);
    env.insert(u"HOME"_s, folder);
    env.remove(u"PULSE_SERVER"_s);
    // Off the session bus, where the session's own server holds the sound server's name.
    env.remove(u"DBUS_SESSION_BUS_ADDRESS"_s);
    env.remove(u"DISPLAY"_s);
    m_server.setProcessEnvironment(env);
    m_server.setProcessChannelMode(QProcess::MergedChannels);
    // With the channels merged, errors land in this file too, so m_server itself has no output to
    // read and the failure path below opens the log instead.
    m_server.setStandardOutputFile(folder + u"/pulseaudio.log"_s);
    endWithStartingThread(m_server);
    QStringList arguments{u"-n"_s, u"--daemonize=no"_s, u"--exit-idle-time=-1"_s, u"--use-pid-file=no"_s,
                          u"--disable-shm=yes"_s, u"-L"_s, u"module-native-protocol-unix auth-anonymous=1 socket="_s + socket, u"-L"_s,
                          u"module-null-sink sink_name=speakers sink_properties=device.description=Test-Speakers"_s};
    // Modules load in the order given, and each refers to one before it: the feed sink must exist
    // before the sine can play into it and before the remapped source can take its monitor as
    // master.
    if (microphone == Microphone::Steady)
        arguments << u"-L"_s << u"module-null-sink sink_name=microphone_feed rate=48000 sink_properties=device.description=Test-Microphone-Feed"_s
                  << u"-L"_s << u"module-sine sink=microphone_feed frequency="_s + QString::number(toneHz) << u"-L"_s
                  << u"module-remap-source source_name=microphone master=microphone_feed.monitor channels=1 rate=48000 "
                     "source_properties=device.description=Test-Microphone"_s;
    else
        arguments << u"-L"_s << u"module-sine-source source_name=tone rate=48000 frequency="_s + QString::number(toneHz);
    m_server.start(u"pulseaudio"_s, arguments);
    if (!m_server.waitForStarted()) {
        m_error = u"pulseaudio did not start: "_s + m_server.errorString();
        return false;
    }
    // A launched daemon may not have its socket yet, so a successful "pactl info" is the sign of
    // readiness. The pauses add up to 10 seconds (400 x 25 ms), plus the time the pactl runs take.
    for (int i = 0; i < 400; ++i) {
        bool ok = false;
        pactl({u"info"_s}, &ok);
        if (ok) {
            pactl({u"set-default-source"_s, microphone == Microphone::Steady ? u"microphone"_s : u"tone"_s});
            // A voice's level, below the peers' tones: a sum of loud tones is turned down in a
            // conference, and what the codecs make of it then lands on the tones of the others
            // (2 x 1000 - 1300 Hz is 700 Hz).
            if (microphone == Microphone::Steady)
                pactl({u"set-source-volume"_s, u"microphone"_s, u"50%"_s});
            pactl({u"set-default-sink"_s, u"speakers"_s});
            return true;
        }
        if (m_server.state() == QProcess::NotRunning)
            break;
        QThread::msleep(25);
    }
    m_error = u"pulseaudio did not answer on "_s + m_address;
    // Stopped before the log is read, so that the daemon's last lines are in it; the error keeps
    // the final 2000 bytes.
    stop();
    QFile log(folder + u"/pulseaudio.log"_s);
    if (log.open(QIODevice::ReadOnly))
        m_error += u": "_s + QString::fromUtf8(log.readAll().right(2000));
    return false;
}

// The recorders are clients of the server, so they end first, while it still runs.
void SoundServer::stop() {
    stopProcess(m_recorder);
    stopProcess(m_secondRecorder);
    stopProcess(m_server);
}

QByteArray SoundServer::pactl(const QStringList &arguments, bool *ok) const {
    QProcess process;
    process.start(u"pactl"_s, QStringList{u"-s"_s, m_address} + arguments);
    // Waits without a time limit; a pactl that cannot be launched makes the wait return false. The
    // exit status is checked as well because the exit code means nothing after a crash.
    const bool done = process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit &&
                      process.exitCode() == 0;
    if (ok)
        *ok = done;
    return process.readAllStandardOutput();
}

namespace {
// Records a sink through the source PulseAudio names after it with ".monitor". The data is raw,
// without a header, at two bytes a sample: a rate of 48000 gives 96000 bytes a second. True means
// that parec was launched, not that sound has arrived yet.
bool startParec(QProcess &recorder, const QString &address, const QString &sink, int rate) {
    endWithStartingThread(recorder);
    recorder.start(u"parec"_s, {u"--server="_s + address, u"-d"_s, sink + u".monitor"_s, u"--raw"_s,
                                u"--format=s16le"_s, u"--rate="_s + QString::number(rate), u"--channels=1"_s,
                                u"--latency-msec=20"_s});
    return recorder.waitForStarted();
}
// Joins what was buffered before the stop with what came in until the process ended, in that
// order. For the first recording, bytes already handed out by takeRecorded() are not in the
// result.
QByteArray stopParec(QProcess &recorder) {
    QByteArray out = recorder.readAllStandardOutput();
    stopProcess(recorder);
    return out + recorder.readAllStandardOutput();
}
} // namespace

bool SoundServer::startRecording(const QString &sink, int rate) {
    return startParec(m_recorder, m_address, sink, rate);
}

QByteArray SoundServer::stopRecording() {
    return stopParec(m_recorder);
}

bool SoundServer::startSecondRecording(const QString &sink, int rate) {
    return startParec(m_secondRecorder, m_address, sink, rate);
}

QByteArray SoundServer::stopSecondRecording() {
    return stopParec(m_secondRecorder);
}
