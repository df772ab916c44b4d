#include "shared/comprovante/comprovante_service.h"

#include <QCoro/QCoroTask>

#include "imprilo/src/exceptions/printer_exception.h"
#include "modules/administrativo/config_comprovantes/services/config_comprovantes_service.h"
#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/administrativo/impressora_config/impressora_config_service.h"
#include "shared/comprovante/documentos/comprovante_conferencia.h"
#include "shared/comprovante/documentos/comprovantes_caixa.h"
#include "shared/comprovante/documentos/comprovantes_pagamento.h"
#include "shared/comprovante/documentos/comprovantes_venda.h"

ComprovanteService::ComprovanteService(std::shared_ptr<IDadosEmpresaService> dadosEmpresa,
                                       std::shared_ptr<ImpressoraConfigService> impressoraConfig,
                                       std::shared_ptr<IConfigComprovantesService> configComprovantes,
                                       std::shared_ptr<IPontoImpressaoConfigService> pontosImpressao, std::function<bool()> isPAFNFCe)
    : dadosEmpresa_(std::move(dadosEmpresa)), impressoraConfig_(std::move(impressoraConfig)),
      configComprovantes_(std::move(configComprovantes)), pontosImpressao_(std::move(pontosImpressao)), isPAFNFCe_(std::move(isPAFNFCe))
{
}

ImpressoraConfigDto ComprovanteService::impressora(const ComprovanteOpcoes& o) const
{
    if (o.impressoraConfig) return *o.impressoraConfig;
    std::optional<ImpressoraConfigDto> r = impressoraConfig_ ? impressoraConfig_->getFirst() : std::nullopt;
    if (!r) throw PrinterNotConfiguredException();
    return *r;
}

DadosEmpresaDto ComprovanteService::empresa(const ComprovanteOpcoes& o) const
{
    if (o.dadosEmpresa) return *o.dadosEmpresa;
    std::optional<DadosEmpresaDto> r = dadosEmpresa_ ? dadosEmpresa_->getFirst() : std::nullopt;
    if (!r) throw AppException(QStringLiteral("Dados da empresa não encontrados."));
    return *r;
}

bool ComprovanteService::temImpressoraHabilitada()
{
    const std::optional<ImpressoraConfigDto> r = impressoraConfig_ ? impressoraConfig_->getFirst() : std::nullopt;
    return r && r->impressoraHabilitada.value_or(false);
}

QCoro::Task<void> ComprovanteService::imprimirVendaNaoFiscal(VendaDto venda, std::optional<NotaFiscalDto> nota, bool logo,
                                                             ComprovanteOpcoes o)
{
    ImpressoraConfigDto p = impressora(o);
    ComprovanteVendaNaoFiscal doc(empresa(o), std::move(p), logo, std::move(venda), std::move(nota));
    QCoro::Task<void> t = doc.build();
    co_await std::move(t);
}

QCoro::Task<void> ComprovanteService::imprimirConferencia(VendaDto venda, std::optional<NotaFiscalDto> nota, bool logo)
{
    if (venda.tipoVenda != EnumTipoVenda::delivery && venda.tipoVenda != EnumTipoVenda::atendimento)
        throw AppException(QStringLiteral("A venda deve ser do tipo \"Delivery\" ou \"Atendimento\"."));
    ImpressoraConfigDto p = impressora({});
    ComprovanteConferencia doc(empresa({}), std::move(p), logo, std::move(venda), std::move(nota), isPAFNFCe_ && isPAFNFCe_());
    QCoro::Task<void> t = doc.build();
    co_await std::move(t);
}

QCoro::Task<void> ComprovanteService::imprimirTicket(VendaDto venda, bool logo, ComprovanteOpcoes o)
{
    const ImpressoraConfigDto p = impressora(o);
    const DadosEmpresaDto e = empresa(o);
    const QString codigo = VendaDisplay::codigoVenda(venda.codigoDispositivo, venda.codigoVenda);
    for (const auto& item : venda.vendaItens) {
        if (item.cancelado || item.idVendaItemComposicao) continue;
        ComprovanteTicket doc(e, p, logo, item, codigo);
        QCoro::Task<void> t = doc.build();
        co_await std::move(t);
    }
    ComprovanteTicket doc(e, p, logo, std::nullopt, venda.codigoVendaDisplay());
    QCoro::Task<void> t = doc.buildMultissabor(venda.composicoesNaoCanceladas());
    co_await std::move(t);
}

QCoro::Task<void> ComprovanteService::imprimirNumeroAtendimento(VendaDto venda, bool logo, ComprovanteOpcoes o)
{
    if (!venda.numeroAtendimento) throw AppException(QStringLiteral("A venda precisa ter número de atendimento."));
    ImpressoraConfigDto p = impressora(o);
    ComprovanteNumeroAtendimento doc(empresa(o), std::move(p), logo, std::move(venda));
    QCoro::Task<void> t = doc.build();
    co_await std::move(t);
}

QCoro::Task<void> ComprovanteService::imprimirCrediario(VendaDto venda, QList<ContaPagarReceberDto> contas, bool logo,
                                                        ComprovanteOpcoes o)
{
    ImpressoraConfigDto p = impressora(o);
    ComprovanteCrediario doc(empresa(o), std::move(p), logo, std::move(venda), std::move(contas));
    QCoro::Task<void> t = doc.build();
    co_await std::move(t);
}

QCoro::Task<void> ComprovanteService::imprimirRecebimento(VendaDto venda, bool logo, ComprovanteOpcoes o)
{
    ImpressoraConfigDto p = impressora(o);
    ComprovanteRecebimento doc(empresa(o), std::move(p), logo, std::move(venda));
    QCoro::Task<void> t = doc.build();
    co_await std::move(t);
}

QCoro::Task<void> ComprovanteService::imprimirComprovantePix(VendaDto venda, QList<VendaFormaPagamentoDto> pagamentos, bool logo,
                                                             ComprovanteOpcoes o)
{
    ImpressoraConfigDto p = impressora(o);
    ComprovantePix doc(empresa(o), std::move(p), logo, std::move(venda), std::move(pagamentos));
    QCoro::Task<void> t = doc.build();
    co_await std::move(t);
}

QCoro::Task<void> ComprovanteService::imprimirComprovanteTransacaoPOS(VendaFormaPagamentoDto pagamento, bool logo)
{
    ImpressoraConfigDto p = impressora({});
    ComprovanteTransacaoPOS doc(empresa({}), std::move(p), logo, std::move(pagamento));
    QCoro::Task<void> t = doc.build();
    co_await std::move(t);
}

QCoro::Task<void> ComprovanteService::imprimirQrCodePix(QString payload, int quantidadePix, int posicao, QString valor, bool logo)
{
    ImpressoraConfigDto p = impressora({});
    ComprovanteQrCodePix doc(empresa({}), std::move(p), logo, std::move(payload), quantidadePix, posicao, std::move(valor));
    QCoro::Task<void> t = doc.build();
    co_await std::move(t);
}

QCoro::Task<void> ComprovanteService::imprimirCancelamento(VendaDto venda, std::optional<NotaFiscalDto> nota, bool logo)
{
    const ImpressoraConfigDto p = impressora({});
    const DadosEmpresaDto e = empresa({});
    {
        ComprovanteCancelamento doc(e, p, logo, venda, std::move(nota));
        QCoro::Task<void> t = doc.build();
        co_await std::move(t);
    }
    bool temPix = false;
    for (const auto& pg : venda.pagamento.formasPagamento)
        temPix = temPix || (pg.formaPagamento == EnumFormaPagamento::pix && !pg.base.dataHoraDeletado);
    if (!temPix) co_return;
    const QList<VendaFormaPagamentoDto> pagamentos = venda.pagamento.formasPagamento;
    QCoro::Task<void> pix = imprimirComprovantePix(std::move(venda), pagamentos, logo, {e, p});
    co_await std::move(pix);
}

QCoro::Task<void> ComprovanteService::imprimirFechamentoCaixa(FechamentoCaixaDto fechamento, std::optional<QString> nomeDispositivo,
                                                              bool logo)
{
    ImpressoraConfigDto p = impressora({});
    ComprovanteFechamentoCaixa doc(empresa({}), std::move(p), logo, std::move(fechamento), std::move(nomeDispositivo));
    QCoro::Task<void> t = doc.build();
    co_await std::move(t);
}

QCoro::Task<void> ComprovanteService::imprimirConferenciaDeCaixa(FechamentoCaixaDto fechamento, EnumFormaPagamento forma,
                                                                 std::optional<QString> nomeDispositivo, bool logo)
{
    ImpressoraConfigDto p = impressora({});
    ComprovanteConferenciaDeCaixa doc(empresa({}), std::move(p), logo, std::move(fechamento), forma, std::move(nomeDispositivo));
    QCoro::Task<void> t = doc.build();
    co_await std::move(t);
}

QCoro::Task<void> ComprovanteService::imprimirSangriaSuprimento(double valor, std::optional<QString> observacao, bool logo)
{
    ImpressoraConfigDto p = impressora({});
    ComprovanteSangriaSuprimento doc(empresa({}), std::move(p), logo, valor, std::move(observacao));
    QCoro::Task<void> t = doc.build();
    co_await std::move(t);
}

QCoro::Task<void> ComprovanteService::imprimirCancelamentoSangriaSuprimento(double valor, std::optional<QString> motivo, bool logo)
{
    ImpressoraConfigDto p = impressora({});
    ComprovanteCancelamentoSangriaSuprimento doc(empresa({}), std::move(p), logo, valor, std::move(motivo));
    QCoro::Task<void> t = doc.build();
    co_await std::move(t);
}

QCoro::Task<void> ComprovanteService::imprimirTeste(ImpressoraConfigDto impressoraTeste)
{
    ComprovanteTeste doc(empresa({}), std::move(impressoraTeste), true);
    QCoro::Task<void> t = doc.build();
    co_await std::move(t);
}

// The DANFE document lands with its own change; until then the call fails in words.
QCoro::Task<void> ComprovanteService::imprimirDANFE(NotaFiscalDto, bool, std::optional<int>, std::optional<QString>, ComprovanteOpcoes)
{
    throw AppException(QStringLiteral("A impressão do DANFE ainda não está disponível nesta versão."));
    co_return;
}
