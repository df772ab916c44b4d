#pragma once

#include <memory>

#include <QMetaType>

#include "modules/produto/dtos/prod_unidade_dto.h"

// Sends units to the centralised base (endpoint "unidades") and gives back the server's copy.
class IUnidadeSincService {
public:
    virtual ~IUnidadeSincService() = default;
    virtual ProdUnidadeDto post(const ProdUnidadeDto& unidade) = 0;
    virtual ProdUnidadeDto put(const ProdUnidadeDto& unidade) = 0;
};
