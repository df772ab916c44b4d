/*
 * Holds the state of the NFC-e checklist: it reads the items in the background, turns each into a
 * store with a done mark, and derives the pending count and its heading. The shortcuts open a
 * screen through the injected callback and then repeat the analysis, so the marks follow what was
 * saved there.
 */
#include "modules/administrativo/configuracoes_pendentes_nfe/configuracoes_pendentes_nfe_controller.h"

#include <exception>

#include "shared/classes/background.h"
#include "shared/classes/routing.h"

ConfiguracoesPendentesNFeController::ConfiguracoesPendentesNFeController(std::shared_ptr<IConfiguracoesPendentesNFeService> service,
                                                                         Abrir abrir)
    : total([this] {
          // With four stores of which three are completed this gives 1, and the heading reads "Uma
          // configuração pendente".
          int n = 0;
          for (const auto& s : configuracoesPendentes.items()) n += s->completed() ? 0 : 1;
          return n;
      }),
      totalDisplay([this] {
          const int n = total();
          if (n == 0) return QStringLiteral("Nenhuma configuração pendente");
          if (n == 1) return QStringLiteral("Uma configuração pendente");
          return QString::number(n) + QStringLiteral(" configurações pendentes");
      }),
      service_(std::move(service)),
      abrir_(std::move(abrir))
{
}

std::shared_ptr<ConfiguracoesPendentesNFeStore> ConfiguracoesPendentesNFeController::store(const ConfiguracoesPendentesNFeDescription* d) const
{
    // Compares addresses, which suffices because each checklist item is a single constant.
    for (const auto& s : configuracoesPendentes.items())
        if (s->descricao == d) return s;
    return nullptr;
}

QCoro::Task<void> ConfiguracoesPendentesNFeController::analyse()
{
    isLoading = true;
    // Drops the previous marks first, so neither a running nor a failed read leaves old results in
    // the list.
    configuracoesPendentes.set({});
    std::exception_ptr falha;
    try {
        // The background task captures its own shared pointer and does not depend on the
        // controller for the service's lifetime.
        auto service = service_;
        auto leitura = Background::run([service] { return service->get(); });
        const std::vector<ConfiguracaoPendenteEntrada> itens = co_await std::move(leitura);
        std::vector<std::shared_ptr<ConfiguracoesPendentesNFeStore>> stores;
        for (const auto& e : itens) stores.push_back(std::make_shared<ConfiguracoesPendentesNFeStore>(e.descricao, e.registro.has_value()));
        configuracoesPendentes.set(std::move(stores));
    } catch (...) {
        // Kept rather than rethrown at once, so that isLoading is cleared on failure too before
        // the caller sees the exception.
        falha = std::current_exception();
    }
    isLoading = false;
    if (falha) std::rethrow_exception(falha);
}

// The path is taken by value because the coroutine can outlive the temporary string its callers
// pass.
QCoro::Task<void> ConfiguracoesPendentesNFeController::abrirEAnalisar(QString path)
{
    // Without a callback only the analysis runs; if opening throws, the analysis is skipped.
    if (abrir_) {
        auto aberta = abrir_(path);
        co_await std::move(aberta);
    }
    co_await analyse();
}

QCoro::Task<void> ConfiguracoesPendentesNFeController::dadosEmpresa()
{
    return abrirEAnalisar(route().module(QStringLiteral("dados_empresa")).to());
}

QCoro::Task<void> ConfiguracoesPendentesNFeController::configuracoesFiscais()
{
    return abrirEAnalisar(
        route().module(QStringLiteral("configuracoes")).page(QStringLiteral("fiscal")).page(QStringLiteral("fiscal_saida")).to());
}

QCoro::Task<void> ConfiguracoesPendentesNFeController::configuracoesNFCe()
{
    return abrirEAnalisar(route().module(QStringLiteral("nfe_config")).to());
}
