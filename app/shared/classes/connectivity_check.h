#pragma once

#include <qcoro/qcorotask.h>

#include "utilvano/connectivity/connectivity_utils.h"

// The connectivity check for the UI thread: the name lookups (up to 20 s without a network) run
// on the background pool while the caller awaits.
namespace ConnectivityCheck {

QCoro::Task<bool> isOnline();
QCoro::Task<bool> isOnline(QList<ConnectivityUtils::Probe> probes, ConnectivityUtils::Resolver resolver);

}  // namespace ConnectivityCheck
