// The filtered QML view of the application's call list, republishing its current call and flags; GUI thread.
#pragma once

#include "tool/list/SortFilterProxy.h"
#include "tool/thread/AbstractObject.h"

#include <QPointer>

#include "core/call/CallGui.h"
class CallList;

// Made by QML with AppCpp.calls as its source model. The three links from the list are queued,
// so the proxy reports a change after the list's own direct listeners.
class CallProxy : public SortFilterProxy, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT
    Q_PROPERTY(CallGui *currentCall READ getCurrentCall WRITE setCurrentCall NOTIFY currentCallChanged)
    Q_PROPERTY(bool haveCall READ getHaveCall NOTIFY haveCallChanged)
    Q_PROPERTY(bool haveNonAdminMeeting READ getHaveNonAdminMeeting NOTIFY haveNonAdminMeetingChanged)
    Q_PROPERTY(bool showCurrentCall READ showCurrentCall WRITE setShowCurrentCall NOTIFY showCurrentCallChanged)

public:
    explicit CallProxy(QObject *parent = nullptr);
    ~CallProxy() override;

    void setSourceModel(QAbstractItemModel *sourceModel) override;

    // The same handle until the list announces another current call. The handle belongs to the
    // QML engine: once it is collected the proxy asks the list for a new one.
    CallGui *getCurrentCall();
    void setCurrentCall(CallGui *call);
    void resetCurrentCall();
    bool getHaveCall() const;
    bool getHaveNonAdminMeeting() const;
    bool showCurrentCall() const { return m_showCurrentCall; }
    void setShowCurrentCall(bool show);

signals:
    void lMergeAll();
    void currentCallChanged();
    void haveCallChanged();
    void haveNonAdminMeetingChanged();
    void showCurrentCallChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    CallList *sourceList() const;

    QPointer<CallGui> m_currentCall;
    bool m_showCurrentCall = true;
};
