// Test view over a list of strings: filter type 1 keeps values of at most three characters,
// the filter text keeps values containing it, values in hidden pass never (the view's own
// filtering, taken in by invalidateFilter), rows sort by their text; counts filter runs.
#pragma once

#include "tool/list/SortFilterProxy.h"

#include <QSet>

class TextSortFilterList : public SortFilterProxy {
public:
    using SortFilterProxy::SortFilterProxy;

    mutable int filterRuns = 0;
    QSet<QString> hidden;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override {
        ++filterRuns;
        const QString text = textAt(sourceModel()->index(sourceRow, 0, sourceParent));
        if (m_filterType == 1 && text.size() > 3) return false;
        if (hidden.contains(text)) return false;
        return m_filterText.isEmpty() || text.contains(m_filterText, Qt::CaseInsensitive);
    }

    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override {
        return textAt(left) < textAt(right);
    }

private:
    QString textAt(const QModelIndex &index) const {
        return sourceModel()->data(index, Qt::DisplayRole).toString();
    }
};
