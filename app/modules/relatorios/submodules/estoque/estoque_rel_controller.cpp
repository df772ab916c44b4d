/*
 * Turns the stock filters into a sorted product list with its two totals, and that list into a
 * report for CSV or PDF. filtrar runs the query, ordenar and the summing as one background job,
 * then puts the finished rows and totals into the observables that the page and the exports read.
 * It also keeps the chosen group names, which filtros() hands to gerarReport. Rows are shared as a
 * pointer to a const vector, so a reader holding an older result keeps it intact when a new one
 * arrives.
 */
#include "modules/relatorios/submodules/estoque/estoque_rel_controller.h"

#include <algorithm>
#include <exception>
#include <numeric>

#include "modules/produto/stores/prod_grupo_store.h"
#include "modules/relatorios/components/relatorio_exportacao.h"
#include "shared/classes/background.h"
#include "shared/exceptions/app_exception.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/sqflite/sqlite_database.h"
#include "utilvano/extensions/double_extension.h"
#include "utilvano/extensions/string_extension.h"

// Builds the WHERE clause from the filters that are set. Each condition is added together with its
// value, so args stays in the order of the question marks; adding one without the other would
// shift the values after it.
std::vector<ProdutoEstoqueRelDto> EstoqueRelService::getEstoqueProdutos(std::optional<double> maximo, std::optional<double> minimo,
                                                                        std::optional<QString> idGrupo, std::optional<QString> idSubgrupo) const
{
    QStringList condicoes{QStringLiteral("produto.data_hora_deletado IS NULL")};
    QVariantList args;
    if (idGrupo) {
        condicoes << QStringLiteral("produto.id_prod_grupo = ?");
        args << *idGrupo;
    }
    if (idSubgrupo) {
        condicoes << QStringLiteral("produto.id_prod_subgrupo = ?");
        args << *idSubgrupo;
    }
    // A product without a stock figure is compared as 0: a minimum of 0 keeps it, a minimum of 1
    // drops it. Both bounds are inclusive, so a minimum above the maximum matches no product.
    if (minimo) {
        condicoes << QStringLiteral("COALESCE(produto.qtd_estoque, 0) >= ?");
        args << *minimo;
    }
    if (maximo) {
        condicoes << QStringLiteral("COALESCE(produto.qtd_estoque, 0) <= ?");
        args << *maximo;
    }
    const QString sql = QStringLiteral("SELECT produto.descricao, prod_unidade.descricao AS unidade, produto.qtd_estoque, "
                                       "produto.preco_custo, produto.preco_venda FROM produto "
                                       "INNER JOIN prod_unidade USING(id_prod_unidade) WHERE ") +
                        condicoes.join(QStringLiteral(" AND "));
    std::vector<ProdutoEstoqueRelDto> out;
    // Cells are read by position, so the SELECT list, these indexes and the field order of
    // ProdutoEstoqueRelDto have to change together.
    SQFLiteHelper::getDb()->forEachCursor(sql, args, [&out](const RowCursor& c) {
        out.push_back({c.text(0), c.text(1), c.real(2), c.real(3), c.real(4)});
    });
    return out;
}

EstoqueRelController::EstoqueRelController(std::shared_ptr<IEstoqueRelService> service, Ambiente ambiente)
    : service_(std::move(service)), ambiente_(std::move(ambiente))
{
}

void EstoqueRelController::setGerandoRelatorio(bool value)
{
    action([&] { gerandoRelatorio = value; });
}

// Sorts row numbers by precomputed keys, then rearranges the rows once. Descending order swaps the
// operands instead of reversing the result, so rows with equal keys keep their incoming order in
// both directions.
void EstoqueRelController::ordenar(std::vector<ProdutoEstoqueRelDto>& linhas, EstoqueRelOrdenacao ordem, bool ascendente)
{
    const size_t n = linhas.size();
    std::vector<size_t> idx(n);
    std::iota(idx.begin(), idx.end(), size_t{0});
    if (ordem == EstoqueRelOrdenacao::Descricao) {
        // One folded key per row, not one per comparison.
        std::vector<QString> chaves;
        chaves.reserve(n);
        for (const ProdutoEstoqueRelDto& l : linhas) chaves.push_back(removerAcentos(l.descricao));
        std::stable_sort(idx.begin(), idx.end(), [&](size_t a, size_t b) { return ascendente ? chaves[a] < chaves[b] : chaves[b] < chaves[a]; });
    } else {
        // With Valor, rows of 2 x 5, -3 x 4 and 0 x 9 get the keys 10, -12 and 0, so ascending
        // order is second, third, first. custoTotal() would give the second row 0 and tie it with
        // the third.
        std::vector<double> chaves;
        chaves.reserve(n);
        for (const ProdutoEstoqueRelDto& l : linhas) chaves.push_back(ordem == EstoqueRelOrdenacao::Valor ? l.qtdEstoque * l.precoCusto : l.qtdEstoque);
        std::stable_sort(idx.begin(), idx.end(), [&](size_t a, size_t b) { return ascendente ? chaves[a] < chaves[b] : chaves[b] < chaves[a]; });
    }
    std::vector<ProdutoEstoqueRelDto> ordenadas;
    ordenadas.reserve(n);
    // idx holds each row number once, so no row is moved from twice.
    for (size_t i : idx) ordenadas.push_back(std::move(linhas[i]));
    linhas = std::move(ordenadas);
}

QCoro::Task<void> EstoqueRelController::filtrar(std::optional<double> maximo, std::optional<double> minimo, EstoqueRelOrdenacao ordem,
                                                bool ascendente, std::shared_ptr<ProdGrupoStore> grupo, std::shared_ptr<ProdSubgrupoStore> subgrupo)
{
    action([&] { loading = true; });
    // Names are copied now because filtros() reads them later, when the lookup may already hold
    // another selection.
    grupo_ = grupo ? grupo->descricao.peek() : std::nullopt;
    subgrupo_ = subgrupo ? subgrupo->descricao.peek() : std::nullopt;
    const std::optional<QString> idGrupo = grupo ? grupo->base.id : std::nullopt;
    const std::optional<QString> idSubgrupo = subgrupo ? subgrupo->base.id : std::nullopt;
    std::exception_ptr erro;
    try {
        // The job works on copies and on its own result objects, not on the controller's members,
        // which the UI thread may read meanwhile. The shared pointers keep those results alive for
        // both the job and this coroutine.
        auto servico = service_;
        auto linhas = std::make_shared<std::vector<ProdutoEstoqueRelDto>>();
        auto custo = std::make_shared<double>(0.0);
        auto qtd = std::make_shared<double>(0.0);
        std::function<void()> consulta = [=] {
            *linhas = servico->getEstoqueProdutos(maximo, minimo, idGrupo, idSubgrupo);
            ordenar(*linhas, ordem, ascendente);
            for (const ProdutoEstoqueRelDto& p : *linhas) {
                *custo += p.custoTotal();
                *qtd += p.qtdEstoque;
            }
        };
        // A runner supplied in the Ambiente takes the place of Background::run.
        QCoro::Task<void> rodando = ambiente_.emSegundoPlano ? ambiente_.emSegundoPlano(consulta) : Background::run(consulta);
        co_await std::move(rodando);
        // Reached after the whole job succeeded, so the totals belong to the rows they are stored
        // with. An exception skips this block and leaves the previous set as it was.
        action([&] {
            produtos_ = Linhas(linhas);
            custoTotal_ = *custo;
            qtdTotal_ = *qtd;
        });
    } catch (...) {
        // Held until the flags below are set; rethrowing from here would leave loading on.
        erro = std::current_exception();
    }
    action([&] {
        filtrado = true;
        loading = false;
    });
    if (erro) std::rethrow_exception(erro);
}

// With -2 in stock at a unit cost of 5, the row shows the quantity -2 and the price 5 but a cost
// of 0, because custoTotal() counts negatives as nothing.
RelatorioLinha EstoqueRelController::linhaTela(const ProdutoEstoqueRelDto& p)
{
    RelatorioLinha l;
    l.titulo = p.descricao;
    l.valor = DoubleExtension::formatted(p.qtdEstoque) + QLatin1Char(' ') + p.unidade;
    l.subs.push_back({{}, QStringLiteral("P. custo: ") + DoubleExtension::money(p.precoCusto),
                      QStringLiteral("Custo: ") + DoubleExtension::money(p.custoTotal())});
    l.subs.push_back({{}, QStringLiteral("P. venda: ") + DoubleExtension::money(p.precoVenda),
                      QStringLiteral("Venda: ") + DoubleExtension::money(p.vendaTotal())});
    return l;
}

// A group that was not chosen, or whose name is empty, adds no filter to the report.
std::vector<ReportFilter> EstoqueRelController::filtros() const
{
    std::vector<ReportFilter> f;
    if (grupo_ && !grupo_->isEmpty()) f.push_back({QStringLiteral("Grupo: "), *grupo_});
    if (subgrupo_ && !subgrupo_->isEmpty()) f.push_back({QStringLiteral("Subgrupo: "), *subgrupo_});
    return f;
}

std::shared_ptr<Report<ProdutoEstoqueRelDto>> EstoqueRelController::gerarReport()
{
    // Once found, the company is kept for later reports. A failed attempt stores nothing, so the
    // next export asks again.
    if (!empresa_) {
        std::optional<DadosEmpresaDto> empresa = ambiente_.dadosEmpresa ? ambiente_.dadosEmpresa() : std::nullopt;
        if (!empresa) throw AppException(QStringLiteral("Não foi possível carregar os dados da empresa."));
        empresa_ = std::move(empresa);
    }
    // Unlike the company, this is read for each report, so a changed logo setting applies to the
    // next one.
    const ConfigComprovantesDto config = ambiente_.configComprovantes ? ambiente_.configComprovantes() : ConfigComprovantesDto{};
    auto r = std::make_shared<Report<ProdutoEstoqueRelDto>>();
    r->title = QStringLiteral("Estoque de Produtos");
    r->subtitle = empresa_->nome.value_or(QString());
    r->filters = filtros();
    const auto dinheiro = TypeFormat::moneyWithoutSymbol;
    // toRow below returns its values in the order of these columns, so a column added or moved
    // here needs the same change there. The unit prices carry no total, since a sum of prices of
    // different products means nothing.
    r->columns.push_back(ReportColumn(QStringLiteral("Produto"), 8, ReportAlignment::centerLeft));
    r->columns.push_back(ReportColumn(QStringLiteral("UN"), 1, ReportAlignment::center));
    r->columns.push_back(ReportColumn(QStringLiteral("Estoque"), 2, ReportAlignment::centerRight).format(TypeFormat::formatted).total());
    r->columns.push_back(ReportColumn(QStringLiteral("P. custo"), 2, ReportAlignment::centerRight).format(dinheiro));
    r->columns.push_back(ReportColumn(QStringLiteral("Custo total"), 3, ReportAlignment::centerRight).format(dinheiro).total());
    r->columns.push_back(ReportColumn(QStringLiteral("P.venda"), 2, ReportAlignment::centerRight).format(dinheiro));
    r->columns.push_back(ReportColumn(QStringLiteral("Venda total"), 3, ReportAlignment::centerRight).format(dinheiro).total());
    r->toRow = [](const ProdutoEstoqueRelDto& p) -> std::vector<QVariant> {
        return {p.descricao, p.unidade, p.qtdEstoque, p.precoCusto, p.custoTotal(), p.precoVenda, p.vendaTotal()};
    };
    r->logo = empresa_->logoEmpresa;
    r->showLogo = config.habilitadoLogoEmpresa;
    r->environment = ambiente_.report;
    return r;
}

QCoro::Task<void> EstoqueRelController::exportarParaCsv() { return exportar(false); }

QCoro::Task<void> EstoqueRelController::exportarParaPdf() { return exportar(true); }

// The peeked pointer fixes the rows at the moment of the call: a filtrar that finishes during the
// export replaces produtos_ and leaves this vector alone. Both lambdas hold a bare this, so the
// controller has to outlive their use.
QCoro::Task<void> EstoqueRelController::exportar(bool pdf)
{
    return RelatorioExportacao::exportarLinhas<ProdutoEstoqueRelDto>([this] { return gerarReport(); }, produtos_.peek(), pdf,
                                                                     [this](bool v) { setGerandoRelatorio(v); });
}
