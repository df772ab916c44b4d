/*
 * Binds the generic cash movement repository and service to withdrawals. The service works through
 * the interface, and the concrete repository adds only the descriptor and the table creation.
 */
#pragma once

#include "modules/pdv/submodules/fechamento_caixa/movimento_caixa.h"

// Keeps including files from instantiating these bases themselves; without the matching
// definitions in the .cpp, their non-inline members would be missing at link time.
extern template class BaseRepositoryLocal<SangriaDto>;
extern template class EntityRepositoryLocal<SangriaDto>;
extern template class SingleTableRepositoryLocal<SangriaDto>;
extern template class MovimentoCaixaRepositoryLocal<SangriaDto>;

// Withdrawals, stored negative.
class ISangriaRepositoryLocal : public MovimentoCaixaRepositoryLocal<SangriaDto> {};

class SangriaRepositoryLocal final : public ISangriaRepositoryLocal {
public:
    SangriaRepositoryLocal();
    ~SangriaRepositoryLocal() override;
    const MovimentoCaixaTipo& tipo() const override;
    void create(Batch& batch) const override;
};

class SangriaService final : public MovimentoCaixaService<SangriaDto> {
public:
    // Another implementation of the interface can be passed in; otherwise each service makes its
    // own repository.
    explicit SangriaService(std::shared_ptr<ISangriaRepositoryLocal> repository = std::make_shared<SangriaRepositoryLocal>())
        : MovimentoCaixaService<SangriaDto>(std::move(repository))
    {
    }
    // Takes the start before the end, the reverse of getOperacoesByPeriod(). Without a status it
    // asks for concluidas.
    std::vector<SangriaDto> getSangriasByDate(const std::optional<QDateTime>& inicio, const std::optional<QDateTime>& fim,
                                              const std::optional<QString>& idDispositivo,
                                              const std::optional<QString>& idOperador = {},
                                              EnumStatusOperacoesFiltradas status = EnumStatusOperacoesFiltradas::concluidas) const
    {
        return getByDate(inicio, fim, idDispositivo, idOperador, status);
    }
};
