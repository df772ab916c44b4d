/*
 * Holds the rows of the manual entries list and keeps them in step with what the registration
 * does. A load reads the rows for a period and an optional supplier through the service and
 * replaces the whole list; afterwards single rows are replaced, appended or removed in memory.
 * Rows are matched by entry id, and the loading flag is on while a load runs.
 */
#include "modules/estoque/submodules/entrada/submodules/entrada_manual/controllers/entrada_manual_busca_controller.h"

#include <algorithm>

#include "modules/estoque/submodules/entrada/stores/entrada_store.h"
#include "modules/estoque/submodules/entrada/submodules/entrada_manual/services/entrada_manual_service.h"
#include "modules/fornecedor/dtos/fornecedor_dto.h"
#include "modules/fornecedor/stores/fornecedor_store.h"
#include "shared/exceptions/app_exception.h"

EntradaManualBuscaController::EntradaManualBuscaController(std::shared_ptr<IEntradaManualService> service)
    : service_(std::move(service))
{
}

EntradaManualBuscaController::~EntradaManualBuscaController() = default;

void EntradaManualBuscaController::setLoading(bool value)
{
    action([&] { loading = value; });
}

QCoro::Task<void> EntradaManualBuscaController::load(std::optional<QDateTime> dataInicial, std::optional<QDateTime> dataFinal,
                                                     std::optional<FornecedorDto> fornecedor)
{
    setLoading(true);
    std::exception_ptr erro;
    try {
        // Without a supplier the id is nullopt, and the service is then asked for no particular
        // one.
        const std::optional<QString> idFornecedor = fornecedor ? fornecedor->base.id : std::nullopt;
        // Read into a local first: if this throws, the assignment to the list is never reached.
        std::vector<EntradaSimpleDto> linhas = service_->getEntradasManuais(dataInicial, dataFinal, idFornecedor);
        action([&] { entradas.set(std::move(linhas)); });
    } catch (...) {
        erro = std::current_exception();
    }
    setLoading(false);
    if (erro) std::rethrow_exception(erro);
    // Nothing above suspends; this statement is what makes the function a coroutine.
    co_return;
}

void EntradaManualBuscaController::notifyOnDataChanged(const EntradaStore& entrada, const std::optional<QString>& idEntradaSubstituida)
{
    // Both checks come before the list is touched, so a refused entry leaves the rows unchanged.
    if (!entrada.base.id) throw AppException(QStringLiteral("Entrada sem identificação."));
    const std::shared_ptr<FornecedorStore> fornecedor = entrada.fornecedor.peek();
    if (!fornecedor) throw AppException(QStringLiteral("Fornecedor não selecionado."));
    EntradaSimpleDto linha;
    linha.idEntrada = *entrada.base.id;
    linha.dataHora = entrada.dataHora;
    linha.nomeFantasia = fornecedor->nomeFantasia;
    linha.valorTotal = entrada.valorTotal.peek();
    // When entry "B" replaces "A", the search is for "A" and its row becomes "B" in the same
    // position. Without a replaced id the search is for "B" itself, so a known entry is not listed
    // twice.
    const QString procurado = idEntradaSubstituida.value_or(linha.idEntrada);
    action([&] {
        entradas.modify([&](std::vector<EntradaSimpleDto>& v) {
            auto it = std::find_if(v.begin(), v.end(), [&](const EntradaSimpleDto& e) { return e.idEntrada == procurado; });
            if (it != v.end()) *it = linha;
            else v.push_back(linha);
        });
    });
}

void EntradaManualBuscaController::notifyOnDataRemoved(const QString& idEntrada)
{
    action([&] {
        entradas.modify([&](std::vector<EntradaSimpleDto>& v) {
            // An id that is not in the list removes nothing.
            v.erase(std::remove_if(v.begin(), v.end(), [&](const EntradaSimpleDto& e) { return e.idEntrada == idEntrada; }), v.end());
        });
    });
}

QString EntradaManualBuscaController::toString() const
{
    return QStringLiteral("loading: %1,\nentradas: %2").arg(loading.peek() ? QStringLiteral("true") : QStringLiteral("false")).arg(entradas.size());
}
