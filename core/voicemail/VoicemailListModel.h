// The voicemail list of the voicemail page: rows given whole by the inbox, applied as row-level
// inserts, removes, moves and changes (never a reset), with caller names and masking; GUI thread.
#pragma once

#include "VoicemailInboxTypes.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QHash>
#include <QList>

namespace VoicemailInbox {

class VoicemailListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    struct Row {
        Entry entry;
        bool heard = false; // the inbox's effective heard state
    };
    enum Roles {
        VoicemailIdRole = Qt::UserRole + 1,
        DisplayTextRole,
        DialNumberRole,
        ReceivedTextRole,
        DurationTextRole,
        PreviewRole,
        HasTranscriptRole,
        HeardRole,
    };

    explicit VoicemailListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return rowCount(); }

    // After it the rows equal next position by position; ids must be unique.
    void setRows(const QList<Row> &next);
    // number: a dialable number.
    void setContactName(const QString &number, const QString &name);
    void setPrivacyMode(bool on);
    void setCountryCode(const QString &code);
    // The reference time of the received texts (invalid: the current time); always repaints.
    void setNow(const QDateTime &now);
    void setHeard(const QString &id, bool heard);
    void allChanged();
    int indexOf(const QString &id) const;
    // Valid until the next change of the model; null when no row has the id.
    const Row *row(const QString &id) const;
    QString displayText(const Entry &entry) const;
    QString receivedText(const Entry &entry) const;
    static bool sameRow(const Row &a, const Row &b);

signals:
    void countChanged();

private:
    void updateRow(int index, const Row &next);

    QList<Row> m_rows;
    QHash<QString, QString> m_contactNames;
    bool m_privacyMode = false;
    QString m_countryCode;
    QDateTime m_now;
};

} // namespace VoicemailInbox
