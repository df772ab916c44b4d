#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QStringList>
#include <qcoro/qcorotask.h>

#include "modules/administrativo/config_mesas_comandas/dtos/config_mesas_comandas_dto.h"
#include "modules/mesas_comandas/dtos/mesa_comanda_dto.h"
#include "modules/ordem_pagamento/dtos/ordem_pagamento_config_pos_dto.h"
#include "modules/pdv/submodules/venda/dtos/venda_dto.h"

class IMesaComandaRepository;
class IMesaConfigSincConsulta;
class IOrdemPagamentoApiService;
class IVendaService;
class IVendaSincConsulta;
class MesaComandaStore;
class MesaConfigRepositoryLocal;
class MesaConfigService;
class VendaAtendimentoService;
class VendaAtendimentoStore;
class VendaRepositoryLocal;
class VendaStore;

// What the bill closing asks the operator, in the order it may ask.
struct PerguntasFechamento {
    // Reopening: given the sale, yes or no.
    std::function<QCoro::Task<bool>(const VendaDto&)> confirmarReabertura;
    // Closing: yes or no.
    std::function<QCoro::Task<bool>()> confirmarFechamento;
    // Closing with linked terminals: one of them (or the "IGNORAR" record), or none to stop.
    std::function<QCoro::Task<std::optional<OrdemPagamentoConfigPosDto>>(const std::vector<OrdemPagamentoConfigPosDto>&)> escolherTerminal;
    std::function<QCoro::Task<void>(const VendaOrdemPagamentoDto&)> onOrdemPagamentoCompleted;
};

// What the centralised base holds newer than this device, after a stale-version answer.
struct VersoesAtualizadas {
    std::optional<VendaAtendimentoDto> atendimento;
    std::optional<MesaConfigDto> mesa;
    std::optional<VendaDto> venda;
};

// The service behind the tables-and-tabs grid: the cards in the mode the settings ask for, the
// bill closing, and the guard that refuses to act on a table or sale another device changed.
class MesaComandaService {
public:
    struct Dependencias {
        std::shared_ptr<IMesaComandaRepository> repository;
        // The tables-and-tabs settings held by the global state.
        std::function<std::optional<ConfigMesasComandasDto>()> configMesasComandas;
        std::shared_ptr<VendaRepositoryLocal> vendaRepository;
        std::shared_ptr<IVendaService> vendaService;
        std::shared_ptr<MesaConfigService> mesaConfigService;
        std::shared_ptr<MesaConfigRepositoryLocal> mesaConfigRepository;
        std::shared_ptr<VendaAtendimentoService> vendaAtendimentoService;
        std::shared_ptr<IOrdemPagamentoApiService> ordemPagamentoApi;
        // The terminals linked for payment orders; the stored ones when not given.
        std::function<std::vector<OrdemPagamentoConfigPosDto>()> terminais;
        // None: reads after a stale answer are refused while the base is active.
        std::shared_ptr<IVendaSincConsulta> vendaSinc;
        std::shared_ptr<IMesaConfigSincConsulta> mesaConfigSinc;
    };
    explicit MesaComandaService(Dependencias dependencias);
    virtual ~MesaComandaService() = default;

    virtual std::vector<MesaComandaDto> load();
    // The card of one open attendance, or nothing when it is not open.
    virtual std::optional<MesaComandaDto> getById(const QString& idAtendimento);
    // No ids, no cards: an empty list is not "every card".
    virtual std::vector<MesaComandaDto> getByIds(const QStringList& idsAtendimento);
    std::optional<VendaDto> getVendaById(const QString& idVenda);
    // Saved through the table service, which raises the version and tells the base.
    MesaConfigDto atualizarMesa(const MesaConfigDto& mesa);

    // The record carries the wanted closing flag. None: the operator stopped, nothing stored.
    QCoro::Task<std::optional<VendaAtendimentoDto>> updateEmFechamento(VendaAtendimentoDto record, PerguntasFechamento perguntas);

    // True when the base is off or agrees that the versions held here are current; false on
    // its "locked" answer (423). Any other failure passes on: the guarded action never runs.
    bool validarVersoesCloud(const std::optional<VendaAtendimentoDto>& atendimento, const std::optional<MesaConfigDto>& mesa,
                             const std::optional<VendaDto>& venda);
    // Fetches and stores the newer records; what was given stays where nothing came back.
    VersoesAtualizadas buscarVersoesAtualizadasCloud(const std::optional<VendaAtendimentoDto>& atendimento,
                                                     const std::optional<MesaConfigDto>& mesa, const std::optional<VendaDto>& venda);
    // The stores given are refreshed in place with newer versions; refuses a table blocked or a
    // sale finished or deleted by another device once the newer data is stored.
    QCoro::Task<void> validarComCloud(std::shared_ptr<MesaComandaStore> entrada, std::shared_ptr<VendaAtendimentoStore> atendimento = nullptr,
                                      std::shared_ptr<VendaStore> venda = nullptr);

private:
    // Refuses missing or disabled settings; true in tables mode.
    bool modoMesas() const;
    std::vector<MesaComandaDto> consultar(const QStringList& idsAtendimento);
    IVendaSincConsulta& vendaSinc() const;
    IMesaConfigSincConsulta& mesaConfigSinc() const;
    // Stores an open sale of a table or tab fetched from the base, over the local row if any.
    void guardarVendaAberta(VendaDto& venda);
    // Saves the sale with the new order; a failed save cancels that order on the terminal first.
    VendaDto salvarComOrdem(VendaDto venda, const VendaOrdemPagamentoDto& ordem);

    Dependencias d_;
};
using IMesaComandaService = MesaComandaService;
