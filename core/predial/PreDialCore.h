// The pre-dial card: what the platform knows about the number being dialled; GUI thread.
#pragma once

#include "core/predial/IPreDialFetcher.h"
#include "core/predial/PreDialGate.h"

#include <QObject>
#include <QSet>
#include <QVariantMap>
#include <memory>

// PLACEHOLDER of the call-centre agent features' pre-dial panel object: the card shows the raw
// context of a number, fetched once per session and kept in the gate's cache; the per-field
// texts and display states come with those features.
class PreDialCore : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString number READ number NOTIFY cardChanged)
    Q_PROPERTY(QVariantMap context READ context NOTIFY cardChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)

public:
    PreDialCore(std::shared_ptr<PreDialGate> gate, IPreDialFetcher *fetcher, QObject *parent = nullptr);

    QString number() const { return m_number; }
    QVariantMap context() const { return m_context; }
    bool loading() const { return m_loading; }
    std::shared_ptr<PreDialGate> gate() const { return m_gate; }
    IPreDialFetcher *fetcher() const { return m_fetcher; }

    // Shows the number's context: from the cache while fresh, else fetched (the card is cleared
    // meanwhile). A number without digits clears the card.
    Q_INVOKABLE void showNumber(const QString &number);
    // The remote address of the current outgoing call: its user part is the number.
    Q_INVOKABLE void showAddress(const QString &address);
    // PLACEHOLDER of the agent features' typed-number feed: shows the number at once.
    Q_INVOKABLE void setTypedNumber(const QString &raw);
    // PLACEHOLDER of the agent features' background fetch of a stored address: does nothing.
    Q_INVOKABLE void prefetchAddress(const QString &address);
    // The gate's answer for the number ("allow", "confirm", "block-dnc", "block-hours").
    Q_INVOKABLE QString gateFor(const QString &number) const;
    // PLACEHOLDER of the agent features' address gate: the gate's answer for the phone number
    // of a stored call address (PreDialGate::numberInAddress); "allow" without asking for an
    // address that holds none (a SIP user name). It shows nothing on the card.
    Q_INVOKABLE QString gateForAddress(const QString &address) const;
    // The platform session changed: what was fetched under the previous one is forgotten, the
    // gate's cache and the card are cleared.
    void resetSession();

signals:
    void cardChanged();
    void loadingChanged();

private:
    void setCard(const QString &number, const QVariantMap &context);
    void setLoading(bool loading);

    std::shared_ptr<PreDialGate> m_gate;
    IPreDialFetcher *m_fetcher;
    QString m_number;
    QVariantMap m_context;
    bool m_loading = false;
    quint64 m_generation = 0;
};
