#include "ConferenceInfoGui.h"

DEFINE_ABSTRACT_OBJECT(ConferenceInfoGui)

ConferenceInfoGui::ConferenceInfoGui(QObject *parent) : QObject(parent) {}

ConferenceInfoGui::~ConferenceInfoGui() = default;
