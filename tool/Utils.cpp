#include "Utils.h"

#include "tool/constants/Constants.h"

#include <cstring>

void Utils::deleteLaterDeleter(QObject *object) {
    if (object)
        object->deleteLater();
}

std::string Utils::appStringToCoreString(const QString &text) {
    if (std::strcmp(Constants::TavrelLocaleEncoding, "UTF-8") == 0)
        return text.toStdString();
    return text.toLocal8Bit().toStdString();
}

QString Utils::coreStringToAppString(const std::string &text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}
