// The meetings of the default account, in the SDK's order, behind one empty row that stands for
// today; GUI thread (the SDK is read in the SDK thread through the core connection).
#pragma once

#include "core/conference/ConferenceInfoCore.h"
#include "core/conference/ConferenceInfoGui.h"
#include "tool/list/HandedOutHandles.h"
#include "tool/list/ListProxy.h"
#include "tool/thread/AbstractObject.h"
#include "tool/thread/SafeConnection.h"

#include <QDate>
#include <QSharedPointer>

#include <memory>

class AccountCore;
class CoreModel;
class SettingsModel;

namespace tavrel {
class ConferenceInfo;
}

// One per application (the first ConferenceInfoProxy makes it). Row 0 is the today placeholder
// (a null item) once a reload found a registered default account; no rows otherwise. Reloads
// run one at a time: requests made during one merge into a single further reload.
class ConferenceInfoList : public ListProxy, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT

public:
    // Deleted later; lives in the application's thread; wired.
    static QSharedPointer<ConferenceInfoList> create();
    explicit ConferenceInfoList(QObject *parent = nullptr);
    ~ConferenceInfoList() override;

    void setSelf(QSharedPointer<ConferenceInfoList> me);

    // Role 0 "$modelData": a new ConferenceInfoGui (over no meeting for the placeholder);
    // 1 "$sectionMonth", 2 "$sectionWeek".
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    bool haveCurrentDate() const { return m_haveCurrentDate; }
    void setHaveCurrentDate(bool have);
    bool getAccountConnected() const { return m_accountConnected; }
    void setAccountConnected(bool connected);
    void updateHaveCurrentDate();
    // The first meeting of today, else the placeholder's row; -1 when neither is listed.
    int getCurrentDateIndex() const;
    // The listed meeting of that address; null for an empty address or none listed.
    QSharedPointer<ConferenceInfoCore> findByUri(const QString &uri) const;
    // Today's first meeting, cancelled ones only when asked; null without a meeting today.
    QSharedPointer<ConferenceInfoCore> getCurrentDateConfInfo(bool enableCancelledConference = false) const;

    // SDK thread: the meeting when the default account organises or attends it, else null.
    static QSharedPointer<ConferenceInfoCore> build(const std::shared_ptr<tavrel::ConferenceInfo> &conferenceInfo);
    // SDK thread: appends the meeting unless one of its address is listed, it is cancelled or
    // not the account's; the comparison runs with the rows in the GUI thread.
    void addConference(const std::shared_ptr<tavrel::ConferenceInfo> &conferenceInfo);
    using ListProxy::resetData;
    void resetData(const QList<QSharedPointer<ConferenceInfoCore>> &items);
    void connectItem(const QSharedPointer<ConferenceInfoCore> &confInfo);

    // "28-30 Apr": the days of the date's week within its month, and the month.
    static QString weekText(const QDate &date);

signals:
    void lUpdate();
    void haveCurrentDateChanged();
    void accountConnectedChanged(bool connected);
    void confInfoInserted(QSharedPointer<ConferenceInfoCore> data);
    void confInfoUpdated(QSharedPointer<ConferenceInfoCore> data);
    void addCurrentDateChanged();
    void currentDateIndexChanged(int index);

private:
    void requestReload();
    void setWatchedAccount(const QSharedPointer<AccountCore> &account, bool switched);
    void setUpdating(bool updating);
    void onCurrentDateChanged();
    // GUI thread: the last step of addConference, with the rows.
    void insertUnlessListed(const QSharedPointer<ConferenceInfoCore> &confInfo);

    QSharedPointer<SafeConnection<ConferenceInfoList, CoreModel>> m_coreConnection;
    QSharedPointer<SafeConnection<ConferenceInfoList, SettingsModel>> m_settingsConnection;
    QSharedPointer<AccountCore> m_watchedAccount;
    bool m_haveCurrentDate = false;
    bool m_accountConnected = false;
    QMetaObject::Connection m_replay;
    // Handles of role 0 no QML engine took (read by C++) go with the list.
    mutable HandedOutHandles<ConferenceInfoGui> m_handles;
};
