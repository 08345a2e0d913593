#include "Notifier.h"

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(Notifier)

Notifier::Notifier(QObject *parent) : QObject(parent) {}

void Notifier::notifyReceivedCall(const std::shared_ptr<tavrel::Call> &call) {
    if (call)
        qInfo().noquote() << log().arg(u"incoming call: no notification yet (placeholder notifier)"_s);
}

void Notifier::notifyReceivedMessages(const std::shared_ptr<tavrel::ChatRoom> &,
                                      const std::list<std::shared_ptr<tavrel::ChatMessage>> &messages) {
    qInfo().noquote() << log().arg(u"%1 message(s): no notification yet (placeholder notifier)"_s.arg(messages.size()));
}
