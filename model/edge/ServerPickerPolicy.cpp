#include "ServerPickerPolicy.h"

#include <QRegularExpression>
#include <QVariantMap>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

bool ServerPickerPolicy::eligible(const Edge &edge) {
    return edge.enabled && !edge.host.isEmpty() && edge.port != 0 && !edge.validPins().isEmpty();
}

const Edge *ServerPickerPolicy::find(const QString &code) const {
    for (const Edge &edge : m_edges)
        if (edge.code == code)
            return &edge;
    return nullptr;
}

void ServerPickerPolicy::setEdges(const QList<Edge> &edges) {
    m_edges = edges;
    m_results.clear();
    m_scanning = false;
}

void ServerPickerPolicy::beginScan() {
    m_results.clear();
    m_scanning = true;
}

void ServerPickerPolicy::record(const QString &code, int latencyMs) {
    if (find(code))
        m_results.insert(code, latencyMs < 0 ? -1 : latencyMs);
}

void ServerPickerPolicy::finishScan() {
    for (const Edge &edge : std::as_const(m_edges))
        if (!m_results.contains(edge.code))
            m_results.insert(edge.code, -1);
    m_scanning = false;
}

void ServerPickerPolicy::restore(const QString &mode, const QString &code) {
    m_manual = mode == u"manual"_s;
    m_pinnedCode = m_manual ? code : QString();
}

void ServerPickerPolicy::automatic() {
    m_manual = false;
    m_pinnedCode.clear();
}

bool ServerPickerPolicy::pin(const QString &code) {
    for (const Edge &edge : std::as_const(m_edges)) {
        if (edge.code == code && eligible(edge)) {
            m_manual = true;
            m_pinnedCode = code;
            return true;
        }
    }
    return false;
}

void ServerPickerPolicy::persist(const Writer &writer) {
    const bool saved = writer && writer(m_manual ? u"manual"_s : u"automatic"_s, m_pinnedCode);
    m_saveError = saved ? QString() : u"Server choice could not be saved."_s;
}

QString ServerPickerPolicy::fastestCode() const {
    int best = std::numeric_limits<int>::max();
    QString code;
    for (const Edge &edge : m_edges) {
        const int latency = latencyOf(edge.code);
        if (eligible(edge) && latency >= 0 && latency < best) {
            best = latency;
            code = edge.code;
        }
    }
    return code;
}

QString ServerPickerPolicy::selectionCode() const {
    if (!m_manual)
        return fastestCode();
    const Edge *edge = nullptr;
    for (const Edge &e : m_edges)
        if (e.code == m_pinnedCode && eligible(e)) {
            edge = &e;
            break;
        }
    return edge && latencyOf(edge->code) >= 0 ? m_pinnedCode : QString();
}

QString ServerPickerPolicy::fallbackCode() const {
    if (!m_manual || m_scanning || !selectionCode().isEmpty())
        return {};
    return fastestCode();
}

QString ServerPickerPolicy::city(const QString &edgeName) {
    static const QRegularExpression letterSuffix(u" [A-Z]$"_s);
    static const QRegularExpression placeName(u"^[\\p{L}]+(?:[ '\\x{2019}-][\\p{L}]+)*$"_s);
    QString rest = edgeName.trimmed();
    rest.remove(letterSuffix);
    if (rest.size() > 60 || !placeName.match(rest).hasMatch())
        return u"Server unavailable"_s;
    return rest;
}

QString ServerPickerPolicy::description(const QString &code) const {
    const Edge *edge = find(code);
    if (!edge)
        return u"Server unavailable"_s;
    QString status;
    if (!m_results.contains(code) && m_scanning)
        status = u"Testing…"_s;
    else if (latencyOf(code) < 0)
        status = u"Unreachable"_s;
    else
        status = u"%1 ms"_s.arg(latencyOf(code));
    return city(edge->name) + u" · "_s + status;
}

QString ServerPickerPolicy::summary() const {
    if (m_manual)
        return description(m_pinnedCode);
    const QString fastest = fastestCode();
    if (!fastest.isEmpty())
        return u"Automatic: "_s + description(fastest);
    return u"Automatic (fastest) · "_s + (m_scanning ? u"Testing…"_s : u"Server unavailable"_s);
}

QVariantList ServerPickerPolicy::rows() const {
    QList<Edge> sorted = m_edges;
    std::stable_sort(sorted.begin(), sorted.end(), [this](const Edge &a, const Edge &b) {
        const int la = latencyOf(a.code);
        const int lb = latencyOf(b.code);
        return la >= 0 && (lb < 0 || la < lb);
    });
    const QString fastest = fastestCode();
    QVariantList rows;
    for (const Edge &edge : sorted) {
        const int latency = latencyOf(edge.code);
        QString state;
        if (m_scanning && !m_results.contains(edge.code))
            state = u"testing"_s;
        else
            state = latency >= 0 ? u"reachable"_s : u"unreachable"_s;
        QString quality;
        if (state == u"testing"_s)
            quality = u"neutral"_s;
        else if (latency < 0 || latency > 200)
            quality = u"red"_s;
        else
            quality = latency < 80 ? u"green"_s : u"amber"_s;
        rows << QVariantMap{{u"code"_s, edge.code},
                            {u"city"_s, city(edge.name)},
                            {u"ping"_s, latency},
                            {u"state"_s, state},
                            {u"quality"_s, quality},
                            {u"eligible"_s, eligible(edge)},
                            {u"selected"_s, m_manual && edge.code == m_pinnedCode},
                            {u"fastest"_s, !fastest.isEmpty() && fastest == edge.code}};
    }
    return rows;
}
