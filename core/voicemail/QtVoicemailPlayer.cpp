#include "QtVoicemailPlayer.h"

namespace VoicemailInbox {

QtVoicemailPlayer::QtVoicemailPlayer(QObject *parent) : IVoicemailPlayer(parent) {
}

} // namespace VoicemailInbox
