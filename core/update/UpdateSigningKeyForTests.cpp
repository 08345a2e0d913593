// The update key override, linked only into tests and the demo program.
#include "UpdateSigningKey.h"

void UpdateSigningKey::setForTests(const QByteArray &key) {
    s_testKey = key;
}
