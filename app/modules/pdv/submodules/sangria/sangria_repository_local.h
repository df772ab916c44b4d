#pragma once

#include "modules/pdv/submodules/fechamento_caixa/movimento_caixa.h"

// Withdrawals, stored negative.
class ISangriaRepositoryLocal : public MovimentoCaixaRepositoryLocal<SangriaDto> {};

class SangriaRepositoryLocal final : public ISangriaRepositoryLocal {
public:
    const MovimentoCaixaTipo& tipo() const override;
    void create(Batch& batch) const override;
};

class SangriaService final : public MovimentoCaixaService<SangriaDto> {
public:
    explicit SangriaService(std::shared_ptr<ISangriaRepositoryLocal> repository = std::make_shared<SangriaRepositoryLocal>())
        : MovimentoCaixaService<SangriaDto>(std::move(repository))
    {
    }
    std::vector<SangriaDto> getSangriasByDate(const std::optional<QDateTime>& inicio, const std::optional<QDateTime>& fim,
                                              const std::optional<QString>& idDispositivo,
                                              const std::optional<QString>& idOperador = {},
                                              EnumStatusOperacoesFiltradas status = EnumStatusOperacoesFiltradas::concluidas) const
    {
        return getByDate(inicio, fim, idDispositivo, idOperador, status);
    }
};
