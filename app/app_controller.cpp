/*
 * Builds the process-wide state, runs its start-up loaders and resets the local database. The
 * constructor starts the device reading on a worker and publishes the NF-e copy and the session
 * data for the analytics; the destructor withdraws them again. load() starts coroutines that fill
 * the state from the `fontes` callbacks, so those have to be bound before it is called; an unbound
 * one reads as no record. Two gates hold back whoever needs the device information or the company
 * record until it was read. renomearBancoLocal() moves the database file aside and then goes
 * through the same refresh as load().
 */
#include "app_controller.h"

#include "modules/integracoes/delivery/submodules/ifood/api/api_ifood.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include "app_nfe_config_copy.h"
#include "modules/administrativo/config_dispositivo/config_dispositivo_dto.h"
#include "modules/administrativo/nfe_config/nfe_config_dto.h"
#include "shared/analytics/coleta_detalhes.h"
#include "shared/classes/background.h"
#include "shared/api/base_centralizada_api.h"
#include "shared/module/router.h"
#include "shared/plugins/wake_lock.h"
#include "shared/services/logger.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/utils/versao_aplicativo.h"
#include "modules/administrativo/sincronizacao/services/sincronizacao_service.h"

AppController::AppController(std::shared_ptr<AppConfigService> appConfigService, DeviceInfoLoader deviceInfoLoader)
    : IEstadoAplicacao(appConfigService), appConfigService_(std::move(appConfigService))
{
    // The device information is read once, on a worker (the machine queries are slow); everyone
    // who needs it waits at the gate.
    detach(lerDeviceInfo(std::move(deviceInfoLoader)));
    // `fontes` is still empty while the constructor runs, so the lambda looks the source up at
    // each call instead of copying it here. It holds a bare `this` inside a shared object, hence
    // the desligar() call in the destructor.
    nfeConfigCopy_ = std::make_shared<AppNfeConfigCopy>([this]() -> std::optional<NfeConfigDto> {
        return fontes.nfeConfig ? fontes.nfeConfig() : std::nullopt;
    });
    NfeConfigLiveCopy::install(nfeConfigCopy_);
    using Sessao = std::optional<std::pair<QString, QString>>;
    const auto sessaoAtual = [this]() -> Sessao {
        const std::optional<OperadorDto>& o = operador.value();
        if (!o) return std::nullopt;
        return std::make_pair(o->login, descricaoFuncaoOperador(o->funcao));
    };
    const auto publicar = [](const Sessao& s) {
        if (s)
            ColetaDetalhes::definirSessao(s->first, s->second);
        else
            ColetaDetalhes::definirSessao(std::nullopt, std::nullopt);
    };
    // Publishes the starting state explicitly, so the analytics need not wait for a change of
    // operator.
    publicar(sessaoAtual());
    // Captures the shared copy, not `this`, so the callback never touches the controller. The
    // values are read afresh at each call, which picks up changed settings; without settings the
    // list is empty.
    ColetaDetalhes::definirSegredos([copia = nfeConfigCopy_] {
        QStringList r;
        if (const std::optional<NfeConfigDto> c = copia->nfeConfigDto()) {
            if (c->certificadoDigital && c->certificadoDigital->senha) r << *c->certificadoDigital->senha;
            if (c->csc) r << *c->csc;
        }
        return r;
    });
    // The first lambda reads the controller through `this`. As the last declared member, the
    // reaction is destroyed before the other members and the base classes.
    coletaSessao_ = std::make_unique<Reaction<Sessao>>(sessaoAtual, publicar);
}

std::optional<NfeConfigDto> AppController::nfeConfigDto() const { return nfeConfigCopy_->nfeConfigDto(); }
void AppController::setNfeConfigDto(const std::optional<NfeConfigDto>& config) { nfeConfigCopy_->setNfeConfigDto(config); }
void AppController::atualizarInstanciaCertificadoDigital() { nfeConfigCopy_->atualizarInstanciaCertificadoDigital(); }
std::optional<Certificate> AppController::certificadoDigital() const { return nfeConfigCopy_->certificado(); }
// Goes to the source and bypasses the copy that nfeConfigDto() returns; that copy is neither
// consulted nor refreshed.
std::optional<NfeConfigDto> AppController::nfeConfigGravada() const { return fontes.nfeConfig ? fontes.nfeConfig() : std::nullopt; }
std::optional<DadosEmpresaDto> AppController::dadosEmpresaGravados() const
{
    // Unlike carregarDadosEmpresa(), leaves `dadosEmpresa`, the device information and the gate
    // untouched.
    return fontes.dadosEmpresa ? fontes.dadosEmpresa() : std::nullopt;
}

// Serves two kinds of waiter with one reading: coroutines at the gate and worker threads blocked
// on the condition variable. Without a loader the result is an empty map.
QCoro::Task<void> AppController::lerDeviceInfo(DeviceInfoLoader loader)
{
    // The controller may be destroyed while the worker reads; after the wait no member may be
    // touched before this pointer is checked.
    QPointer<AppController> self(this);
    std::exception_ptr failure;
    QVariantMap info;
    try {
        auto read = [loader] { return loader ? loader() : QVariantMap(); };
        QCoro::Task<QVariantMap> reading = Background::run(read);
        info = co_await std::move(reading);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    {
        std::lock_guard lock(deviceInfoMutex_);
        if (!failure) deviceInfo_ = info;
        // Set after a failure too: it means the reading ended, not that it succeeded. Blocked
        // workers are thus released at once with an empty map instead of using up their limit.
        deviceInfoLido_ = true;
    }
    deviceInfoLidoCv_.notify_all();
    // Comes after the map is stored, because deviceInfo() copies it as soon as its wait ends.
    if (failure) deviceInfoGate_.fail(failure);
    else deviceInfoGate_.open();
}

QVariantMap AppController::deviceInfoNow() const
{
    std::lock_guard lock(deviceInfoMutex_);
    return deviceInfo_;
}

QVariantMap AppController::deviceInfoAguardando(std::chrono::milliseconds limite) const
{
    std::unique_lock lock(deviceInfoMutex_);
    // The predicate covers spurious wake-ups and a reading that ended before this call, which then
    // returns without waiting. After a timeout the map is still empty, which looks the same as a
    // failed reading.
    deviceInfoLidoCv_.wait_for(lock, limite, [this] { return deviceInfoLido_; });
    return deviceInfo_;
}

AppController::~AppController()
{
    // The engine is stopped first, while the state and the contexts withdrawn below are still in
    // place.
    if (motorSincronizacao) motorSincronizacao->stop_sync();
    desligarContextoBaseCentralizada();
    ColetaDetalhes::definirSegredos({});
    ColetaDetalhes::definirSessao(std::nullopt, std::nullopt);
    nfeConfigCopy_->desligar();
    // Withdraws the installed copy only if it is this controller's own; one installed later by
    // someone else stays.
    if (NfeConfigLiveCopy::current() == nfeConfigCopy_) NfeConfigLiveCopy::install(nullptr);
}

void AppController::load()
{
    // Not awaited: a failure is logged and the start-up goes on.
    if (auto purgar = fontes.purgarEventosIFood) (void)Background::start([purgar] { purgar(); });
    // QCoro tasks start eagerly, so each of these runs here up to its first suspension.
    // carregarNovidadesVersao() has none and is finished before load() returns.
    detach(atualizarInformacoes());
    detach(carregarNovidadesVersao());
    detach(aplicarConfigDispositivo());
}

QCoro::Task<void> AppController::aplicarConfigDispositivo()
{
    // A local copy of the source, so the worker does not read `fontes` from another thread.
    auto ler = fontes.configDispositivo;
    if (!ler) co_return;
    try {
        // Named: GCC 12 destroys a lambda temporary inside a co_await expression twice.
        auto leitura = Background::run([ler] { return ler(); });
        const std::optional<ConfigDispositivoDto> config = co_await std::move(leitura);
        // Without a stored record the wake lock is left as it is.
        if (config) WakeLock::instance().toggle(config->manterTelaSempreAtiva);
    } catch (const std::exception& e) {
        Logger::saveLogFile(e, Logger::currentStackTrace());
    }
}

QCoro::Task<void> AppController::initPOS()
{
    co_await deviceInfo();
    // No integrated card terminal in this edition.
}

void AppController::loadAppVersion() { versaoAplicativo = ::versaoAplicativo(); }

QCoro::Task<QVariantMap> AppController::deviceInfo()
{
    co_await deviceInfoGate_.wait();
    QVariantMap copia = deviceInfoNow();
    co_return copia;
}

void AppController::carregarConfigMesasComandas()
{
    setConfigMesasComandasDto(fontes.configMesasComandas ? fontes.configMesasComandas() : std::nullopt);
}

std::optional<DadosEmpresaDto> AppController::carregarDadosEmpresa()
{
    std::optional<DadosEmpresaDto> empresa = fontes.dadosEmpresa ? fontes.dadosEmpresa() : std::nullopt;
    dadosEmpresa = empresa;
    // The marketplace's client pair follows the company (its homologation CNPJ uses the other).
    ApiIFoodCredenciais::definirPelaEmpresa(empresa ? empresa->cpfCnpj : std::nullopt);
    {
        std::lock_guard lock(deviceInfoMutex_);
        const QString chave = QStringLiteral("cnpj");
        // Only an existing entry is rewritten, never added. With no company or no document it
        // becomes an empty string, so the previous company's number does not linger.
        if (deviceInfo_.contains(chave)) deviceInfo_[chave] = empresa && empresa->cpfCnpj ? *empresa->cpfCnpj : QString();
    }
    // Opens even when no company was found: the gate says that the record was looked up, not that
    // it exists. Later calls find it open and skip this.
    if (!dadosEmpresaGate_.isOpen()) dadosEmpresaGate_.open();
    return empresa;
}

QCoro::Task<void> AppController::atualizarInformacoes()
{
    if (auto appConfig = config.appConfig()) setCustomizacao(appConfig->customizacaoApp);
    try {
        // Each step has its own try block, so a failure is logged and the following steps still
        // run.
        co_await carregarConfigNfe();
    } catch (const std::exception& e) {
        Logger::saveLogFile(e, Logger::currentStackTrace());
    }
    try {
        carregarBaseCentralizada();
    } catch (const std::exception& e) {
        Logger::saveLogFile(e, Logger::currentStackTrace());
    }
    try {
        carregarConfigMesasComandas();
    } catch (const std::exception& e) {
        Logger::saveLogFile(e, Logger::currentStackTrace());
    }
}

QCoro::Task<void> AppController::carregarNovidadesVersao()
{
    loadAppVersion();
    // An unreadable note is simply not shown.
    std::optional<ReleaseNote> note = fontes.novidadesDaVersao ? fontes.novidadesDaVersao() : std::nullopt;
    // Needs loadAppVersion() to have run first. A note for version 1.4 in an application at 1.5 is
    // dropped and releaseNote keeps its value.
    if (note && note->versao == versaoAplicativo) releaseNote = std::move(note);
    co_return;
}

namespace {
// The database file could not be moved (another program holds it, no rights on the folder).
class ArquivoBancoException : public AppException {
public:
    using AppException::AppException;
};
}  // namespace

QCoro::Task<void> AppController::renomearBancoLocal()
{
    setIsLoading(true);
    std::exception_ptr failure;
    try {
        QCoro::Task<void> parar = pararSincronizacao();
        co_await std::move(parar);
        QCoro::Task<void> limpar = limparDadosCloud();
        co_await std::move(limpar);
        // The file has to be closed before the rename, since Windows refuses to move a file that
        // is held open.
        SQFLiteHelper::closeDb();
        const QFileInfo banco(SQFLiteHelper::getPath());
        QString stamp = agora().toString(Qt::ISODateWithMs);
        // Windows file names cannot contain colons: 10:20:30.123 becomes 10-20-30.123. The
        // milliseconds keep the names of two resets apart.
        stamp.replace(QLatin1Char(':'), QLatin1Char('-'));
        const QString suffix = banco.suffix().isEmpty() ? QString() : QStringLiteral(".") + banco.suffix();
        // Only the last suffix is split off, so loja.v2.db becomes loja.v2_deletado_<stamp>.db.
        const QString deletado = banco.dir().filePath(banco.completeBaseName() + QStringLiteral("_deletado_") + stamp + suffix);
        // The old data stays on disk under the new name.
        if (banco.exists() && !QFile::rename(banco.filePath(), deletado))
            throw ArquivoBancoException(QStringLiteral("Não foi possível renomear %1").arg(banco.filePath()));
        QCoro::Task<void> atualizar = atualizarInformacoes();
        co_await std::move(atualizar);
        // Reached only when all the steps above succeeded; after a failed rename the operator
        // stays logged in.
        _removerSessaoUsuario();
    } catch (...) {
        // Kept for later so that the loading flag is cleared on both paths.
        failure = std::current_exception();
    }
    setIsLoading(false);
    if (failure) {
        try {
            // Rethrown to sort the failure by type: a failed rename gets fixed advice and no log
            // entry, other standard exceptions are logged and wrapped with their text. Either way
            // the coroutine ends here and inicioSolicitado is not emitted.
            std::rethrow_exception(failure);
        } catch (const ArquivoBancoException&) {
            throw AppException(QStringLiteral("Houve um erro ao acessar o banco de dados, feche outras aplicações em "
                                              "execução e tente novamente."));
        } catch (const std::exception& e) {
            Logger::saveLogFile(e, Logger::currentStackTrace());
            throw AppException(QStringLiteral("Um erro inesperado ocorreu: ") + QString::fromUtf8(e.what()));
        }
    }
    // A fresh stack on "/": the start-up finds no company and shows the welcome screen.
    emit inicioSolicitado();
}

QCoro::Task<void> AppController::pararSincronizacao()
{
    if (motorSincronizacao) motorSincronizacao->stop_sync();
    co_return;
}

QCoro::Task<void> AppController::limparDadosCloud()
{
    BaseCentralizadaApi::setBearerToken(QString());
    sincInfo.reiniciar();
    co_return;
}

AppConfigDto AppController::updateConfig(AppConfigDto c) { return appConfigService_->saveOrUpdate(c); }

QString AppController::toString() const
{
    auto line = [](const char* name, const QString& value) {
        return QStringLiteral("_AppControllerBase.%1: %2\n").arg(QLatin1String(name), value);
    };
    auto b = [](bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); };
    return line("customizacaoApp", customizacaoApp.value().appName) + line("modoOffline", b(modoOffline.value())) +
           line("modoHomologacao", b(modoHomologacao.value())) + line("isLoading", b(isLoading.value())) +
           line("rotaAtual", rotaAtual.value()) +
           line("quantidadeDeliveriesAguardando", QString::number(quantidadeDeliveriesAguardando.value()));
}

bool AppController::isPAFNFCe() const
{
    const std::optional<NfeConfigDto> nfe = nfeConfigDto();
    if (!nfe || !nfe->habilitada()) return false;
    const auto& empresa = dadosEmpresa.peek();
    if (!empresa || !empresa->endereco.cidade) return false;
    // A missing state counts as empty and gives false, while " sc " is trimmed and upper-cased and
    // gives true.
    return empresa->endereco.cidade->siglaEstado.value_or(QString()).trimmed().toUpper() == QStringLiteral("SC");
}
