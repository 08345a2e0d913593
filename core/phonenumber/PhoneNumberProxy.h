// The country-code picker's view of the dial plans: sorted by country, filtered by a text; GUI thread.
#pragma once

#include "tool/list/LimitProxy.h"
#include "tool/list/SortFilterProxy.h"
#include "tool/thread/AbstractObject.h"

#include <QSharedPointer>

class PhoneNumberList;

// Each proxy made in QML builds its own list, which fetches the plans anew. The list is the
// source of the sort-and-filter view, which is the source of this limited view.
class PhoneNumberProxy : public LimitProxy, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT

public:
    // Ascending by country name (UTF-16 code units, case-sensitive). The filter text, taken
    // literally and without case, must occur in the country's name or its calling code; an
    // empty text or "*" keeps every row.
    class SortFilterList : public SortFilterProxy {
    public:
        SortFilterList(QAbstractItemModel *list, Qt::SortOrder order);

    protected:
        bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
        bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;
    };

    explicit PhoneNumberProxy(QObject *parent = nullptr);
    ~PhoneNumberProxy() override;

    // The view row of the first plan in the SDK's order whose calling code is exactly the text
    // (no "+" is added or removed); -1 when there is none, it is filtered out, or the text is
    // empty.
    Q_INVOKABLE int findIndexByCountryCallingCode(const QString &countryCallingCode) const;

private:
    QSharedPointer<PhoneNumberList> m_phoneNumberList;
};
