#pragma once

#include "modules/cidade/cidade_dto.h"

// The city's way to the centralised base (endpoint "cidades"); answers with the server's copy.
class ICidadeSincService {
public:
    virtual ~ICidadeSincService() = default;
    virtual CidadeDto post(const CidadeDto& cidade) = 0;
    virtual CidadeDto put(const CidadeDto& cidade) = 0;
};
