// Every zone of the platform's time-zone database with its row text, built once in a task of
// the global thread pool; GUI thread.
#pragma once

#include "core/timezone/TimeZoneModel.h"
#include "tool/list/ListProxy.h"
#include "tool/thread/AbstractObject.h"

#include <QSharedPointer>

#include <memory>

class TimeZoneList : public ListProxy, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT

public:
    // Deleted later; lives in the application's thread.
    static QSharedPointer<TimeZoneList> create();
    explicit TimeZoneList(QObject *parent = nullptr);
    ~TimeZoneList() override;

    // Role 0: the row text; role 1 ("$timeZoneModel"): the row's TimeZoneModel.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The row of the zone, else of the first zone with its standard offset (and its territory,
    // when it has one); 0 when none matches or the list is still empty.
    int get(const QTimeZone &zone) const;

    // "(GMT+05:30) India " and the zone's comment after " - " when it has one; the offset is the
    // standard one, with its minutes.
    static QString rowText(const TimeZoneModel &model);
    // By standard offset, then by country name.
    static bool lessThan(const TimeZoneModel &left, const TimeZoneModel &right);

private:
    struct Handoff;
    // Pool thread; reaches the list through the handoff only.
    static void initTimeZones(const std::shared_ptr<Handoff> &handoff);

    // Shared with the building task: tells it whether the list still waits for its rows.
    std::shared_ptr<Handoff> m_handoff;
};
