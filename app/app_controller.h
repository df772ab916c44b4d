#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QDateTime>
#include <QObject>
#include <QProperty>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include "modules/administrativo/base_centralizada/stores/base_centralizada_store.h"
#include "modules/app_config/app_config_service.h"
#include "modules/release_notes/release_note.h"
#include "shared/classes/configuration_manager.h"
#include "shared/stores/observable.h"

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

    // Plain state.
    ConfigurationManager config;
    QString versaoAplicativo;
    std::optional<ReleaseNote> releaseNote;
    bool logsApiEnviados = false;
    int diasEmContingencia = 0;

    // True while nobody is logged in (operators join later).
    bool operadorAdmin() const { return true; }
    bool operadorAtendente() const { return false; }

    // Starts the start-up loaders without waiting for them.
    void load();
    QCoro::Task<void> initPOS();
    void loadAppVersion();
    // Waits until the device information was read (or fails with its error).
    QCoro::Task<QVariantMap> deviceInfo();
    QVariantMap deviceInfoNow() const { return deviceInfo_; }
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
    QCoro::Task<void> renomearBancoLocal();
    QCoro::Task<void> pararSincronizacao();
    QCoro::Task<void> limparDadosCloud();
    void _removerSessaoUsuario();
    // The local time the put-aside file is named after.
    std::function<QDateTime()> agora = [] { return QDateTime::currentDateTime(); };

    Gate& deviceInfoGate() { return deviceInfoGate_; }
    Gate& dadosEmpresaGate() { return dadosEmpresaGate_; }

    // "_AppControllerBase.<field>: <value>" lines.
    QString toString() const;

private:
    std::shared_ptr<AppConfigService> appConfigService_;
    QVariantMap deviceInfo_;
    Gate deviceInfoGate_;
    Gate dadosEmpresaGate_;
};
