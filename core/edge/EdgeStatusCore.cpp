/*
 * Keeps the last published state of the edge servers for QML and turns the user's choices into
 * request signals. State comes in through the update slots, which store a group of values and then
 * emit one signal for it. A choice changes nothing here: what the screen shows moves only when the
 * next update arrives.
 */
#include "EdgeStatusCore.h"

using namespace Qt::StringLiterals;

EdgeStatusCore::EdgeStatusCore(QObject *parent)
    : IEdgeStatusPort(parent), m_serverSummary(u"Automatic (fastest) · Testing…"_s) {
}

void EdgeStatusCore::chooseServer(const QString &code) {
    emit pickerRequested(u"pin"_s, code);
}

void EdgeStatusCore::chooseAutomatic() {
    emit pickerRequested(u"automatic"_s, QString());
}

void EdgeStatusCore::testAgain() {
    emit pickerRequested(u"scan"_s, QString());
}

void EdgeStatusCore::acceptFallback() {
    // Names the offer being answered: after updatePicker() with generation 7 the request carries
    // "7", so its receiver can tell it from an answer to another offer.
    emit pickerRequested(u"accept"_s, QString::number(m_offerGeneration));
}

void EdgeStatusCore::dismissFallback() {
    emit pickerRequested(u"dismiss"_s, QString::number(m_offerGeneration));
}

void EdgeStatusCore::requestSwitchEdge(const QString &name) {
    emit switchEdgeRequested(name);
}

void EdgeStatusCore::updateChoices(const QStringList &names, const QString &selected) {
    m_edgeNames = names;
    m_selectedEdgeName = selected;
    emit choicesChanged();
}

void EdgeStatusCore::update(const QString &current, bool encrypted, const QString &suggested, int suggestedMs,
                            int currentMs) {
    m_currentEdgeName = current;
    // A latency counts only with a current edge: an empty name with 40 ms, or a negative value, is
    // stored as -1.
    m_currentLatencyMs = !current.isEmpty() && currentMs >= 0 ? currentMs : -1;
    m_encrypted = encrypted;
    m_suggestedEdgeName = suggested;
    m_suggestedLatencyMs = suggestedMs;
    emit changed();
}

void EdgeStatusCore::updateSecureError(const QString &text) {
    if (text == m_secureErrorText)
        return;
    m_secureErrorText = text;
    emit changed();
}

void EdgeStatusCore::updatePicker(const QVariantList &rows, const QString &summary, bool scanning, bool callActive,
                                  const QString &fallbackOffer, quint64 offerGeneration) {
    m_serverRows = rows;
    m_serverSummary = summary;
    m_scanning = scanning;
    m_callActive = callActive;
    m_fallbackOffer = fallbackOffer;
    m_offerGeneration = offerGeneration;
    emit pickerChanged();
}
