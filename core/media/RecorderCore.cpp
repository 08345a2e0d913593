#include "RecorderCore.h"

#include "model/core/CoreModel.h"
#include "model/media/RecorderModel.h"
#include "tool/Utils.h"
#include "tool/thread/Thread.h"

#include "sdk/Core.h"

#include <QQmlEngine>
#include <cmath>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(RecorderCore)

QSharedPointer<RecorderCore> RecorderCore::create(QObject *) {
    QSharedPointer<RecorderCore> core(new RecorderCore(), &QObject::deleteLater);
    QQmlEngine::setObjectOwnership(core.data(), QQmlEngine::CppOwnership);
    core->setSelf(core);
    if (QThread *gui = Thread::getApplicationThread(); gui && core->thread() != gui)
        core->moveToThread(gui);
    return core;
}

RecorderCore::~RecorderCore() = default;

void RecorderCore::setSelf(const QSharedPointer<RecorderCore> &me) {
    const auto coreModel = CoreModel::getInstance();
    if (!coreModel)
        return;
    m_coreModelLink = SafeConnection<RecorderCore, CoreModel>::create(me, coreModel);
    const QWeakPointer<RecorderCore> weak = me;
    m_coreModelLink->invokeToModel([this, weak]() {
        if (const auto strong = weak.toStrongRef())
            buildRecorder(strong);
    });
}

std::shared_ptr<RecorderModel> RecorderCore::getModel() const {
    QMutexLocker locker(&m_modelLock);
    return m_model;
}

void RecorderCore::buildRecorder(const QSharedPointer<RecorderCore> &me) {
    Thread::mustBeInTavrelThread(log().arg(QString::fromUtf8(Q_FUNC_INFO)));
    const auto coreModel = CoreModel::getInstance();
    const auto core = coreModel ? coreModel->getCore() : nullptr;
    if (!core)
        return;
    auto params = core->createRecorderParams();
    params->setFileFormat(tavrel::MediaFileFormat::Mkv);
    params->setVideoCodec(std::string());
    const auto recorder = core->createRecorder(params);
    if (!recorder)
        return;
    const int duration = recorder->getDuration();
    const float volume = recorder->getCaptureVolume();

    if (m_modelLink && m_modelLink->tryLock()) {
        if (const auto old = getModel()) {
            disconnect(this, nullptr, old.get(), nullptr);
            disconnect(old.get(), nullptr, this, nullptr);
        }
        m_modelLink->unlock();
    }
    const auto model = Utils::makeQObject_ptr<RecorderModel>(recorder);
    {
        QMutexLocker locker(&m_modelLock);
        m_model = model;
    }
    m_modelLink = SafeConnection<RecorderCore, RecorderModel>::create(me, model);
    const auto link = m_modelLink;
    const QWeakPointer<SafeConnection<RecorderCore, RecorderModel>> weakLink = link;
    const std::weak_ptr<RecorderModel> weakModel = model;
    const auto toModel = [weakLink, weakModel](std::function<void(RecorderModel &)> job) {
        if (const auto strongLink = weakLink.toStrongRef())
            strongLink->invokeToModel([weakModel, job = std::move(job)]() {
                if (const auto strong = weakModel.lock())
                    job(*strong);
            });
    };
    const auto toCore = [weakLink](std::function<void()> job) {
        if (const auto strongLink = weakLink.toStrongRef())
            strongLink->invokeToCore(std::move(job));
    };
    link->connectFromCore(&RecorderCore::lStart, [toModel]() { toModel([](RecorderModel &m) { m.start(); }); });
    link->connectFromCore(&RecorderCore::lPause, [toModel]() { toModel([](RecorderModel &m) { m.pause(); }); });
    link->connectFromCore(&RecorderCore::lStop, [toModel]() { toModel([](RecorderModel &m) { m.stop(); }); });
    link->connectFromCore(&RecorderCore::lRefresh, [this, toModel, toCore]() {
        toModel([this, toCore](RecorderModel &m) {
            const int refreshedDuration = m.getDuration();
            const float refreshedVolume = m.getCaptureVolume();
            toCore([this, refreshedDuration, refreshedVolume]() {
                setDuration(refreshedDuration);
                setCaptureVolume(refreshedVolume);
            });
        });
    });
    link->connectFromModel(&RecorderModel::stateChanged, [this, model = weakModel, toCore]() {
        if (const auto strong = model.lock())
            toCore([this, state = TavrelEnums::fromTavrel(strong->getState())]() { setState(state); });
    });
    link->connectFromModel(&RecorderModel::fileChanged, [this, model = weakModel, toCore]() {
        if (const auto strong = model.lock())
            toCore([this, file = strong->getFile()]() { setFile(file); });
    });
    link->connectFromModel(&RecorderModel::errorChanged,
                           [this, toCore](const QString &error) { toCore([this, error]() { emit errorChanged(error); }); });
    // The first values are the core's before anyone hears of ready: set on the GUI thread,
    // without change signals, and ready emitted there right after.
    toCore([this, duration, volume]() {
        m_duration = duration;
        m_captureVolume = std::isfinite(volume) ? int(volume) : 0;
        emit ready();
    });
}

void RecorderCore::setState(TavrelEnums::RecorderState state) {
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged(state);
}

void RecorderCore::setFile(const QString &file) {
    if (file == m_file)
        return;
    m_file = file;
    emit fileChanged();
}

void RecorderCore::setDuration(int duration) {
    if (duration == m_duration)
        return;
    m_duration = duration;
    emit durationChanged();
}

void RecorderCore::setCaptureVolume(float volume) {
    // Compared with the stored whole number: a fractional level notifies on every refresh.
    if (volume == float(m_captureVolume))
        return;
    m_captureVolume = std::isfinite(volume) ? int(volume) : 0;
    emit captureVolumeChanged();
}
