/*
 * Plays one voicemail through a QMediaPlayer on a thread of its own. Requests made on the GUI
 * thread become jobs queued to that thread, which runs them in order; the player's signals come
 * back queued and leave as the interface's own. Loading wraps the shared stream in a device that
 * the media thread reads from. Stopping or changing the message aborts that device before the next
 * job is queued, since a read waiting for bytes would hold up the jobs behind it. Replaced devices
 * wait in a retired list, and the destructor deletes the rest once the media thread has ended.
 */
#include "QtVoicemailPlayer.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace VoicemailInbox {

QtVoicemailPlayer::QtVoicemailPlayer(QObject *parent) : QtVoicemailPlayer(Options(), parent) {
}

QtVoicemailPlayer::QtVoicemailPlayer(Options options, QObject *parent)
    : IVoicemailPlayer(parent), m_options(options), m_devices(new QMediaDevices(this)) {
    m_mediaThread.setObjectName(u"VoicemailMedia"_s);
    m_mediaThread.start();
    m_mediaContext = new QObject;
    m_mediaContext->moveToThread(&m_mediaThread);
    const bool ownOutput = m_options.ownAudioOutput;
    // Blocks until the media thread has made the player, so m_player, m_output and
    // m_playerAvailable are set before the connections below use them and before any other method
    // can run.
    QMetaObject::invokeMethod(
        m_mediaContext,
        [this, ownOutput] {
            m_player = new QMediaPlayer;
            if (ownOutput) {
                m_output = new QAudioOutput;
                m_player->setAudioOutput(m_output);
            }
            m_playerAvailable = m_player->isAvailable();
        },
        Qt::BlockingQueuedConnection);
    // The media objects go on their own thread as it ends, which needs no event loop of the
    // GUI thread (this object may go while the application object is torn down).
    connect(&m_mediaThread, &QThread::finished, [this] {
        // The connection names no receiver object, so this runs in the thread that emits finished,
        // the media thread itself. The player goes before the output it plays into.
        delete m_player;
        m_player = nullptr;
        delete m_output;
        m_output = nullptr;
    });
    // Queued to this object: the signals arrive on the GUI thread.
    connect(m_player, &QMediaPlayer::positionChanged, this, &IVoicemailPlayer::positionChanged);
    connect(m_player, &QMediaPlayer::durationChanged, this, &IVoicemailPlayer::durationChanged);
    connect(m_player, &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState state) {
        emit playingChanged(state == QMediaPlayer::PlayingState);
    });
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::EndOfMedia)
            emit finished();
        else if (status == QMediaPlayer::InvalidMedia)
            emit errorOccurred(u"invalid media"_s);
    });
    connect(m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error, const QString &) {
        if (error != QMediaPlayer::NoError)
            emit errorOccurred(u"playback error"_s);
    });
    connect(m_devices, &QMediaDevices::audioOutputsChanged, this, [this] {
        // Null when the options ask for no own audio output; there is then no device to switch.
        if (!m_output)
            return;
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        onMedia([this, device] { m_output->setDevice(device); });
    });
}

QtVoicemailPlayer::~QtVoicemailPlayer() {
    // Must come before quit(): a read still waiting would keep the media thread from returning to
    // its event loop, and wait() would not end.
    if (m_device)
        m_device->abort(); // a read waiting on the media thread returns at once
    for (const QPointer<AudioStreamDevice> &retired : std::as_const(m_retired))
        if (retired)
            retired->abort();
    m_mediaThread.quit();
    m_mediaThread.wait();
    delete m_mediaContext; // its thread has ended
    m_mediaContext = nullptr;
    // The player may read its device until the media thread has ended, so devices are deleted
    // after wait().
    delete m_device;
    m_device = nullptr;
    for (const QPointer<AudioStreamDevice> &retired : std::as_const(m_retired))
        delete retired.data();
}

void QtVoicemailPlayer::onMedia(std::function<void()> work) {
    if (m_player)
        QMetaObject::invokeMethod(m_mediaContext, std::move(work), Qt::QueuedConnection);
}

bool QtVoicemailPlayer::available() const {
    // The player's own availability is fixed at construction, while the output devices are asked
    // for at each call, so plugging in a headset can change the answer.
    if (!m_playerAvailable)
        return false;
    return !m_options.requireOutputDevice || !QMediaDevices::audioOutputs().isEmpty();
}

QString QtVoicemailPlayer::sourceNameFor(const QString &mime) {
    // Parameters are cut off first: "audio/ogg; codecs=opus" becomes "audio/ogg" and gives
    // voicemail.ogg. An empty or unknown type ends at voicemail.wav.
    const QString type = mime.section(u';', 0, 0).trimmed().toLower();
    if (type.contains(u"mpeg"_s) || type.contains(u"mp3"_s))
        return u"voicemail.mp3"_s;
    if (type.contains(u"ogg"_s) || type.contains(u"opus"_s))
        return u"voicemail.ogg"_s;
    if (type.contains(u"mp4"_s) || type.contains(u"aac"_s) || type.contains(u"m4a"_s))
        return u"voicemail.m4a"_s;
    return u"voicemail.wav"_s;
}

void QtVoicemailPlayer::load(const std::shared_ptr<AudioStream> &stream) {
    retireDevice();
    // Queued even when there was no device to retire, so loading a null stream still leaves the
    // player stopped.
    onMedia([this] { m_player->stop(); });
    if (!stream)
        return;
    m_device = new AudioStreamDevice(stream);
    m_device->open(QIODevice::ReadOnly);
    AudioStreamDevice *device = m_device;
    const QUrl hint(sourceNameFor(stream->mime()), QUrl::TolerantMode);
    onMedia([this, device, hint] { m_player->setSourceDevice(device, hint); });
}

void QtVoicemailPlayer::play() {
    onMedia([this] { m_player->play(); });
}

void QtVoicemailPlayer::pause() {
    onMedia([this] { m_player->pause(); });
}

// Stopping also gives up the device, so playing again needs a new load().
void QtVoicemailPlayer::stop() {
    retireDevice();
    onMedia([this] { m_player->stop(); });
}

void QtVoicemailPlayer::seek(qint64 ms) {
    onMedia([this, ms] { m_player->setPosition(ms); });
}

void QtVoicemailPlayer::setRate(double rate) {
    onMedia([this, rate] { m_player->setPlaybackRate(rate); });
}

void QtVoicemailPlayer::retireDevice() {
    if (!m_device)
        return;
    AudioStreamDevice *device = m_device;
    m_device = nullptr;
    // Comes before the job is queued: that job can't start while the media thread waits inside a
    // read.
    device->abort(); // pending and later reads answer -1 at once
    onMedia([this] {
        m_player->stop();
        m_player->setSourceDevice(nullptr, QUrl());
    });
    // Drops the entries whose device has been deleted meanwhile, which keeps the list from growing
    // with each message played.
    m_retired.removeAll(nullptr);
    m_retired << device;
    // The media thread may still hold the device for a moment after the source changed.
    QTimer::singleShot(5000, Qt::CoarseTimer, device, [device] { device->deleteLater(); });
}

} // namespace VoicemailInbox
