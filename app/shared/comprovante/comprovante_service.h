#pragma once

#include <functional>
#include <memory>

#include "shared/comprovante/i_comprovante_service.h"

class IDadosEmpresaService;
class IConfigComprovantesService;
class ImpressoraConfigService;
struct AppConfigDto;

// The one receipt service: no state besides its services, each print reads the printer and the
// company afresh.
class ComprovanteService : public IComprovanteService {
public:
    ComprovanteService(std::shared_ptr<IDadosEmpresaService> dadosEmpresa, std::shared_ptr<ImpressoraConfigService> impressoraConfig,
                       std::shared_ptr<IConfigComprovantesService> configComprovantes, std::function<bool()> isPAFNFCe = {});

    bool temImpressoraHabilitada() override;

    QCoro::Task<void> imprimirVendaNaoFiscal(VendaDto venda, std::optional<NotaFiscalDto> nota, bool logo,
                                             ComprovanteOpcoes opcoes = {}) override;
    QCoro::Task<void> imprimirConferencia(VendaDto venda, std::optional<NotaFiscalDto> nota, bool logo) override;
    QCoro::Task<void> imprimirTicket(VendaDto venda, bool logo, ComprovanteOpcoes opcoes = {}) override;
    QCoro::Task<void> imprimirNumeroAtendimento(VendaDto venda, bool logo, ComprovanteOpcoes opcoes = {}) override;
    QCoro::Task<void> imprimirCrediario(VendaDto venda, QList<ContaPagarReceberDto> contas, bool logo,
                                        ComprovanteOpcoes opcoes = {}) override;
    QCoro::Task<void> imprimirRecebimento(VendaDto venda, bool logo, ComprovanteOpcoes opcoes = {}) override;
    QCoro::Task<void> imprimirComprovantePix(VendaDto venda, QList<VendaFormaPagamentoDto> pagamentos, bool logo,
                                             ComprovanteOpcoes opcoes = {}) override;
    QCoro::Task<void> imprimirComprovanteTransacaoPOS(VendaFormaPagamentoDto pagamento, bool logo) override;
    QCoro::Task<void> imprimirQrCodePix(QString payload, int quantidadePix, int posicao, QString valor, bool logo) override;
    QCoro::Task<void> imprimirCancelamento(VendaDto venda, std::optional<NotaFiscalDto> nota, bool logo) override;
    QCoro::Task<void> imprimirFechamentoCaixa(FechamentoCaixaDto fechamento, std::optional<QString> nomeDispositivo,
                                              bool logo) override;
    QCoro::Task<void> imprimirConferenciaDeCaixa(FechamentoCaixaDto fechamento, EnumFormaPagamento forma,
                                                 std::optional<QString> nomeDispositivo, bool logo) override;
    QCoro::Task<void> imprimirSangriaSuprimento(double valor, std::optional<QString> observacao, bool logo) override;
    QCoro::Task<void> imprimirCancelamentoSangriaSuprimento(double valor, std::optional<QString> motivo, bool logo) override;
    QCoro::Task<void> imprimirTeste(ImpressoraConfigDto impressora) override;
    QCoro::Task<void> imprimirDANFE(NotaFiscalDto nota, bool logo, std::optional<int> numeroAtendimento = std::nullopt,
                                    std::optional<QString> observacao = std::nullopt) override;

    // Where the DANFE reads the application settings from; none set reads as "no settings".
    void setAppConfig(std::function<std::optional<AppConfigDto>()> appConfig) { appConfig_ = std::move(appConfig); }

private:
    ImpressoraConfigDto impressora(const ComprovanteOpcoes& opcoes) const;
    DadosEmpresaDto empresa(const ComprovanteOpcoes& opcoes) const;

    std::shared_ptr<IDadosEmpresaService> dadosEmpresa_;
    std::shared_ptr<ImpressoraConfigService> impressoraConfig_;
    std::shared_ptr<IConfigComprovantesService> configComprovantes_;
    std::function<bool()> isPAFNFCe_;
    std::function<std::optional<AppConfigDto>()> appConfig_;
};
