#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QDateTime>
#include <QString>
#include <qcoro/qcorotask.h>

#include "shared/plugins/share_plugin_response.h"

class IComprovanteService;
class IContaPagarReceberService;
class IDispositivoPOSVinculado;
class IConfigComprovantesService;
class IVendaService;
class ImpressoraConfigService;
class SangriaService;
class QWidget;
class StepStore;
class SuprimentoService;
class VendaStore;
struct ExclusaoNegociacaoResumo;
struct ConfigComprovantesDto;
struct ContaPagarReceberDto;
struct DadosEmpresaDto;
struct ImpressoraConfigDto;
struct VendaDto;
struct VendaFormaPagamentoDto;

// The kind of a cash movement; withdrawals are stored negative, deposits positive.
enum class SangriaSuprimentoType { Sangria, Suprimento };
QString toString(SangriaSuprimentoType tipo);

// Where the sale screen goes when the operator leaves it or a sale is dropped.
enum class PdvDestino {
    dashboard,
    delivery,
    mesasComandas,
    finalizarComandas,
    paginaAnterior,  // the page over the sale screen (the payment page) closes once
    pdv,             // only the layers over the sale screen (menu, sheets) close
};

// What the cash commands ask of the screen. The sale page implements it; tests give their own.
class IPdvCaixaUi {
public:
    virtual ~IPdvCaixaUi() = default;
    virtual QCoro::Task<void> abrirSangriaSuprimento(SangriaSuprimentoType tipo, double disponivelEmCaixa) = 0;
    // Runs `operacao` behind the progress dialog with `mensagem`; its failure passes on.
    virtual QCoro::Task<void> emProgresso(QString mensagem, std::function<QCoro::Task<void>()> operacao) = 0;
    // "Cancelar operação?" ("Voltar" / "Cancelar"): true once `autorizar` granted it.
    virtual QCoro::Task<bool> confirmarCancelarOperacao(std::function<QCoro::Task<bool>()> autorizar) = 0;
    // "Descartar operação e sair do caixa?" ("Cancelar" / "Descartar e sair"): true once
    // `autorizar` granted it; a refusal leaves the sheet open.
    virtual QCoro::Task<bool> confirmarDescarteSaida(std::function<QCoro::Task<bool>()> autorizar) = 0;
    // "Excluir negociação?" with the cancel right or the supervisor.
    virtual QCoro::Task<bool> confirmarExclusaoNegociacao(const ExclusaoNegociacaoResumo& resumo) = 0;
    virtual QCoro::Task<bool> confirmar(QString titulo, QString texto, QString botaoConfirmar) = 0;
    // The deleting stepper; completes when the operator closed it.
    virtual QCoro::Task<void> stepperExclusao(std::vector<std::shared_ptr<StepStore>> passos) = 0;
    // The register totals page of this device; completes when it closed.
    virtual QCoro::Task<void> abrirTotaisCaixa(QString idDispositivo) = 0;
    // The withdrawals and deposits list; completes when it closed.
    virtual QCoro::Task<void> abrirSangriasSuprimentos();
    // The sales list and the NF-e settings over the sale screen; each completes when it closed.
    virtual QCoro::Task<void> abrirBuscaVendas();
    virtual QCoro::Task<void> abrirNfeConfig();
    // The customer's last orders; the order chosen to copy, or none.
    virtual QCoro::Task<std::shared_ptr<VendaStore>> abrirPedidosCliente(QString idCliente);
    // "Número de atendimento" over a copy of the receipt settings; `salvar` stores it on confirm.
    virtual QCoro::Task<void> numeroAtendimento(ConfigComprovantesDto& copia, std::function<QCoro::Task<void>(ConfigComprovantesDto&)> salvar);
    // The terminal that receives a payment order ("Ordem de Pagamento", with the skip); null when closed.
    virtual QCoro::Task<std::shared_ptr<IDispositivoPOSVinculado>> escolherTerminalOrdemPagamento(
        std::vector<std::shared_ptr<IDispositivoPOSVinculado>> terminais);
    // The fiscal menu; completes when it closed.
    virtual QCoro::Task<void> abrirMenuFiscal();
    // The sale's service fees page ("pdv_taxa_servico"); its refusals pass on.
    virtual QCoro::Task<void> abrirTaxasServico(std::shared_ptr<VendaStore> venda);
    // A printer failure in the printer error dialog, any other in the error dialog.
    virtual QCoro::Task<void> mostrarErro(std::exception_ptr erro) = 0;
    // Closes what is open over the destination (the side menu and its sheets included).
    virtual void voltarPara(PdvDestino destino) = 0;
};

// What the cash commands use beside the controller's own services. Everything optional: a
// missing service reads as "not set up here".
struct PdvCaixaServicos {
    std::shared_ptr<SangriaService> sangria;
    std::shared_ptr<SuprimentoService> suprimento;
    std::shared_ptr<ImpressoraConfigService> impressoraConfig;
    std::shared_ptr<IVendaService> venda;
    // The situation of the note that references `idNotaFiscal` (an NF-e over an NFC-e); none
    // when the note or such a reference does not exist.
    std::function<std::optional<int>(const QString& idNotaFiscal)> situacaoNotaReferenciando;
    // Cancels a payment order at the payment-order service (blocking: run off the UI thread).
    std::function<void(int idOrdemPagamento)> cancelarOrdemPagamento;
    // Reverses the payment's card transaction on the terminal that charged it and gives the
    // time the terminal cancelled it; none: the deletion reverses nothing.
    std::function<QCoro::Task<QDateTime>(VendaFormaPagamentoDto pagamento)> cancelarTransacaoPos;
    // The logged operator's id (none when nobody is logged in) and whether it is an
    // administrator (true with nobody logged in).
    std::function<std::optional<QString>()> idOperador;
    std::function<bool()> operadorAdmin;
    // The cash receipt: whether it prints for the kind, and the printing.
    std::function<bool(SangriaSuprimentoType)> imprimeComprovanteMovimento;
    std::function<QCoro::Task<void>(bool sangria, std::optional<QString> observacao, double valor)> imprimirSangriaSuprimento;
    // The receipts of a deleted sale; none: the deletion prints nothing.
    std::shared_ptr<IComprovanteService> comprovantes;
    std::shared_ptr<IConfigComprovantesService> configComprovantes;
    // Reads what the reprint needs of the sale ("Buscando dados da venda...") and opens the reprint
    // dialog over `context`.
    std::function<QCoro::Task<void>(QWidget* context, VendaDto venda, std::vector<ContaPagarReceberDto> contas)> reimprimir;
    // The last sale's share: its receivables, and the two shares of a sale's files (none: refused).
    std::shared_ptr<IContaPagarReceberService> contas;
    std::function<QCoro::Task<std::optional<SharePluginResponse>>(DadosEmpresaDto empresa, std::vector<ContaPagarReceberDto> contas,
                                                                  VendaDto venda)>
        compartilharVendaNaoFiscal;
    std::function<QCoro::Task<std::optional<SharePluginResponse>>(VendaDto venda, DadosEmpresaDto empresa,
                                                                  std::vector<ContaPagarReceberDto> contas)>
        compartilharNFCeOuRecebimento;
    // The drawer itself; the printer transport when empty (tests record instead).
    std::function<QCoro::Task<void>(ImpressoraConfigDto config, std::optional<QString> comando)> abrirGaveta;
    std::function<QDateTime()> agora;
};
