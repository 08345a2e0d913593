#include "Utils.h"

void Utils::deleteLaterDeleter(QObject *object) {
    if (object)
        object->deleteLater();
}
