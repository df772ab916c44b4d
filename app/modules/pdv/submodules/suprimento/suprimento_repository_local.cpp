/*
 * Supplies what sets deposits apart from the generic cash movement repository: their descriptor
 * and their table. It also holds the template instantiations that the header declares extern.
 */
#include "modules/pdv/submodules/suprimento/suprimento_repository_local.h"

#include "modules/pdv/submodules/suprimento/suprimento_schema.h"

const MovimentoCaixaTipo& SuprimentoRepositoryLocal::tipo() const
{
    // The message repeats the text raised by the trigger in createSuprimentoTriggers(), so change
    // both together.
    static const MovimentoCaixaTipo t{QStringLiteral("suprimento"), TipoOperacaoFechamentoCaixaEnum::suprimento, std::nullopt,
                                      QStringLiteral("Não é possível excluir um suprimento de um caixa já fechado.")};
    return t;
}

// Adds the table alone; the triggers have their own function, createSuprimentoTriggers().
void SuprimentoRepositoryLocal::create(Batch& batch) const { suprimentoTable().create(batch); }

SuprimentoRepositoryLocal::SuprimentoRepositoryLocal() = default;
SuprimentoRepositoryLocal::~SuprimentoRepositoryLocal() = default;

template class BaseRepositoryLocal<SuprimentoDto>;
template class EntityRepositoryLocal<SuprimentoDto>;
template class SingleTableRepositoryLocal<SuprimentoDto>;
template class MovimentoCaixaRepositoryLocal<SuprimentoDto>;
