/*
 * Serves delivery states as model rows, each a whole ImdnStatus. Only role 0 (Qt::DisplayRole)
 * gets an answer; another role or a row outside the list gives an empty QVariant.
 */
#include "ImdnStatusList.h"

#include "tool/thread/Thread.h"

#include <QJSEngine>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(ImdnStatusList)

QSharedPointer<ImdnStatusList> ImdnStatusList::create() {
    QSharedPointer<ImdnStatusList> list(new ImdnStatusList(), &QObject::deleteLater);
    if (QThread *gui = Thread::getApplicationThread())
        list->moveToThread(gui);
    return list;
}

ImdnStatusList::ImdnStatusList() {
    Thread::mustBeInMainThread(getClassName());
    // The shared pointer decides its lifetime, so QML's garbage collector must not.
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
}

ImdnStatusList::~ImdnStatusList() {
    Thread::mustBeInMainThread(u"~"_s + getClassName());
}

QVariant ImdnStatusList::data(const QModelIndex &index, int role) const {
    if (role != 0 || !index.isValid() || index.row() < 0 || index.column() < 0 || index.row() >= m_list.size())
        return {};
    return QVariant::fromValue(m_list.at(index.row()));
}
