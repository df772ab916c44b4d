#pragma once

#include "modules/busca_preco/dtos/busca_preco_dtos.h"
#include "modules/pesavio/dtos/pesavio_dtos.h"

// The companion apps' records' way to the cloud ("BuscaPrecoVinculacao", "PesavioVinculacao",
// "BuscaPrecoConfig", "PesavioConfig"); the synchronisation binds them. Each answers the record as stored there.
class IBuscaPrecoVinculacaoSincService {
public:
    virtual ~IBuscaPrecoVinculacaoSincService() = default;
    virtual BuscaPrecoVinculacaoDto post(const BuscaPrecoVinculacaoDto& r) = 0;
    virtual BuscaPrecoVinculacaoDto put(const BuscaPrecoVinculacaoDto& r) = 0;
};

class IPesavioVinculacaoSincService {
public:
    virtual ~IPesavioVinculacaoSincService() = default;
    virtual PesavioVinculacaoDto post(const PesavioVinculacaoDto& r) = 0;
    virtual PesavioVinculacaoDto put(const PesavioVinculacaoDto& r) = 0;
};

class IBuscaPrecoConfigSincService {
public:
    virtual ~IBuscaPrecoConfigSincService() = default;
    virtual BuscaPrecoConfigDto post(const BuscaPrecoConfigDto& r) = 0;
    virtual BuscaPrecoConfigDto put(const BuscaPrecoConfigDto& r) = 0;
};

// The weighing app's settings travel with their products.
class IPesavioConfigSincService {
public:
    virtual ~IPesavioConfigSincService() = default;
    virtual PesavioConfigDto post(const PesavioConfigDto& r) = 0;
    virtual PesavioConfigDto put(const PesavioConfigDto& r) = 0;
};
