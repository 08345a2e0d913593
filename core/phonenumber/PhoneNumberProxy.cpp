/*
 * Stacks three models for the picker: the fetched list, a view that sorts and filters it, and the
 * limited view on top. Both the filter and the sort read the PhoneNumber behind a source row
 * through numberAt(). The look-up by calling code searches the bottom list and maps its hit up to
 * the sorted view.
 */
#include "PhoneNumberProxy.h"

#include "PhoneNumber.h"
#include "PhoneNumberList.h"

#include <QRegularExpression>

DEFINE_ABSTRACT_OBJECT(PhoneNumberProxy)

namespace {
// Null when the row holds no PhoneNumber; both callers test for it.
PhoneNumber *numberAt(const QAbstractItemModel *model, const QModelIndex &index) {
    return qobject_cast<PhoneNumber *>(model->data(index, Qt::DisplayRole).value<QObject *>());
}
} // namespace

PhoneNumberProxy::SortFilterList::SortFilterList(QAbstractItemModel *list, Qt::SortOrder order)
    : SortFilterProxy(list, order) {
    setDynamicSortFilter(true);
}

bool PhoneNumberProxy::SortFilterList::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const {
    if (m_filterText.isEmpty() || m_filterText == u"*"_qs)
        return true;
    const PhoneNumber *number = numberAt(sourceModel(), sourceModel()->index(sourceRow, 0, sourceParent));
    if (!number)
        return false;
    // Escaped, so "+" or "(" is searched for as a character and cannot break the pattern. The
    // match is not anchored: "4" keeps the calling codes 49, 44 and 84.
    const QRegularExpression search(QRegularExpression::escape(m_filterText),
                                    QRegularExpression::CaseInsensitiveOption |
                                        QRegularExpression::UseUnicodePropertiesOption);
    return search.match(number->getCountry()).hasMatch() || search.match(number->getCountryCallingCode()).hasMatch();
}

bool PhoneNumberProxy::SortFilterList::lessThan(const QModelIndex &left, const QModelIndex &right) const {
    const PhoneNumber *a = numberAt(sourceModel(), left);
    const PhoneNumber *b = numberAt(sourceModel(), right);
    if (!a || !b)
        return a < b;
    return a->getCountry() < b->getCountry();
}

PhoneNumberProxy::PhoneNumberProxy(QObject *parent) : LimitProxy(parent) {
    m_phoneNumberList = PhoneNumberList::create();
    // The view is the list's child and goes with it.
    setSourceModels(new SortFilterList(m_phoneNumberList.get(), Qt::AscendingOrder));
}

PhoneNumberProxy::~PhoneNumberProxy() = default;

int PhoneNumberProxy::findIndexByCountryCallingCode(const QString &countryCallingCode) const {
    auto *view = qobject_cast<SortFilterProxy *>(sourceModel());
    auto *list = view ? qobject_cast<PhoneNumberList *>(view->sourceModel()) : nullptr;
    if (!list || countryCallingCode.isEmpty())
        return -1;
    const QList<QSharedPointer<PhoneNumber>> numbers = list->getSharedList<PhoneNumber>();
    for (int row = 0; row < numbers.size(); ++row) {
        // Plans may share a code, and the first in list order wins. Its list row is not its view
        // row: sorting may move row 3 to row 40.
        if (numbers[row] && numbers[row]->getCountryCallingCode() == countryCallingCode)
            return view->mapFromSource(list->index(row, 0)).row();
    }
    return -1;
}
