/*
 * Turns finalised stock counts into report rows, totals, screen lines and exports. Filtering
 * stores the period and product, then runs the query, the merge per product and the totals as one
 * background job that writes to buffers of its own. Once the job has ended, rows and totals are
 * swapped in together, and the shared row list is replaced rather than edited. The stored filters
 * go into the report header, while both exports work on the current rows.
 */
#include "modules/relatorios/submodules/estoque_balanco/estoque_balanco_controller.h"

#include <algorithm>
#include <exception>

#include <QHash>

#include "modules/estoque/submodules/balanco_estoque/repositories/balanco_estoque_repository_local.h"
#include "modules/estoque/submodules/balanco_estoque/stores/balanco_estoque_store.h"
#include "modules/pdv/pages/pdv_listagem/pdv_listagem/pdv_listagem_controller.h"
#include "modules/relatorios/components/relatorio_exportacao.h"
#include "shared/classes/background.h"
#include "shared/exceptions/app_exception.h"
#include "utilvano/extensions/date_time_extension.h"
#include "utilvano/extensions/double_extension.h"

EstoqueBalancoService::EstoqueBalancoService(std::shared_ptr<IBalancoEstoqueRepositoryLocal> repository) : repository_(std::move(repository)) {}

std::vector<BalancoEstoqueDto> EstoqueBalancoService::filtrar(const std::optional<QDateTime>& inicio, const std::optional<QDateTime>& fim,
                                                              const std::optional<ProdutoDto>& produto,
                                                              const std::vector<EnumStatusBalancoEstoque>& status) const
{
    return repository_->filtrar(inicio, fim, produto, status);
}

EstoqueBalancoController::EstoqueBalancoController(std::shared_ptr<IEstoqueBalancoService> service, Ambiente ambiente)
    : service_(std::move(service)), ambiente_(std::move(ambiente))
{
}

void EstoqueBalancoController::setGerandoRelatorio(bool value)
{
    action([&] { gerandoRelatorio = value; });
}

// Works in two passes: the first gathers the live items into one group per product, the second
// turns each group into a row. Example: two items of one product, stock before 10 on the first,
// counted 4 and 3, give a group of 7 and a difference of 7 - 10 = -3; at a cost price of 2.00 the
// row costs -6.00.
std::vector<BalancoEstoqueRelLinha> EstoqueBalancoController::itensAgrupados(const BalancoEstoqueDto& balanco)
{
    // The count store's merge, on the records: it runs on the worker, where no store may live.
    struct Grupo {
        const BalancoEstoqueItemDto* primeiro;
        double contado;
    };
    // The vector keeps the groups in the order their products first appear; the hash only maps a
    // product id to its position there. Positions stay right when the vector grows, which pointers
    // to its elements would not. The groups point into balanco.itens, so they are good only while
    // balanco lives, here to the end of the call.
    std::vector<Grupo> grupos;
    QHash<QString, size_t> porProduto;
    for (const BalancoEstoqueItemDto& i : balanco.itens) {
        // Skipped before the grouping, so a deleted item adds no quantity and cannot be the first
        // item that gives the group its time and stock before.
        if (i.base.isDeleted()) continue;
        const QString id = i.produto().base.id.value_or(QString());
        const auto it = porProduto.constFind(id);
        if (it == porProduto.constEnd()) {
            porProduto.insert(id, grupos.size());
            grupos.push_back({&i, i.qtdEstoque});
        } else {
            // The stock before of this later item is not read: only its counted quantity joins the
            // group.
            grupos[*it].contado += i.qtdEstoque;
        }
    }
    std::vector<BalancoEstoqueRelLinha> out;
    out.reserve(grupos.size());
    for (const Grupo& g : grupos) {
        const ProdutoDto& p = g.primeiro->produto();
        out.push_back({g.primeiro->base.dataHoraCriado, p.descricao.value_or(QString()), p.prodUnidade->descricao.value_or(QString()),
                       g.contado - g.primeiro->estoqueAnterior, p.precoCusto});
    }
    // A stable sort keeps rows that the comparison holds equal in the order their products were
    // first met, so the same count gives the same list each time.
    std::stable_sort(out.begin(), out.end(),
                     [](const BalancoEstoqueRelLinha& a, const BalancoEstoqueRelLinha& b) { return BalancoEstoqueStore::antes(a.quebra, b.quebra); });
    return out;
}

// Each cost carries the sign of its difference, so custoTotalDeQuebra is the net of both sides.
// Example: a row of -3 at 2.00 and one of 1 at 5.00 give -3 and -6.00 on the negative side, 1 and
// 5.00 on the positive side, and a net of -1.00.
EstoqueBalancoController::Totais EstoqueBalancoController::totalizar(const std::vector<BalancoEstoqueRelLinha>& linhas)
{
    Totais t;
    for (const BalancoEstoqueRelLinha& l : linhas) {
        const double custo = l.custo();
        t.custoTotalDeQuebra += custo;
        if (l.quebra < 0) {
            t.qtdNegativa += l.quebra;
            t.valorTotalNegativo += custo;
        } else if (l.quebra > 0) {
            t.qtdPositiva += l.quebra;
            t.valorTotalPositivo += custo;
        }
    }
    return t;
}

// The filters are taken by value because the coroutine suspends and its caller's variables may be
// gone when it resumes. An error is held in erro until the flags are set, so a failed run also
// ends the loading state before the caller gets the exception.
QCoro::Task<void> EstoqueBalancoController::filtrar(std::optional<QDateTime> inicio, std::optional<QDateTime> fim,
                                                    std::optional<ProdutoDto> produto)
{
    action([&] { isLoading = true; });
    inicio_ = inicio;
    fim_ = fim;
    produto_ = produto;
    std::exception_ptr erro;
    try {
        // The job captures copies of the service pointer, the filters and the two buffers, and
        // calls static methods only. It therefore never touches the controller's observables from
        // the worker, and what it uses stays alive as long as the job does.
        auto servico = service_;
        auto linhas = std::make_shared<std::vector<BalancoEstoqueRelLinha>>();
        auto totais = std::make_shared<Totais>();
        std::function<void()> consulta = [=] {
            const std::vector<BalancoEstoqueDto> balancos = servico->filtrar(inicio, fim, produto, {EnumStatusBalancoEstoque::finalizado});
            for (const BalancoEstoqueDto& b : balancos) {
                std::vector<BalancoEstoqueRelLinha> itens = itensAgrupados(b);
                // Rows are appended count by count in the order the service returns them; the sort
                // in itensAgrupados works within one count only.
                linhas->insert(linhas->end(), std::make_move_iterator(itens.begin()), std::make_move_iterator(itens.end()));
            }
            *totais = totalizar(*linhas);
        };
        // A runner given in ambiente_ takes the place of the application's own background one,
        // with the same job.
        QCoro::Task<void> rodando = ambiente_.emSegundoPlano ? ambiente_.emSegundoPlano(consulta) : Background::run(consulta);
        co_await std::move(rodando);
        // Reached only when the whole job succeeded, so rows and totals come from the same run;
        // after an exception both keep their former values.
        action([&] {
            linhas_ = Linhas(linhas);
            totais_ = *totais;
        });
    } catch (...) {
        erro = std::current_exception();
    }
    // Runs after success and failure alike: filtrado says that a filtering has ended, not that it
    // brought rows.
    action([&] {
        filtrado = true;
        isLoading = false;
    });
    if (erro) std::rethrow_exception(erro);
}

RelatorioLinha EstoqueBalancoController::linhaTela(const BalancoEstoqueRelLinha& l)
{
    RelatorioLinha r;
    r.titulo = l.produto;
    r.valor = DoubleExtension::formatted(l.quebra) + QLatin1Char(' ') + l.unidade;
    r.subs.push_back({QStringLiteral("calendar_today"), l.dataHoraCriado ? DateTimeExtension::formatted(*l.dataHoraCriado) : QString(), QString()});
    r.subs.push_back({{}, QStringLiteral("Preço de custo: ") + DoubleExtension::money(l.precoCusto), DoubleExtension::money(l.custo())});
    return r;
}

// Describes the filters stored by the last call of filtrar, not what the page's widgets show now.
// A period or product that was not given adds no entry.
std::vector<ReportFilter> EstoqueBalancoController::filtros() const
{
    std::vector<ReportFilter> f;
    if (auto periodo = filtroPeriodoRelatorio(inicio_, fim_)) f.push_back(*periodo);
    if (produto_) f.push_back({QStringLiteral("Produto: "), produto_->descricao.value_or(QString())});
    return f;
}

// Company and settings are asked for on each call, so a report uses what the callbacks return at
// that moment. A missing company callback and one that returns nothing both end in the exception,
// while missing settings fall back to defaults.
std::shared_ptr<Report<BalancoEstoqueRelLinha>> EstoqueBalancoController::gerarReport()
{
    const std::optional<DadosEmpresaDto> empresa = ambiente_.dadosEmpresa ? ambiente_.dadosEmpresa() : std::nullopt;
    if (!empresa) throw AppException(QStringLiteral("Dados da empresa não encontrados."));
    const ConfigComprovantesDto config = ambiente_.configComprovantes ? ambiente_.configComprovantes() : ConfigComprovantesDto{};
    auto r = std::make_shared<Report<BalancoEstoqueRelLinha>>();
    r->title = QStringLiteral("Balanço de estoque");
    r->subtitle = empresa->nome.value_or(QString());
    r->filters = filtros();
    const auto dinheiro = TypeFormat::moneyWithoutSymbol;
    r->columns.push_back(ReportColumn(QStringLiteral("Data e hora"), 3, ReportAlignment::center));
    r->columns.push_back(ReportColumn(QStringLiteral("Produto"), 6, ReportAlignment::centerLeft));
    // One difference is spread over two columns so that losses and gains are totalled apart. A row
    // of -3 fills them with -3 and 0, a row of 2 with 0 and 2.
    r->columns.push_back(ReportColumn(QStringLiteral("Diferença\nnegativa"), 2, ReportAlignment::centerRight).format(TypeFormat::formatted).total());
    r->columns.push_back(ReportColumn(QStringLiteral("Diferença\npositiva"), 2, ReportAlignment::centerRight).format(TypeFormat::formatted).total());
    r->columns.push_back(ReportColumn(QStringLiteral("Preço de custo R$"), 3, ReportAlignment::centerRight).format(dinheiro));
    r->columns.push_back(ReportColumn(QStringLiteral("Custo total R$"), 2, ReportAlignment::centerRight).format(dinheiro).total());
    // The cells must stay in the order of the columns pushed above, as they are matched by
    // position alone.
    r->toRow = [](const BalancoEstoqueRelLinha& l) -> std::vector<QVariant> {
        return {l.dataHoraCriado ? QVariant(DateTimeExtension::formatted(*l.dataHoraCriado)) : QVariant(), l.produto,
                l.quebra < 0 ? l.quebra : 0.0, l.quebra > 0 ? l.quebra : 0.0, l.precoCusto, l.custo()};
    };
    r->logo = empresa->logoEmpresa;
    r->showLogo = config.habilitadoLogoEmpresa;
    r->environment = ambiente_.report;
    return r;
}

// The first arg call fills %1 to %3 in one go; each later one fills the lowest marker left, so the
// calls must follow the order of the text.
QString EstoqueBalancoController::toString() const
{
    const Totais& t = totais_.peek();
    const auto b = [](bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); };
    return QStringLiteral("isLoading: %1\ngerandoRelatorio: %2\nfiltrado: %3\nbalancosItens: %4\ncustoTotalDeQuebra: %5\nqtdNegativa: %6\n"
                          "valorTotalNegativo: %7\nqtdPositiva: %8\nvalorTotalPositivo: %9")
        .arg(b(isLoading.peek()), b(gerandoRelatorio.peek()), b(filtrado.peek()))
        .arg(linhas_.peek()->size())
        .arg(t.custoTotalDeQuebra)
        .arg(t.qtdNegativa)
        .arg(t.valorTotalNegativo)
        .arg(t.qtdPositiva)
        .arg(t.valorTotalPositivo);
}

QCoro::Task<void> EstoqueBalancoController::exportarParaCsv() { return exportar(false); }

QCoro::Task<void> EstoqueBalancoController::exportarParaPdf() { return exportar(true); }

// Hands over the current row list, which a later filtering replaces but does not change. Both
// lambdas hold a bare this, so the controller must outlive the export.
QCoro::Task<void> EstoqueBalancoController::exportar(bool pdf)
{
    return RelatorioExportacao::exportarLinhas<BalancoEstoqueRelLinha>([this] { return gerarReport(); }, linhas_.peek(), pdf,
                                                                       [this](bool v) { setGerandoRelatorio(v); });
}
