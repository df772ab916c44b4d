/*
 * Supplies what sets withdrawals apart from the generic cash movement repository: their descriptor
 * and their table. It also holds the template instantiations that the header declares extern.
 */
#include "modules/pdv/submodules/sangria/sangria_repository_local.h"

#include "modules/pdv/submodules/sangria/sangria_schema.h"

const MovimentoCaixaTipo& SangriaRepositoryLocal::tipo() const
{
    // Static because tipo() returns a reference, which has to outlive the call.
    static const MovimentoCaixaTipo t{QStringLiteral("sangria"), TipoOperacaoFechamentoCaixaEnum::sangria, QString(),
                                      QStringLiteral("Não é possível excluir uma sangria de um caixa já fechado.")};
    return t;
}

void SangriaRepositoryLocal::create(Batch& batch) const { sangriaTable().create(batch); }

SangriaRepositoryLocal::SangriaRepositoryLocal() = default;
SangriaRepositoryLocal::~SangriaRepositoryLocal() = default;

// Each line pairs with an extern declaration in the header.
template class BaseRepositoryLocal<SangriaDto>;
template class EntityRepositoryLocal<SangriaDto>;
template class SingleTableRepositoryLocal<SangriaDto>;
template class MovimentoCaixaRepositoryLocal<SangriaDto>;
