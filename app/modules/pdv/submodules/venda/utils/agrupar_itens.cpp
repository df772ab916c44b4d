#include "modules/pdv/submodules/venda/utils/agrupar_itens.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <utility>
#include <vector>

#include <QHash>

#include "utilvano/extensions/string_extension.h"

namespace {

// Digits appended without a string of their own: the keys are made for every row of a sale.
void acrescentarNumero(QString& k, quint64 v, int base)
{
    char16_t digitos[20];
    int n = 0;
    do {
        const int d = int(v % quint64(base));
        digitos[n++] = char16_t(d < 10 ? u'0' + d : u'a' + d - 10);
        v /= quint64(base);
    } while (v != 0);
    while (n > 0) k += QChar(digitos[--n]);
}

void chaveTexto(QString& k, const std::optional<QString>& t)
{
    if (!t) {
        k += u'n';
        return;
    }
    k += u'v';
    acrescentarNumero(k, quint64(t->size()), 10);
    k += u':';
    k += *t;
}

// One add-on entry as a text that tells absent from empty and cannot run into its neighbour.
QString entradaKey(const std::optional<QString>& idComplemento, const std::optional<QString>& descricao)
{
    QString k;
    k.reserve(8 + (idComplemento ? idComplemento->size() : 0) + (descricao ? descricao->size() : 0));
    chaveTexto(k, idComplemento);
    chaveTexto(k, descricao);
    return k;
}

void chaveNumero(QString& k, double v)
{
    if (v == 0) v = 0;  // -0 and 0 merge, as they compare equal
    quint64 bits = 0;
    static_assert(sizeof bits == sizeof v);
    std::memcpy(&bits, &v, sizeof v);
    acrescentarNumero(k, bits, 16);
    k += u';';
}

// Everything two rows must share to merge, as one text: product, unit price, observation, the
// row's own discount, cancelled state and the add-ons as a multiset.
QString chaveMerge(const VendaItemDto& item)
{
    QString k;
    k.reserve(96);
    chaveTexto(k, item.idProduto);
    chaveTexto(k, item.observacao);
    chaveNumero(k, item.valorUnitario);
    chaveNumero(k, item.descontoReais);
    k += item.cancelado ? u'c' : u'a';
    // The add-on entries in a canonical order: two lists are equal as multisets exactly when
    // their sorted forms are equal. (Entry-by-entry containment would merge A,A with A,B and
    // print an add-on the customer never ordered.)
    std::vector<QString> complementos;
    complementos.reserve(static_cast<size_t>(item.vendaItemComplementoItems.size()));
    for (const auto& c : item.vendaItemComplementoItems) complementos.push_back(entradaKey(c.idComplemento, c.descricao));
    std::sort(complementos.begin(), complementos.end());
    acrescentarNumero(k, quint64(complementos.size()), 10);
    for (const QString& c : complementos) k += c;
    return k;
}

double orZero(const std::optional<double>& v) { return v.value_or(0.0); }

void somar(VendaItemDto& linha, const VendaItemDto& item)
{
    linha.qtd += item.qtd;
    linha.valorTotalBruto += item.valorTotalBruto;
    linha.valorTotalLiquido += item.valorTotalLiquido;
    linha.valorTotalOperacao += item.valorTotalOperacao;
    linha.descontoReais += item.descontoReais;
    linha.comissaoReais += item.comissaoReais;
    if (linha.valorTotalComplementos) *linha.valorTotalComplementos += orZero(item.valorTotalComplementos);
    linha.taxaEntregaReaisOperacao = orZero(linha.taxaEntregaReaisOperacao) + orZero(item.taxaEntregaReaisOperacao);
    linha.taxaServicoReaisOperacao = orZero(linha.taxaServicoReaisOperacao) + orZero(item.taxaServicoReaisOperacao);
    linha.descontoReaisOperacao = orZero(linha.descontoReaisOperacao) + orZero(item.descontoReaisOperacao);
}

QString chaveOrdem(const VendaItemDto& linha, const QHash<QString, QString>& descricaoComposicao)
{
    if (linha.idVendaItemComposicao) {
        const auto c = descricaoComposicao.constFind(*linha.idVendaItemComposicao);
        if (c != descricaoComposicao.constEnd()) return removerAcentos(*c);
    }
    return removerAcentos(linha.descricao.value_or(QString()));
}

}  // namespace

std::vector<AgruparItens::LinhaAgrupada> AgruparItens::agruparLinhas(const std::vector<const VendaItemDto*>& itens,
                                                                     const QList<VendaItemComposicaoDto>& composicoes)
{
    // Rows merge into the first row seen with their key, so the lines keep first-seen order
    // before the sort; one hash look-up per row keeps long sales linear.
    std::vector<LinhaAgrupada> linhas;
    linhas.reserve(itens.size());
    QHash<QString, size_t> porChave;
    porChave.reserve(static_cast<qsizetype>(itens.size()));
    for (const VendaItemDto* original : itens) {
        if (!original->idVendaItemComposicao && original->casasDecimaisUnidade == 0) {
            QString chave = chaveMerge(*original);
            const auto alvo = porChave.constFind(chave);
            if (alvo != porChave.constEnd()) {
                LinhaAgrupada& l = linhas[*alvo];
                if (!l.somada) l.somada = std::make_unique<VendaItemDto>(*l.primeira);
                somar(*l.somada, *original);
                continue;
            }
            porChave.insert(std::move(chave), linhas.size());
        }
        linhas.push_back(LinhaAgrupada{original, nullptr});
    }

    QHash<QString, QString> descricaoComposicao;
    for (const auto& c : composicoes)
        if (c.base.id && !descricaoComposicao.contains(*c.base.id)) descricaoComposicao.insert(*c.base.id, c.descricao.value_or(QString()));
    std::vector<QString> chaves;
    chaves.reserve(linhas.size());
    for (const auto& l : linhas) chaves.push_back(chaveOrdem(*l.primeira, descricaoComposicao));
    std::vector<size_t> ordem(linhas.size());
    std::iota(ordem.begin(), ordem.end(), size_t{0});
    std::stable_sort(ordem.begin(), ordem.end(), [&](size_t a, size_t b) { return chaves[a] < chaves[b]; });

    std::vector<LinhaAgrupada> out;
    out.reserve(linhas.size());
    for (size_t i : ordem) out.push_back(std::move(linhas[i]));
    return out;
}

QList<VendaItemDto> AgruparItens::agruparItensVenda(const QList<VendaItemDto>& itens,
                                                    const QList<VendaItemComposicaoDto>& composicoes)
{
    std::vector<const VendaItemDto*> ponteiros;
    ponteiros.reserve(static_cast<size_t>(itens.size()));
    for (const VendaItemDto& i : itens) ponteiros.push_back(&i);
    QList<VendaItemDto> out;
    for (const LinhaAgrupada& l : agruparLinhas(ponteiros, composicoes)) out.append(l.somada ? std::move(*l.somada) : *l.primeira);
    return out;
}
