/*
 * Turns the settings view's calls into work on its list: emptying it, removing the shown books,
 * requesting a reload.
 */
#include "CarddavProxy.h"

DEFINE_ABSTRACT_OBJECT(CarddavProxy)

CarddavProxy::CarddavProxy(QObject *parent) : DirectoryServerProxy(&CarddavCore::getDisplayName, parent) {}

void CarddavProxy::removeAllEntries() {
    m_list->removeAllEntries();
}

void CarddavProxy::removeEntriesWithFilter() {
    for (const auto &core : takeShownRows())
        core->remove();
}

void CarddavProxy::updateView() {
    emit m_list->lUpdate();
}
