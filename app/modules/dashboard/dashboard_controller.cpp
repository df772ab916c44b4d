/*
 * Holds the state behind the dashboard, its cards and its alerts, and announces changes through
 * `mudou`. DashboardController::load() runs the refresh as one sequence of steps over
 * IDashboardAmbiente. The cards share DashboardCardController::load(), which handles the loading
 * flag and the error text, so each execute() only has to fetch and store. The alerts controller
 * makes separate reads, so one failure does not stop the others. Values are written before `mudou`
 * is emitted, so that a listener reads the new state.
 */
#include "modules/dashboard/dashboard_controller.h"

#include <exception>

#include "modules/administrativo/config_conta_digital/services/conta_digital_config_service.h"
#include "modules/pdv/submodules/venda/dtos/venda_dto.h"
#include "shared/classes/background.h"
#include "shared/services/logger.h"
#include "utilvano/extensions/date_time_extension.h"
#include "shared/exceptions/app_exception.h"
#include "shared/repositories/base_centralizada_context.h"

DashboardController::DashboardController(std::shared_ptr<IDashboardAmbiente> ambiente) : ambiente_(std::move(ambiente)) {}

// The steps run one after another, and an exception from one skips the rest, while fields already
// set keep their new values. The loading flag is lowered and announced on both ways out.
QCoro::Task<void> DashboardController::load()
{
    loading = true;
    mudou.emitir();
    try {
        // Operators exist and nobody is logged in: the login page, and the refresh goes on.
        if (!co_await ambiente_->verificaOperadorLogado()) ambiente_->irParaLogin();
        if (!ambiente_->dadosEmpresaCarregados()) ambiente_->carregarDadosEmpresa();
        // Named: GCC 12 mishandles temporaries inside a co_await expression.
        auto leitura = ambiente_->nfeConfig();
        std::optional<NfeConfigDto> nfe = co_await std::move(leitura);
        // Assigned only once the read has succeeded, so a failed read leaves the previous settings
        // in place.
        nfeConfigDto = std::move(nfe);
        loadConfigMesasComandas();
        const std::optional<bool> salvo = ambiente_->hideValoresDashboardSalvo();
        // Only the first load reads the stored preference; the user's toggle wins after it.
        if (!hideValoresDashboard) hideValoresDashboard = salvo.value_or(false);
        exibirContaDigitalSaldoCard = co_await ambiente_->contaDigitalHabilitada();
        ambiente_->verificarServicoSincronizacao();
        if (ambiente_->precisaAtualizarSenhaCloud()) ambiente_->atualizaSenhaCloud();
        ambiente_->iniciarPollers();
        ambiente_->prepararTelaVenda();
        // Absorbs its own lookup failures, so being unable to check for updates does not stop the
        // steps after it.
        co_await verificarAtualizacoes();
        co_await ambiente_->atualizarQuantidadeDeliveriesAguardando();
        ambiente_->enviarLogsApi();
    } catch (...) {
        // Lowered before the error is passed on; otherwise the view would stay in its loading
        // state.
        loading = false;
        mudou.emitir();
        throw;
    }
    loading = false;
    mudou.emitir();
}

// Does not emit `mudou` itself; during load() the emission at the end covers it.
void DashboardController::loadConfigMesasComandas() { configMesasComandas = ambiente_->configMesasComandas(); }

void DashboardController::setHideValoresDashboard()
{
    // Takes no value but flips the current one. Unset counts as false, so a first call gives true.
    // The view is told before the preference is saved and does not wait for the save.
    hideValoresDashboard = !hideValoresDashboard.value_or(false);
    mudou.emitir();
    ambiente_->salvarHideValoresDashboard(*hideValoresDashboard);
}

bool DashboardController::setAlertExpanded(bool valor)
{
    // Stores the value and hands it back without emitting `mudou`.
    alertExpanded = valor;
    return valor;
}

// Each lookup has its own try, so a failure in the first still lets the second run.
QCoro::Task<void> DashboardController::verificarAtualizacoes()
{
    // The lookups never fail outwards: each flag falls back to false.
    try {
        updateAvailable = co_await ambiente_->needUpdate();
    } catch (...) {
        updateAvailable = false;
    }
    try {
        hasToUpdate = co_await ambiente_->hasToUpdate();
    } catch (...) {
        hasToUpdate = false;
    }
}

// Takes NFC-e emission out of contingency, and needs settings already read by load(). The change
// is made on a copy and saved first; only then are the settings in memory replaced and offline
// mode switched off. If the save throws, both stay as they were and `mudou` is not emitted.
QCoro::Task<void> DashboardController::removerNfeConfigEmContingencia()
{
    if (!nfeConfigDto) throw AppException(QStringLiteral("Configurações da NF-e não encontradas."));
    NfeConfigDto config = *nfeConfigDto;
    config.tipoEmissaoNfce = EnumTipoEmissaoNfce::normal;
    config.dataHoraEntradaEmContingencia.reset();
    auto gravacao = ambiente_->salvarNfeConfig(config);
    co_await std::move(gravacao);
    nfeConfigDto = config;
    ambiente_->setModoOffline(false);
    mudou.emitir();
}

// Answers from the flag as verificarAtualizacoes() left it, with no new lookup. When the flag is
// set, the answer waits until the minimum version has been registered.
QCoro::Task<bool> DashboardController::estaAbaixoDaVersaoMinima()
{
    if (hasToUpdate) co_await ambiente_->registrarVersaoMinima();
    co_return hasToUpdate;
}

// Unset optionals print as null, and the tables configuration prints a fixed name instead of its
// contents.
QString DashboardController::toString() const
{
    const auto b = [](bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); };
    const auto ob = [&b](const std::optional<bool>& v) { return v ? b(*v) : QStringLiteral("null"); };
    return QStringLiteral("updateAvailable: ") + b(updateAvailable) + QStringLiteral(",\nhasToUpdate: ") + b(hasToUpdate) +
           QStringLiteral(",\nnfeConfigDto: ") + (nfeConfigDto ? nfeConfigDto->toString() : QStringLiteral("null")) +
           QStringLiteral(",\nisContingencia: ") + b(isContingencia) + QStringLiteral(",\nalertExpanded: ") + b(alertExpanded) +
           QStringLiteral(",\nconfigMesasComandas: ") +
           (configMesasComandas ? QStringLiteral("ConfigMesasComandasStore") : QStringLiteral("null")) +
           QStringLiteral(",\nhideValoresDashboard: ") + ob(hideValoresDashboard) + QStringLiteral(",\nexibirContaDigitalSaldoCard: ") +
           b(exibirContaDigitalSaldoCard) + QStringLiteral(",\nloading: ") + b(loading) + QStringLiteral("\n    ");
}

namespace {
// Rethrowing is how the content of an exception_ptr is reached. An error whose what() is "x" gives
// "Exception: x"; something not derived from std::exception gives just "Exception".
QString textoErro(std::exception_ptr e)
{
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return QStringLiteral("Exception: ") + QString::fromUtf8(ex.what());
    } catch (...) {
        return QStringLiteral("Exception");
    }
}
}  // namespace

// A failure of execute() does not reach the caller; it ends up as text in `error`. The old error
// is cleared first, so a retry does not show it while loading, and the new one is set before the
// last emission, so the view gets the error and the end of loading together.
QCoro::Task<void> DashboardCardController::load()
{
    error.reset();
    loading = true;
    mudou.emitir();
    std::exception_ptr falha;
    try {
        co_await execute();
    } catch (...) {
        falha = std::current_exception();
    }
    if (falha) error = textoErro(falha);
    loading = false;
    mudou.emitir();
}

QCoro::Task<void> TotalVendasHojeCardController::execute()
{
    // The fields are assigned only after the read succeeds, so a failed refresh keeps the previous
    // totals.
    const TotalVendasHoje r = co_await service_->getTotalVendasHoje();
    valorTotal = r.valorTotal;
    quantidade = r.quantidade;
}

QCoro::Task<void> TotaisCaixaAtualCardController::execute()
{
    const TotaisCaixaAtual r = co_await service_->getTotaisCaixaAtual();
    valorTotal = r.valorTotal;
    dataHoraAbertura = r.dataAbertura;
    dataHoraFechamento = r.dataFechamento;
}

// With neither date there is no register to describe. A register still open shows only its opening
// time, and a closed one shows "<opening> até <closing>".
QString TotaisCaixaAtualCardController::textoAbertura() const
{
    if (!dataHoraAbertura && !dataHoraFechamento) return QStringLiteral("Nenhum caixa aberto");
    QString texto = dataHoraAbertura ? DateTimeExtension::formattedOnlyShortDateTime(*dataHoraAbertura) : QString();
    if (dataHoraFechamento) texto += QStringLiteral(" até ") + DateTimeExtension::formattedOnlyShortDateTime(*dataHoraFechamento);
    return texto;
}

QCoro::Task<void> TotalAReceberCardController::execute()
{
    const TotalAReceber r = co_await service_->getTotalAReceber();
    valorTotal = r.valorTotal;
    numParcelas = r.numParcelas;
}

// Without a store, because the balance is not loaded or the account is off, both getters answer 0.
double ContaDigitalCardController::valorDisponivel() const { return saldoStore ? saldoStore->valorDisponivel : 0; }
double ContaDigitalCardController::valorAReceber() const { return saldoStore ? saldoStore->valorAReceber : 0; }

// Tells whether a sale can affect the account balance: it must be a delivery with an online
// catalogue id and have at least one payment with an active transaction. A delivery without that
// id gives false even if its payment is active.
bool ContaDigitalCardController::mudaSaldo(const VendaDto& venda)
{
    if (!venda.delivery || !venda.delivery->idCatalogoOnline) return false;
    for (const auto& p : venda.pagamento.formasPagamento)
        if (p.transacaoAtiva()) return true;
    return false;
}

QCoro::Task<void> ContaDigitalCardController::execute()
{
    // The old balance goes first, so during the queries, after a failure or with the account
    // disabled the getters answer 0 instead of a stale figure.
    saldoStore.reset();
    mudou.emitir();
    // The jobs capture this local copy, which keeps the service alive until they end and spares
    // them from reaching through `this`.
    auto servico = service_;
    if (!servico) co_return;
    auto leitura = Background::run([servico] { return servico->getFirst(); });
    const std::optional<ContaDigitalConfigDto> config = co_await std::move(leitura);
    // Ends normally with no store, so a missing or disabled account does not appear as an error on
    // the card.
    if (!config || !config->habilitado) co_return;
    const QString token = config->token;
    auto consulta = Background::run([servico, token] { return servico->getSaldo(token); });
    const ContaDigitalSaldoDto saldo = co_await std::move(consulta);
    // Filled before it is published in saldoStore, so a listener does not meet an empty store.
    auto store = std::make_shared<ContaDigitalSaldoStore>();
    store->fromDto(saldo);
    saldoStore = std::move(store);
}

// Refreshes through execute() instead of load(), so neither `loading` nor `error` changes. A
// std::exception is only logged, leaving the balance empty, and the final emission shows either
// outcome.
QCoro::Task<void> ContaDigitalCardController::aoSalvarVenda()
{
    try {
        auto leitura = execute();
        co_await std::move(leitura);
    } catch (const std::exception& e) {
        Logger::saveLogFile(e, Logger::currentStackTrace());
    }
    mudou.emitir();
}

// Without a supplied function the device id comes from BaseCentralizadaContext. It is asked for on
// each load rather than kept from construction.
DashboardAlertasController::DashboardAlertasController(std::shared_ptr<IDashboardService> service,
                                                       std::shared_ptr<IDashboardAmbiente> ambiente,
                                                       std::function<QString()> idDispositivo)
    : service_(std::move(service)), ambiente_(std::move(ambiente)),
      idDispositivo_(idDispositivo ? std::move(idDispositivo) : std::function<QString()>([] { return BaseCentralizadaContext::idDispositivo(); }))
{
}

// Counts kinds of alert, not items: 5 offline notes, 0 products under the minimum stock and an
// unset NCM count give 1.
int DashboardAlertasController::qtd() const
{
    int n = 0;
    for (const auto& c : {qtdNotasOffline, qtdEstoqueMinimo, qtdProdutosNcmInvalido})
        if (c.value_or(0) > 0) ++n;
    return n;
}

QCoro::Task<void> DashboardAlertasController::load()
{
    // Each count is stored as it arrives; the first failure is passed on after all three reads.
    std::exception_ptr falha;
    try {
        qtdNotasOffline = co_await service_->getQtdNotasContingenciaOffline(idDispositivo_());
        mudou.emitir();
    } catch (...) {
        falha = std::current_exception();
    }
    try {
        qtdEstoqueMinimo = co_await service_->getQtdProdutosComEstoqueMenorMinimo();
        mudou.emitir();
    } catch (...) {
        // Keeps an earlier failure if there is one: when the first two reads both fail, the caller
        // gets the error of the first. A count whose read failed keeps its previous value.
        if (!falha) falha = std::current_exception();
    }
    try {
        // Invalid NCM is only an alert while NFC-e is issued; no count exists for it yet.
        auto leitura = ambiente_->nfeConfig();
        (void)co_await std::move(leitura);
        qtdProdutosNcmInvalido = 0;
        mudou.emitir();
    } catch (...) {
        if (!falha) falha = std::current_exception();
    }
    if (falha) std::rethrow_exception(falha);
}

// Numbers are shown up to 999, and from 1000 on the text is "999+". The singular covers 0 and 1,
// and the plural starts at 2.
QString DashboardAlertasController::textoQuantidade(int quantidade, const QString& singular, const QString& plural)
{
    const QString numero = quantidade < 1000 ? QString::number(quantidade) : QStringLiteral("999+");
    return numero + QStringLiteral(" ") + (quantidade < 2 ? singular : plural);
}
