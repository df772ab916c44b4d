/*
 * Lays out the DANFE of an NFC-e for a receipt printer, reading from a note in which nearly every
 * part may be absent. build() runs from header to footer in print order, gives each item to
 * _item() and adds up discounts, surcharges and freight on the way. The consumer and contingency
 * sections are small blocks writing to the same layout. All fields must be filled before build()
 * is called, which ends by cutting the paper and calling the print callback.
 */
#include "shared/comprovante/documentos/danfe_receipt_layout.h"

#include <QCoro/QCoroTask>

#include "cupomaro/src/comprovante_interface.h"
#include "cupomaro/src/components/cabecalho_bloco.h"
#include "fiskaro/src/campo/to_nfe.h"
#include "shared/danfe/danfe_format.h"
#include "utilvano/extensions/double_extension.h"
#include "utilvano/extensions/string_extension.h"

namespace {

using cupomaro::ComprovanteAlignment;
using fiskaro::Texto;

const cupomaro::TextOptions kCentro{.alignment = ComprovanteAlignment::center};
const cupomaro::TextOptions kCentroNegrito{.alignment = ComprovanteAlignment::center, .bold = true};

// These helpers let the layout read optional fields without testing each one: missing text becomes
// empty, and numbers pass through lerDecimalOuZero before they are summed or compared.
QString texto(const Texto& t) { return t.value_or(QString()); }
double valor(const Texto& t) { return fiskaro::lerDecimalOuZero(t); }
QString quantia(double v) { return DoubleExtension::moneyWithoutSymbol(v); }

}  // namespace

// The note counts as issued in offline contingency only if its tpEmis is 9. A note without
// identification data is treated as a normal one.
bool ComprovanteDanfe::isContingenciaOffline() const
{
    return nfe.infNFe && nfe.infNFe->ide && nfe.infNFe->ide->tpEmis == QStringLiteral("9");
}

void ComprovanteDanfe::_item(const fiskaro::Det& det)
{
    cupomaro::IComprovante& c = comprovante;
    // An item without product data still gets its line, from an empty product, so the printed
    // lines match the item count below.
    const fiskaro::Prod prod = det.prod.value_or(fiskaro::Prod());
    const QString figuras = DoubleExtension::formatted(valor(prod.qCom)) + QLatin1Char(' ') + texto(prod.uCom) + QLatin1Char(' ') +
                            quantia(valor(prod.vUnCom)) + QLatin1Char(' ') + quantia(valor(prod.vProd));
    // Narrow paper gets code and description on one line and the figures right-aligned on the
    // next. Wide paper puts description and figures on one line and leaves the code out.
    if (impressoraEstreita) {
        c.text(texto(prod.cProd) + QLatin1Char(' ') + texto(prod.xProd));
        c.text(figuras, {.alignment = ComprovanteAlignment::right});
    } else {
        c.textLeftAndRight(texto(prod.xProd), figuras);
    }
    // The additional text holds its pieces separated by a bar with spaces, and each gets its own
    // line: "sem cebola | bem passado" prints two.
    if (det.infAdProd && notIsNullOrWhiteSpace(*det.infAdProd))
        for (const QString& peca : det.infAdProd->split(QStringLiteral(" | "))) c.text(peca);
    if (valor(prod.vDesc) > 0) c.textLeftAndRight(QStringLiteral(" desconto"), quantia(valor(prod.vDesc)));
}

QCoro::Task<void> ComprovanteDanfe::build()
{
    cupomaro::IComprovante& c = comprovante;
    // Points into the nfe field rather than copying it, so that field must not be replaced while
    // build() is running. Null means the note has no content, which the sections below test for.
    const fiskaro::InfNFe* inf = nfe.infNFe ? &*nfe.infNFe : nullptr;
    const fiskaro::Ide ide = inf && inf->ide ? *inf->ide : fiskaro::Ide();
    const bool contingencia = isContingenciaOffline();

    cupomaro::CabecalhoBloco cabecalhoBloco(c, {.dados = cabecalho, .logo = logo, .fiscal = true, .logoHabilitada = logoHabilitada});
    QCoro::Task<void> escrevendo = cabecalhoBloco.build();
    co_await std::move(escrevendo);

    c.line();
    c.text(QStringLiteral("Documento Auxiliar da Nota Fiscal de Consumidor Eletrônica"), kCentro);
    // The first of two contingency notices. It is given no copy marker, so the line saying whose
    // copy this is appears only in the second one, further down.
    if (contingencia) ContingenciaBloco(c, std::nullopt).build();
    c.line();
    c.textLeftAndRight(QStringLiteral("Cód"), QStringLiteral("Desc Qtd Un Vl Unit Vl Tot"), {.bold = true});

    // Summed from the items, not read from the note's totals. Two items with discounts of 4.00 and
    // 6.00 give a discount line of 10.00, and sums that stay at zero print no line.
    double desconto = 0, acrescimo = 0, frete = 0;
    if (inf)
        for (const fiskaro::Det& det : inf->det) {
            _item(det);
            if (det.prod) {
                desconto += valor(det.prod->vDesc);
                acrescimo += valor(det.prod->vOutro);
                frete += valor(det.prod->vFrete);
            }
        }
    const fiskaro::ICMSTot tot = inf && inf->total && inf->total->ICMSTot ? *inf->total->ICMSTot : fiskaro::ICMSTot();
    c.textLeftAndRight(QStringLiteral("Qtde. total de itens"), QString::number(inf ? inf->det.size() : 0));
    c.textLeftAndRight(QStringLiteral("Valor total R$"), quantia(valor(tot.vProd)));
    if (desconto > 0) c.textLeftAndRight(QStringLiteral("Desconto total R$"), quantia(desconto));
    if (acrescimo > 0) c.textLeftAndRight(QStringLiteral("Acréscimo total R$"), quantia(acrescimo));
    if (frete > 0) c.textLeftAndRight(QStringLiteral("Frete total R$"), quantia(frete));
    // With a discount or surcharge the products' total is no longer what is owed, so the payable
    // amount follows. It is the note's own vNF, not a figure calculated here: 100.00 in products
    // with 10.00 off would carry 90.00.
    if (desconto > 0 || acrescimo > 0) c.textLeftAndRight(QStringLiteral("Valor a Pagar R$"), quantia(valor(tot.vNF)));
    c.textLeftAndRight(QStringLiteral("FORMA PAGAMENTO"), QStringLiteral("VALOR PAGO R$"));
    if (inf && inf->pag) {
        for (const fiskaro::DetPag& p : inf->pag->detPag) {
            c.textLeftAndRight(FormaPagamento::descricao(p), FormaPagamento::valor(p));
            if (const std::optional<QString> marca = FormaPagamento::bandeira(p)) c.text(*marca);
        }
        if (valor(inf->pag->vTroco) > 0) c.textLeftAndRight(QStringLiteral("Troco R$"), quantia(valor(inf->pag->vTroco)));
    }

    c.text(QString());
    c.text(QStringLiteral("Consulte pela Chave de Acesso em"), kCentroNegrito);
    c.text(nfe.infNFeSupl ? texto(nfe.infNFeSupl->urlChave) : QString(), kCentro);
    c.text(StringExtension::wordWrap(inf ? inf->chaveAcesso() : QString()), kCentro);
    c.text(QString());

    if (!inf || !inf->dest) c.text(QStringLiteral("Consumidor não identificado"), kCentroNegrito);
    else ConsumidorNFeBloco(c, *inf->dest).build();

    c.text(QStringLiteral("NFC-e n ") + DanfeFormat::numeroNota(ide.nNF) + QStringLiteral(" Série ") + texto(ide.serie), kCentro);
    c.text(DanfeFormat::dataHoraLocal(ide.dhEmi).toString(QStringLiteral("dd/MM/yy HH:mm:ss")), kCentro);
    // A contingency note is shown as pending, so the notice takes the place of the protocol and
    // authorisation date.
    if (contingencia) {
        ContingenciaBloco(c, viaConsumidor).build();
    } else {
        c.text(QStringLiteral("Protocolo de Autorização:"), kCentro);
        c.text(protocolo, kCentro);
        c.text(QStringLiteral("Data de autorização:"), kCentro);
        c.text(dataAutorizacao.toLocalTime().toString(QStringLiteral("dd/MM/yy HH:mm:ss")), kCentro);
    }
    // Environment 2 is the test environment, and the paper has to say that it has no fiscal value.
    if (ide.tpAmb == QStringLiteral("2")) {
        c.text(QString());
        c.text(QStringLiteral("EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL"), kCentroNegrito);
    }
    if (notIsNullOrWhiteSpace(mensagemFisco)) {
        c.text(QString());
        c.text(mensagemFisco, kCentro);
    }
    c.line();
    // The code is printed only if the note carries its supplement with the content; the rules
    // around it stay either way.
    if (nfe.infNFeSupl && nfe.infNFeSupl->qrCode) {
        QCoro::Task<void> qr = c.qrCode(*nfe.infNFeSupl->qrCode);
        co_await std::move(qr);
    }
    c.line();
    c.text(QStringLiteral("Tributos Totais Incidentes (Lei Federal 12.741/2012): R$") + quantia(valor(tot.vTotTrib)));
    c.text(QStringLiteral("Fonte: ") + fonteNcm);
    QString infCpl = inf && inf->infAdic ? texto(inf->infAdic->infCpl) : QString();
    // Sets the part from the first # onwards apart with an empty line: "Pedido 7#Procon" becomes
    // "Pedido 7", a blank line and "#Procon". Later # signs are left as they are.
    if (const qsizetype i = infCpl.indexOf(QLatin1Char('#')); i >= 0) infCpl = infCpl.left(i) + QStringLiteral("\n\n") + infCpl.mid(i);
    c.text(infCpl);
    c.line();
    c.text(QStringLiteral("Obrigado, volte sempre!"));
    if (notIsNullOrWhiteSpace(observacao)) c.text(QStringLiteral("Obs.: ") + observacao);
    if (numeroAtendimento) c.text(QStringLiteral("Nro. atendimento: ") + QString::number(*numeroAtendimento));
    // The cut has to be in the layout before the callback runs, since that is what sends it to the
    // printer.
    c.cut();
    QCoro::Task<bool> imprimindo = imprimir();
    co_await std::move(imprimindo);
}

cupomaro::IComprovante& ConsumidorNFeBloco::build()
{
    QString rotulo, documento;
    // The loop runs through all three without stopping, so the last filled document wins: with
    // both CPF and CNPJ present, the CNPJ is printed.
    const std::pair<const Texto*, QString> ordem[] = {
        {&dest_.CPF, QStringLiteral("CPF")}, {&dest_.CNPJ, QStringLiteral("CNPJ")}, {&dest_.idEstrangeiro, QStringLiteral("Id. Estrangeiro")}};
    for (const auto& [campo, nome] : ordem)
        if (*campo && !(*campo)->isEmpty()) {
            rotulo = nome;
            documento = **campo;
        }
    comprovante_.text(QStringLiteral("CONSUMIDOR - ") + rotulo + QStringLiteral(": ") + documento, kCentro);
    if (dest_.xNome && !dest_.xNome->isEmpty()) {
        QString linha = *dest_.xNome + QLatin1Char(' ');
        // The address is added only if there is a street. Empty parts are dropped before joining,
        // so a missing number gives "Rua A, Centro" without a stray comma.
        if (dest_.enderDest && dest_.enderDest->xLgr && !dest_.enderDest->xLgr->isEmpty()) {
            const auto& e = *dest_.enderDest;
            QStringList partes;
            for (const Texto& t : {e.xLgr, e.nro, e.xBairro, e.xMun, e.UF})
                if (t && !t->isEmpty()) partes << *t;
            linha += QStringLiteral(" - ") + partes.join(QStringLiteral(", "));
        }
        comprovante_.text(linha, kCentro);
        comprovante_.line();
    }
    return comprovante_;
}

cupomaro::IComprovante& ContingenciaBloco::build()
{
    // Three cases: true marks the consumer's copy, false the shop's, and no value leaves the line
    // out.
    if (viaConsumidor_)
        comprovante_.text(*viaConsumidor_ ? QStringLiteral("Via consumidor") : QStringLiteral("Via estabelecimento"), kCentroNegrito);
    comprovante_.line();
    comprovante_.text(QStringLiteral("EMITIDA EM CONTINGÊNCIA"), kCentroNegrito);
    comprovante_.text(QStringLiteral("Pendente de autorização"), kCentroNegrito);
    return comprovante_;
}
