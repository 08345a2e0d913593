#include "SoundPlayerModel.h"

#include "sdk/engine/VideoPattern.h"
#include "tool/Utils.h"
#include "tool/thread/Thread.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(SoundPlayerModel)

namespace {

// The catalogue's text of a key in this class's context, or the English text.
QString soundPlayerText(const char *key, const char *english) {
    const QString text = QCoreApplication::translate("SoundPlayerModel", key);
    return text == QLatin1String(key) ? QString::fromUtf8(english) : text;
}

} // namespace

SoundPlayerModel::SoundPlayerModel(const std::shared_ptr<tavrel::Player> &player, const QString &deviceId,
                                   QObject *parent)
    : ::Listener<tavrel::Player, tavrel::PlayerListener>(player), m_deviceId(deviceId) {
    Thread::mustBeInTavrelThread(u"SoundPlayerModel"_s);
    if (parent)
        setParent(parent);
}

SoundPlayerModel::~SoundPlayerModel() {
    if (m_monitor)
        m_monitor->close();
}

QString SoundPlayerModel::openErrorText(const QString &path) {
    return soundPlayerText("sound_player_open_error", "Unable to open: `%1`").arg(path);
}
QString SoundPlayerModel::playErrorText(const QString &path) {
    return soundPlayerText("sound_player_play_error", "Unable to play %1").arg(path);
}
QString SoundPlayerModel::pauseErrorText() {
    return soundPlayerText("sound_player_pause_error", "Unable to pause");
}
QString SoundPlayerModel::noPlayerErrorText() {
    return soundPlayerText("sound_player_no_player_error", "No sound device to play on");
}

bool SoundPlayerModel::missingPlayer() {
    if (m_monitor)
        return false;
    emit errorChanged(noPlayerErrorText());
    return true;
}

bool SoundPlayerModel::open(const QString &path) {
    Thread::mustBeInTavrelThread(log().arg(QString::fromUtf8(Q_FUNC_INFO)));
    if (missingPlayer())
        return false;
    if (m_monitor->getState() != tavrel::Player::State::Closed) {
        if (path == m_openPath)
            return true;
        m_monitor->close();
        m_openPath.clear();
    }
    const int status = m_monitor->open(Utils::appStringToCoreString(path));
    if (status != 0) {
        qWarning().noquote() << log().arg(u"Unable to open `%1` (status %2)"_s.arg(path).arg(status));
        return false;
    }
    m_openPath = path;
    emit durationChanged(m_monitor->getDuration());
    emit videoAvailabilityChanged(m_monitor->getIsVideoAvailable());
    emit open();
    return true;
}

bool SoundPlayerModel::play(const QString &path, bool restart) {
    Thread::mustBeInTavrelThread(log().arg(QString::fromUtf8(Q_FUNC_INFO)));
    if (path.isEmpty())
        return false;
    if (missingPlayer())
        return false;
    if (restart)
        stop(false);
    if (!open(path)) {
        qWarning().noquote() << log().arg(u"%1 Unable to open: `%2`"_s.arg(u"bool SoundPlayerModel::play(QString, bool)"_s, path));
        emit errorChanged(openErrorText(path));
        return false;
    }
    if (m_monitor->start() != 0) {
        emit errorChanged(playErrorText(path));
        emit playbackStateChanged(TavrelEnums::PlaybackState::ErrorState);
        return false;
    }
    emit playing();
    emit playbackStateChanged(TavrelEnums::PlaybackState::PlayingState);
    return true;
}

void SoundPlayerModel::pause() {
    Thread::mustBeInTavrelThread(log().arg(QString::fromUtf8(Q_FUNC_INFO)));
    if (missingPlayer())
        return;
    if (m_monitor->pause() != 0) {
        emit errorChanged(pauseErrorText());
        emit playbackStateChanged(TavrelEnums::PlaybackState::ErrorState);
        return;
    }
    emit paused();
    emit playbackStateChanged(TavrelEnums::PlaybackState::PausedState);
}

void SoundPlayerModel::seek(const QString &path, int offsetMs) {
    Thread::mustBeInTavrelThread(log().arg(QString::fromUtf8(Q_FUNC_INFO)));
    if (missingPlayer())
        return;
    if (!open(path)) {
        qWarning().noquote() << log().arg(u"%1 Unable to open: `%2`"_s.arg(u"void SoundPlayerModel::seek(QString, int)"_s, path));
        emit errorChanged(openErrorText(path));
        return;
    }
    m_monitor->seek(offsetMs);
    emit positionChanged(m_monitor->getCurrentPosition());
}

void SoundPlayerModel::stop(bool force) {
    Thread::mustBeInTavrelThread(log().arg(QString::fromUtf8(Q_FUNC_INFO)));
    if (m_monitor)
        m_monitor->close();
    else
        emit errorChanged(noPlayerErrorText());
    m_openPath.clear();
    emit stopped(force);
    emit playbackStateChanged(TavrelEnums::PlaybackState::StoppedState);
}

int SoundPlayerModel::getPosition() const {
    return m_monitor ? m_monitor->getCurrentPosition() : 0;
}
int SoundPlayerModel::getDuration() const {
    return m_monitor ? m_monitor->getDuration() : 0;
}
bool SoundPlayerModel::hasVideo() const {
    return m_monitor && m_monitor->getIsVideoAvailable();
}

void *SoundPlayerModel::createWindowId() {
    return m_monitor ? m_monitor->createWindowId() : nullptr;
}

std::shared_ptr<tavrel::VideoPattern> SoundPlayerModel::getVideoSource() const {
    return m_monitor ? m_monitor->getVideoSource() : nullptr;
}

void SoundPlayerModel::setWindowId(void *windowId) {
    if (m_monitor)
        m_monitor->setWindowId(windowId);
}

void SoundPlayerModel::onEofReached(const std::shared_ptr<tavrel::Player> &player) {
    if (player == m_monitor)
        emit eofReached(player);
}
