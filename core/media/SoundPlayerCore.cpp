#include "SoundPlayerCore.h"

#include "model/media/SoundPlayerModel.h"
#include "tool/Utils.h"
#include "tool/thread/Thread.h"

#include <QQmlEngine>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(SoundPlayerCore)

QSharedPointer<SoundPlayerCore> SoundPlayerCore::create(const std::shared_ptr<tavrel::Player> &player) {
    Thread::mustBeInTavrelThread(u"SoundPlayerCore::create"_s);
    QSharedPointer<SoundPlayerCore> core(new SoundPlayerCore(), &QObject::deleteLater);
    QQmlEngine::setObjectOwnership(core.data(), QQmlEngine::CppOwnership);
    if (player)
        core->m_model = Utils::makeQObject_ptr<SoundPlayerModel>(player);
    if (QThread *gui = Thread::getApplicationThread())
        core->moveToThread(gui);
    return core;
}

SoundPlayerCore::~SoundPlayerCore() = default;
