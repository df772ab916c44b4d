/*
 * Writes two PAF-NFC-e reports, one of open tables and one of items moved between tables. Both
 * start with cabecalhoPaf(), loop over the records their constructor received, and finish with the
 * footer block and imprimir(). The records are printed in the order given, with no sorting,
 * filtering or totals here. An empty list still gives a complete receipt with header, title and
 * footer.
 */
#include "shared/comprovante/documentos/comprovantes_paf_nfce.h"

#include <QCoro/QCoroTask>

#include "cupomaro/src/comprovante_interface.h"
#include "shared/comprovante/documentos/comprovante_cabecalho_bloco.h"
#include "shared/comprovante/documentos/comprovante_rodape_bloco.h"
#include "utilvano/extensions/date_time_extension.h"
#include "utilvano/extensions/double_extension.h"

namespace {

const cupomaro::TextOptions kCentroPaf{.alignment = cupomaro::ComprovanteAlignment::center};
const cupomaro::TextOptions kDireitaPaf{.alignment = cupomaro::ComprovanteAlignment::right};

QCoro::Task<void> cabecalhoPaf(ComprovanteDocumento& doc, const QString& titulo)
{
    ComprovanteCabecalhoBloco bloco(*doc.comprovante, doc.dadosEmpresa, doc.logoHabilitada, false);
    QCoro::Task<void> escrevendo = bloco.build();
    // The company header is written by a task of its own, so it is awaited before the rule and the
    // title go under it.
    co_await std::move(escrevendo);
    doc.comprovante->hr(QStringLiteral("="));
    doc.comprovante->text(titulo, kCentroPaf);
}

}  // namespace

ComprovanteMesasAbertasPAFNFCe::ComprovanteMesasAbertasPAFNFCe(DadosEmpresaDto empresa, ImpressoraConfigDto impressora, bool logo,
                                                               std::vector<RegistroS2MesaContaDeClienteAbertasPAFNFCeDto> mesasAbertas)
    : ComprovanteDocumento(std::move(empresa), std::move(impressora), logo), mesasAbertas_(std::move(mesasAbertas))
{
}

QCoro::Task<void> ComprovanteMesasAbertasPAFNFCe::build()
{
    cupomaro::IComprovante& c = *comprovante;
    QCoro::Task<void> topo = cabecalhoPaf(*this, QStringLiteral("MESAS ABERTAS"));
    co_await std::move(topo);
    for (const auto& mesa : mesasAbertas_) {
        // The rule comes before each table, so it parts the first one from the title as well.
        c.hr();
        c.text(mesa.numeroDaMesaOuContaClienteDisplay());
        c.text(QStringLiteral("Abertura: ") + DateTimeExtension::formatted(mesa.dataHoraCriado));
    }
    ComprovanteRodapeBloco(c, false, std::nullopt, fonteAumentada).build();
    QCoro::Task<bool> imprimindo = imprimir();
    co_await std::move(imprimindo);
}

ComprovanteTransferenciasEntreMesasPAFNFCe::ComprovanteTransferenciasEntreMesasPAFNFCe(
    DadosEmpresaDto empresa, ImpressoraConfigDto impressora, bool logo, std::vector<RegistroTransferenciasEntreMesasPAFNFCeDto> transferencias)
    : ComprovanteDocumento(std::move(empresa), std::move(impressora), logo), transferencias_(std::move(transferencias))
{
}

QCoro::Task<void> ComprovanteTransferenciasEntreMesasPAFNFCe::build()
{
    cupomaro::IComprovante& c = *comprovante;
    // From 48 columns up an item takes one line; at 47 or fewer it is split in two.
    const bool largo = c.numeroColunas() >= 48;
    QCoro::Task<void> topo = cabecalhoPaf(*this, QStringLiteral("TRANSFERÊNCIAS ENTRE MESAS"));
    co_await std::move(topo);
    // One group per destination: its name is centred, and the items below name where they came
    // from.
    for (const auto& grupo : transferencias_) {
        c.hr();
        c.text(grupo.mesaContaClienteDestinoDisplay, kCentroPaf);
        // These column titles are written in both layouts, whatever the value of largo.
        c.textLeftAndRight(QStringLiteral("Origem Descrição"), QStringLiteral("Qtd Un Vl Unit"));
        for (const auto& item : grupo.itens) {
            const QString esquerda = item.mesaContaClienteOrigemDisplay() + QLatin1Char(' ') + item.descricaoProduto;
            // Quantity and unit are joined without a space, so a quantity formatted as 2 with unit
            // UN starts the column as "2UN ".
            const QString direita = DoubleExtension::numberFormat(item.quantidade, item.casasDecimaisQuantidade) + item.unidadeProduto +
                                    QLatin1Char(' ') + DoubleExtension::moneyWithoutSymbol(item.valorUnitario);
            if (largo) {
                c.textLeftAndRight(esquerda, direita);
            } else {
                c.text(esquerda);
                // Right alignment keeps the values at the same margin as in the wide layout.
                c.text(direita, kDireitaPaf);
            }
        }
    }
    ComprovanteRodapeBloco(c, false, std::nullopt, fonteAumentada).build();
    QCoro::Task<bool> imprimindo = imprimir();
    co_await std::move(imprimindo);
}
