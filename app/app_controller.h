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
#include "modules/administrativo/config_mesas_comandas/config_mesas_comandas_atual.h"
#include "modules/administrativo/dados_empresa/empresa_atual.h"
#include "modules/administrativo/nfe_config/nfe_config_atual.h"
#include "modules/app_config/app_config_service.h"
#include "modules/app_config/estado_aplicacao.h"
#include "modules/integracoes/delivery/submodules/ifood/services/sincronizacao_ifood.h"
#include "modules/operador/sessao_operador.h"
#include "modules/app_config/configuration_manager.h"
#include "modules/operador/dtos/operador_dto.h"
#include "modules/operador/dtos/permissoes_dto.h"
#include "modules/pagamento_integrado/cliente_hub_atual.h"
#include "modules/pagamento_integrado/dtos/cliente_hub_dto.h"
#include "modules/release_notes/release_note.h"
#include "shared/stores/observable.h"

struct BaseCentralizadaApiInfo;
struct BaseCentralizadaDto;
struct ConfigDispositivoDto;
struct NfeConfigDto;
class SincronizacaoService;
class AppNfeConfigCopy;
class PollingIFoodService;
class Transaction;

// The global state of the process: what many screens and services share for the whole run. The
// modules see it through the interfaces it implements, each owned by the module of its records.
class AppController : public QObject,
                      public ISessaoOperador,
                      public IEmpresaAtual,
                      public INfeConfigAtual,
                      public IEstadoAplicacao,
                      public IConfigMesasComandasAtual,
                      public ISincronizacaoIFood,
                      public IClienteHubAtual {
    Q_OBJECT
public:
    using DeviceInfoLoader = std::function<QVariantMap()>;

    AppController(std::shared_ptr<AppConfigService> appConfigService, DeviceInfoLoader deviceInfoLoader = {});
    ~AppController() override;

    // Observable state.
    BaseCentralizadaStore baseCentralizada;

    // Plain state.
    std::optional<ReleaseNote> releaseNote;
    bool logsApiEnviados = false;

    // Never true for want of the operators' service.
    bool operadorAdmin() const override;
    bool operadorAtendente() const override;
    bool semOperadores() const override;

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
    AppConfigDto updateConfig(AppConfigDto config) override;
    const std::optional<ReleaseNote>& releaseNoteAtual() const override { return releaseNote; }

    // System reset: the database file is put aside under a new name and the start-up runs again
    // on a new, empty one. The synchronisation hooks stop and clear what exists of the
    // centralised-base state.
    // Ends by asking for a fresh stack on "/" through `inicioSolicitado`.
    QCoro::Task<void> renomearBancoLocal() override;
    QCoro::Task<void> pararSincronizacao() override;
    QCoro::Task<void> limparDadosCloud();

    Gate& deviceInfoGate() { return deviceInfoGate_; }
    Gate& dadosEmpresaGate() { return dadosEmpresaGate_; }

    // The NF-e settings in force: the copy every write of the settings repository refreshes,
    // none before any settings exist or are loaded; and the certificate opened from them.
    std::optional<NfeConfigDto> nfeConfigDto() const override;
    void setNfeConfigDto(const std::optional<NfeConfigDto>& config) override;
    std::optional<NfeConfigDto> nfeConfigGravada() const override;
    bool isPAFNFCe() const override;
    // No account data carries the accreditation here.
    bool PAFNFCeCredenciado() const override { return false; }
    void atualizarInstanciaCertificadoDigital() override;
    std::optional<Certificate> certificadoDigital() const override;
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
        // Removes the marketplace events older than 30 days; logs its own failure.
        std::function<void()> purgarEventosIFood;
        // The release note built in; nothing when it cannot be read.
        std::function<std::optional<ReleaseNote>()> novidadesDaVersao;
        // The payment settings row's device name and serial, the row made when missing (blocking).
        std::function<std::pair<QString, QString>(const BaseCentralizadaDto& base)> configPagamentoIntegrado;
    } fontes;
    // A line for the console, preceded by the local date and time.
    std::function<void(const QString&)> console;

    void carregarConfigMesasComandas() override;
    std::optional<ClienteHubDto> clienteHub;

    QCoro::Task<void> loadPermissoes() override;
    // Reads the company record into dadosEmpresa, puts its document into the device
    // information's "cnpj" entry when that entry exists, opens the company gate and returns it.
    std::optional<DadosEmpresaDto> carregarDadosEmpresa() override;
    std::optional<DadosEmpresaDto> dadosEmpresaGravados() const override;
    void verificaOperadorPodeCancelar() const override;
    void verificaOperadorPodeCadastrarItemComplemento() const override;
    void verificaOperadorPodeTransferirItensNoAtendimento() const override;
    void verificaReimpressaoTicket() const override;
    QCoro::Task<double> descontoMaximoPorOperadorCaixa() override;
    // False also without the operators' service.
    QCoro::Task<bool> verificaOperadorLogado() override;
    QCoro::Task<void> verificaValidadeCertificado() override;
    // Whole days are 24-hour periods, truncated.
    QCoro::Task<int> verificarContingencia() override;
    QCoro::Task<void> carregarConfigNfe() override;
    QCoro::Task<bool> posAtivado() { co_return false; }  // no integrated card terminal in this edition

    QCoro::Task<void> limpaInformacoesOperador(bool limparOperadorLogado = false) override;
    void _removerSessaoUsuario();
    std::optional<QString> atualizarConexaoIdCliente(const QString& conexaoId) override;
    QCoro::Task<void> carregarClienteWebsocket() override;
    std::optional<ClienteHubDto> clienteHubAtual() const override { return clienteHub; }
    void limparConexaoIdCliente(const QString& conexaoId) override;
    void atualizarNomeClienteHub(const QString& nome) override;
    void gerarSincronizacaoIFood(const QString& nomeEntidade, const QString& idEntidade, Transaction* txn = nullptr) override;
    // The digital-account panel; with `registerApp` its registration address for this company.
    QString contaDigitalPainelUrl(bool registerApp = false) const;
    QCoro::Task<void> enviarLogsApi() override;

    // ---- Centralised base (app_controller_base_centralizada.cpp) ----
    // The row as saved: the store takes its values, and so do what the persistence bases and the
    // REST clients read (from any thread).
    void atualizarInstanciaBaseCentralizada(const BaseCentralizadaDto& row);
    // Reads the saved row into the state; starts the synchronisation when it is active with its
    // initial load done.
    void carregarBaseCentralizada();
    BaseCentralizadaApiInfo baseCentralizadaApiInfo() const;
    // The synchronisation engine, made by the root module with this state.
    std::shared_ptr<SincronizacaoService> motorSincronizacao;
    // The marketplace's event poller, made by the root module with this state.
    std::shared_ptr<PollingIFoodService> pollingIFood;
    std::function<std::optional<BaseCentralizadaDto>()> fonteBaseCentralizada;
    // The centralised-base service's start of synchronisation, not awaited (its failure is logged).
    std::function<void()> iniciarSincronizacao;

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
    class ContextoBaseCentralizada;
    std::shared_ptr<ContextoBaseCentralizada> contextoBase_;
    void desligarContextoBaseCentralizada();
    // Keeps the analytics' copy of who is logged in (read by workers) in step with the session.
    std::unique_ptr<Reaction<std::optional<std::pair<QString, QString>>>> coletaSessao_;
};
