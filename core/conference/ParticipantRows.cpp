/*
 * Keeps the row objects of a flat list model and hands them to QML, replacing them in one reset or
 * adding one at the end. m_rows is what the model shows; m_owned holds those of them that must be
 * deleted at the next replacement.
 */
#include "ParticipantRows.h"

#include <QQmlEngine>

ParticipantRows::ParticipantRows(QObject *parent) : QAbstractListModel(parent) {
}

ParticipantRows::~ParticipantRows() = default;

int ParticipantRows::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ParticipantRows::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size() || (role != ModelDataRole && role != Qt::DisplayRole))
        return {};
    return QVariant::fromValue(m_rows.at(index.row()).data());
}

QHash<int, QByteArray> ParticipantRows::roleNames() const {
    return {{ModelDataRole, QByteArrayLiteral("$modelData")}};
}

QObject *ParticipantRows::rowAt(int row) const {
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).data() : nullptr;
}

// Handles owned so far are deleted even when the new rows are borrowed, so the new rows must not
// repeat one of them.
void ParticipantRows::setRows(const QList<QObject *> &rows, bool owned) {
    beginResetModel();
    // Delegates of the old rows may still read them in this event: they go later.
    for (const auto &old : m_owned)
        if (old)
            old->deleteLater();
    m_owned.clear();
    m_rows.clear();
    for (QObject *row : rows) {
        if (owned) {
            row->setParent(this);
            // Keeps the QML garbage collector off an object that C++ deletes.
            QQmlEngine::setObjectOwnership(row, QQmlEngine::CppOwnership);
            m_owned << row;
        }
        m_rows << row;
    }
    endResetModel();
}

void ParticipantRows::appendRow(QObject *ownedRow) {
    // The new row's index is the size before the append: with 3 rows, first and last are both 3.
    beginInsertRows(QModelIndex(), int(m_rows.size()), int(m_rows.size()));
    ownedRow->setParent(this);
    QQmlEngine::setObjectOwnership(ownedRow, QQmlEngine::CppOwnership);
    m_owned << ownedRow;
    m_rows << ownedRow;
    endInsertRows();
}
