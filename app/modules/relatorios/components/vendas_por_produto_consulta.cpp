/*
 * Turns the screen's filter choices into a query and into printed filter lines, and turns the
 * query's rows into a sorted result with totals. `filtrosDe` comes first, `filtroDe` then draws
 * the ids from its output, and `filtrosPdf` reads the same `Filtros` when a report is made. The
 * functions keep no state, so `ordenar` can run on a worker thread with rows it owns.
 */
#include "modules/relatorios/components/vendas_por_produto_consulta.h"

#include <algorithm>
#include <numeric>

#include "modules/pdv/pages/pdv_listagem/pdv_listagem/pdv_listagem_controller.h"
#include "modules/produto/stores/prod_grupo_store.h"
#include "utilvano/extensions/double_extension.h"
#include "utilvano/extensions/string_extension.h"

namespace VendasPorProdutoConsulta {

// `Filtros` holds just the texts of group and subgroup, so their ids come from the stores; pass
// the same ones given to `filtrosDe`. A filter that was not chosen leaves its id untouched.
VendasFiltroRelatorio filtroDe(const Filtros& f, const std::shared_ptr<ProdGrupoStore>& grupo, const std::shared_ptr<ProdSubgrupoStore>& subgrupo)
{
    VendasFiltroRelatorio q;
    q.inicio = f.inicio;
    q.fim = f.fim;
    if (grupo) q.idGrupo = grupo->base.id;
    if (subgrupo) q.idSubgrupo = subgrupo->base.id;
    if (f.cliente) q.idCliente = f.cliente->base.id;
    if (f.operador) q.idOperador = f.operador->base.id;
    if (f.dispositivo) q.idDispositivo = f.dispositivo->idDispositivo;
    return q;
}

Filtros filtrosDe(std::optional<QDateTime> inicio, std::optional<QDateTime> fim, const std::shared_ptr<ProdGrupoStore>& grupo,
                  const std::shared_ptr<ProdSubgrupoStore>& subgrupo, std::optional<ClienteDto> cliente, std::optional<OperadorDto> operador,
                  std::optional<DispositivoClienteDto> dispositivo)
{
    Filtros f;
    f.inicio = std::move(inicio);
    f.fim = std::move(fim);
    // Copies the text, so a later change in the store does not alter what the report prints.
    if (grupo) f.grupo = grupo->descricao.peek();
    if (subgrupo) f.subgrupo = subgrupo->descricao.peek();
    f.cliente = std::move(cliente);
    f.operador = std::move(operador);
    f.dispositivo = std::move(dispositivo);
    return f;
}

// Sorts indexes by keys computed once per row, then moves the rows out in that order. An empty
// input gives an empty vector and zero totals.
Resultado ordenar(std::vector<VendaPorProdutoDto> linhas, Ordem ordem, bool ascendente)
{
    const size_t n = linhas.size();
    std::vector<size_t> ordemIdx(n);
    std::iota(ordemIdx.begin(), ordemIdx.end(), size_t{0});
    if (ordem == Ordem::descricao) {
        std::vector<QString> chaves;
        chaves.reserve(n);
        // `QString` compares by character code, which puts accented letters after "z"; the keys go
        // through `removerAcentos` for that reason.
        for (const VendaPorProdutoDto& l : linhas) chaves.push_back(removerAcentos(l.descricao));
        std::stable_sort(ordemIdx.begin(), ordemIdx.end(), [&](size_t a, size_t b) {
            // Descending swaps the operands instead of reversing the result, so rows with equal
            // keys keep the query's order both ways.
            return ascendente ? chaves[a] < chaves[b] : chaves[b] < chaves[a];
        });
    } else {
        std::vector<double> chaves;
        chaves.reserve(n);
        for (const VendaPorProdutoDto& l : linhas)
            chaves.push_back(ordem == Ordem::valor ? l.valorTotalOperacao
                                                   : ordem == Ordem::quantidade ? l.qtdTotal : l.valorTotalOperacao - l.custoTotal);
        std::stable_sort(ordemIdx.begin(), ordemIdx.end(), [&](size_t a, size_t b) {
            return ascendente ? chaves[a] < chaves[b] : chaves[b] < chaves[a];
        });
    }
    auto out = std::make_shared<std::vector<VendaPorProdutoDto>>();
    out->reserve(n);
    Resultado r;
    for (size_t i : ordemIdx) {
        // The totals must be read before the move below empties the row. Rows of 100 with cost 60
        // and 50 with cost 20 add up to a value of 150 and a margin of 70.
        const VendaPorProdutoDto& l = linhas[i];
        r.qtdTotal += l.qtdTotal;
        r.valorTotal += l.valorTotalOperacao;
        r.margemBrutaTotal += l.valorTotalOperacao - l.custoTotal;
        out->push_back(std::move(linhas[i]));
    }
    r.linhas = out;
    return r;
}

// The order here is the printed order. A chosen client, operator or device without a name still
// gets its line, with an empty value.
std::vector<ReportFilter> filtrosPdf(const Filtros& f, bool comOperador)
{
    std::vector<ReportFilter> out;
    if (auto periodo = filtroPeriodoRelatorio(f.inicio, f.fim)) out.push_back(*periodo);
    if (f.grupo) out.push_back({QStringLiteral("Grupo: "), *f.grupo});
    if (f.subgrupo) out.push_back({QStringLiteral("Subgrupo: "), *f.subgrupo});
    if (f.cliente) out.push_back({QStringLiteral("Cliente: "), f.cliente->nome.value_or(QString())});
    if (comOperador && f.operador) out.push_back({QStringLiteral("Usuário: "), f.operador->nome.value_or(QString())});
    if (f.dispositivo) out.push_back({QStringLiteral("Dispositivo: "), f.dispositivo->nome.value_or(QString())});
    return out;
}

// The larger of the value's and the unit's decimals, capped at 4: 1 and 3 give 3, 6 and 3 give 4.
int casasDecimais(double valor, int casasUnidade) { return std::min(4, std::max(DoubleExtension::getQtdDecimals(valor), casasUnidade)); }

QString quantidade(double valor, int casasUnidade, const QString& unidade)
{
    return DoubleExtension::numberFormat(valor, casasDecimais(valor, casasUnidade)) + QLatin1Char(' ') + unidade;
}

}  // namespace VendasPorProdutoConsulta
