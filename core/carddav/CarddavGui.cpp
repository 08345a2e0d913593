/*
 * Gives QML a handle on a settings core, either by having a new core made in the SDK thread or by
 * taking one that exists.
 */
#include "CarddavGui.h"

#include "core/directory/ModelThreadSync.h"
#include "tool/thread/Thread.h"

#include <QJSEngine>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(CarddavGui)

CarddavGui::CarddavGui(QObject *parent) : QObject(parent) {
    Thread::mustBeInMainThread(log().arg(u"CarddavGui::CarddavGui(QObject*)"_s));
    // Waits for the lambda, so m_core is set before QML can read the core property, which is
    // constant and signals no later change.
    runInModelThreadSync([this]() {
        Thread::mustBeInTavrelThread(log().arg(u"CarddavGui::CarddavGui(QObject*)::<lambda()>"_s));
        m_core = CarddavCore::create(nullptr);
    });
}

CarddavGui::CarddavGui(QSharedPointer<CarddavCore> core) : m_core(std::move(core)) {
    QJSEngine::setObjectOwnership(this, QJSEngine::JavaScriptOwnership);
    if (QThread *gui = Thread::getApplicationThread(); gui && Thread::isInTavrelThread())
        moveToThread(gui);
}

CarddavGui::~CarddavGui() {
    Thread::mustBeInMainThread(u"~"_s + getClassName());
}
