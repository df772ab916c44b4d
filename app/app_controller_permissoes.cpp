// The global state's operator session, permission and certificate checks, the marketplace
// change records, the digital-account panel address and the usage report.
#include "log_info_loader.h"
#include "shared/analytics/coleta_configuracao.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/sqflite/sqlite_database.h"
#include "app_controller.h"

#include <cstdio>

#include <nlohmann/json.hpp>

#include "modules/administrativo/config_conta_digital/services/conta_digital_painel.h"
#include "modules/administrativo/nfe_config/nfe_config_dto.h"
#include "modules/operador/utils/permissoes_operador_utils.h"
#include "shared/api/api_context.h"
#include "shared/api/service_urls.h"
#include "shared/classes/background.h"
#include "shared/exceptions/certificate_exceptions.h"
#include "shared/plugins/device_info_loader.h"
#include "shared/services/logger.h"

namespace {

// 86,400,000 ms. Integer division by it drops the part day: 60 hours are 216,000,000 ms and give
// 2.
constexpr qint64 kMsPorDia = 24LL * 60 * 60 * 1000;

}  // namespace

// A logged-in operator's own role decides, even while the source reports that no operators exist.
// The source is asked only when nobody is logged in, and an unbound one gives false.
bool AppController::operadorAdmin() const
{
    const auto& o = operador.value();
    if (o) return o->funcao == EnumFuncaoOperador::admin;
    return fontes.semOperadores && fontes.semOperadores();
}

bool AppController::semOperadores() const { return fontes.semOperadores && fontes.semOperadores(); }

// Has no fallback for an installation without operators: with nobody logged in the answer is
// false.
bool AppController::operadorAtendente() const
{
    const auto& o = operador.value();
    return o && o->funcao == EnumFuncaoOperador::atendente;
}

QCoro::Task<void> AppController::loadPermissoes()
{
    // A missing record replaces the permissions loaded before with none. The read takes place on
    // the calling thread, as nothing here suspends.
    permissoes = fontes.permissoes ? fontes.permissoes() : std::nullopt;
    co_return;
}

namespace {
// The checks look at the permissions already loaded, not at the database.
PermissoesOperadorFonte fonteCarregada(const AppController& c)
{
    // Both lambdas refer to the controller and read it when they are called, so the result must
    // not outlive it. The callers below pass it as a temporary for a single check.
    return {[&c] { return c.permissoes; }, [&c] { return c.operadorAdmin(); }};
}
}  // namespace

// The leading :: is required: without it the name would resolve to this member, which takes no
// argument. The same holds for the three checks below. Permissions changed in the database count
// only after loadPermissoes() has run.
void AppController::verificaOperadorPodeCancelar() const { ::verificaOperadorPodeCancelar(fonteCarregada(*this)); }

void AppController::verificaOperadorPodeCadastrarItemComplemento() const
{
    ::verificaOperadorPodeCadastrarItemComplemento(fonteCarregada(*this));
}

void AppController::verificaOperadorPodeTransferirItensNoAtendimento() const
{
    ::verificaOperadorPodeTransferirItensNoAtendimento(fonteCarregada(*this));
}

void AppController::verificaReimpressaoTicket() const { ::verificaReimpressaoTicket(fonteCarregada(*this)); }

QCoro::Task<double> AppController::descontoMaximoPorOperadorCaixa()
{
    co_await loadPermissoes();
    // Reloaded just above, so a changed limit applies at once. With validarDesconto on and a
    // maximum of 15, an ordinary operator gets 15; an administrator, a missing record or the check
    // switched off gives 100.
    if (permissoes && permissoes->validarDesconto && !operadorAdmin()) co_return permissoes->valorMaximoDesconto;
    co_return 100.0;
}

QCoro::Task<bool> AppController::verificaOperadorLogado()
{
    if (operador.value()) co_return true;
    // Where no operator is registered there is nobody to log in, so the session counts as open.
    co_return fontes.semOperadores && fontes.semOperadores();
}

QCoro::Task<void> AppController::verificaValidadeCertificado()
{
    // Takes the record from the source, not the copy in force. With no settings, NF-e disabled or
    // no known expiry date there is nothing to check and the method returns quietly.
    const std::optional<NfeConfigDto> config = fontes.nfeConfig ? fontes.nfeConfig() : std::nullopt;
    if (!config || !config->habilitada()) co_return;
    if (!config->certificadoDigital || !config->certificadoDigital->vencimento) co_return;
    const QDateTime vencimento = *config->certificadoDigital->vencimento;
    // One reading of the clock serves both comparisons below.
    const QDateTime agora = this->agora();
    // Tested before the day count, which would be zero or negative for an expired certificate and
    // give the message about a coming expiry.
    if (vencimento < agora) throw ExpiredCertificateException(QStringLiteral("Certificado digital está vencido."));
    // Whole days, truncated: 29 days and 23 hours still count as 29.
    const qint64 dias = agora.msecsTo(vencimento) / kMsPorDia;
    // Exactly 30 days left passes; 5 hours left counts as 0 days and throws. The exception type is
    // the same as for an expired certificate, so only the message tells a caller which case it is.
    if (dias < 30)
        throw ExpiredCertificateException(QStringLiteral("O certificado digital irá vencer em ") +
                                          vencimento.toString(QStringLiteral("dd/MM/yyyy")) + QLatin1Char('.'));
}

namespace {
// Takes the source by value: the coroutine's frame then owns it across the suspension, where a
// reference could dangle. A failure in the worker reaches whoever awaits the task.
QCoro::Task<std::optional<NfeConfigDto>> lerNfeConfig(std::function<std::optional<NfeConfigDto>()> ler)
{
    if (!ler) co_return std::nullopt;
    auto leitura = Background::run([ler] { return ler(); });
    std::optional<NfeConfigDto> config = co_await std::move(leitura);
    co_return config;
}
}  // namespace

QCoro::Task<int> AppController::verificarContingencia()
{
    auto leitura = lerNfeConfig(fontes.nfeConfig);
    const std::optional<NfeConfigDto> config = co_await std::move(leitura);
    // -1 stands for "not in contingency" and stays distinct from 0, which is the first 24 hours of
    // it.
    int dias = -1;
    if (config && modoOffline.peek() && config->dataHoraEntradaEmContingencia)
        dias = static_cast<int>(config->dataHoraEntradaEmContingencia->msecsTo(agora()) / kMsPorDia);
    // Stored as well as returned, and overwritten with -1 once contingency is over. An entry 50
    // hours ago is 180,000,000 ms and gives 2.
    diasEmContingencia = dias;
    co_return dias;
}

QCoro::Task<void> AppController::carregarConfigNfe()
{
    auto leitura = lerNfeConfig(fontes.nfeConfig);
    const std::optional<NfeConfigDto> config = co_await std::move(leitura);
    // The counter's note reads this copy: without it a restarted installation would issue as if
    // the settings had never been saved until someone opened them.
    nfeConfigCopy_->carregarSeVazia(config);
    // Missing settings switch both modes off rather than leaving them as they were.
    setModoOffline(config && config->tipoEmissaoNfce == EnumTipoEmissaoNfce::contingencia);
    // Else a restarted installation in the test environment would issue without the ribbon and
    // without the homologation question until someone opened the NF-e settings.
    setModoHomologacao(config && config->ambiente == EnumAmbiente::homologacao);
}

QCoro::Task<void> AppController::limpaInformacoesOperador(bool limparOperadorLogado)
{
    // A local record is edited, so nothing is stored until the save at the end. Without a settings
    // record the method returns before it clears the operator, even when asked to.
    std::optional<AppConfigDto> c = config.appConfig();
    if (!c) co_return;
    c->idOperador.reset();
    c->senhaOperadorLogado.reset();
    // By default only the remembered login is erased and the operator of the running session
    // stays.
    if (limparOperadorLogado) limparOperador();
    appConfigService_->saveOrUpdate(*c);
}

void AppController::_removerSessaoUsuario()
{
    limparOperador();
    // The permission checks read this loaded value; left in place, it would apply to the next
    // operator until loadPermissoes() ran.
    permissoes.reset();
}

std::optional<QString> AppController::atualizarConexaoIdCliente(const QString& conexaoId)
{
    // An empty result tells the caller that there was no client to update; the id is not kept for
    // later.
    if (!clienteHub) return std::nullopt;
    clienteHub->conexaoId = conexaoId;
    return conexaoId;
}

void AppController::limparConexaoIdCliente(const QString& conexaoId)
{
    // A pairing ending beside a running charge must not wipe the charge's connection id.
    if (clienteHub && clienteHub->conexaoId == conexaoId) clienteHub->conexaoId = QString();
}

void AppController::atualizarNomeClienteHub(const QString& nome)
{
    if (clienteHub) clienteHub->nome = nome;
}

QCoro::Task<void> AppController::carregarClienteWebsocket()
{
    // An existing client keeps its connection id, name and serial; only the company name is
    // refreshed from the stored record, and only if that record is found.
    if (clienteHub) {
        const std::optional<DadosEmpresaDto> e = carregarDadosEmpresa();
        if (clienteHub && e) clienteHub->empresa = e->nome.value_or(QString());
        co_return;
    }
    std::optional<DadosEmpresaDto> empresa = dadosEmpresa.peek();
    if (!empresa) empresa = carregarDadosEmpresa();
    std::pair<QString, QString> config;
    if (auto fonte = fontes.configPagamentoIntegrado) {
        // The store is copied into a plain record on this thread, so the worker does not read
        // observable state.
        const BaseCentralizadaDto base = baseCentralizada.toDto();
        QCoro::Task<std::pair<QString, QString>> lendo = Background::run([fonte, base] { return fonte(base); });
        config = co_await std::move(lendo);
    }
    if (clienteHub) co_return;  // another start made it meanwhile
    ClienteHubDto c;
    c.idCliente = ApiContext::get()->idCliente();
    c.conexaoId = QString();
    // Without a bound source the pair is empty, and so are the name here and the serial below.
    c.nome = config.first;
    c.cpfCnpj = empresa ? empresa->cpfCnpj.value_or(QString()) : QString();
    c.empresa = empresa ? empresa->nome.value_or(QString()) : QString();
    c.serial = config.second;
    c.pdv = PDVHubDto{1, QStringLiteral("Tarmelo"), versaoAplicativo};
    // Assigned only when complete and with no suspension since the check above, so nobody sees a
    // half-filled client or loses one made meanwhile.
    clienteHub = std::move(c);
}

void AppController::gerarSincronizacaoIFood(const QString& nomeEntidade, const QString& idEntidade, Transaction* txn)
{
    if (fontes.sincronizacaoIFood) fontes.sincronizacaoIFood(nomeEntidade, idEntidade, txn);
}

QString AppController::contaDigitalPainelUrl(bool registerApp) const
{
    return ContaDigitalPainel::url(dadosEmpresa.value(), customizacaoApp.value().appName, registerApp);
}

namespace {
// Carries the outcome out of the handlers, so that one place below deals with it whether or not
// the controller still exists. Both texts stay empty when the report went through.
struct EnvioLogsApi {
    QString erro;
    QString stackTrace;
};
}  // namespace

QCoro::Task<void> AppController::enviarLogsApi()
{
    // A report already sent, or on its way, is not sent again; an installation that switched
    // the analytics off sends no snapshot either.
    if (logsApiEnviados || enviandoLogs_) co_return;
    if (!ColetaConfiguracao::habilitada()) co_return;
    // Set before the first suspension, so a second call made while this one waits turns back at
    // the check above.
    enviandoLogs_ = true;
    // Holds a bare `this`, so it may be called only before the first wait or after `self` was
    // found valid, as both uses here are.
    auto escrever = [this](const QString& linha) {
        const QString texto = agora().toString(Qt::ISODateWithMs) + QLatin1Char(' ') + linha;
        if (console) console(texto);
        else {
            std::fputs(qPrintable(texto + QLatin1Char('\n')), stdout);
            std::fflush(stdout);
        }
    };
    escrever(QStringLiteral("Iniciando envio de Log para API..."));

    // The controller can go while the report is on its way (its scope popped on leaving).
    QPointer<AppController> self(this);
    EnvioLogsApi envio;
    try {
        // The snapshot of the installation, read on a worker.
        const QVariantMap info = co_await deviceInfo();
        if (!self) co_return;
        const std::optional<DadosEmpresaDto> empresa = fontes.dadosEmpresa ? fontes.dadosEmpresa() : std::nullopt;
        // Thrown to reach the handler below: the missing company is logged and the report stays
        // unsent.
        if (!empresa) throw AppException(QStringLiteral("Dados empresa não cadastrado"));
        const std::optional<QString> cpfCnpj = empresa->cpfCnpj;
        std::optional<LogInfoLoader::Nfe> nfe;
        if (const std::optional<NfeConfigDto> c = fontes.nfeConfig ? fontes.nfeConfig() : std::nullopt)
            nfe = LogInfoLoader::Nfe{c->habilitada(), c->ultimoNumeroNfe.value_or(0)};
        // The worker gets copies of the values and nothing of the controller, which may be gone
        // before it finishes.
        auto lendo = Background::run([info, cpfCnpj, nfe] {
            const std::shared_ptr<Database> db = SQFLiteHelper::getDb();
            return LogInfoLoader(*db, info, cpfCnpj, nfe).fetch();
        });
        const nlohmann::ordered_json snapshot = co_await std::move(lendo);
        if (!self) co_return;
        // Header values without line breaks or other control characters.
        HttpHeaders logInfo;
        for (const auto& [nome, valor] : ::DeviceInfoLoader::toHeaders(snapshot))
            logInfo.push_back({QString::fromUtf8(nome), QString::fromUtf8(valor)});
        auto service = appConfigService_;
        // The service is held by its shared pointer, so it lives until the request ends even if
        // the controller does not.
        auto enviar = [service, logInfo] { service->enviarLogApi(logInfo); };
        QCoro::Task<void> envioApi = Background::run(enviar);
        co_await std::move(envioApi);
    } catch (const AppException& x) {
        envio.erro = x.message();
        envio.stackTrace = Logger::currentStackTrace();
    } catch (const std::exception& x) {
        envio.erro = QString::fromUtf8(x.what());
        envio.stackTrace = Logger::currentStackTrace();
    }
    // Without the controller a failure can still be logged, but its flags and console must not be
    // touched.
    if (!self) {
        if (!envio.erro.isEmpty()) Logger::saveLogFile(envio.erro, envio.stackTrace);
        co_return;
    }
    // Cleared after a failure as well, so a later call can try again; only the success flag set
    // below rules out further reports.
    enviandoLogs_ = false;
    if (!envio.erro.isEmpty()) {
        Logger::saveLogFile(envio.erro, envio.stackTrace);
        co_return;
    }
    logsApiEnviados = true;
    escrever(QStringLiteral("Envio de Log realizado."));
}
