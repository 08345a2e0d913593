/*
 * Drives an SDK file player from the GUI thread and mirrors its state back. The request signals
 * are handled in setSelf(), where each becomes a job that toModel() posts to the SDK thread. The
 * model's reports return through the link made in buildInternalPlayer() and end in GUI-thread
 * setters that notify the UI. A forced stop goes full circle: the model's stopped signal triggers
 * a rebuild with a new player, model and link. The model and its link are swapped under a mutex
 * because both threads read them.
 */
#include "SoundPlayerCore.h"

#include "model/core/CoreModel.h"
#include "model/media/SoundPlayerModel.h"
#include "model/setting/SettingsModel.h"
#include "tool/Utils.h"
#include "tool/thread/Thread.h"

#include <QFileInfo>
#include <QQmlEngine>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(SoundPlayerCore)

QSharedPointer<SoundPlayerCore> SoundPlayerCore::create() {
    // With deleteLater the last reference may be dropped in the SDK thread, where jobs briefly
    // hold strong ones: the object is still destroyed in the thread it lives in.
    QSharedPointer<SoundPlayerCore> core(new SoundPlayerCore(), &QObject::deleteLater);
    QQmlEngine::setObjectOwnership(core.data(), QQmlEngine::CppOwnership);
    core->setSelf(core);
    if (QThread *gui = Thread::getApplicationThread(); gui && core->thread() != gui)
        core->moveToThread(gui);
    return core;
}

SoundPlayerCore::~SoundPlayerCore() {
    // A listening model holds itself: let it go (the removal runs in the SDK thread).
    if (const auto model = getModel())
        emit model->removeListener();
}

void SoundPlayerCore::setSelf(const QSharedPointer<SoundPlayerCore> &me) {
    const auto coreModel = CoreModel::getInstance();
    if (!coreModel)
        return;
    m_coreModelLink = SafeConnection<SoundPlayerCore, CoreModel>::create(me, coreModel);
    if (const auto settings = SettingsModel::getInstance()) {
        m_settingsLink = SafeConnection<SoundPlayerCore, SettingsModel>::create(me, settings);
        const QWeakPointer<SoundPlayerCore> weak = me;
        m_settingsLink->connectFromModel(&SettingsModel::ringerDeviceChanged, [this, weak](const QVariantMap &) {
            if (const auto strong = weak.toStrongRef())
                onDeviceAnnounced(strong);
        });
    }
    const QWeakPointer<SoundPlayerCore> weak = me;
    // The queued job holds only a weak reference, so it does not keep a dropped player alive; the
    // strong one taken inside lasts for the build.
    m_coreModelLink->invokeToModel([this, weak]() {
        if (const auto strong = weak.toStrongRef())
            buildInternalPlayer(strong);
    });

    // In this and the other requests the source is copied in the GUI thread. The job runs later in
    // the SDK thread and must not read m_source there, since setSource() may be changing it.
    connect(this, &SoundPlayerCore::lOpen, this, [this]() {
        toModel([source = m_source](SoundPlayerModel &model) { model.open(source); });
        return false;
    });
    connect(this, &SoundPlayerCore::lPlay, this, [this]() {
        toModel([source = m_source](SoundPlayerModel &model) { model.play(source, false); });
        return false;
    });
    connect(this, &SoundPlayerCore::lRestart, this, [this]() {
        toModel([source = m_source](SoundPlayerModel &model) { model.play(source, true); });
        return false;
    });
    connect(this, &SoundPlayerCore::lPause, this, [this]() { toModel([](SoundPlayerModel &model) { model.pause(); }); });
    connect(this, &SoundPlayerCore::lStop, this, [this](bool force) {
        // A plain stop while already stopped is dropped, but a forced one always goes on, because
        // the rebuild depends on it.
        if (!force && m_playbackState == TavrelEnums::PlaybackState::StoppedState)
            return;
        ++m_positionEpoch;
        toModel([force](SoundPlayerModel &model) { model.stop(force); });
    });
    connect(this, &SoundPlayerCore::lSeek, this, [this](int offsetMs) {
        ++m_positionEpoch;
        toModel([source = m_source, offsetMs](SoundPlayerModel &model) { model.seek(source, offsetMs); });
    });
    connect(this, &SoundPlayerCore::lRefreshPosition, this, [this]() {
        // An answer read before a stop, a seek or the end of the file arrives after it: it
        // would put the bar back where playing was, so it is dropped.
        const quint64 asked = m_positionEpoch;
        toModel([this, asked](SoundPlayerModel &model) {
            const int position = model.getPosition();
            if (const auto [current, link] = this->current(); link)
                link->invokeToCore([this, asked, position]() {
                    // If the question was asked at epoch 4 and a seek has since made it 5, the
                    // answer still carries 4 and is ignored. The comparison runs in the GUI
                    // thread, where the counter is changed.
                    if (asked == m_positionEpoch)
                        setPosition(position);
                });
        });
    });
}

std::pair<std::shared_ptr<SoundPlayerModel>, QSharedPointer<SoundPlayerCore::ModelLink>>
SoundPlayerCore::current() const {
    // Both are copied under one lock, so a rebuild in the meantime cannot pair an old model with a
    // new link.
    QMutexLocker locker(&m_modelLock);
    return {m_model, m_modelLink};
}

std::shared_ptr<SoundPlayerModel> SoundPlayerCore::getModel() const {
    QMutexLocker locker(&m_modelLock);
    return m_model;
}

void SoundPlayerCore::toModel(std::function<void(SoundPlayerModel &)> job) {
    Thread::mustBeInMainThread(log().arg(QString::fromUtf8(Q_FUNC_INFO)));
    if (!m_coreModelLink || !getModel())
        return; // before the first build: lost
    // The job runs on the model of the moment it runs: a forced stop posted just before has
    // rebuilt it, and the request belongs to the new one.
    m_coreModelLink->invokeToModel([this, job = std::move(job)]() {
        if (const auto model = getModel())
            job(*model);
    });
}

QString SoundPlayerCore::chosenDeviceId() const {
    const auto settings = SettingsModel::getInstance();
    if (!settings)
        return QString();
    // m_isRinger is set in the GUI thread and read here in the SDK thread, hence atomic. Setting
    // it rebuilds nothing by itself: the new choice counts from the next build or ringer
    // announcement.
    const QVariantMap device = m_isRinger ? settings->getRingerDevice() : settings->getPlaybackDevice();
    return device.value(u"id"_s).toString();
}

void SoundPlayerCore::onDeviceAnnounced(const QSharedPointer<SoundPlayerCore> &me) {
    Thread::mustBeInTavrelThread(log().arg(QString::fromUtf8(Q_FUNC_INFO)));
    const auto model = getModel();
    // Without an SDK player there is nothing to stop: try the device chosen now.
    if (!model || !model->getPlayer()) {
        buildInternalPlayer(me);
        return;
    }
    // Settings re-announce the ringer whenever the call settings are read: a playback on a
    // device that is still the chosen one goes on.
    if (model->getDeviceId() == chosenDeviceId())
        return;
    // There is no direct rebuild here: the forced stop makes the model emit stopped(true), and the
    // handler connected in buildInternalPlayer() builds the new player.
    model->stop(true);
}

void SoundPlayerCore::buildInternalPlayer(const QSharedPointer<SoundPlayerCore> &me) {
    Thread::mustBeInTavrelThread(
        log().arg(u"void SoundPlayerCore::buildInternalPlayer(QSharedPointer<SoundPlayerCore>)"_s));
    const auto [oldModel, oldLink] = current();
    // The old model is cut off before it is replaced, so that what it emits from here on does not
    // reach the state mirrored for the new one.
    if (oldLink && oldLink->tryLock()) {
        disconnect(oldModel.get(), nullptr, this, nullptr);
        oldLink->unlock();
    }
    if (oldModel)
        emit oldModel->removeListener();
    const QString deviceId = chosenDeviceId();
    std::shared_ptr<tavrel::Player> player;
    // The player stays null when there is no core or the core makes none. A model is built around
    // it anyway, so requests still find one, and the next ringer announcement tries the build
    // again.
    if (const auto coreModel = CoreModel::getInstance())
        if (const auto core = coreModel->getCore())
            player = core->createLocalPlayer(Utils::appStringToCoreString(deviceId), std::string(), nullptr);
    if (!player)
        qWarning().noquote() << log().arg(u"no SDK player for the sound device"_s);
    const auto model = Utils::makeQObject_ptr<SoundPlayerModel>(player, deviceId);
    model->setSelf(model);
    const auto link = ModelLink::create(me, model);
    {
        QMutexLocker locker(&m_modelLock);
        m_model = model;
        m_modelLink = link;
    }

    const QWeakPointer<SoundPlayerCore> weak = me;
    // The handlers below are connected through this link, so a strong capture would let it keep
    // itself alive through them. Once the link is gone, a report is dropped.
    const QWeakPointer<ModelLink> weakLink = link;
    const auto toCore = [weakLink](std::function<void()> job) {
        if (const auto strong = weakLink.toStrongRef())
            strong->invokeToCore(std::move(job));
    };
    link->connectFromModel(&SoundPlayerModel::stopped, [this, weak, toCore](bool force) {
        if (!force)
            return;
        // The rebuild cuts this model's links before its StoppedState report: pass it on first.
        toCore([this]() { setPlaybackState(TavrelEnums::PlaybackState::StoppedState); });
        if (const auto strong = weak.toStrongRef())
            buildInternalPlayer(strong);
    });
    link->connectFromModel(&SoundPlayerModel::playbackStateChanged, [this, toCore](TavrelEnums::PlaybackState state) {
        toCore([this, state]() { setPlaybackState(state); });
    });
    link->connectFromModel(&SoundPlayerModel::positionChanged,
                           [this, toCore](int position) { toCore([this, position]() { setPosition(position); }); });
    link->connectFromModel(&SoundPlayerModel::durationChanged,
                           [this, toCore](int duration) { toCore([this, duration]() { setDuration(duration); }); });
    link->connectFromModel(&SoundPlayerModel::videoAvailabilityChanged,
                           [this, toCore](bool hasVideo) { toCore([this, hasVideo]() { setHasVideo(hasVideo); }); });
    link->connectFromModel(&SoundPlayerModel::eofReached, [this, toCore](const std::shared_ptr<tavrel::Player> &) {
        toCore([this]() { handleEof(); });
    });
    link->connectFromModel(&SoundPlayerModel::errorChanged,
                           [this, toCore](const QString &error) { toCore([this, error]() { setError(error); }); });
    if (link->tryLock()) {
        // Posted after the swap and the connections, so a listener that calls getModel() on
        // modelRebuilt does not get the replaced model.
        link->invokeToCore([this]() { emit modelRebuilt(); });
        link->unlock();
    }
}

void SoundPlayerCore::setSource(const QString &source) {
    Thread::mustBeInMainThread(log().arg(QString::fromUtf8(Q_FUNC_INFO)));
    if (source == m_source)
        return;
    // The stop comes before the reset: its handler runs at once in this thread and raises the
    // epoch, so a pending lRefreshPosition answer for the old source cannot undo setPosition(0)
    // below.
    emit lStop(true);
    m_source = source;
    setDuration(0);
    setHasVideo(false);
    setPosition(0);
    emit sourceChanged(m_source);
}

QString SoundPlayerCore::getBaseName() const {
    // baseName() ends at the first dot: "/tmp/call.2.wav" gives "call".
    return QFileInfo(m_source).baseName();
}

QDateTime SoundPlayerCore::getCreationDateTime() const {
    const QFileInfo info(m_source);
    const QDateTime birth = info.fileTime(QFileDevice::FileBirthTime);
    // Not every file system records a birth time; the modification time then takes its place.
    return birth.isValid() ? birth : info.fileTime(QFileDevice::FileModificationTime);
}

void SoundPlayerCore::setPlaybackState(TavrelEnums::PlaybackState state) {
    if (state == m_playbackState)
        return;
    m_playbackState = state;
    emit playbackStateChanged(state);
}

void SoundPlayerCore::setPosition(int position) {
    if (position == m_position)
        return;
    m_position = position;
    emit positionChanged();
}

void SoundPlayerCore::setDuration(int duration) {
    if (duration == m_duration)
        return;
    m_duration = duration;
    emit durationChanged();
}

void SoundPlayerCore::setHasVideo(bool hasVideo) {
    if (hasVideo == m_hasVideo)
        return;
    m_hasVideo = hasVideo;
    emit hasVideoChanged();
}

void SoundPlayerCore::setError(const QString &error) {
    // Unlike the other setters this one does not compare: the same error reported twice is two
    // events, and both notify.
    qWarning().noquote() << log().arg(error);
    m_error = error;
    emit errorChanged(error);
}

void SoundPlayerCore::handleEof() {
    // The player closes the file at its end: the next play starts from the beginning.
    emit lStop(false);
    // Counted here as well, since lStop(false) returns before counting when the state is already
    // stopped. A position read before the end would otherwise move the bar away from 0 again.
    ++m_positionEpoch;
    setPosition(0);
    emit eofReached();
}
