#include "AccountCore.h"

AccountCore::AccountCore(QObject *parent) : QObject(parent) {
}
