/*
 * Runs the label scale page: it loads the settings and the chosen products, saves the settings,
 * exports the products to a file and records changes to the selection. Service calls go through
 * Background::run with their data captured by value, and the observables are updated after the
 * await. Loading, saving and exporting share one shape: raise a busy flag, hold any exception,
 * lower the flag, then rethrow to the caller.
 */
#include "modules/administrativo/config_balanca_etiquetadora/controllers/config_balanca_etiquetadora_controller.h"

#include <QStringList>

#include "modules/produto/pages/busca/selecionar/produto_selecionar_dto.h"
#include "shared/classes/background.h"
#include "shared/classes/routing.h"
#include "shared/components/busca/busca_rota.h"
#include "shared/exceptions/app_exception.h"
#include "shared/utils/export_utils.h"

ConfigBalancaEtiquetadoraController::ConfigBalancaEtiquetadoraController(Dependencias d)
    : balancaEtiquetadoraConfigStore(ConfigBalancaEtiquetadoraStoreFactory::padrao()), d_(std::move(d))
{
    // Defaults fill only the functions the caller left empty. fechar gets none, so it has to be
    // tested before use.
    if (!d_.abrirRota) d_.abrirRota = [](QString rota, QVariantMap args) { return BuscaRota::push(rota, args); };
    if (!d_.exportar) d_.exportar = [](QString arquivo, QString nome) { return TxtUtils::exportar(std::move(arquivo), std::move(nome)); };
}

QCoro::Task<void> ConfigBalancaEtiquetadoraController::load()
{
    isLoading = true;
    std::exception_ptr falha;
    try {
        auto service = d_.service;
        auto leitura = Background::run([service] {
            // Both reads travel in one job, so if either fails, neither the settings store nor the
            // product list is touched.
            std::pair<std::optional<ConfigBalancaEtiquetadoraDto>, std::vector<ProdutoDto>> r;
            r.first = service->getFirst();
            r.second = service->getProdutosBalancaEtiquetadora();
            return r;
        });
        auto lido = co_await std::move(leitura);
        // With no saved record the current store stays, which on a first load is the one from
        // padrao().
        if (lido.first) balancaEtiquetadoraConfigStore = ConfigBalancaEtiquetadoraStoreFactory::fromDto(*lido.first);
        produtos.set(std::move(lido.second));
    } catch (...) {
        falha = std::current_exception();
    }
    // Reached on success and on failure alike, so the page is not left busy when the caller
    // receives the exception.
    isLoading = false;
    if (falha) std::rethrow_exception(falha);
}

QCoro::Task<void> ConfigBalancaEtiquetadoraController::save()
{
    isLoading = true;
    std::exception_ptr falha;
    try {
        // Holding the pointer across the await means the result goes back to the store that was
        // saved, even if a load replaces the current one meanwhile.
        ConfigBalancaEtiquetadoraStorePtr store = balancaEtiquetadoraConfigStore.peek();
        ConfigBalancaEtiquetadoraDto dto = store->toDto();
        auto service = d_.service;
        auto gravacao = Background::run([service, dto] { return service->saveOrUpdate(dto); });
        const ConfigBalancaEtiquetadoraDto salvo = co_await std::move(gravacao);
        // Only base is copied back from the saved record; the other fields keep what the form
        // holds.
        store->base = salvo.base;
        formChanged = false;
        if (d_.fechar) d_.fechar();
    } catch (...) {
        falha = std::current_exception();
    }
    isLoading = false;
    if (falha) std::rethrow_exception(falha);
}

QCoro::Task<void> ConfigBalancaEtiquetadoraController::deleteRecord()
{
    throw AppException(QStringLiteral("Não é possível excluir a configuração do código do produto."));
    // Never reached, but it makes the function a coroutine, so the exception is stored in the task
    // and appears when the task is awaited, not at the call.
    co_return;
}

QCoro::Task<void> ConfigBalancaEtiquetadoraController::exportarProdutos()
{
    ConfigBalancaEtiquetadoraStorePtr store = balancaEtiquetadoraConfigStore.peek();
    store->setGerandoArquivo(true);
    std::exception_ptr falha;
    try {
        auto service = d_.service;
        // The products, model and version are read before the first suspension, so later edits on
        // the page do not alter a running export.
        const std::vector<ProdutoDto> lista = produtos.items();
        const EnumModeloBalancaEtiquetadora modelo = store->modeloBalancaEtiquetadora.peek();
        const std::optional<int> versao = store->toledoVersao.peek();
        auto escrita = Background::run([service, lista, modelo, versao] { return service->exportarProdutos(lista, modelo, versao); });
        const QString caminho = co_await std::move(escrita);
        // "/tmp/itens.txt" gives "itens.txt". Without a slash, lastIndexOf() returns -1 and the
        // whole text is kept.
        const QString nome = caminho.mid(caminho.lastIndexOf(QLatin1Char('/')) + 1);
        QCoro::Task<void> entrega = d_.exportar(caminho, nome);
        co_await std::move(entrega);
    } catch (...) {
        falha = std::current_exception();
    }
    store->setGerandoArquivo(false);
    if (falha) std::rethrow_exception(falha);
}

QCoro::Task<void> ConfigBalancaEtiquetadoraController::selecionarProdutosParaExportacao()
{
    ProdutoSelecionarDto dto;
    dto.titulo = QStringLiteral("Balança etiquetadora");
    dto.instrucao = QStringLiteral("Selecione os produtos que serão utilizados na balança etiquetadora.");
    for (const ProdutoDto& p : produtos.items()) dto.selecionados.push_back(std::make_shared<ProdutoSelecionarStore>(p, true, true));
    dto.exibirMultissabor = true;
    // The callback captures a raw this and may be called after the controller is gone. An expired
    // vivo_ makes it answer true without touching the controller.
    std::weak_ptr<bool> vivo = vivo_;
    ProdutoSelecionarOnSave onSave = [this, vivo](ProdutoSelecionarLista linhas) -> QCoro::Task<std::optional<bool>> {
        if (vivo.expired()) co_return true;
        const bool r = co_await salvarSelecao(std::move(linhas));
        co_return r;
    };
    const QVariantMap args{{QStringLiteral("dto"), QVariant::fromValue(dto)}, {QStringLiteral("onSave"), QVariant::fromValue(onSave)}};
    const QString rota = Routing().module(QStringLiteral("produto")).page(QStringLiteral("selecionar")).to();
    QCoro::Task<QVariant> aberta = d_.abrirRota(rota, args);
    (void)co_await std::move(aberta);
}

QCoro::Task<bool> ConfigBalancaEtiquetadoraController::salvarSelecao(ProdutoSelecionarLista linhas)
{
    std::vector<ProdutoDto> mudados;
    for (const auto& l : linhas) {
        // Only rows whose tick differs from its starting state are written; a product ticked and
        // then unticked again is skipped, as is a null row.
        if (!l || l->selecionado.peek() == l->iniciouSelecionado) continue;
        ProdutoDto p = l->produto;
        // The flag is set on a copy, leaving the row's own product as it was.
        p.codigoProdutoBalancaEtiquetadoraHabilitado = l->selecionado.peek();
        mudados.push_back(std::move(p));
    }
    if (!mudados.empty()) {
        auto service = d_.service;
        auto gravacao = Background::run([service, mudados] { service->salvarProdutosBalancaEtiquetadora(mudados); });
        co_await std::move(gravacao);
    }
    // The reload waits for the write and also runs when nothing changed, so the page shows what
    // the service returns, not the ticks of the selection.
    co_await recarregarProdutos();
    co_return true;
}

QCoro::Task<void> ConfigBalancaEtiquetadoraController::recarregarProdutos()
{
    auto service = d_.service;
    auto leitura = Background::run([service] { return service->getProdutosBalancaEtiquetadora(); });
    std::vector<ProdutoDto> lidos = co_await std::move(leitura);
    // The list is replaced only after a successful read; if the read throws, the previous products
    // remain.
    produtos.set(std::move(lidos));
}

QString ConfigBalancaEtiquetadoraController::textoProdutos(size_t n)
{
    if (n == 0) return QStringLiteral("Nenhum produto selecionado.");
    if (n == 1) return QStringLiteral("1 produto selecionado.");
    return QStringLiteral("%1 produtos selecionados.").arg(n);
}

QString ConfigBalancaEtiquetadoraController::toString() const
{
    const auto sim = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
    // Products appear as a count, not as a list: three of them give "produtos: 3".
    return QStringLiteral("isLoading: %1\nformChanged: %2\nbalancaEtiquetadoraConfigStore: %3\nprodutos: %4\nenabled: %5")
        .arg(sim(isLoading.peek()), sim(formChanged), balancaEtiquetadoraConfigStore.peek()->toString())
        .arg(produtos.items().size())
        .arg(sim(enabled()));
}
