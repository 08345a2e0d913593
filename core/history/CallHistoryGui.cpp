#include "CallHistoryGui.h"

CallHistoryGui::CallHistoryGui(QSharedPointer<CallHistoryCore> core, QObject *parent)
    : QObject(parent), m_core(std::move(core)) {
}
