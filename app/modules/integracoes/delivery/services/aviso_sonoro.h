#pragma once

#include "modules/delivery/dtos/enum_integrador.h"

// The new-order sound, as the services that switch an origin off reach it.
class IAvisoSonoro {
public:
    virtual ~IAvisoSonoro() = default;
    // Rings for `integrador`, once (released after a while) or until stopped.
    virtual void play(bool continuo, EnumIntegrador integrador) = 0;
    // Stops the sound of `integrador`; with `integradorDesabilitado` the origin is switched off,
    // so it stops ringing whatever else wants it.
    virtual void stop(EnumIntegrador integrador, bool integradorDesabilitado = false) = 0;
};
