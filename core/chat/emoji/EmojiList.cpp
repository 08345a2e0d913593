/*
 * Serves reactions to views row by row, under the display role only, and is created and destroyed
 * in the main thread.
 */
#include "EmojiList.h"

#include "tool/thread/Thread.h"

#include <QJSEngine>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(EmojiList)

QSharedPointer<EmojiList> EmojiList::create() {
    QSharedPointer<EmojiList> list(new EmojiList(), &QObject::deleteLater);
    if (QThread *gui = Thread::getApplicationThread())
        list->moveToThread(gui);
    return list;
}

EmojiList::EmojiList() {
    Thread::mustBeInMainThread(getClassName());
    // Keeps the QML engine from garbage-collecting an object whose lifetime belongs to the shared
    // pointer from create().
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
}

EmojiList::~EmojiList() {
    Thread::mustBeInMainThread(u"~"_s + getClassName());
}

QVariant EmojiList::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= m_list.size() || role != 0)
        return {};
    return QVariant::fromValue(m_list.at(index.row()));
}
