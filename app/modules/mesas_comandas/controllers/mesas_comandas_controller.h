#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QString>
#include <qcoro/qcorotask.h>

#include "modules/administrativo/config_mesas_comandas/dtos/config_mesas_comandas_dto.h"
#include "modules/administrativo/config_mesas_comandas/submodules/mesa_config/dtos/mesa_config_dto.h"
#include "modules/mesas_comandas/stores/enum_status_mesa_comanda.h"
#include "modules/operador/dtos/operador_dto.h"
#include "modules/ordem_pagamento/dtos/ordem_pagamento_config_pos_dto.h"
#include "modules/pdv/submodules/venda/dtos/venda_dto.h"
#include "shared/services/registros_salvos.h"
#include "shared/stores/observable.h"

class ComandaConfigService;
class ConfigMesasComandasStore;
class IComprovanteService;
class IConfigComprovantesService;
class MesaComandaService;
class MesaComandaStore;
class MesaConfigStore;
class VendaAtendimentoService;
class VendaAtendimentoStore;
class VendaStore;

// What the grid's actions ask of the screen: its dialogs and the pages it opens.
class IMesasComandasUi {
public:
    virtual ~IMesasComandasUi() = default;
    // Runs the operation behind the modal progress dialog with the message.
    virtual QCoro::Task<void> emProgresso(QString mensagem, std::function<QCoro::Task<void>()> operacao) = 0;
    virtual QCoro::Task<bool> confirmar(QString titulo, QString texto, QString botao) = 0;
    // The linked terminal that receives the payment order, the "IGNORAR" record, or none.
    virtual QCoro::Task<std::optional<OrdemPagamentoConfigPosDto>> escolherTerminal(std::vector<OrdemPagamentoConfigPosDto> terminais) = 0;
    // The walk-in dialog: "#" and the typed text, or "" when left.
    virtual QCoro::Task<QString> pedirAtendimentoAvulso(std::vector<std::shared_ptr<MesaComandaStore>> entradas) = 0;
    virtual void fecharMenuLateral() = 0;
    // The sale screen on the attendance sale, until it closes. Without `informarStatus` the
    // status argument is left out.
    virtual QCoro::Task<void> abrirPdv(std::shared_ptr<VendaStore> venda, std::optional<EnumStatusMesaComanda> status, bool informarStatus) = 0;
    virtual QCoro::Task<void> abrirFinalizarComandas() = 0;
    // The printer failure dialog; `tentarNovamente` runs when the operator asks for it.
    virtual QCoro::Task<void> falhaImpressao(std::exception_ptr erro, std::function<QCoro::Task<void>()> tentarNovamente) = 0;
};

// The tables-and-tabs grid: its ordered cards, the settings of the last load and the failed
// digital-menu imports. While it lives it follows the sales, tables and attendances the
// synchronisation download stores, so the grid stays current without reloading.
class MesasComandasController {
public:
    struct Dependencias {
        std::shared_ptr<MesaComandaService> service;
        std::shared_ptr<VendaAtendimentoService> vendaAtendimentoService;
        std::shared_ptr<ComandaConfigService> comandaConfigService;
        std::shared_ptr<IComprovanteService> comprovantes;
        std::shared_ptr<IConfigComprovantesService> configComprovantes;
        // The logged-in operator, none when nobody is.
        std::function<std::optional<OperadorDto>()> operador;
        std::function<std::optional<ConfigMesasComandasDto>()> configMesasComandas;
        // None: no integration counts its failures yet, the count stays 0.
        std::function<int()> contarPedidosComErro;
        RegistrosSalvos<VendaDto>* vendasSalvas = &RegistrosSalvos<VendaDto>::doProcesso();
        RegistrosSalvos<MesaConfigDto>* mesasSalvas = &RegistrosSalvos<MesaConfigDto>::doProcesso();
        RegistrosSalvos<VendaAtendimentoDto>* atendimentosSalvos = &RegistrosSalvos<VendaAtendimentoDto>::doProcesso();
    };
    explicit MesasComandasController(Dependencias dependencias);
    ~MesasComandasController();
    MesasComandasController(const MesasComandasController&) = delete;
    MesasComandasController& operator=(const MesasComandasController&) = delete;

    Observable<bool> loading{false};
    ObservableList<std::shared_ptr<MesaComandaStore>> mesasComandas;
    Observable<int> qtdPedidosComErro{0};

    std::shared_ptr<ConfigMesasComandasStore> configMesasComandasStore() const { return config_.peek(); }
    bool isMesa() const;
    bool isComanda() const;
    QString mesasOuComandasText() const;

    // Replaces the cards; a failure keeps the previous ones and passes on.
    void load();
    bool setLoading(bool value);
    void getQtdPedidosComErro();
    // Stops every card's timer, clears the list and lets go of the download streams.
    void dispose();

    std::optional<OperadorDto> operador() const { return d_.operador ? d_.operador() : std::nullopt; }
    // Closing several tabs: tabs mode, and nobody logged in or an administrator or cashier.
    bool podeFinalizarAtendimentos() const;

    // ---- the grid's actions; failures pass on to the screen ----
    void setUi(IMesasComandasUi* ui) { ui_ = ui; }
    // Opens the table, tab or walk-in named by the text on the sale screen, then reloads.
    QCoro::Task<void> buscarMesaComandaOuAtendimentoAvulso(QString texto);
    QCoro::Task<void> fazerPedidoAvulso();
    QCoro::Task<void> finalizarComandas();
    // The attendance as stored, or the entry's own when the operator stopped.
    QCoro::Task<std::shared_ptr<VendaAtendimentoStore>> fecharConta(std::shared_ptr<MesaComandaStore> entrada);
    QCoro::Task<std::shared_ptr<VendaAtendimentoStore>> reabrirConta(std::shared_ptr<MesaComandaStore> entrada);
    QCoro::Task<std::shared_ptr<MesaConfigStore>> bloquearMesa(std::shared_ptr<MesaComandaStore> entrada);
    QCoro::Task<std::shared_ptr<MesaConfigStore>> desbloquearMesa(std::shared_ptr<MesaComandaStore> entrada);
    QCoro::Task<void> imprimirConferencia(std::shared_ptr<VendaAtendimentoStore> atendimento);

private:
    void aoSalvarVenda(const VendaDto& venda);
    void aoSalvarMesa(const MesaConfigDto& mesa);
    void aoSalvarAtendimento(const VendaAtendimentoDto& atendimento);
    void inserirNoLugar(std::shared_ptr<MesaComandaStore> nova);
    IMesasComandasUi& ui() const;
    // The entry and the sale to open for the text (steps inside the progress dialog).
    QCoro::Task<void> localizarAtendimento(QString texto, std::shared_ptr<MesaComandaStore>& entrada, std::shared_ptr<VendaStore>& venda);
    QCoro::Task<std::shared_ptr<MesaConfigStore>> salvarBloqueio(std::shared_ptr<MesaComandaStore> entrada, bool bloqueada);
    QCoro::Task<void> imprimir(VendaDto venda, bool logo);
    void recarregarDepoisDeFalha();

    Dependencias d_;
    Observable<std::shared_ptr<ConfigMesasComandasStore>> config_;
    bool disposed_ = false;
    IMesasComandasUi* ui_ = nullptr;
};
