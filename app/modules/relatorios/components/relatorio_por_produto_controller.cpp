/*
 * Takes the chosen filters through a query on a worker thread to one published result, and builds
 * the printable report from the same state. `filtrar` stores the filters in `filtros_` and the
 * sorted rows in `resultado_`; `gerarReport` and the two exports read them back. Subclasses
 * describe the report through `descrever` and `imprimeOperador`.
 */
#include "modules/relatorios/components/relatorio_por_produto_controller.h"

#include <exception>

#include "modules/relatorios/components/relatorio_exportacao.h"
#include "shared/classes/background.h"
#include "shared/exceptions/app_exception.h"

RelatorioPorProdutoController::RelatorioPorProdutoController(Ambiente ambiente) : ambiente_(std::move(ambiente)) {}

void RelatorioPorProdutoController::setGerandoRelatorio(bool value)
{
    action([&] { gerandoRelatorio = value; });
}

QCoro::Task<void> RelatorioPorProdutoController::filtrar(std::optional<QDateTime> inicio, std::optional<QDateTime> fim,
                                                         std::shared_ptr<ProdGrupoStore> grupo, std::shared_ptr<ProdSubgrupoStore> subgrupo,
                                                         std::optional<ClienteDto> cliente, std::optional<OperadorDto> operador,
                                                         VendasPorProdutoConsulta::Ordem ordem, bool ascendente, bool custoDaVenda,
                                                         std::optional<DispositivoClienteDto> dispositivo)
{
    action([&] {
        filtrando = true;
        filtrado = true;
    });
    // `filtros_` keeps what is printed, `q` the ids to query by; both are made before the work
    // leaves this thread.
    filtros_ = VendasPorProdutoConsulta::filtrosDe(inicio, fim, grupo, subgrupo, cliente, operador, dispositivo);
    const VendasFiltroRelatorio q = VendasPorProdutoConsulta::filtroDe(filtros_, grupo, subgrupo);
    std::exception_ptr erro;
    try {
        Consulta consulta = ambiente_.consulta;
        // Captures copies and not `this`, so the worker touches no member. An empty `consulta`
        // gives zero rows, which still pass through `ordenar`.
        std::function<VendasPorProdutoConsulta::Resultado()> trabalho = [consulta, q, custoDaVenda, ordem, ascendente] {
            return VendasPorProdutoConsulta::ordenar(consulta ? consulta(q, custoDaVenda) : std::vector<VendaPorProdutoDto>{}, ordem, ascendente);
        };
        QCoro::Task<VendasPorProdutoConsulta::Resultado> rodando = Background::run(trabalho);
        VendasPorProdutoConsulta::Resultado r = co_await std::move(rodando);
        action([&] { resultado_ = std::move(r); });
    } catch (...) {
        // Kept instead of passed on at once, so that `filtrando` also drops to false after a
        // failure; the rethrow below then reaches whoever awaits the task.
        erro = std::current_exception();
    }
    action([&] { filtrando = false; });
    if (erro) std::rethrow_exception(erro);
}

std::vector<ReportFilter> RelatorioPorProdutoController::filtros() const { return VendasPorProdutoConsulta::filtrosPdf(filtros_, imprimeOperador()); }

std::shared_ptr<Report<VendaPorProdutoDto>> RelatorioPorProdutoController::gerarReport() const
{
    const std::optional<DadosEmpresaDto> empresa = ambiente_.dadosEmpresa ? ambiente_.dadosEmpresa() : std::nullopt;
    // Company data is required: no provider and a provider without data end here alike. The
    // receipt settings fall back to their defaults instead.
    if (!empresa) throw AppException(QStringLiteral("Não foi possível carregar os dados da empresa."));
    const ConfigComprovantesDto config = ambiente_.configComprovantes ? ambiente_.configComprovantes() : ConfigComprovantesDto{};
    auto r = std::make_shared<Report<VendaPorProdutoDto>>();
    r->subtitle = empresa->nome.value_or(QString());
    r->filters = filtros();
    // Runs after the subtitle and filters are set and before the logo and environment, so whatever
    // an override writes to those last fields is replaced.
    descrever(*r);
    r->logo = empresa->logoEmpresa;
    r->showLogo = config.habilitadoLogoEmpresa;
    r->environment = ambiente_.report;
    return r;
}

QCoro::Task<void> RelatorioPorProdutoController::exportarParaCsv() { return exportar(false); }

QCoro::Task<void> RelatorioPorProdutoController::exportarParaPdf() { return exportar(true); }

QCoro::Task<void> RelatorioPorProdutoController::exportar(bool pdf)
{
    // The rows are fixed by the snapshot taken now; a later filtering swaps the pointer, not these
    // rows. Both lambdas hold `this`, so the controller must outlive the export.
    return RelatorioExportacao::exportarLinhas<VendaPorProdutoDto>([this] { return gerarReport(); }, snapshot(), pdf,
                                                                   [this](bool v) { setGerandoRelatorio(v); });
}
