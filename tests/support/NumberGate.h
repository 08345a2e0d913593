#pragma once
// A pre-dial gate for screen tests that decides by the number judged: a table of number to
// decision, Allow otherwise. Read from the SDK thread as well.
#include "tool/predial/PreDialGate.h"

#include <QMap>
#include <QMutex>
#include <QString>

class NumberGate : public PreDialGate {
public:
    Decision decide(const QString &text) const override {
        QMutexLocker lock(&m_mutex);
        for (auto it = m_rules.cbegin(); it != m_rules.cend(); ++it)
            if (text.contains(it.key()))
                return it.value();
        return Decision::Allow;
    }
    void setRules(const QMap<QString, Decision> &rules) {
        QMutexLocker lock(&m_mutex);
        m_rules = rules;
    }

private:
    mutable QMutex m_mutex;
    QMap<QString, Decision> m_rules;
};
