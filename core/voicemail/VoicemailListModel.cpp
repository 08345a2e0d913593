/*
 * Presents the voicemail rows to the view and turns each new list into small row changes instead
 * of a model reset, so views can keep their selection and scroll position. Texts are computed on
 * request from the stored entry together with the contact names, country code, privacy mode and
 * clock held here. A setter that changes one of these therefore only has to signal dataChanged for
 * the rows it affects. Rows are identified by message id, which must be unique in the list given
 * to setRows.
 */
#include "VoicemailListModel.h"

#include "tool/number/RemotePartyFormatter.h"
#include "tool/privacy/PrivacyPolicy.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace VoicemailInbox {

VoicemailListModel::VoicemailListModel(QObject *parent) : QAbstractListModel(parent) {
}

int VoicemailListModel::rowCount(const QModelIndex &parent) const {
    // A flat list: rows have no children, so a valid parent has none to report.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant VoicemailListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.model() != this || index.row() < 0 || index.row() >= m_rows.size() ||
        index.column() != 0)
        return QVariant();
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case DisplayTextRole:
        return displayText(row.entry);
    case VoicemailIdRole:
        return row.entry.id;
    case DialNumberRole:
        return dialableNumber(row.entry.caller);
    case ReceivedTextRole:
        return receivedText(row.entry);
    case DurationTextRole:
        return durationText(row.entry.durationSeconds);
    case PreviewRole:
        return previewLine(row.entry.transcript);
    case HasTranscriptRole:
        return row.entry.hasTranscript();
    case HeardRole:
        // Read from the row, not from entry.heard, so the shown mark can differ from what the
        // entry carries.
        return row.heard;
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> VoicemailListModel::roleNames() const {
    return {{VoicemailIdRole, "voicemailId"},   {DisplayTextRole, "displayText"},
            {DialNumberRole, "dialNumber"},     {ReceivedTextRole, "receivedText"},
            {DurationTextRole, "durationText"}, {PreviewRole, "preview"},
            {HasTranscriptRole, "hasTranscript"}, {HeardRole, "heard"}};
}

// Names are looked up by dialable number, so different spellings of one number can share a name.
// Masking comes last and thus covers names and numbers alike.
QString VoicemailListModel::displayText(const Entry &entry) const {
    const QString name = m_contactNames.value(dialableNumber(entry.caller));
    const QString text = name.isEmpty()
                             ? displayNumber(entry.caller, m_countryCode)
                             : RemotePartyFormatter::presentParty(entry.caller, name, QString(), QString(), m_countryCode)
                                   .primaryText;
    return PrivacyPolicy::maskDisplay(text, m_privacyMode);
}

// Until setNow has given a valid time, the system clock decides what counts as today.
QString VoicemailListModel::receivedText(const Entry &entry) const {
    return VoicemailInbox::receivedText(entry.receivedAt, m_now.isValid() ? m_now : QDateTime::currentDateTime(),
                                        QLocale());
}

// Compares what the roles show; the id is left out because setRows has already matched it. Two
// unknown times count as equal, otherwise undated rows would be signalled on each refresh.
bool VoicemailListModel::sameRow(const Row &a, const Row &b) {
    const bool sameTime = (!a.entry.receivedAt.isValid() && !b.entry.receivedAt.isValid()) ||
                          (a.entry.receivedAt.isValid() && b.entry.receivedAt.isValid() &&
                           a.entry.receivedAt.toMSecsSinceEpoch() == b.entry.receivedAt.toMSecsSinceEpoch());
    return a.heard == b.heard && a.entry.caller == b.entry.caller && sameTime &&
           a.entry.durationSeconds == b.entry.durationSeconds && a.entry.transcript == b.entry.transcript;
}

void VoicemailListModel::updateRow(int index, const Row &next) {
    if (sameRow(m_rows.at(index), next))
        return;
    m_rows[index] = next;
    const QModelIndex at = this->index(index);
    // The empty role list tells views that any role may have changed.
    emit dataChanged(at, at, {});
}

// First removes rows that are gone, then walks the new list so that after step k rows 0 to k match
// it. With A B C and the new list D A C, B is removed, D is inserted at 0, and A and C are found
// in place. Each change to m_rows sits between its begin and end call, as Qt requires.
void VoicemailListModel::setRows(const QList<Row> &next) {
    const qsizetype before = m_rows.size();
    QSet<QString> ids;
    ids.reserve(next.size());
    for (const Row &row : next)
        ids.insert(row.entry.id);
    // Runs from the end so that a removal does not shift the rows still to be checked.
    for (qsizetype i = m_rows.size() - 1; i >= 0; --i) {
        if (ids.contains(m_rows.at(i).entry.id))
            continue;
        beginRemoveRows(QModelIndex(), int(i), int(i));
        m_rows.removeAt(i);
        endRemoveRows();
    }
    for (qsizetype k = 0; k < next.size(); ++k) {
        const QString &id = next.at(k).entry.id;
        if (k < m_rows.size() && m_rows.at(k).entry.id == id) {
            updateRow(int(k), next.at(k));
            continue;
        }
        qsizetype found = -1;
        // Earlier rows are already final and row k has just been compared, so the search starts
        // after it. The source thus lies below the target, which keeps the move valid for
        // beginMoveRows.
        for (qsizetype j = k + 1; j < m_rows.size(); ++j) {
            if (m_rows.at(j).entry.id == id) {
                found = j;
                break;
            }
        }
        if (found >= 0) {
            beginMoveRows(QModelIndex(), int(found), int(found), QModelIndex(), int(k));
            m_rows.move(found, k);
            endMoveRows();
            // A moved row may have new content too, which the move alone does not signal.
            updateRow(int(k), next.at(k));
            continue;
        }
        beginInsertRows(QModelIndex(), int(k), int(k));
        m_rows.insert(k, next.at(k));
        endInsertRows();
    }
    // Compares only the totals: one removal and one insertion leave the count unchanged and emit
    // nothing.
    if (m_rows.size() != before)
        emit countChanged();
}

// The number must be in the form dialableNumber gives, or no row matches. An empty name replaces a
// known one and brings the number back; for a number without a name it changes nothing.
void VoicemailListModel::setContactName(const QString &number, const QString &name) {
    if (number.isEmpty() || m_contactNames.value(number) == name)
        return;
    m_contactNames.insert(number, name);
    for (int i = 0; i < m_rows.size(); ++i) {
        if (dialableNumber(m_rows.at(i).entry.caller) != number)
            continue;
        const QModelIndex at = index(i);
        emit dataChanged(at, at, {DisplayTextRole, Qt::DisplayRole});
    }
}

void VoicemailListModel::setPrivacyMode(bool on) {
    if (on == m_privacyMode)
        return;
    m_privacyMode = on;
    allChanged();
}

void VoicemailListModel::setCountryCode(const QString &code) {
    if (code == m_countryCode)
        return;
    m_countryCode = code;
    allChanged();
}

void VoicemailListModel::setNow(const QDateTime &now) {
    m_now = now;
    allChanged();
}

// Changes only the row's shown mark and leaves entry.heard as it was; an unknown id is ignored.
void VoicemailListModel::setHeard(const QString &id, bool heard) {
    const int at = indexOf(id);
    if (at < 0 || m_rows.at(at).heard == heard)
        return;
    m_rows[at].heard = heard;
    emit dataChanged(index(at), index(at), {HeardRole});
}

void VoicemailListModel::allChanged() {
    // Without rows there is no valid index range to signal.
    if (m_rows.isEmpty())
        return;
    emit dataChanged(index(0), index(int(m_rows.size()) - 1), {});
}

int VoicemailListModel::indexOf(const QString &id) const {
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i).entry.id == id)
            return i;
    return -1;
}

// The pointer leads into m_rows, so use it at once and do not keep it across a change of the rows.
const VoicemailListModel::Row *VoicemailListModel::row(const QString &id) const {
    const int at = indexOf(id);
    return at < 0 ? nullptr : &m_rows.at(at);
}

} // namespace VoicemailInbox
