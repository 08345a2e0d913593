// The rows shared by the address-book server lists (LDAP directories, CardDAV books): settings
// objects read whole in the SDK thread, each row read handed out as a new QML handle; GUI thread.
#pragma once

#include "model/core/CoreModel.h"
#include "tool/list/HandedOutHandles.h"
#include "tool/list/ListProxy.h"
#include "tool/thread/AbstractObject.h"
#include "tool/thread/SafeConnection.h"
#include "tool/thread/Thread.h"

#include <functional>

// ListT is the list itself (it declares the Q_OBJECT and the signal lUpdate), CoreT its row's
// settings object (with remove(): out of the SDK core) and GuiT that object's QML handle.
template <class ListT, class CoreT, class GuiT>
class DirectoryServerList : public ListProxy, public AbstractObject {
public:
    using ListProxy::ListProxy;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override {
        if (role != 0 || !index.isValid() || index.row() < 0 || index.column() < 0 || index.row() >= m_list.size())
            return QVariant();
        return QVariant::fromValue(m_handles.keep(new GuiT(m_list[index.row()].template objectCast<CoreT>())));
    }
    // Takes the row out and removes its server from the SDK core.
    using ListProxy::remove;
    void remove(int row) {
        beginRemoveRows(QModelIndex(), row, row);
        const auto core = m_list.takeAt(row).template objectCast<CoreT>();
        if (core)
            core->remove();
        endRemoveRows();
    }
    // Every listed server removed from the SDK core; the list empty at once.
    void removeAllEntries() {
        beginResetModel();
        for (auto i = m_list.size() - 1; i >= 0; --i)
            if (const auto core = m_list[i].template objectCast<CoreT>())
                core->remove();
        m_list.clear();
        endResetModel();
    }

protected:
    // Each lUpdate reloads the list whole: read gives, in the SDK thread, the objects that then
    // replace every row at once on the GUI thread.
    void reloadOnUpdate(const QSharedPointer<ListT> &self,
                        std::function<QList<QSharedPointer<CoreT>>(const std::shared_ptr<tavrel::Core> &)> read) {
        const auto coreModel = CoreModel::getInstance();
        m_modelConnection = SafeConnection<ListT, CoreModel>::create(self, coreModel);
        if (!coreModel)
            return;
        auto link = m_modelConnection;
        QObject::connect(self.data(), &ListT::lUpdate, coreModel.get(), [this, link, read]() {
            link->invokeToModel([this, link, read]() {
                Thread::mustBeInTavrelThread(getClassName());
                const QList<QSharedPointer<CoreT>> cores = read(CoreModel::getInstance()->getCore());
                link->invokeToCore([this, cores]() {
                    Thread::mustBeInMainThread(getClassName());
                    resetData<CoreT>(cores);
                });
            });
        }, Qt::DirectConnection);
    }

private:
    QSharedPointer<SafeConnection<ListT, CoreModel>> m_modelConnection;
    // Declared last: the handles go before the rows they hold.
    mutable HandedOutHandles<GuiT> m_handles;
};
