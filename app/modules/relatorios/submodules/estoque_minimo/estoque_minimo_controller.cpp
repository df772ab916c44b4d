/*
 * Lists the products whose stock is below their minimum, opens one for editing and exports the
 * list. The service reads slim records with a single query; the controller runs it in the
 * background and replaces its shared list when it succeeds. Opening a product fetches its whole
 * record first and loads the list again after the edit route has ended. Exports work on the list
 * held at that moment.
 */
#include "modules/relatorios/submodules/estoque_minimo/estoque_minimo_controller.h"

#include <exception>

#include "modules/produto/repositories/produto_repository_local.h"
#include "modules/relatorios/components/relatorio_exportacao.h"
#include "shared/classes/background.h"
#include "shared/exceptions/app_exception.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/sqflite/sqlite_database.h"
#include "utilvano/extensions/double_extension.h"

EstoqueMinimoService::EstoqueMinimoService(std::shared_ptr<ProdutoRepositoryLocal> produtos) : produtos_(std::move(produtos)) {}

// Fills only the fields the query selects, so the returned records are for display and not for
// saving back.
std::vector<ProdutoDto> EstoqueMinimoService::getProdutosEstoqueMinimo() const
{
    // The comparison is strict: with a minimum of 5, a stock of 4 is listed and one of 5 is not. A
    // missing stock counts as 0, and a missing minimum fails the condition. The joins still act as
    // inner joins, so a product without a matching unit, group or subgroup is left out.
    const QString sql = QStringLiteral(
        "SELECT produto.id_produto, produto.descricao, produto.qtd_estoque, produto.qtd_estoque_minimo, prod_unidade.descricao, "
        "prod_unidade.numero_casas_decimais FROM produto "
        // CROSS JOIN: the products stay the outer loop (and the rows in their order) whatever
        // the planner's statistics; the others are looked up by key.
        "CROSS JOIN prod_unidade ON prod_unidade.id_prod_unidade = produto.id_prod_unidade "
        "CROSS JOIN prod_grupo ON prod_grupo.id_prod_grupo = produto.id_prod_grupo "
        "CROSS JOIN prod_subgrupo ON prod_subgrupo.id_prod_subgrupo = produto.id_prod_subgrupo "
        "WHERE produto.data_hora_deletado IS NULL AND COALESCE(produto.qtd_estoque, 0) < produto.qtd_estoque_minimo "
        "AND produto.qtd_estoque_minimo > 0");
    std::vector<ProdutoDto> out;
    // Columns are read by position, so a change to the SELECT list must be repeated in these
    // indexes.
    SQFLiteHelper::getDb()->forEachCursor(sql, {}, [&out](const RowCursor& c) {
        ProdutoDto p;
        p.base.id = c.text(0);
        p.descricao = c.text(1);
        p.qtdEstoque = c.real(2);
        p.qtdEstoqueMinimo = c.real(3);
        ProdUnidadeDto u;
        u.descricao = c.text(4);
        // A null must stay unset here rather than be read as a number; estoqueMinimoTexto then
        // falls back to 0 decimals.
        if (!c.isNull(5)) u.numeroCasasDecimais = static_cast<int>(c.integer(5));
        p.prodUnidade = u;
        // Takes no arguments and so has only the record to work from: it must come after the
        // quantities and the unit are set.
        p.calcularCasasDecimais();
        out.push_back(std::move(p));
    });
    return out;
}

std::optional<ProdutoDto> EstoqueMinimoService::getProduto(const QString& id) const { return produtos_->getById(id); }

EstoqueMinimoController::EstoqueMinimoController(std::shared_ptr<IEstoqueMinimoService> service, Ambiente ambiente)
    : service_(std::move(service)), ambiente_(std::move(ambiente))
{
}

void EstoqueMinimoController::setGerandoRelatorio(bool value)
{
    action([&] { gerandoRelatorio = value; });
}

// Any exception is kept until the flags are updated and then rethrown, so isLoading is cleared on
// failure too and the caller still learns of it.
QCoro::Task<void> EstoqueMinimoController::carregarProdutosEstoqueMinimo()
{
    action([&] { isLoading = true; });
    std::exception_ptr erro;
    try {
        auto servico = service_;
        auto lidos = std::make_shared<std::vector<ProdutoDto>>();
        // Captures the service and the buffer but not the controller, so the worker does not touch
        // any observable.
        std::function<void()> consulta = [servico, lidos] { *lidos = servico->getProdutosEstoqueMinimo(); };
        QCoro::Task<void> rodando = ambiente_.emSegundoPlano ? ambiente_.emSegundoPlano(consulta) : Background::run(consulta);
        co_await std::move(rodando);
        // From here on the list is shared as const: a later load puts another vector in its place,
        // and snapshots already handed out keep their rows.
        action([&] { produtos_ = Produtos(lidos); });
    } catch (...) {
        erro = std::current_exception();
    }
    action([&] {
        isLoading = false;
        carregado = true;
    });
    if (erro) std::rethrow_exception(erro);
}

// Takes the product by value because it is used across suspensions, during which the caller's list
// may be replaced. Without a route callback it only reloads the list.
QCoro::Task<void> EstoqueMinimoController::toProdutoRoute(ProdutoDto produto)
{
    if (!produto.base.id || produto.base.id->isEmpty()) throw AppException(QStringLiteral("Erro ao carregar o produto."));
    if (ambiente_.abrir) {
        // The listed record lacks most fields, so the edit page gets the whole one; the listed one
        // serves when the service finds none. This read runs directly in the coroutine, not in the
        // background job.
        const ProdutoDto completo = service_->getProduto(*produto.base.id).value_or(produto);
        QCoro::Task<QVariant> aberta = ambiente_.abrir(QStringLiteral("/produto/atualizar"), {{QStringLiteral("produto"), QVariant::fromValue(completo)}});
        co_await std::move(aberta);
    }
    // The route's result is dropped and the list is loaded in any case, since an edit may have
    // moved the product over or under its minimum.
    QCoro::Task<void> recarga = carregarProdutosEstoqueMinimo();
    co_await std::move(recarga);
}

// Needs a record with its unit set, as the query above provides: the unit is dereferenced without
// a check.
QString EstoqueMinimoController::estoqueMinimoTexto(const ProdutoDto& p)
{
    const int casas = p.prodUnidade->numeroCasasDecimais.value_or(0);
    return DoubleExtension::numberFormat(p.qtdEstoqueMinimo, casas);
}

QString EstoqueMinimoController::estoqueAtualTexto(const ProdutoDto& p)
{
    return DoubleExtension::numberFormat(p.qtdEstoque, p.numeroCasasDecimaisEstoque);
}

// Follows the callbacks' current answers: no company ends in the exception, no settings callback
// gives the defaults.
std::shared_ptr<Report<ProdutoDto>> EstoqueMinimoController::gerarReport()
{
    std::optional<DadosEmpresaDto> empresa = ambiente_.dadosEmpresa ? ambiente_.dadosEmpresa() : std::nullopt;
    if (!empresa) throw AppException(QStringLiteral("Dados da empresa não encontrados."));
    const ConfigComprovantesDto config = ambiente_.configComprovantes ? ambiente_.configComprovantes() : ConfigComprovantesDto{};
    auto r = std::make_shared<Report<ProdutoDto>>();
    r->title = QStringLiteral("Estoque Mínimo");
    r->subtitle = empresa->nome.value_or(QString());
    r->columns.push_back(ReportColumn(QStringLiteral("Produto"), 6, ReportAlignment::centerLeft));
    r->columns.push_back(ReportColumn(QStringLiteral("Estoque mínimo"), 2, ReportAlignment::centerRight).format(TypeFormat::formatted));
    r->columns.push_back(ReportColumn(QStringLiteral("Estoque atual"), 2, ReportAlignment::centerRight).format(TypeFormat::formatted));
    // Passes plain numbers and leaves their formatting to the columns; the three cells must keep
    // the columns' order.
    r->toRow = [](const ProdutoDto& p) -> std::vector<QVariant> {
        return {p.descricao.value_or(QString()), p.qtdEstoqueMinimo, p.qtdEstoque};
    };
    r->logo = empresa->logoEmpresa;
    r->showLogo = config.habilitadoLogoEmpresa;
    r->environment = ambiente_.report;
    return r;
}

QCoro::Task<void> EstoqueMinimoController::exportarParaCsv() { return exportar(false); }

QCoro::Task<void> EstoqueMinimoController::exportarParaPdf() { return exportar(true); }

// Gives the exporter the current list and a way to build the report and switch gerandoRelatorio.
// The lambdas use this, so the controller has to live until the export ends.
QCoro::Task<void> EstoqueMinimoController::exportar(bool pdf)
{
    return RelatorioExportacao::exportarLinhas<ProdutoDto>([this] { return gerarReport(); }, produtos_.peek(), pdf,
                                                           [this](bool v) { setGerandoRelatorio(v); });
}

QString EstoqueMinimoController::toString() const
{
    auto b = [](bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); };
    return QStringLiteral("isLoading: %1,\ngerandoRelatorio: %2,\nprodutos: %3")
        .arg(b(isLoading.peek()), b(gerandoRelatorio.peek()))
        .arg(produtos_.peek()->size());
}
