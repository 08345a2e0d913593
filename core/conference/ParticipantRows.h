// The rows of a participant list: one QML handle per row, rebuilt as a whole; GUI thread.
#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QPointer>

// The rows' objects are handed to QML as "$modelData". Handles the list made itself (owned)
// die with the next rebuild; borrowed ones (the conference's own device handles) are only
// referred to.
class ParticipantRows : public QAbstractListModel {
    Q_OBJECT

public:
    static constexpr int ModelDataRole = Qt::UserRole + 1;

    explicit ParticipantRows(QObject *parent = nullptr);
    ~ParticipantRows() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QObject *rowAt(int row) const;

protected:
    // Replaces every row in one model reset; owned handles get this list as parent.
    void setRows(const QList<QObject *> &rows, bool owned);
    void appendRow(QObject *ownedRow);

private:
    QList<QPointer<QObject>> m_rows;
    QList<QPointer<QObject>> m_owned;
};
