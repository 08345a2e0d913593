// The QML view of a call's conference participants, newest first and the local participant last, with the admin actions; GUI thread.
#pragma once

#include "core/call/CallGui.h"
#include "core/conference/ParticipantCore.h"
#include "core/conference/ParticipantList.h"
#include "tool/list/LimitProxy.h"
#include "tool/list/SortFilterProxy.h"
#include "tool/thread/AbstractObject.h"

#include <QSharedPointer>
#include <QStringList>


// Creatable from QML; owns its list. The screens put every address to the pre-dial gate before
// they hand it to addAddress(es).
class ParticipantProxy : public LimitProxy, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT
    Q_PROPERTY(CallGui *currentCall READ getCurrentCall WRITE setCurrentCall NOTIFY currentCallChanged)
    Q_PROPERTY(bool showMe READ getShowMe WRITE setShowMe NOTIFY showMeChanged)
    // Whether the conference has admin rights to give (the admin switches are shown).
    Q_PROPERTY(bool adminRightsOffered READ adminRightsOffered NOTIFY adminRightsOfferedChanged)

public:
    class SortFilterList : public SortFilterProxy {
    public:
        SortFilterList(QAbstractItemModel *list, Qt::SortOrder order);
        bool m_showMe = true;

    protected:
        bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
        bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;
    };

    explicit ParticipantProxy(QObject *parent = nullptr);
    ~ParticipantProxy() override;

    CallGui *getCurrentCall() const;
    void setCurrentCall(CallGui *call);
    bool getShowMe() const;
    bool adminRightsOffered() const { return m_list->adminRightsOffered(); }
    void setShowMe(bool show);
    ParticipantList *getList() const { return m_list.data(); }

    Q_INVOKABLE void addAddress(const QString &address);
    Q_INVOKABLE void addAddresses(const QStringList &addresses);
    Q_INVOKABLE void removeParticipant(ParticipantCore *participant);
    Q_INVOKABLE void setParticipantAdminStatus(ParticipantCore *participant, bool status);

signals:
    void currentCallChanged();
    void showMeChanged();
    void adminRightsOfferedChanged();
    // Nobody answered the invitation of that address in time: its row is gone.
    void invitationFailed(const QString &address, const QString &reason);

private:
    QSharedPointer<ParticipantList> m_list;
    SortFilterList *m_stage = nullptr;
};
