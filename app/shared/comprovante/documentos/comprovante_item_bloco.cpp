/*
 * Writes the item rows of a receipt, either as one merged list or grouped by attendant. build()
 * picks and orders the rows as pointers into the caller's list, and escreverItens turns each into
 * a plain item or into its composition. Both end in linhaValores, which formats quantity and
 * prices, followed by complements and notes. The text buffer valores_ is shared by these writers,
 * and each one clears it before use.
 */
#include "shared/comprovante/documentos/comprovante_item_bloco.h"

#include <QSet>

#include "cupomaro/src/comprovante_interface.h"
#include "modules/pdv/submodules/venda/utils/agrupar_itens.h"
#include "utilvano/extensions/double_append.h"
#include "utilvano/extensions/double_extension.h"
#include "utilvano/extensions/string_extension.h"

namespace {

using cupomaro::ComprovanteAlignment;
using DoubleExtension::moneyWithoutSymbol;

}  // namespace

// Writes one row according to the options. With values it reads quantity, unit, unit price and
// gross total beside or below the description; without them the quantity and unit come before the
// description, as a kitchen order needs.
void ComprovanteItemBloco::linhaValores(const QString& descricao, const QString& unidade, int casas, double qtd,
                                        double valorUnitario, double valorTotalBruto, double descontoReais)
{
    // Built in one reused string: a long sale makes no new string per number.
    QString& valores = valores_;
    valores.resize(0);
    DoubleExtension::appendNumberFormat(valores, qtd, casas);
    valores.append(unidade);
    if (o_.exibirValores) {
        valores.append(QLatin1String(" X "));
        DoubleExtension::appendMoneyWithoutSymbol(valores, valorUnitario);
        valores.append(QLatin1Char(' '));
        DoubleExtension::appendMoneyWithoutSymbol(valores, valorTotalBruto);
        if (o_.duasLinhas) {
            comprovante_.text(descricao, {.dobroAltura = o_.fonteAumentada});
            comprovante_.text(valores, {.alignment = ComprovanteAlignment::right, .bold = o_.negrito, .dobroAltura = o_.fonteAumentada});
        } else {
            comprovante_.textLeftAndRight(descricao, valores, {.bold = o_.negrito, .dobroAltura = o_.fonteAumentada});
        }
    } else {
        valores.append(QLatin1Char(' '));
        valores.append(descricao);
        comprovante_.text(valores, {.bold = o_.negrito, .dobroAltura = o_.fonteAumentada});
    }
    // Serves compositions, whose discount is passed in. Plain items pass 0 and write theirs after
    // the complements.
    if (o_.exibirValores && descontoReais > 0)
        comprovante_.textLeftAndRight(QStringLiteral(" desconto R$"), moneyWithoutSymbol(descontoReais),
                                      {.dobroAltura = o_.fonteAumentada});
}

// Writes one added extra, unless it was deleted. Its price is multiplied by the quantity of the
// parent row: 2.50 on a row of 3 shows 7.50. A free extra shows no amount.
void ComprovanteItemBloco::complemento(const VendaItemComplementoItemDto& c, double qtd)
{
    if (c.base.dataHoraDeletado) return;
    QString& texto = valores_;
    texto.resize(0);
    texto.append(QLatin1String("+ "));
    if (c.descricao) texto.append(*c.descricao);
    if (o_.exibirValores && c.preco > 0) {
        texto.append(QLatin1String(" (R$ "));
        DoubleExtension::appendMoneyWithoutSymbol(texto, c.preco * qtd);
        texto.append(QLatin1Char(')'));
    }
    comprovante_.text(texto, {.dobroAltura = o_.fonteAumentada});
}

void ComprovanteItemBloco::item(const VendaItemDto& i)
{
    // The discount goes in as 0 so that linhaValores does not print it; it follows below, after
    // complements and note.
    linhaValores(i.descricao.value_or(QString()), i.unidade.value_or(QString()), i.casasDecimaisUnidade, i.qtd, i.valorUnitario,
                 i.valorTotalBruto, 0);
    for (const auto& c : i.vendaItemComplementoItems) complemento(c, i.qtd);
    if (i.observacao && !isNullOrWhiteSpace(*i.observacao))
        comprovante_.text(QStringLiteral("Obs.: \n  ") + *i.observacao, {.dobroAltura = o_.fonteAumentada});
    if (o_.exibirValores && i.descontoReais > 0)
        comprovante_.textLeftAndRight(QStringLiteral(" desconto R$"), moneyWithoutSymbol(i.descontoReais),
                                      {.dobroAltura = o_.fonteAumentada});
}

void ComprovanteItemBloco::composicao(const VendaItemComposicaoDto& c)
{
    linhaValores(c.descricao.value_or(QString()), c.unidade.value_or(QString()), c.casasDecimaisUnidade, c.qtd, c.valorUnitario,
                 c.valorTotalBruto, c.descontoReais);
    const QString separador = o_.duasLinhas ? QStringLiteral("  ") : QStringLiteral(" ");
    // Each flavour is an equal share of the composition: with three items every line starts with
    // 1/3. With no items the loop below writes nothing.
    const QString fracao = QStringLiteral(" 1/") + QString::number(c.itens.size()) + separador;
    for (const auto& sabor : c.itens)
        comprovante_.text(fracao + sabor.descricao.value_or(QString()), {.dobroAltura = o_.fonteAumentada});
    for (const auto& comp : c.complementosItens()) complemento(comp, c.qtd);
    if (c.observacao && !isNullOrWhiteSpace(*c.observacao))
        comprovante_.text(QStringLiteral("Obs.: \n   ") + *c.observacao, {.dobroAltura = o_.fonteAumentada});
}

// Writes the rows in the given order. Items of a composition are not written one by one: the first
// one met brings out the whole composition and the others are passed over.
void ComprovanteItemBloco::escreverItens(const std::vector<const VendaItemDto*>& itens)
{
    // Local to the call, so in the grouped layout a composition is written once per attendant
    // group.
    QSet<QString> composicoesEscritas;
    for (size_t n = 0; n < itens.size(); ++n) {
        const VendaItemDto& i = *itens[n];
        const bool ultimo = n + 1 == itens.size();
        if (!i.idVendaItemComposicao) {
            item(i);
            // A rule separates a note from the next item, so it is not read as belonging to that
            // one; after the last item it is not needed.
            if (i.observacao && !isNullOrWhiteSpace(*i.observacao) && !ultimo) comprovante_.hr();
        } else if (!composicoesEscritas.contains(*i.idVendaItemComposicao)) {
            composicoesEscritas.insert(*i.idVendaItemComposicao);
            // The composition is looked up by id among those given to the block; an id without a
            // match writes no row.
            for (const auto& c : composicoes_)
                if (c.base.id == i.idVendaItemComposicao) {
                    composicao(c);
                    break;
                }
        }
        if (o_.linhaEntreItens && !ultimo) comprovante_.line();
    }
}

void ComprovanteItemBloco::build()
{
    if (o_.exibirCabecalho) {
        comprovante_.textLeftAndRight(QStringLiteral("Descrição"), QStringLiteral("Qtd Un Vl Unit Vl Tot"));
        comprovante_.hr(QStringLiteral("="));
    }
    if (o_.numeroAtendimento)
        comprovante_.text(QStringLiteral("Nro. atendimento ") + QString::number(*o_.numeroAtendimento),
                          {.alignment = ComprovanteAlignment::center});
    // The rows are pointed at, never copied: a long sale costs one pass.
    if (!o_.agruparPorAtendente) {
        std::vector<const VendaItemDto*> escolhidos;
        escolhidos.reserve(static_cast<size_t>(itens_.size()));
        for (const auto& i : itens_)
            if (o_.incluirCancelados || !i.cancelado) escolhidos.push_back(&i);
        // Similar rows are merged before writing. linhas must stay alive until escreverItens
        // returns, since the pointers are taken from its entries.
        const std::vector<AgruparItens::LinhaAgrupada> linhas = AgruparItens::agruparLinhas(escolhidos, composicoes_);
        std::vector<const VendaItemDto*> ordenados;
        ordenados.reserve(linhas.size());
        for (const auto& l : linhas) ordenados.push_back(&l.item());
        escreverItens(ordenados);
        return;
    }
    // Groups by attendant id, in the order of each one's first item; the items without one last.
    QList<QString> ordem;
    QHash<QString, std::vector<const VendaItemDto*>> grupos;
    std::vector<const VendaItemDto*> semAtendente;
    for (const auto& i : itens_) {
        // The grouped layout leaves cancelled items out whatever incluirCancelados says.
        if (i.cancelado) continue;
        if (i.operador && !i.operador->id.isEmpty()) {
            // The check has to come before grupos[...], which creates the entry and would hide
            // that the attendant is new. ordem keeps the sequence, because a QHash has none of its
            // own.
            if (!grupos.contains(i.operador->id)) ordem.append(i.operador->id);
            grupos[i.operador->id].push_back(&i);
        } else {
            semAtendente.push_back(&i);
        }
    }
    auto cabecalho = [this](const QString& nome) {
        comprovante_.line();
        comprovante_.text(QStringLiteral("Atendente: ") + (nome.isEmpty() ? QStringLiteral("Não informado.") : nome),
                          {.alignment = ComprovanteAlignment::center});
        comprovante_.line();
    };
    for (const QString& id : ordem) {
        const std::vector<const VendaItemDto*>& g = grupos[id];
        // A group is created together with its first item, so front() exists and has an operador.
        // The name comes from that item.
        cabecalho(g.front()->operador->nome);
        escreverItens(g);
    }
    // An empty name makes the heading read "Não informado."; without such items the heading is not
    // written.
    if (!semAtendente.empty()) {
        cabecalho(QString());
        escreverItens(semAtendente);
    }
}
