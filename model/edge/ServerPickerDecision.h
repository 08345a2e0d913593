// The open question of one sign-in, which edge it shall use; plain data, SDK thread.
#pragma once

#include <QString>

#include <functional>

class ServerPickerPolicy;

// Answers at once when the policy can, waits for a running scan, or offers the fastest edge in
// place of an unreachable pinned one until the user accepts or dismisses the offer.
class ServerPickerDecision {
public:
    // Called with the chosen edge code; empty when no edge was chosen.
    using Callback = std::function<void(const QString &code)>;

    // False, and nothing changes, while a decision is pending. May call the callback before
    // it returns.
    bool begin(const ServerPickerPolicy &policy, Callback callback);
    void scanFinished(const ServerPickerPolicy &policy);
    void accept(const ServerPickerPolicy &policy, quint64 generation);
    void dismiss(quint64 generation);
    void cancel() { finish(QString()); }
    void finish(const QString &code);

    bool pending() const { return bool(m_callback); }
    QString offer() const { return m_offer; }
    quint64 generation() const { return m_generation; }

private:
    Callback m_callback;
    QString m_offer;
    quint64 m_generation = 0;
};
