#pragma once

#include "modules/administrativo/catalogo_online/dtos/configuracao_catalogo_dto.h"

// The settings row's way to the centralised base ("ConfiguracoesCatalogo"); the synchronisation
// binds it. Each returns the record the base answered with.
class ICatalogoOnlineSincService {
public:
    virtual ~ICatalogoOnlineSincService() = default;
    virtual ConfiguracaoCatalogoDto post(const ConfiguracaoCatalogoDto& record) = 0;
    virtual ConfiguracaoCatalogoDto put(const ConfiguracaoCatalogoDto& record) = 0;
};
