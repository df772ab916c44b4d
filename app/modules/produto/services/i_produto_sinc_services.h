#pragma once

#include <memory>
#include <vector>

#include <QMetaType>

#include "modules/produto/dtos/prod_foto_dto.h"
#include "modules/produto/dtos/prod_grupo_dto.h"
#include "modules/produto/dtos/produto_dto.h"

struct JsonPatchDocument;

// The centralised base's endpoints of the catalogue ("produtos", "prodFotos", "grupos"); each
// gives back the server's copy.
class IProdutoSincService {
public:
    virtual ~IProdutoSincService() = default;
    virtual ProdutoDto post(const ProdutoDto& produto) = 0;
    virtual ProdutoDto put(const ProdutoDto& produto) = 0;
    virtual std::vector<ProdutoDto> updatePatch(const JsonPatchDocument& document) = 0;
};
Q_DECLARE_METATYPE(std::shared_ptr<IProdutoSincService>)

class IProdFotoSincService {
public:
    virtual ~IProdFotoSincService() = default;
    virtual ProdFotoDto post(const ProdFotoDto& foto) = 0;
    virtual ProdFotoDto put(const ProdFotoDto& foto) = 0;
};
Q_DECLARE_METATYPE(std::shared_ptr<IProdFotoSincService>)

class IGrupoSincService {
public:
    virtual ~IGrupoSincService() = default;
    virtual ProdGrupoDto post(const ProdGrupoDto& grupo) = 0;
    virtual ProdGrupoDto put(const ProdGrupoDto& grupo) = 0;
};
Q_DECLARE_METATYPE(std::shared_ptr<IGrupoSincService>)
