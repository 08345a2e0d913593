#include "QtVoicemailPlayer.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace VoicemailInbox {

QtVoicemailPlayer::QtVoicemailPlayer(QObject *parent) : QtVoicemailPlayer(Options(), parent) {
}

QtVoicemailPlayer::QtVoicemailPlayer(Options options, QObject *parent)
    : IVoicemailPlayer(parent), m_options(options), m_player(new QMediaPlayer(this)),
      m_devices(new QMediaDevices(this)) {
    if (m_options.ownAudioOutput) {
        m_output = new QAudioOutput(this);
        m_player->setAudioOutput(m_output);
    }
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
        if (m_output)
            m_output->setDevice(QMediaDevices::defaultAudioOutput());
    });
    m_openPoll.setInterval(OpenPollMs);
    connect(&m_openPoll, &QTimer::timeout, this, &QtVoicemailPlayer::openWhenReady);
}

QtVoicemailPlayer::~QtVoicemailPlayer() {
    m_openPoll.stop();
    if (m_device)
        m_device->abort();
    delete m_player;
    m_player = nullptr;
    delete m_device;
    m_device = nullptr;
    for (const QPointer<AudioStreamDevice> &retired : std::as_const(m_retired))
        delete retired.data();
}

bool QtVoicemailPlayer::available() const {
    if (!m_player->isAvailable())
        return false;
    return !m_options.requireOutputDevice || !QMediaDevices::audioOutputs().isEmpty();
}

QString QtVoicemailPlayer::sourceNameFor(const QString &mime) {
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
    m_player->stop();
    if (!stream)
        return;
    m_device = new AudioStreamDevice(stream);
    m_device->open(QIODevice::ReadOnly);
    m_waitingStream = stream;
    m_waitingSource = sourceNameFor(stream->mime());
    openWhenReady();
}

void QtVoicemailPlayer::openWhenReady() {
    if (!m_waitingStream || !m_device) {
        m_openPoll.stop();
        return;
    }
    const qint64 total = m_waitingStream->total();
    const bool enough = m_waitingStream->ended() || m_waitingStream->received() >= OpenBytes ||
                        (total >= 0 && m_waitingStream->received() >= total);
    if (!enough) {
        if (!m_openPoll.isActive())
            m_openPoll.start();
        return;
    }
    m_openPoll.stop();
    m_waitingStream.reset();
    m_player->setSourceDevice(m_device, QUrl(m_waitingSource, QUrl::TolerantMode));
    if (m_pendingSeek >= 0)
        m_player->setPosition(m_pendingSeek);
    m_pendingSeek = -1;
    if (m_pendingPlay)
        m_player->play();
    m_pendingPlay = false;
}

void QtVoicemailPlayer::play() {
    if (m_waitingStream) {
        m_pendingPlay = true;
        return;
    }
    m_player->play();
}

void QtVoicemailPlayer::pause() {
    if (m_waitingStream) {
        m_pendingPlay = false;
        return;
    }
    m_player->pause();
}

void QtVoicemailPlayer::stop() {
    retireDevice();
    m_player->stop();
}

void QtVoicemailPlayer::seek(qint64 ms) {
    if (m_waitingStream) {
        m_pendingSeek = ms;
        return;
    }
    m_player->setPosition(ms);
}

void QtVoicemailPlayer::setRate(double rate) {
    m_player->setPlaybackRate(rate);
}

void QtVoicemailPlayer::retireDevice() {
    m_openPoll.stop();
    m_waitingStream.reset();
    m_pendingPlay = false;
    m_pendingSeek = -1;
    if (!m_device)
        return;
    AudioStreamDevice *device = m_device;
    m_device = nullptr;
    device->abort(); // pending and later reads answer -1 at once
    m_player->stop();
    m_player->setSourceDevice(nullptr, QUrl());
    // The media thread may still hold the device for a moment after the source changed.
    m_retired.removeAll(nullptr);
    m_retired << device;
    QTimer::singleShot(5000, Qt::CoarseTimer, device, [device] { device->deleteLater(); });
}

} // namespace VoicemailInbox
