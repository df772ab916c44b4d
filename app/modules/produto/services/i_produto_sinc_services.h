#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QMetaType>

#include "modules/produto/dtos/prod_foto_dto.h"
#include "modules/produto/dtos/prod_grupo_dto.h"
#include "modules/produto/dtos/produto_dto.h"

struct JsonPatchDocument;

// The centralised base's endpoints of the catalogue; each gives back the server's copy.
class IProdutoSincService {
public:
    virtual ~IProdutoSincService() = default;
    virtual ProdutoDto post(const ProdutoDto& produto) = 0;
    virtual ProdutoDto put(const ProdutoDto& produto) = 0;
    virtual std::vector<ProdutoDto> updatePatch(const JsonPatchDocument& document) = 0;
};

class IProdFotoSincService {
public:
    virtual ~IProdFotoSincService() = default;
    virtual ProdFotoDto post(const ProdFotoDto& foto) = 0;
    virtual ProdFotoDto put(const ProdFotoDto& foto) = 0;
};

class IGrupoSincService {
public:
    virtual ~IGrupoSincService() = default;
    virtual ProdGrupoDto post(const ProdGrupoDto& grupo) = 0;
    virtual ProdGrupoDto put(const ProdGrupoDto& grupo) = 0;
    // PATCH to "grupos"; the answer is not used.
    virtual void updatePatch(const JsonPatchDocument& document) = 0;
};

// "Complementos": add-on groups with their items.
class IComplementoSincService {
public:
    virtual ~IComplementoSincService() = default;
    virtual ProdComplementoDto post(const ProdComplementoDto& complemento) = 0;
    virtual ProdComplementoDto put(const ProdComplementoDto& complemento) = 0;
};

// "ComplementosItens": one add-on item, as the sale screen adds it.
class IComplementoItemSincService {
public:
    virtual ~IComplementoItemSincService() = default;
    // The server's copy, or none when the answer carried no record.
    virtual std::optional<ProdComplementoItemDto> post(const ProdComplementoItemDto& item) = 0;
    virtual std::vector<ProdComplementoItemDto> updatePatch(const JsonPatchDocument& document) = 0;
};

// "ComposicoesItens": the flavour links of multi-flavour products.
class IProdComposicaoItemSincService {
public:
    virtual ~IProdComposicaoItemSincService() = default;
    virtual ProdComposicaoItemDto post(const ProdComposicaoItemDto& item) = 0;
    virtual ProdComposicaoItemDto put(const ProdComposicaoItemDto& item) = 0;
    virtual std::vector<ProdComposicaoItemDto> updatePatch(const JsonPatchDocument& document) = 0;
};
