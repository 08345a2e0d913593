#include "EdgeTlsPinning.h"

void EdgeTlsPinning::install() {
}

bool EdgeTlsPinning::hasExpectedPeer() {
    return false;
}
