/*
 * Wraps a shared LdapCore for QML, either a new one made in the SDK thread or one handed over by
 * the caller.
 */
#include "LdapGui.h"

#include "core/directory/ModelThreadSync.h"
#include "tool/thread/Thread.h"

#include <QJSEngine>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(LdapGui)

LdapGui::LdapGui(QObject *parent) : QObject(parent) {
    Thread::mustBeInMainThread(getClassName());
    runInModelThreadSync([this]() {
        Thread::mustBeInTavrelThread(log().arg(u"LdapGui::LdapGui(QObject*)::<lambda()>"_s));
        m_core = LdapCore::create(nullptr);
    });
}

LdapGui::LdapGui(QSharedPointer<LdapCore> core) : m_core(std::move(core)) {
    QJSEngine::setObjectOwnership(this, QJSEngine::JavaScriptOwnership);
    // A handle built in the SDK thread has to be pushed to the GUI thread from there.
    if (QThread *gui = Thread::getApplicationThread(); gui && Thread::isInTavrelThread())
        moveToThread(gui);
}

LdapGui::~LdapGui() {
    Thread::mustBeInMainThread(u"~"_s + getClassName());
}
