/*
 * Declares the service that prints sales, payments, cash operations and fiscal notes behind
 * IComprovanteService. The print calls are coroutines: an error such as an absent printer is held
 * in the returned task and raised when that is awaited, so a task dropped without awaiting loses
 * it. Calls that accept ComprovanteOpcoes let the caller supply the printer and company, which
 * spares the lookup when several prints follow each other. The temX queries are ordinary functions
 * that answer at once.
 */
#pragma once

#include <functional>
#include <memory>

#include "shared/comprovante/i_comprovante_service.h"

// Declarations are enough for the services, as a shared_ptr keeps the deleter from where the
// object was created and needs no full type here.
class IDadosEmpresaService;
class IConfigComprovantesService;
class IPontoImpressaoConfigService;
class ImpressoraConfigService;
struct AppConfigDto;

// The one receipt service: no state besides its services, each print reads the printer and the
// company afresh.
class ComprovanteService : public IComprovanteService {
public:
    // The last two arguments may be left out; without isPAFNFCe, imprimirConferencia works as if
    // it returned false. A null company or printer service is accepted too, and then acts like one
    // with no record.
    ComprovanteService(std::shared_ptr<IDadosEmpresaService> dadosEmpresa, std::shared_ptr<ImpressoraConfigService> impressoraConfig,
                       std::shared_ptr<IConfigComprovantesService> configComprovantes,
                       std::shared_ptr<IPontoImpressaoConfigService> pontosImpressao = nullptr, std::function<bool()> isPAFNFCe = {});

    bool temImpressoraHabilitada() override;
    bool temPontoImpressaoConfigurado() override;

    QCoro::Task<void> imprimirVendaNaoFiscal(VendaDto venda, std::optional<NotaFiscalDto> nota, bool logo,
                                             ComprovanteOpcoes opcoes = {}) override;
    // Without an options parameter the configured printer and company are always used. The sale
    // must be a delivery or an atendimento, or an AppException is raised.
    QCoro::Task<void> imprimirConferencia(VendaDto venda, std::optional<NotaFiscalDto> nota, bool logo) override;
    // Sends several documents, so a failure midway leaves the earlier tickets already printed, and
    // calling again repeats them.
    QCoro::Task<void> imprimirTicket(VendaDto venda, bool logo, ComprovanteOpcoes opcoes = {}) override;
    // The sale must carry a numeroAtendimento; without one an AppException is raised.
    QCoro::Task<void> imprimirNumeroAtendimento(VendaDto venda, bool logo, ComprovanteOpcoes opcoes = {}) override;
    QCoro::Task<void> imprimirCrediario(VendaDto venda, QList<ContaPagarReceberDto> contas, bool logo,
                                        ComprovanteOpcoes opcoes = {}) override;
    QCoro::Task<void> imprimirRecebimento(VendaDto venda, bool logo, ComprovanteOpcoes opcoes = {}) override;
    QCoro::Task<void> imprimirComprovantePix(VendaDto venda, QList<VendaFormaPagamentoDto> pagamentos, bool logo,
                                             ComprovanteOpcoes opcoes = {}) override;
    QCoro::Task<void> imprimirComprovanteTransacaoPOS(VendaFormaPagamentoDto pagamento, bool logo) override;
    QCoro::Task<void> imprimirQrCodePix(QString payload, int quantidadePix, int posicao, QString valor, bool logo) override;
    // This service must outlive the task: after its first co_await the method calls another member
    // for the Pix receipt.
    QCoro::Task<void> imprimirCancelamento(VendaDto venda, std::optional<NotaFiscalDto> nota, bool logo) override;
    QCoro::Task<void> imprimirFechamentoCaixa(FechamentoCaixaDto fechamento, std::optional<QString> nomeDispositivo,
                                              bool logo) override;
    QCoro::Task<void> imprimirConferenciaDeCaixa(FechamentoCaixaDto fechamento, EnumFormaPagamento forma,
                                                 std::optional<QString> nomeDispositivo, bool logo) override;
    QCoro::Task<void> imprimirSangriaSuprimento(double valor, std::optional<QString> observacao, bool logo) override;
    QCoro::Task<void> imprimirCancelamentoSangriaSuprimento(double valor, std::optional<QString> motivo, bool logo) override;
    // The one print declared here that takes a whole printer configuration as its required
    // argument.
    QCoro::Task<void> imprimirTeste(ImpressoraConfigDto impressora) override;
    QCoro::Task<void> imprimirMesasAbertasPAFNFCe(std::vector<RegistroS2MesaContaDeClienteAbertasPAFNFCeDto> mesasAbertas,
                                                  bool logo) override;
    QCoro::Task<void> imprimirTransferenciasEntreMesasPAFNFCe(std::vector<RegistroTransferenciasEntreMesasPAFNFCeDto> transferencias,
                                                              bool logo) override;
    // setAppConfig must have been called first, with a reader that returns settings; otherwise
    // this raises an AppException before anything is printed.
    QCoro::Task<void> imprimirDANFE(NotaFiscalDto nota, bool logo, std::optional<int> numeroAtendimento = std::nullopt,
                                    std::optional<QString> observacao = std::nullopt) override;

    // Where the DANFE reads the application settings from; none set reads as "no settings".
    void setAppConfig(std::function<std::optional<AppConfigDto>()> appConfig) { appConfig_ = std::move(appConfig); }

    QCoro::Task<void> imprimirTestePontoImpressao(bool logo, PontoImpressaoConfigDto pontoImpressao) override;
    QCoro::Task<void> imprimirPedidoAtendimento(VendaDto venda, bool logo, bool imprimirTodosOsItens = false,
                                                std::shared_ptr<ImpressoesAutomaticasProgresso> progresso = nullptr) override;
    // The queries can take the sales by reference because they do not suspend; the coroutines take
    // copies, which stay valid while they wait.
    bool temImpressaoAutomaticaDoPedidoParaRealizar(bool habilitadoPedidoAtendimento, const VendaDto& pedido) override;
    bool temImpressoesAutomaticas(EnumModelo modelo, std::optional<NfeConfigImpressao> nfe, bool emitirNota, const VendaDto& venda,
                                  const VendaDto& pedido) override;
    // venda and pedido have the same type and stand side by side, so the compiler will not notice
    // them swapped.
    QCoro::Task<void> impressoesAutomaticas(std::optional<NfeConfigImpressao> nfe, std::optional<NotaFiscalDto> nota,
                                            QList<ContaPagarReceberDto> contas, VendaDto venda, VendaDto pedido,
                                            std::shared_ptr<ImpressoesAutomaticasProgresso> progresso = nullptr) override;

private:
    // Both resolvers return a complete record or throw, so their callers need no check for an
    // absent one.
    ImpressoraConfigDto impressora(const ComprovanteOpcoes& opcoes) const;
    DadosEmpresaDto empresa(const ComprovanteOpcoes& opcoes) const;
    std::vector<PontoImpressaoConfigDto> pontosHabilitados() const;
    // Prints each point's order side by side; after every point was tried the first failure
    // (in the points' order) is raised as PontoImpressaoException.
    QCoro::Task<void> imprimirNosPontos(DadosEmpresaDto empresa, VendaDto venda, QList<VendaItemDto> itens,
                                        QList<VendaItemComposicaoDto> composicoes, std::vector<PontoImpressaoConfigDto> pontos,
                                        std::shared_ptr<ImpressoesAutomaticasProgresso> progresso);

    std::shared_ptr<IDadosEmpresaService> dadosEmpresa_;
    std::shared_ptr<ImpressoraConfigService> impressoraConfig_;
    std::shared_ptr<IConfigComprovantesService> configComprovantes_;
    std::shared_ptr<IPontoImpressaoConfigService> pontosImpressao_;
    // Called at each imprimirConferencia and not cached, so a change in its answer takes effect at
    // the next print.
    std::function<bool()> isPAFNFCe_;
    // Called afresh by each imprimirDANFE. It is empty until setAppConfig runs, as the constructor
    // does not take it.
    std::function<std::optional<AppConfigDto>()> appConfig_;
};
