// A pre-dial gate whose decision the test sets; read from the SDK thread.
#pragma once

#include "tool/predial/PreDialGate.h"

#include <QMetaType>
#include <atomic>

class ScriptedGate : public PreDialGate {
public:
    Decision decide(const QString &) const override { return decision.load(); }
    std::atomic<Decision> decision{Decision::Allow};
};

Q_DECLARE_METATYPE(PreDialGate::Decision)
