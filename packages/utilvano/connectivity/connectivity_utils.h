#pragma once

#include <functional>

#include <QByteArray>
#include <QList>
#include <QString>

#include "utilvano/exceptions/app_exception.h"

// Raised by operations that cannot work offline when `ConnectivityUtils::isOnline` says no.
class ConnectionException : public AppException {
public:
    ConnectionException() : AppException(QStringLiteral("Sem comunicação com a internet.")) {}
};

// A name lookup that did not finish in time.
class ConnectivityTimeoutException : public AppException {
public:
    ConnectivityTimeoutException() : AppException(QStringLiteral("Tempo limite de requisição expirada.")) {}
};

// Whether this machine reaches the internet now, told by resolving public host names.
class ConnectivityUtils {
public:
    // Resolves a host into the raw bytes of its addresses; throws when the lookup fails.
    using Resolver = std::function<QList<QByteArray>(const QString& host)>;
    struct Probe {
        QString host;
        int timeoutMs;
    };

    // Blocking, at most 20 s; never fails.
    static bool isOnline();
    // Tries the next probe only when the one before timed out; any other failure is "offline".
    static bool isOnline(const QList<Probe>& probes, const Resolver& resolver);
    // True when the lookup gave an address with a non-empty raw form; throws
    // ConnectivityTimeoutException after `timeoutMs`, or the resolver's own error.
    static bool verify(const QString& host, int timeoutMs, const Resolver& resolver);
    // The system's name lookup.
    static QList<QByteArray> resolve(const QString& host);
};
