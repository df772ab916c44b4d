#pragma once

#include <memory>
#include <optional>

#include <QString>

#include "modules/pdv/submodules/venda/submodules/atendimento/dtos/venda_atendimento_dto.h"

class IVendaAtendimentoSincService;
class TaxaServicoRepositoryLocal;
class VendaAtendimentoRepository;
class VendaStore;

// Opens attendances and answers the open-attendance and identifier questions: locally first;
// only a local "none open" or "free" is put to the centralised base when it is active.
class VendaAtendimentoService {
public:
    VendaAtendimentoService(std::shared_ptr<VendaAtendimentoRepository> repository, std::shared_ptr<IVendaAtendimentoSincService> sinc,
                            std::shared_ptr<TaxaServicoRepositoryLocal> taxas);
    virtual ~VendaAtendimentoService() = default;

    // A new, unsaved attendance sale carrying every live configured fee, selected.
    std::shared_ptr<VendaStore> montarVendaComAtendimento(const std::optional<QString>& idMesa, const std::optional<QString>& idComanda,
                                                          const QString& identificador);
    bool existsAtendimentoAberto();
    bool existsAtendimentoAbertoEmMesaOuComanda();
    // The caller has set the wanted flag; the version goes up by one. With the centralised base
    // active, its answer is what is stored.
    VendaAtendimentoDto updateEmFechamento(VendaAtendimentoDto record);
    bool verificaIdentificadorDisponivelAtendimentoAvulso(const QString& identificador);

    std::shared_ptr<VendaAtendimentoRepository> repository;

private:
    IVendaAtendimentoSincService& sinc() const;

    std::shared_ptr<IVendaAtendimentoSincService> sinc_;
    std::shared_ptr<TaxaServicoRepositoryLocal> taxas_;
};
using IVendaAtendimentoService = VendaAtendimentoService;
