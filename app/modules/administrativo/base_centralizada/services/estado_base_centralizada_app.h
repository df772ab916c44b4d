#pragma once

#include <functional>

#include <QVariantMap>
#include <qcoro/qcorotask.h>

// What the centralised-base screens need of the global state beyond its interfaces; the root
// module binds it.
struct EstadoBaseCentralizadaApp {
    std::function<QCoro::Task<QVariantMap>()> deviceInfo;
    // The saved row into the state (store, the clients' and the triggers' contexts).
    std::function<void()> recarregarBaseCentralizada;
    std::function<void()> pararPollingCatalogo;
};
