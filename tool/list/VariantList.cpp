/*
 * Exposes the rows as one array property, which is read as a copy and written as a whole.
 */
#include "VariantList.h"

DEFINE_ABSTRACT_OBJECT(VariantList)

VariantList::VariantList(QObject *parent) : AbstractListProxy<QVariant>(parent) {
}

VariantList::VariantList(const QList<QVariant> &model, QObject *parent)
    : AbstractListProxy<QVariant>(parent) {
    setModel(model);
}

VariantList::~VariantList() = default;

QList<QVariant> VariantList::getModel() const {
    return m_list;
}

void VariantList::setModel(const QList<QVariant> &model) {
    beginResetModel();
    m_list = model;
    endResetModel();
    // Sent once the reset has ended, so countChanged has already fired and handlers read the new
    // rows.
    emit modelChanged();
}

void VariantList::replace(int index, const QVariant &newValue) {
    if (index < 0 || index >= m_list.size()) return;
    m_list[index] = newValue;
}
