#pragma once

#include <functional>
#include <memory>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

#include <QDateTime>
#include <QObject>
#include <QProperty>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include "modules/administrativo/base_centralizada/stores/base_centralizada_store.h"
#include "modules/administrativo/config_mesas_comandas/dtos/config_mesas_comandas_dto.h"
#include "modules/administrativo/dados_empresa/dados_empresa_dto.h"
#include "modules/app_config/app_config_service.h"
#include "modules/app_config/configuration_manager.h"
#include "modules/operador/dtos/operador_dto.h"
#include "modules/operador/dtos/permissoes_dto.h"
#include "modules/pagamento_integrado/dtos/cliente_hub_dto.h"
#include "modules/release_notes/release_note.h"
#include "shared/stores/observable.h"

struct ConfigDispositivoDto;
struct NfeConfigDto;
class AppNfeConfigCopy;
class Transaction;

// The synchronisation's progress as the screens show it.
struct SincronizacaoStore {
    Observable<QString> operacao;
    // Changes queued and not yet sent to the centralised base.
    Observable<int> qtdDados{0};
};

// The global state of the process: what many screens and services share for the whole run.
class AppController : public QObject {
    Q_OBJECT
public:
    using DeviceInfoLoader = std::function<QVariantMap()>;

    AppController(std::shared_ptr<AppConfigService> appConfigService, DeviceInfoLoader deviceInfoLoader = {});
    ~AppController() override;

    // Observable state.
    Observable<CustomizacaoApp> customizacaoApp{CustomizacaoApp::padrao()};
    Observable<bool> modoOffline{false};
    Observable<bool> modoHomologacao{false};
    Observable<bool> isLoading{false};
    Observable<QString> rotaAtual;
    Observable<int> quantidadeDeliveriesAguardando{0};
    BaseCentralizadaStore baseCentralizada;
    SincronizacaoStore sincInfo;

    // Plain state.
    ConfigurationManager config;
    QString versaoAplicativo;
    std::optional<ReleaseNote> releaseNote;
    bool logsApiEnviados = false;
    int diasEmContingencia = 0;
    // Set by a dashboard card that opens a report with preset filters: the report filters at
    // once and clears it.
    bool relatorioAbertoPeloDashboard = false;

    // True for a logged-in administrator, and while nobody is logged in only as long as no
    // operator exists (then every user is the administrator). Never true for want of the
    // operators' service.
    bool operadorAdmin() const;
    // True only for a logged-in attendant.
    bool operadorAtendente() const;

    // Starts the start-up loaders without waiting for them.
    void load();
    QCoro::Task<void> initPOS();
    // Switches the screen wake lock to the stored device setting; a failure is only logged.
    QCoro::Task<void> aplicarConfigDispositivo();
    void loadAppVersion();
    // Waits until the device information was read (or fails with its error).
    QCoro::Task<QVariantMap> deviceInfo();
    // What was read so far (empty until the gate opens); from any thread.
    QVariantMap deviceInfoNow() const;
    // For workers (the REST clients): waits, at most `limite`, until the reading ended. Never
    // on the UI thread, which awaits deviceInfo() instead.
    QVariantMap deviceInfoAguardando(std::chrono::milliseconds limite) const;
    QCoro::Task<void> atualizarInformacoes();
    QCoro::Task<void> carregarNovidadesVersao();
    // Saves the settings record and gives it back as stored.
    AppConfigDto updateConfig(AppConfigDto config);

    // Actions.
    void setCustomizacao(const CustomizacaoApp& c) { customizacaoApp = c; }
    bool setIsLoading(bool v) { return isLoading = v, v; }
    QString setRotaAtual(const QString& r) { return rotaAtual = r, r; }
    void setModoOffline(bool v) { modoOffline = v; }
    void setModoHomologacao(bool v) { modoHomologacao = v; }

    // System reset: the database file is put aside under a new name and the start-up runs again
    // on a new, empty one. The synchronisation hooks stop and clear what exists of the
    // centralised-base state.
    // Ends by asking for a fresh stack on "/" through `inicioSolicitado`.
    QCoro::Task<void> renomearBancoLocal();
    QCoro::Task<void> pararSincronizacao();
    QCoro::Task<void> limparDadosCloud();

    Gate& deviceInfoGate() { return deviceInfoGate_; }
    Gate& dadosEmpresaGate() { return dadosEmpresaGate_; }

    // The NF-e settings in force: the copy every write of the settings repository refreshes,
    // none before any settings exist or are loaded; and the certificate opened from them.
    std::optional<NfeConfigDto> nfeConfigDto() const;
    void setNfeConfigDto(const std::optional<NfeConfigDto>& config);
    // The PAF-NFC-e rules apply: NFC-e on and the company's city in SC.
    bool isPAFNFCe() const;
    // The installation's PAF-NFC-e accreditation; no account data carries it here.
    bool PAFNFCeCredenciado() const { return false; }
    // Opens the held settings' certificate (reading the settings first when none are held).
    // Blocking: call it off the UI thread.
    void atualizarInstanciaCertificadoDigital();
    const std::shared_ptr<AppNfeConfigCopy>& nfeConfigCopy() const { return nfeConfigCopy_; }

    // "_AppControllerBase.<field>: <value>" lines.
    QString toString() const;

    // ---- Operator session, permission and certificate checks, usage report, panel address ----
    // (app_controller_permissoes.cpp)
    // What the global state reads (and queues) in other modules; the root module binds each to
    // its module's service (AppModule::ligarEstadoGlobal). An empty one reads as "no record".
    struct Fontes {
        std::function<std::optional<DadosEmpresaDto>()> dadosEmpresa;
        std::function<std::optional<ConfigDispositivoDto>()> configDispositivo;
        std::function<std::optional<NfeConfigDto>()> nfeConfig;
        std::function<std::optional<ConfigMesasComandasDto>()> configMesasComandas;
        // True while no operator is registered (then every user is the administrator).
        std::function<bool()> semOperadores;
        std::function<std::optional<PermissoesDto>()> permissoes;
        // Queues a catalogue change for the marketplace when its integration is on and signed in.
        std::function<void(const QString& nomeEntidade, const QString& idEntidade, Transaction* txn)> sincronizacaoIFood;
        // The release note built in; nothing when it cannot be read.
        std::function<std::optional<ReleaseNote>()> novidadesDaVersao;
    } fontes;
    std::function<QDateTime()> agora = [] { return QDateTime::currentDateTime(); };
    // A line for the console, preceded by the local date and time.
    std::function<void(const QString&)> console;

    Observable<std::optional<OperadorDto>> operador;
    Observable<std::optional<DadosEmpresaDto>> dadosEmpresa;
    // The tables-and-tabs settings row; none while no row exists (the service then reads as off).
    Observable<std::optional<ConfigMesasComandasDto>> configMesasComandas;
    void setConfigMesasComandasDto(const std::optional<ConfigMesasComandasDto>& config) { configMesasComandas = config; }
    void carregarConfigMesasComandas();
    std::optional<PermissoesDto> permissoes;
    std::optional<ClienteHubDto> clienteHub;

    QCoro::Task<void> loadPermissoes();
    // Reads the company record into dadosEmpresa, puts its document into the device
    // information's "cnpj" entry when that entry exists, opens the company gate and returns it.
    std::optional<DadosEmpresaDto> carregarDadosEmpresa();
    // Each throws its Operador... exception when the company demands an administrator for the
    // action and the operator logged in is not one; they read the permissions already loaded.
    void verificaOperadorPodeCancelar() const;
    void verificaOperadorPodeCadastrarItemComplemento() const;
    void verificaOperadorPodeTransferirItensNoAtendimento() const;
    void verificaReimpressaoTicket() const;
    // The highest discount percentage the operator may grant alone; reloads the permissions.
    QCoro::Task<double> descontoMaximoPorOperadorCaixa();
    // False when operators exist and nobody is logged in, and without the operators' service.
    QCoro::Task<bool> verificaOperadorLogado();
    // Throws ExpiredCertificateException when the NFC-e certificate has expired or expires
    // within 30 days.
    QCoro::Task<void> verificaValidadeCertificado();
    // Reads the NF-e settings again: the whole days (24-hour periods, truncated) since offline
    // contingency began while offline mode is on, else -1. Kept in diasEmContingencia.
    QCoro::Task<int> verificarContingencia();
    // Offline mode follows the stored emission type (false without NF-e settings).
    QCoro::Task<void> carregarConfigNfe();
    QCoro::Task<bool> posAtivado() { co_return false; }  // no integrated card terminal in this edition

    // Forgets the remembered login; with `limparOperadorLogado` also the operator in session.
    QCoro::Task<void> limpaInformacoesOperador(bool limparOperadorLogado = false);
    // Ends the operator's session in the store.
    void limparOperador() { operador = std::nullopt; }
    void _removerSessaoUsuario();
    std::optional<QString> atualizarConexaoIdCliente(const QString& conexaoId);
    // Queues a catalogue change for the marketplace when the integration is on and signed in.
    void gerarSincronizacaoIFood(const QString& nomeEntidade, const QString& idEntidade, Transaction* txn = nullptr);
    // The digital-account panel; with `registerApp` its registration address for this company.
    QString contaDigitalPainelUrl(bool registerApp = false) const;
    // The usage report, once per process; a failure is logged and retried at the next call.
    QCoro::Task<void> enviarLogsApi();


signals:
    // The root view answers with a fresh page stack on "/"; the store itself never reaches a
    // widget.
    void inicioSolicitado();

private:
    QCoro::Task<void> lerDeviceInfo(DeviceInfoLoader loader);

    std::shared_ptr<AppConfigService> appConfigService_;
    mutable std::mutex deviceInfoMutex_;
    mutable std::condition_variable deviceInfoLidoCv_;
    bool deviceInfoLido_ = false;
    QVariantMap deviceInfo_;
    Gate deviceInfoGate_;
    Gate dadosEmpresaGate_;
    bool enviandoLogs_ = false;
    std::shared_ptr<AppNfeConfigCopy> nfeConfigCopy_;
};
