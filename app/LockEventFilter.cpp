/*
 * Reads no argument and writes no result, so each event passes on unfiltered.
 */
#include "LockEventFilter.h"

LockEventFilter::LockEventFilter(QObject *parent) : QObject(parent), QAbstractNativeEventFilter() {
}

bool LockEventFilter::nativeEventFilter(const QByteArray &, void *, qintptr *) {
    return false;
}
