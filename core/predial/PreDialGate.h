// The process-wide pre-dial gate asked before a manual dial; any thread.
#pragma once

#include <QMutex>
#include <QString>
#include <memory>

// PLACEHOLDER of the call-centre agent features: the gate that reads the cached pre-dial context
// (do-not-call list, calling hours) comes with them and replaces this class. Until then every
// number is allowed, and no gate is shared unless someone sets one.
class PreDialGate {
public:
    enum class Decision { Allow = 0, Confirm = 1, BlockDnc = 2, BlockHours = 3 };

    virtual ~PreDialGate() = default;

    // "allow", "confirm", "block-dnc", "block-hours".
    static QString decisionName(Decision decision);

    // The decision for the number from what is known now, without a network request.
    virtual Decision decide(const QString &number) const;

    // The gate every dial path asks; null when none is set. Replaced and read under a mutex.
    static std::shared_ptr<PreDialGate> shared();
    static void setShared(std::shared_ptr<PreDialGate> gate);

private:
    static QMutex s_mutex;
    static std::shared_ptr<PreDialGate> s_shared;
};
