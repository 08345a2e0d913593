// The edge list key override, linked only into tests and the demo program.
#include "EdgeListSigningKey.h"

void EdgeListSigningKey::setForTests(const QByteArray &key) {
    // A null array puts the built-in key back.
    if (key.isNull())
        s_testKey.reset();
    else
        s_testKey = key;
}
