#include "ChatGui.h"

ChatGui::ChatGui(QSharedPointer<ChatCore> core, QObject *parent) : QObject(parent), m_core(std::move(core)) {
}
