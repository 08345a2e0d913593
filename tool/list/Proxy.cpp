#include "Proxy.h"

Proxy::Proxy(QObject *parent) : QAbstractListModel(parent) {
    // Every change of the row set goes through one of these, so count is always notified.
    connect(this, &QAbstractItemModel::rowsInserted, this, &Proxy::countChanged);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &Proxy::countChanged);
    connect(this, &QAbstractItemModel::modelReset, this, &Proxy::countChanged);
}

int Proxy::getCount() const {
    return rowCount();
}

bool Proxy::remove(QObject *itemToRemove) {
    return false;
}

void Proxy::clearData() {
}
