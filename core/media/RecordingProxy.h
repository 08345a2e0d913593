// The recordings page's paged, sorted and searchable view of the recordings list; GUI thread.
#pragma once

#include "core/media/RecordingList.h"
#include "tool/list/LimitProxy.h"
#include "tool/list/SortFilterProxy.h"
#include "tool/thread/AbstractObject.h"

#include <QSharedPointer>

// Created by QML; owns its list, whose first scan is under way when the proxy exists.
class RecordingProxy : public LimitProxy, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT
    Q_PROPERTY(bool loading READ getLoading NOTIFY loadingChanged)

public:
    // Newest first (same second: greater file name first); filtered on display and file name.
    class SortFilterList : public SortFilterProxy {
    public:
        SortFilterList(QAbstractItemModel *list, Qt::SortOrder order);

    protected:
        bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
        bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

    private:
        QSharedPointer<RecordingCore> coreAt(int row) const;
    };

    explicit RecordingProxy(QObject *parent = nullptr);
    ~RecordingProxy() override;

    bool getLoading() const { return m_loading; }
    RecordingList *getList() const { return m_list.data(); }
    Q_INVOKABLE void reload();
    Q_INVOKABLE void removeAll();

signals:
    void listAboutToBeReset();
    void loadingChanged();

private:
    bool m_loading = true;
    QSharedPointer<RecordingList> m_list;
};
