// The meetings as the meeting screens show them: sorted by start, past, empty and unmatched
// meetings hidden, today's placeholder among them, paged; GUI thread.
#pragma once

#include "core/conference/ConferenceInfoGui.h"
#include "core/conference/ConferenceInfoList.h"
#include "tool/list/LimitProxy.h"
#include "tool/list/SortFilterProxy.h"
#include "tool/thread/AbstractObject.h"

#include <QSharedPointer>

// Creatable from QML; every proxy shares the application's one ConferenceInfoList (the first
// one makes it). The search text matches a meeting's subject or one of its participants'
// display names, ignoring case.
class ConferenceInfoProxy : public LimitProxy, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT
    Q_PROPERTY(bool haveCurrentDate READ haveCurrentDate NOTIFY haveCurrentDateChanged)
    Q_PROPERTY(bool accountConnected READ getAccountConnected NOTIFY accountConnectedChanged)

public:
    enum ConferenceInfoFiltering { None = 0, Future = 1 };
    Q_ENUM(ConferenceInfoFiltering)

    class SortFilterList : public SortFilterProxy {
    public:
        SortFilterList(QAbstractItemModel *list, Qt::SortOrder order);

    protected:
        bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
        bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;
    };

    explicit ConferenceInfoProxy(QObject *parent = nullptr);
    ~ConferenceInfoProxy() override;

    bool haveCurrentDate() const;
    bool getAccountConnected() const;

    Q_INVOKABLE void clear();
    Q_INVOKABLE void invalidate();
    Q_INVOKABLE ConferenceInfoGui *getCurrentDateConfInfo(bool enableCancelledConference = false);
    // The row under which the view shows the meeting (today's for null), raising the display
    // limit until it is within; -1 when the meeting is not shown.
    Q_INVOKABLE int loadUntil(ConferenceInfoGui *confInfo);
    int loadUntil(const QSharedPointer<ConferenceInfoCore> &data);

    // The search rule: the subject, or a participant's display name, holds the text.
    static bool matchesSearch(const ConferenceInfoCore &meeting, const QString &text);

signals:
    void haveCurrentDateChanged();
    void conferenceInfoCreated(ConferenceInfoGui *confInfo);
    void conferenceInfoUpdated(ConferenceInfoGui *confInfo);
    void accountConnectedChanged(bool connected);

private:
    QSharedPointer<ConferenceInfoList> m_list;
    SortFilterList *m_stage = nullptr;
};
