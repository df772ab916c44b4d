/*
 * Binds the generic cash movement repository and service to deposits. Calls go from the service
 * through the interface to the concrete repository, which adds only the descriptor and the table
 * creation.
 */
#pragma once

#include "modules/pdv/submodules/fechamento_caixa/movimento_caixa.h"

// These four lines must match the instantiations in the .cpp: a declaration without its definition
// leaves non-inline members unresolved at link time.
extern template class BaseRepositoryLocal<SuprimentoDto>;
extern template class EntityRepositoryLocal<SuprimentoDto>;
extern template class SingleTableRepositoryLocal<SuprimentoDto>;
extern template class MovimentoCaixaRepositoryLocal<SuprimentoDto>;

// Deposits, the opening float among them.
class ISuprimentoRepositoryLocal : public MovimentoCaixaRepositoryLocal<SuprimentoDto> {};

class SuprimentoRepositoryLocal final : public ISuprimentoRepositoryLocal {
public:
    SuprimentoRepositoryLocal();
    ~SuprimentoRepositoryLocal() override;
    const MovimentoCaixaTipo& tipo() const override;
    void create(Batch& batch) const override;
};

class SuprimentoService final : public MovimentoCaixaService<SuprimentoDto> {
public:
    // The default argument builds a new repository for each service; pass one in to share it or to
    // replace it.
    explicit SuprimentoService(std::shared_ptr<ISuprimentoRepositoryLocal> repository = std::make_shared<SuprimentoRepositoryLocal>())
        : MovimentoCaixaService<SuprimentoDto>(std::move(repository))
    {
    }
    // Only forwards to getByDate() under a name that fits deposits. The operator filter is off
    // unless given, and the status defaults to concluidas.
    std::vector<SuprimentoDto> getSuprimentosByDate(const std::optional<QDateTime>& inicio, const std::optional<QDateTime>& fim,
                                                    const std::optional<QString>& idDispositivo,
                                                    const std::optional<QString>& idOperador = {},
                                                    EnumStatusOperacoesFiltradas status = EnumStatusOperacoesFiltradas::concluidas) const
    {
        return getByDate(inicio, fim, idDispositivo, idOperador, status);
    }
};
