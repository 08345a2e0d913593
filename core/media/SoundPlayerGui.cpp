/*
 * Gives QML a player it can create itself, with the core's signals passed on as its own, or wraps
 * a core that already exists.
 */
#include "SoundPlayerGui.h"

#include "tool/thread/Thread.h"

#include <QQmlEngine>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(SoundPlayerGui)

SoundPlayerGui::SoundPlayerGui(QObject *parent) : QObject(parent) {
    Thread::mustBeInMainThread(getClassName());
    m_core = SoundPlayerCore::create();
    connect(m_core.data(), &SoundPlayerCore::sourceChanged, this, &SoundPlayerGui::sourceChanged);
    connect(m_core.data(), &SoundPlayerCore::stopped, this, &SoundPlayerGui::stopped);
    connect(m_core.data(), &SoundPlayerCore::positionChanged, this, &SoundPlayerGui::positionChanged);
    connect(m_core.data(), &SoundPlayerCore::errorChanged, this, &SoundPlayerGui::errorChanged);
    connect(m_core.data(), &SoundPlayerCore::eofReached, this, &SoundPlayerGui::eofReached);
}

SoundPlayerGui::SoundPlayerGui(QSharedPointer<SoundPlayerCore> core) : m_core(std::move(core)) {
    QQmlEngine::setObjectOwnership(this, QQmlEngine::JavaScriptOwnership);
    // This constructor may run outside the GUI thread. An object can only be pushed to another
    // thread from the one it lives in, so the move happens here, in the constructing thread.
    if (QThread *gui = Thread::getApplicationThread(); gui && thread() != gui)
        moveToThread(gui);
}

SoundPlayerGui::~SoundPlayerGui() {
    Thread::mustBeInMainThread(u"~"_s + getClassName());
}

void SoundPlayerGui::setSource(const QString &source) {
    if (m_core)
        m_core->setSource(source);
}
