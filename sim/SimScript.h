// Scripted answers per endpoint: the next answers, delays and failures a test or a scenario
// file asks for. Lives on the simulator's thread.
#pragma once

#include "sim/SimAnswer.h"
#include "sim/SimRequest.h"

#include <QJsonArray>
#include <QList>
#include <QString>

#include <optional>

namespace sim {

class SimScript {
public:
    struct Rule {
        int id = 0;
        QByteArray method;    // "*" for any
        QStringList pattern;  // path segments; "*" matches one segment, a last "**" the rest
        int remaining = 1;    // answers left; -1 for every matching request
        bool passThrough = false; // the simulator answers, with the wire behaviour of `answer`
        SimAnswer answer;
    };

    // Queues `answer` for the next `times` requests (-1: all) that match method and path.
    // Rules are tried in the order added; returns the rule's id.
    int add(const QByteArray &method, const QString &path, const SimAnswer &answer, int times = 1,
            bool passThrough = false);
    int next(const QByteArray &method, const QString &path, const SimAnswer &answer) {
        return add(method, path, answer, 1);
    }
    int always(const QByteArray &method, const QString &path, const SimAnswer &answer) {
        return add(method, path, answer, -1);
    }
    // Delays the simulator's own answer to the next `times` matching requests.
    int delay(const QByteArray &method, const QString &path, int delayMs, int times = 1);
    void remove(int id);
    void clear();
    int pending() const;

    // The first live rule that matches; its count goes down by one.
    std::optional<Rule> take(const SimRequest &request);

    // Reads rules of the form {"method", "path", "times", "passThrough", "answer": {...}}
    // (answer as SimAnswer::fromJson). Nothing is added when one rule is malformed.
    bool load(const QJsonArray &rules, QString *error);

private:
    static bool matches(const Rule &rule, const SimRequest &request);
    QList<Rule> m_rules;
    int m_nextId = 1;
};

} // namespace sim
