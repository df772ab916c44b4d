/*
 * Prints the receipts: a print method resolves the printer and the company, builds the document
 * for its kind of receipt as a local and awaits the document's build. The two resolvers,
 * impressora and empresa, prefer what the caller passed in the options, then ask the configured
 * service, and throw when neither has an answer. The documents live in the coroutine frame, so
 * they last until the awaited build is done. Tickets, cancellations and the DANFE can send more
 * than one document per call, one after another.
 */
#include "shared/comprovante/comprovante_service.h"

#include <QCoro/QCoroTask>

#include "imprilo/src/exceptions/printer_exception.h"
#include "modules/administrativo/config_comprovantes/services/config_comprovantes_service.h"
#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/administrativo/impressora_config/impressora_config_service.h"
#include "shared/comprovante/documentos/comprovante_conferencia.h"
#include "shared/comprovante/documentos/comprovantes_caixa.h"
#include "shared/comprovante/documentos/comprovantes_paf_nfce.h"
#include "shared/comprovante/documentos/comprovantes_pagamento.h"
#include "shared/comprovante/documentos/comprovantes_venda.h"
#include "shared/comprovante/documentos/danfe_receipt_document.h"
#include "fiskaro/src/nfe/envi_nfe.h"
#include "fiskaro/src/retorno/ret_envi_nfe.h"
#include "fiskaro/src/xml/xml_reader.h"
#include "modules/app_config/app_config_dto.h"
#include "modules/nota_fiscal/dtos/nota_fiscal_dto.h"

ComprovanteService::ComprovanteService(std::shared_ptr<IDadosEmpresaService> dadosEmpresa,
                                       std::shared_ptr<ImpressoraConfigService> impressoraConfig,
                                       std::shared_ptr<IConfigComprovantesService> configComprovantes,
                                       std::shared_ptr<IPontoImpressaoConfigService> pontosImpressao, std::function<bool()> isPAFNFCe)
    : dadosEmpresa_(std::move(dadosEmpresa)), impressoraConfig_(std::move(impressoraConfig)),
      configComprovantes_(std::move(configComprovantes)), pontosImpressao_(std::move(pontosImpressao)), isPAFNFCe_(std::move(isPAFNFCe))
{
}

// A printer in the options wins without the service being asked. A null service counts the same as
// one with no record. The enabled flag is not looked at here; temImpressoraHabilitada answers
// that.
ImpressoraConfigDto ComprovanteService::impressora(const ComprovanteOpcoes& o) const
{
    if (o.impressoraConfig) return *o.impressoraConfig;
    std::optional<ImpressoraConfigDto> r = impressoraConfig_ ? impressoraConfig_->getFirst() : std::nullopt;
    if (!r) throw PrinterNotConfiguredException();
    return *r;
}

// Follows the same order as impressora, but reports the absence with a message of its own.
DadosEmpresaDto ComprovanteService::empresa(const ComprovanteOpcoes& o) const
{
    if (o.dadosEmpresa) return *o.dadosEmpresa;
    std::optional<DadosEmpresaDto> r = dadosEmpresa_ ? dadosEmpresa_->getFirst() : std::nullopt;
    if (!r) throw AppException(QStringLiteral("Dados da empresa não encontrados."));
    return *r;
}

// Unlike impressora, this does not throw when there is no service or no record: both give false,
// and so does a record whose enabled flag is unset.
bool ComprovanteService::temImpressoraHabilitada()
{
    const std::optional<ImpressoraConfigDto> r = impressoraConfig_ ? impressoraConfig_->getFirst() : std::nullopt;
    return r && r->impressoraHabilitada.value_or(false);
}

// The arguments are taken by value so that they stay valid across the co_await even when the
// caller's own objects are gone.
QCoro::Task<void> ComprovanteService::imprimirVendaNaoFiscal(VendaDto venda, std::optional<NotaFiscalDto> nota, bool logo,
                                                             ComprovanteOpcoes o)
{
    // Resolved in a statement of its own, before empresa, so when both are absent the printer
    // error is the one raised.
    ImpressoraConfigDto p = impressora(o);
    ComprovanteVendaNaoFiscal doc(empresa(o), std::move(p), logo, std::move(venda), std::move(nota));
    QCoro::Task<void> t = doc.build();
    co_await std::move(t);
}

QCoro::Task<void> ComprovanteService::imprimirConferencia(VendaDto venda, std::optional<NotaFiscalDto> nota, bool logo)
{
    // Refused before the printer is looked up, so a sale of the wrong type gives this message even
    // with no printer configured.
    if (venda.tipoVenda != EnumTipoVenda::delivery && venda.tipoVenda != EnumTipoVenda::atendimento)
        throw AppException(QStringLiteral("A venda deve ser do tipo \"Delivery\" ou \"Atendimento\"."));
    ImpressoraConfigDto p = impressora({});
    // The first test guards an unset function, whose call would throw; unset reads as false.
    ComprovanteConferencia doc(empresa({}), std::move(p), logo, std::move(venda), std::move(nota), isPAFNFCe_ && isPAFNFCe_());
    QCoro::Task<void> t = doc.build();
    co_await std::move(t);
}

// Prints one ticket per plain item and then one document for the compositions. Printer and company
// are resolved once and copied into each document, so they must not be moved from inside the loop.
QCoro::Task<void> ComprovanteService::imprimirTicket(VendaDto venda, bool logo, ComprovanteOpcoes o)
{
    const ImpressoraConfigDto p = impressora(o);
    const DadosEmpresaDto e = empresa(o);
    const QString codigo = VendaDisplay::codigoVenda(venda.codigoDispositivo, venda.codigoVenda);
    for (const auto& item : venda.vendaItens) {
        // Items that belong to a composition are left to the last document. Of three items, one
        // cancelled and one in a composition, the loop prints a single ticket.
        if (item.cancelado || item.idVendaItemComposicao) continue;
        ComprovanteTicket doc(e, p, logo, item, codigo);
        QCoro::Task<void> t = doc.build();
        // Awaiting inside the loop keeps the tickets in item order; if one fails, the exception
        // ends the loop and the later ones are not printed.
        co_await std::move(t);
    }
    // Made without an item, as buildMultissabor gets the compositions instead. It is called even
    // when that list is empty.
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

// The payments come from the caller apart from the sale and are not filtered here.
// imprimirCancelamento also ends in this method, passing the printer and company it has already
// resolved.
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

// quantidadePix and posicao are neighbouring ints passed on without a range check, so swapping
// them at a call would still compile.
QCoro::Task<void> ComprovanteService::imprimirQrCodePix(QString payload, int quantidadePix, int posicao, QString valor, bool logo)
{
    ImpressoraConfigDto p = impressora({});
    ComprovanteQrCodePix doc(empresa({}), std::move(p), logo, std::move(payload), quantidadePix, posicao, std::move(valor));
    QCoro::Task<void> t = doc.build();
    co_await std::move(t);
}

// Prints the cancellation receipt and then, if the sale has a Pix payment that was not deleted, a
// Pix receipt too. An exception in the first print means the second is never tried.
QCoro::Task<void> ComprovanteService::imprimirCancelamento(VendaDto venda, std::optional<NotaFiscalDto> nota, bool logo)
{
    const ImpressoraConfigDto p = impressora({});
    const DadosEmpresaDto e = empresa({});
    {
        // The sale is copied, not moved, because its payments are read again below. The enclosing
        // block destroys this document before the Pix receipt begins.
        ComprovanteCancelamento doc(e, p, logo, venda, std::move(nota));
        QCoro::Task<void> t = doc.build();
        co_await std::move(t);
    }
    // A deleted Pix payment does not count: a sale with cash and one deleted Pix prints only the
    // cancellation.
    bool temPix = false;
    for (const auto& pg : venda.pagamento.formasPagamento)
        temPix = temPix || (pg.formaPagamento == EnumFormaPagamento::pix && !pg.base.dataHoraDeletado);
    if (!temPix) co_return;
    // Copied out before the call below moves the sale. Argument order is unspecified, so reading
    // the list within that same call could find it already emptied.
    const QList<VendaFormaPagamentoDto> pagamentos = venda.pagamento.formasPagamento;
    // Passing e and p as options keeps both receipts on the same printer and company and saves a
    // second lookup.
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

// Differs from imprimirFechamentoCaixa in that the document also receives one payment method.
QCoro::Task<void> ComprovanteService::imprimirConferenciaDeCaixa(FechamentoCaixaDto fechamento, EnumFormaPagamento forma,
                                                                 std::optional<QString> nomeDispositivo, bool logo)
{
    ImpressoraConfigDto p = impressora({});
    ComprovanteConferenciaDeCaixa doc(empresa({}), std::move(p), logo, std::move(fechamento), forma, std::move(nomeDispositivo));
    QCoro::Task<void> t = doc.build();
    co_await std::move(t);
}

// No flag tells which of the two operations this is; the document gets just valor and observacao,
// with the sign of valor unchanged.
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

// Uses the configuration passed in and never the stored one, so settings can be tried before they
// are saved. The company record must still exist.
QCoro::Task<void> ComprovanteService::imprimirTeste(ImpressoraConfigDto impressoraTeste)
{
    ComprovanteTeste doc(empresa({}), std::move(impressoraTeste), true);
    QCoro::Task<void> t = doc.build();
    co_await std::move(t);
}

// Rebuilds the NF-e from the XML kept in the note and prints it. Contingency gives two copies
// bearing the issue time; otherwise one copy bears the time of receipt. Printer, company,
// application settings and a readable sent XML are all required, and the first one absent ends the
// call with an exception.
QCoro::Task<void> ComprovanteService::imprimirDANFE(NotaFiscalDto nota, bool logo, std::optional<int> numeroAtendimento,
                                                   std::optional<QString> observacao)
{
    const ImpressoraConfigDto p = impressora({});
    const DadosEmpresaDto e = empresa({});
    // An unset reader gives no settings, which ends in the exception below.
    const std::optional<AppConfigDto> app = appConfig_ ? appConfig_() : std::nullopt;
    if (!app) throw AppException(QStringLiteral("Configurações do aplicativo não encontradas."));
    // The parser's own message reaches the operator.
    fiskaro::EnviNFe lote;
    // An absent XML is handed to the parser as empty bytes.
    lote.parse(fiskaro::parseXml(nota.autorizacao.xmlEnviado.value_or(QByteArray())));
    if (lote.nfe.empty()) throw AppException(QStringLiteral("A nota não contém NF-e para imprimir."));
    // Only the first NF-e of the lot is printed, even if it holds more.
    const fiskaro::NFe nfe = lote.nfe.front();
    // The note's message is passed on just for companies in MS; elsewhere, or with no city on
    // record, the document gets an empty text.
    const bool ms = e.endereco.cidade && e.endereco.cidade->siglaEstado == QStringLiteral("MS");
    const QString mensagem = ms ? nota.xMsg.value_or(QString()) : QString();
    const QString protocolo = nota.autorizacao.protocolo ? QString::number(*nota.autorizacao.protocolo) : QString();
    const QString obs = observacao.value_or(QString());
    // Each level is tested before it is read, so an incomplete note falls to the normal single
    // copy.
    const bool contingencia = nfe.infNFe && nfe.infNFe->ide && nfe.infNFe->ide->tpEmis == QStringLiteral("9");
    if (contingencia) {
        // Taken once before the loop, so both copies bear the same time even when it falls back to
        // the current moment.
        const QDateTime emissao = nota.dataHoraEmissao.value_or(QDateTime::currentDateTime());
        for (const bool viaConsumidor : {true, false}) {
            ComprovanteDANFE doc(e, p, logo, nfe, protocolo, emissao, *app, viaConsumidor, mensagem, obs, numeroAtendimento);
            QCoro::Task<void> t = doc.build();
            co_await std::move(t);
        }
        co_return;
    }
    // The receipt time of the return; the current moment when it is missing or unreadable.
    QDateTime recebimento;
    // The returned XML only supplies a time, so a failure here must not stop the print, unlike one
    // in the sent XML above.
    try {
        const fiskaro::RetEnviNFe ret = fiskaro::RetEnviNFe::fromElement(fiskaro::parseXml(nota.autorizacao.xmlRetornado.value_or(QByteArray())));
        // The time in the note's own protocol is preferred; the one of the whole return is used
        // only when that is absent.
        fiskaro::Texto dh = ret.protNFe ? ret.protNFe->infProt.dhRecbto : std::nullopt;
        if (!dh) dh = ret.dhRecbto;
        if (dh) recebimento = QDateTime::fromString(dh->trimmed(), Qt::ISODate);
    } catch (const std::exception&) {
        recebimento = QDateTime();
    }
    // fromString gives an invalid date instead of throwing, so this one test covers an absent
    // time, unreadable text and a caught exception.
    if (!recebimento.isValid()) recebimento = QDateTime::currentDateTime();
    ComprovanteDANFE doc(e, p, logo, nfe, protocolo, recebimento, *app, false, mensagem, obs, numeroAtendimento);
    QCoro::Task<void> t = doc.build();
    co_await std::move(t);
}

// An empty list is not refused: the document is still built with it, as in
// imprimirTransferenciasEntreMesasPAFNFCe.
QCoro::Task<void> ComprovanteService::imprimirMesasAbertasPAFNFCe(std::vector<RegistroS2MesaContaDeClienteAbertasPAFNFCeDto> mesasAbertas,
                                                                  bool logo)
{
    ImpressoraConfigDto p = impressora({});
    ComprovanteMesasAbertasPAFNFCe doc(empresa({}), std::move(p), logo, std::move(mesasAbertas));
    QCoro::Task<void> t = doc.build();
    co_await std::move(t);
}

QCoro::Task<void> ComprovanteService::imprimirTransferenciasEntreMesasPAFNFCe(
    std::vector<RegistroTransferenciasEntreMesasPAFNFCeDto> transferencias, bool logo)
{
    ImpressoraConfigDto p = impressora({});
    ComprovanteTransferenciasEntreMesasPAFNFCe doc(empresa({}), std::move(p), logo, std::move(transferencias));
    QCoro::Task<void> t = doc.build();
    co_await std::move(t);
}
