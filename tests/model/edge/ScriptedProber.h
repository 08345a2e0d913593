// A prober the test answers by hand: it records each probe and reports only when told.
#pragma once

#include "model/edge/IEdgeProber.h"

#include <QList>
#include <QString>

class ScriptedProber : public IEdgeProber {
    Q_OBJECT
public:
    struct Probe {
        Edge edge;
        int timeoutMs;
        quint64 id;
    };
    QList<Probe> inflight;
    QList<Probe> all;
    int cancels = 0;

    void probe(const Edge &e, int timeoutMs, quint64 id) override {
        inflight << Probe{e, timeoutMs, id};
        all << Probe{e, timeoutMs, id};
    }
    void cancel() override {
        ++cancels;
        inflight.clear();
    }
    // Answers the oldest probe in flight of this code.
    // By value: the caller may pass the code of a probe that this call removes.
    bool answer(QString code, int latency) {
        for (qsizetype i = 0; i < inflight.size(); ++i) {
            if (inflight[i].edge.code == code) {
                const Probe p = inflight.takeAt(i);
                emit finished(code, latency, p.id);
                return true;
            }
        }
        return false;
    }
};
