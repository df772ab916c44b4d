/*
 * Keeps the state of one manual entry while the user composes or reviews it. A load prepares the
 * products for the searches and, given an id, swaps the blank entry for the stored one; item
 * changes then go through the service, which works on the entry's store, while the supplier is set
 * here directly. User changes raise `alterado`. Results are passed on to the list controller, so
 * the list can follow without a new load. Steps that finish later, such as the scroll and the
 * supplier choice, first check that this controller still exists.
 */
#include "modules/estoque/submodules/entrada/submodules/entrada_manual/controllers/entrada_manual_cadastro_controller.h"

#include <QTimer>

#include "modules/estoque/submodules/entrada/stores/entrada_store.h"
#include "modules/estoque/submodules/entrada/submodules/entrada_manual/controllers/entrada_manual_busca_controller.h"
#include "modules/estoque/submodules/entrada/submodules/entrada_manual/services/entrada_manual_service.h"
#include "modules/fornecedor/dtos/fornecedor_dto.h"
#include "modules/fornecedor/stores/fornecedor_store.h"
#include "shared/components/busca/busca_rota.h"
#include "shared/exceptions/app_exception.h"
#include "shared/classes/routing.h"

EntradaManualCadastroController::EntradaManualCadastroController(std::shared_ptr<IEntradaManualService> service,
                                                                 std::shared_ptr<EntradaManualBuscaController> busca,
                                                                 SelecionarFornecedor selecionarFornecedor)
    : entrada(EntradaFactory::newStore(EnumTipoEntrada::manual)),
      service_(std::move(service)),
      busca_(std::move(busca)),
      selecionarFornecedor_(std::move(selecionarFornecedor))
{
}

// Delayed steps hold only a weak_ptr to `vivo_`. It expires when the controller is destroyed,
// which tells them not to use `this`.
EntradaManualCadastroController::~EntradaManualCadastroController() { *vivo_ = false; }

void EntradaManualCadastroController::setLoading(bool value)
{
    action([&] { loading = value; });
}

QCoro::Task<void> EntradaManualCadastroController::load(std::optional<QString> idEntrada)
{
    setLoading(true);
    std::exception_ptr erro;
    try {
        // Runs for a new entry as well, since the product searches need the list in both cases.
        service_->carregarProdutos();
        if (idEntrada) {
            const std::optional<EntradaDto> dto = service_->getById(*idEntrada);
            if (!dto) throw AppException(QStringLiteral("Não foi possível buscar a entrada."));
            std::shared_ptr<EntradaStore> store = EntradaFactory::fromDto(*dto);
            // Set only once the record was read and converted, so a failed load leaves the earlier
            // entry in place.
            action([&] { entrada = std::move(store); });
        }
    } catch (...) {
        erro = std::current_exception();
    }
    setLoading(false);
    if (erro) std::rethrow_exception(erro);
    co_return;
}

void EntradaManualCadastroController::adicionarEntradaItem(double precoCusto, const ProdutoDto& produto, double quantidade)
{
    action([&] { service_->adicionarItemEntrada(*entrada.peek(), precoCusto, produto, quantidade); });
    // Raised after the service call: if adding throws, the entry is not marked as changed.
    alterado = true;
    // Only a list already on screen scrolls: the first item replaces the empty view.
    if (!scroll || !scroll->attached()) return;
    // The timer's function captures `this` as a plain pointer and may fire after the page has
    // closed, so it carries a weak_ptr to test first.
    std::weak_ptr<bool> vivo = vivo_;
    QTimer::singleShot(scrollDelayMs, [this, vivo] {
        // The scroll is tested a second time because the page can take its list away during the
        // delay, 300 ms by default.
        if (vivo.expired() || !scroll || !scroll->attached()) return;
        scroll->animateToEnd(scrollDurationMs);
    });
}

void EntradaManualCadastroController::removerEntradaItem(const EntradaItemStore& item)
{
    action([&] { service_->removerItemEntrada(*entrada.peek(), item); });
    alterado = true;
}

QList<ProdutoDto> EntradaManualCadastroController::getProdutosByText(const QString& texto) const
{
    return service_->getProdutosByText(texto);
}

void EntradaManualCadastroController::adicionarNovoProduto(const ProdutoDto& produto) { service_->adicionarNovoProduto(produto); }

QCoro::Task<std::optional<FornecedorDto>> EntradaManualCadastroController::selecionarFornecedor()
{
    // A function given to the constructor takes the place of the search page; without one, the
    // supplier search of the settings module opens.
    if (selecionarFornecedor_) {
        QCoro::Task<std::optional<FornecedorDto>> escolha = selecionarFornecedor_();
        std::optional<FornecedorDto> r = co_await std::move(escolha);
        co_return r;
    }
    const QVariantMap semArgumentos;
    const QString path = Routing().module(QStringLiteral("configuracoes")).page(QStringLiteral("fornecedor")).page(QStringLiteral("buscar")).to();
    std::optional<FornecedorDto> escolhido = co_await BuscaRota::selecionar<FornecedorDto>(path, semArgumentos);
    co_return escolhido;
}

QCoro::Task<void> EntradaManualCadastroController::escolherFornecedor()
{
    // Taken before the wait, because afterwards `this` may be gone and `vivo_` could no longer be
    // read. The local copy lives in the coroutine.
    std::weak_ptr<bool> vivo = vivo_;
    QCoro::Task<std::optional<FornecedorDto>> escolha = selecionarFornecedor();
    const std::optional<FornecedorDto> escolhido = co_await std::move(escolha);
    if (vivo.expired() || !escolhido) co_return;
    std::shared_ptr<FornecedorStore> fornecedor = FornecedorFactory::fromDto(*escolhido);
    // The entry is looked up after the wait, so the supplier goes to the entry held now, even if a
    // load replaced it meanwhile.
    action([&] { entrada.peek()->fornecedor = std::move(fornecedor); });
    alterado = true;
}

std::function<void()> EntradaManualCadastroController::deleteEntrada() const
{
    // The returned function owns the service pointer and the record, so it can run after the
    // controller is gone, and later edits do not alter what it deletes.
    return [service = service_, dto = entrada.peek()->toDto()] { service->deleteEntrada(dto); };
}

// An entry counts as stored when its record has a creation date; the id plays no part.
bool EntradaManualCadastroController::armazenada() const { return entrada.peek()->base.dataHoraCriado.has_value(); }

void EntradaManualCadastroController::notifyOnDataChanged(const EntradaStore& e, const std::optional<QString>& idEntradaSubstituida)
{
    // The injector hands out one list controller, so this reaches the same rows the list page
    // shows.
    busca_->notifyOnDataChanged(e, idEntradaSubstituida);
}

void EntradaManualCadastroController::notifyOnDataRemoved(const QString& idEntrada) { busca_->notifyOnDataRemoved(idEntrada); }

QString EntradaManualCadastroController::toString() const
{
    return QStringLiteral("entrada: %1,\nloading: %2").arg(entrada.peek()->toString(), loading.peek() ? QStringLiteral("true") : QStringLiteral("false"));
}
