#include "PreDialCore.h"

#include <QPointer>

using namespace Qt::StringLiterals;

PreDialCore::PreDialCore(std::shared_ptr<PreDialGate> gate, IPreDialFetcher *fetcher, QObject *parent)
    : QObject(parent), m_gate(std::move(gate)), m_fetcher(fetcher) {
}

void PreDialCore::setCard(const QString &number, const QVariantMap &context) {
    if (number == m_number && context == m_context)
        return;
    m_number = number;
    m_context = context;
    emit cardChanged();
}

void PreDialCore::setLoading(bool loading) {
    if (loading == m_loading)
        return;
    m_loading = loading;
    emit loadingChanged();
}

void PreDialCore::showNumber(const QString &number) {
    const QString key = PreDialGate::normalize(number);
    ++m_generation;
    if (key.isEmpty()) {
        setLoading(false);
        setCard(QString(), {});
        return;
    }
    const auto cache = m_gate ? m_gate->cache() : nullptr;
    if (cache) {
        if (const auto context = cache->fresh(key)) {
            setLoading(false);
            setCard(key, context->toVariantMap());
            return;
        }
    }
    setCard(key, {});
    if (!m_fetcher)
        return;
    setLoading(true);
    const quint64 generation = m_generation;
    const QPointer<PreDialCore> self = this;
    m_fetcher->fetchContext(key, [self, generation, key, cache](bool ok, const QJsonObject &context) {
        // An answer for an earlier number, or from before a session change, is dropped.
        if (!self || generation != self->m_generation)
            return;
        self->setLoading(false);
        if (!ok)
            return;
        if (cache)
            cache->put(key, context);
        self->setCard(key, context.toVariantMap());
    });
}

void PreDialCore::showAddress(const QString &address) {
    QString user = address;
    const int colon = user.indexOf(u':');
    if (user.startsWith(u"sip"_s, Qt::CaseInsensitive) || user.startsWith(u"tel:"_s, Qt::CaseInsensitive))
        user = user.mid(colon + 1);
    user = user.section(u'@', 0, 0).section(u';', 0, 0);
    showNumber(user);
}

void PreDialCore::setTypedNumber(const QString &raw) {
    showNumber(raw);
}

void PreDialCore::prefetchAddress(const QString &address) {
    Q_UNUSED(address)
}

QString PreDialCore::gateFor(const QString &number) const {
    return PreDialGate::decisionName(m_gate ? m_gate->decide(number) : PreDialGate::Decision::Allow);
}

QString PreDialCore::gateForAddress(const QString &address) const {
    const QString number = PreDialGate::numberInAddress(address);
    return number.isEmpty() ? PreDialGate::decisionName(PreDialGate::Decision::Allow) : gateFor(number);
}

void PreDialCore::resetSession() {
    ++m_generation;
    if (m_gate && m_gate->cache())
        m_gate->cache()->clear();
    setLoading(false);
    setCard(QString(), {});
}
