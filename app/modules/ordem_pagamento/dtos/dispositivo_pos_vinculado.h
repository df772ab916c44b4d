#pragma once

#include <QString>

// A POS device or payment app linked to the shop that can be asked to charge.
class IDispositivoPOSVinculado {
public:
    virtual ~IDispositivoPOSVinculado() = default;
    virtual QString nomeDispositivo() const = 0;
    virtual QString serialDispositivo() const = 0;
    virtual bool possuiPix() const = 0;
    // A paired device soft-deleted here; a device just announced is never deleted.
    virtual bool deletado() const = 0;
};
