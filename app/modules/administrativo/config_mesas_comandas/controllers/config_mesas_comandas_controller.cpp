/*
 * Loads, edits and saves the settings row, and opens the screens around it. load fills the store
 * that the setters then change; salvar turns the store into a record, has it checked and written
 * through Background::run, then publishes the result and puts it back in the store. The kind that
 * load remembers decides whether salvar must look for open tables or tabs.
 */
#include "modules/administrativo/config_mesas_comandas/controllers/config_mesas_comandas_controller.h"

#include "modules/administrativo/config_mesas_comandas/services/config_mesas_comandas_service.h"
#include "modules/pdv/submodules/venda/submodules/atendimento/services/venda_atendimento_service.h"
#include "shared/classes/background.h"
#include "shared/classes/routing.h"
#include "shared/exceptions/app_exception.h"
#include "shared/module/router.h"

ConfigMesasComandasController::ConfigMesasComandasController(Dependencias d) : d_(std::move(d))
{
    // An empty base would make abrirFilho build paths such as "/mesa_config", so the module's own
    // mount point is used.
    if (d_.base.isEmpty()) d_.base = rotaModulo();
}

QCoro::Task<void> ConfigMesasComandasController::load()
{
    setLoading(true);
    std::exception_ptr erro;
    try {
        std::shared_ptr<ConfigMesasComandasService> service = d_.service;
        // The lambda owns a copy of the service pointer and does not touch the controller while it
        // runs.
        auto ler = [service]() -> std::optional<ConfigMesasComandasDto> { return service ? service->getFirst() : std::nullopt; };
        QCoro::Task<std::optional<ConfigMesasComandasDto>> lendo = Background::run(ler);
        const std::optional<ConfigMesasComandasDto> linha = co_await std::move(lendo);
        // Without a row the current store stays and no kind is remembered, which turns off the
        // change-of-kind check in salvar.
        if (linha) {
            config = ConfigMesasComandasStoreFactory::fromDto(*linha);
            tipoAtendimentoCarregado = linha->tipoAtendimento;
        }
    } catch (...) {
        // Held back so that the loading flag is cleared before the error reaches the caller.
        erro = std::current_exception();
    }
    setLoading(false);
    if (erro) std::rethrow_exception(erro);
}

QCoro::Task<void> ConfigMesasComandasController::salvar(bool primeirosPassos)
{
    // A copy by value: the background job works on this record, not on the store the page edits.
    ConfigMesasComandasDto registro = ConfigMesasComandasStoreFactory::toDto(*config.peek());
    // First steps with the switch off write nothing, whatever else was edited, and go straight to
    // the next step. That step is detached, so salvar completes without waiting for it.
    if (primeirosPassos && !registro.habilitado) {
        detach(proximaEtapa());
        co_return;
    }
    if (!d_.service) throw AppException(QStringLiteral("Não foi possível salvar as configurações de mesas e comandas."));
    std::shared_ptr<ConfigMesasComandasService> service = d_.service;
    std::shared_ptr<VendaAtendimentoService> atendimentos = d_.atendimentos;
    const std::optional<EnumTipoAtendimentoConfig> carregado = tipoAtendimentoCarregado;
    auto gravar = [service, atendimentos, carregado, registro]() mutable {
        // Tests the record's own state, not a change of it, so it also applies when the settings
        // were already off.
        if (!registro.habilitado && atendimentos && atendimentos->existsAtendimentoAberto())
            throw AppException(QStringLiteral("Não é permitido desabilitar com atendimentos em aberto."));
        // Compares with the kind found by load. If mesas was loaded and comandas is being saved
        // while a table or tab is open, the message ends in "com mesas abertas."; returning to the
        // loaded kind before saving skips the query.
        if (carregado && *carregado != registro.tipoAtendimento && atendimentos && atendimentos->existsAtendimentoAbertoEmMesaOuComanda())
            throw AppException(QStringLiteral("Não é permitido alterar o tipo de atendimento com ") +
                               EnumTipoAtendimentoConfigUtil::descricao(*carregado).toLower() + QStringLiteral(" abertas."));
        return service->gravar(registro);
    };
    QCoro::Task<ConfigMesasComandasDto> gravando = Background::run(gravar);
    const ConfigMesasComandasDto salvo = co_await std::move(gravando);
    // The global state lives on this thread.
    service->publicar(salvo);
    // The form goes on from the record that gravar returned, not from the one sent to it.
    config = ConfigMesasComandasStoreFactory::fromDto(salvo);
    if (primeirosPassos) {
        co_await proximaEtapa();
    } else if (d_.fechar) {
        d_.fechar();
    }
}

QCoro::Task<void> ConfigMesasComandasController::deleteRecord()
{
    throw AppException(QStringLiteral("Não é possível excluir a configuração de mesas e comandas"));
    // Not reached, but it makes this a coroutine, so the exception is kept in the task and raised
    // when that is awaited.
    co_return;
}

void ConfigMesasComandasController::setHabilitado(bool v)
{
    // Changes the store in place; config keeps pointing at the same object.
    config.peek()->setHabilitado(v);
    setFormChange();
}

void ConfigMesasComandasController::setTipoAtendimento(EnumTipoAtendimentoConfig tipo)
{
    config.peek()->tipoAtendimento = tipo;
    setFormChange();
}

void ConfigMesasComandasController::setLimiteConsumoHabilitado(std::optional<bool> v)
{
    // An absent value counts as off.
    config.peek()->limiteConsumo.peek()->setLimiteConsumoHabilitado(v.value_or(false));
    setFormChange();
}

void ConfigMesasComandasController::setValorLimiteConsumo(double v)
{
    config.peek()->limiteConsumo.peek()->setValorLimiteConsumo(v);
    // A typed limit is a change like any other: leaving then asks instead of dropping it.
    setFormChange();
}

QCoro::Task<void> ConfigMesasComandasController::abrirFilho(const QString& segmento)
{
    if (!d_.abrir) co_return;
    const QVariantMap semArgumentos;
    // With the default base, "mesa_config" gives
    // "/configuracoes/mesas_comandas_config/mesa_config".
    QCoro::Task<void> aberta = d_.abrir(d_.base + QLatin1Char('/') + segmento, semArgumentos);
    co_await std::move(aberta);
}

QCoro::Task<void> ConfigMesasComandasController::configurarMesas() { return abrirFilho(QStringLiteral("mesa_config")); }
QCoro::Task<void> ConfigMesasComandasController::configurarComandas() { return abrirFilho(QStringLiteral("comanda_config")); }
QCoro::Task<void> ConfigMesasComandasController::configurarTaxasServico() { return abrirFilho(QStringLiteral("taxa_servico")); }

QCoro::Task<void> ConfigMesasComandasController::proximaEtapa()
{
    if (!d_.abrir) co_return;
    const QString operador = route().module(QStringLiteral("operador")).page(QStringLiteral("primeiros_passos")).to();
    const QVariantMap args{{QStringLiteral("pode_salvar_usuario_como_caixa_ou_atendente"), false}};
    bool existe = true;
    try {
        QCoro::Task<void> aberta = d_.abrir(operador, args);
        co_await std::move(aberta);
    } catch (const RouteNotFoundException&) {
        // Only a missing route leads to the dashboard; other errors pass on to the caller.
        existe = false;
    }
    // Without the operator step in this build the first steps end on the dashboard.
    if (!existe && d_.navegar) d_.navegar(route().module(QStringLiteral("dashboard")).to());
}
