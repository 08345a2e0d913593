#include "sim/SimScript.h"

#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace sim {

int SimScript::add(const QByteArray &method, const QString &path, const SimAnswer &answer, int times,
                   bool passThrough) {
    Rule rule;
    rule.id = m_nextId++;
    rule.method = method.toUpper();
    rule.pattern = SimRequest::splitPath(path);
    rule.remaining = times;
    rule.passThrough = passThrough;
    rule.answer = answer;
    m_rules.append(rule);
    return rule.id;
}

int SimScript::delay(const QByteArray &method, const QString &path, int delayMs, int times) {
    SimAnswer wire;
    wire.delayMs = delayMs;
    return add(method, path, wire, times, true);
}

void SimScript::remove(int id) {
    m_rules.removeIf([id](const Rule &r) { return r.id == id; });
}

void SimScript::clear() { m_rules.clear(); }

int SimScript::pending() const { return int(m_rules.size()); }

bool SimScript::matches(const Rule &rule, const SimRequest &request) {
    if (rule.method != "*" && rule.method != request.method) return false;
    const QStringList &p = rule.pattern;
    const QStringList &s = request.segments;
    const bool rest = !p.isEmpty() && p.last() == u"**"_s;
    const qsizetype fixed = rest ? p.size() - 1 : p.size();
    if (rest ? s.size() < fixed : s.size() != fixed) return false;
    for (qsizetype i = 0; i < fixed; ++i)
        if (p[i] != u"*"_s && p[i] != s[i]) return false;
    return true;
}

std::optional<SimScript::Rule> SimScript::take(const SimRequest &request) {
    for (qsizetype i = 0; i < m_rules.size(); ++i) {
        Rule &rule = m_rules[i];
        if (!matches(rule, request)) continue;
        const Rule taken = rule;
        if (rule.remaining > 0 && --rule.remaining == 0) m_rules.removeAt(i);
        return taken;
    }
    return std::nullopt;
}

bool SimScript::load(const QJsonArray &rules, QString *error) {
    QList<Rule> parsed;
    int id = m_nextId;
    for (qsizetype i = 0; i < rules.size(); ++i) {
        const QJsonObject o = rules[i].toObject();
        const QString path = o.value(u"path"_s).toString();
        if (!rules[i].isObject() || !path.startsWith(u'/')) {
            if (error) *error = u"script rule %1: needs an object with a path starting with /"_s.arg(i);
            return false;
        }
        const QJsonValue answer = o.value(u"answer"_s);
        if (!answer.isUndefined() && !answer.isObject()) {
            if (error) *error = u"script rule %1: answer must be an object"_s.arg(i);
            return false;
        }
        Rule rule;
        rule.id = id++;
        rule.method = o.value(u"method"_s).toString(u"*"_s).toUpper().toLatin1();
        rule.pattern = SimRequest::splitPath(path);
        rule.remaining = o.value(u"times"_s).toInt(1);
        rule.passThrough = o.value(u"passThrough"_s).toBool(answer.isUndefined());
        rule.answer = SimAnswer::fromJson(answer.toObject());
        if (rule.remaining == 0 || rule.remaining < -1) {
            if (error) *error = u"script rule %1: times must be -1 or at least 1"_s.arg(i);
            return false;
        }
        parsed.append(rule);
    }
    m_rules.append(parsed);
    m_nextId = id;
    return true;
}

} // namespace sim
