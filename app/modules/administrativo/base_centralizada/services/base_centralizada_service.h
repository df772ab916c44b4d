#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include "modules/administrativo/base_centralizada/dtos/base_centralizada_dto.h"
#include "modules/administrativo/sincronizacao/submodules/base/carga_inicial.h"

class AppConfigService;
class DispositivoClienteService;
class IBaseCentralizadaRepository;
class IDadosEmpresaService;
class IFechamentoCaixaRepositoryLocal;
class ISincronizacaoRepositoryLocal;
class SincronizacaoService;
class Transaction;

// A device's registration on the server.
struct DispositivoCloud {
    int codigo = 0;
    QString id;
};

// This installation's link to the centralised base: the company and device registrations, the
// initial load, starting and stopping the loop, the server environment and the account password.
// Every operation blocks (network and database): call it from a worker, never the UI thread.
class IBaseCentralizadaService {
public:
    // Shows a progress text; throws LoadingDialogCancelException once the user cancelled.
    using Progresso = ICargaInicialSinc::Progresso;

    virtual ~IBaseCentralizadaService() = default;
    virtual std::optional<BaseCentralizadaDto> getFirst() = 0;
    virtual BaseCentralizadaDto saveOrUpdate(BaseCentralizadaDto row) = 0;

    virtual bool empresaCadastrada(const std::optional<QString>& cpfCnpj) = 0;
    virtual BaseCentralizadaDto cadastrarBaseCentralizada(const QVariantMap& deviceInfo) = 0;
    virtual BaseCentralizadaDto buscarCadastroNoCloud(const QVariantMap& deviceInfo) = 0;
    virtual bool podeCadastrarNaRedeLocal() = 0;
    // (company id, user id) from a token for the all-zero device.
    virtual std::pair<QString, QString> buscarIdsCloud() = 0;
    virtual bool verificarCargaInicialRealizada(const QString& idEmpresa) = 0;
    virtual void start_sync() = 0;
    virtual void stop_sync() = 0;
    virtual void invalidarCachesEmpresa() = 0;

    // Upload or download of the whole database, resumable; `row` as stored.
    virtual void realizarSincronizacaoInicial(const Progresso& progresso, BaseCentralizadaDto row) = 0;

    virtual void atualizaAmbienteServidorCloud(EnumAmbienteServidorCloud anterior, EnumAmbienteServidorCloud novo,
                                               const std::optional<QString>& ip) = 0;
    virtual void deletarBancoCliente(const QString& cpfCnpj) = 0;
    virtual void testarConexaoIpServidorLocal(const QString& ip) = 0;
    virtual void atualizaSenhaQuelvoCloud() = 0;
};

class BaseCentralizadaService final : public IBaseCentralizadaService {
public:
    // What the service changes of the global state; each runs on the state's own thread and
    // returns when done. An empty one does nothing.
    struct EstadoGlobal {
        std::function<void(const BaseCentralizadaDto&)> atualizarInstanciaBaseCentralizada;
        // The company data, the certificate and the table settings read again after a download.
        std::function<void()> recarregarAposCarga;
        // A fresh progress store (an initial load starts, synchronisation is switched off).
        std::function<void()> novoSincInfo;
        std::function<void(EnumAmbienteServidorCloud, const std::optional<QString>&)> ambienteServidor;
    };

    struct Dependencias {
        std::shared_ptr<IBaseCentralizadaRepository> repositorio;
        std::shared_ptr<AppConfigService> appConfig;
        std::shared_ptr<IDadosEmpresaService> dadosEmpresa;
        std::shared_ptr<DispositivoClienteService> dispositivos;
        std::shared_ptr<IFechamentoCaixaRepositoryLocal> caixas;
        std::shared_ptr<ISincronizacaoRepositoryLocal> fila;
        std::shared_ptr<SincronizacaoService> motor;
        EstadoGlobal estado;
        // The machine's serial as the platform reports it.
        std::function<QString()> serialMaquina;
        // The device information map when a caller gives none (start-up's re-registration).
        std::function<QVariantMap()> deviceInfo;
        // Switches the online catalogue and the digital menu off when either is on.
        std::function<void()> desligarCatalogo;
        // Runs `f` without waiting for it (server clean-ups whose failures only get reported).
        std::function<void(std::function<void()>)> semEsperar;
        std::function<QDateTime()> agora;
        std::chrono::milliseconds tempoLimiteTeste{10000};
    };

    explicit BaseCentralizadaService(Dependencias d);

    std::optional<BaseCentralizadaDto> getFirst() override;
    BaseCentralizadaDto saveOrUpdate(BaseCentralizadaDto row) override;

    bool empresaCadastrada(const std::optional<QString>& cpfCnpj) override;
    BaseCentralizadaDto cadastrarBaseCentralizada(const QVariantMap& deviceInfo) override;
    void ativarEmpresa(const QString& idEmpresa);
    std::pair<QString, QString> buscarIdsCloud() override;
    bool verificarCargaInicialRealizada(const QString& idEmpresa) override;
    BaseCentralizadaDto buscarCadastroNoCloud(const QVariantMap& deviceInfo) override;
    bool podeCadastrarNaRedeLocal() override;
    DispositivoCloud tratarCadastroDispositivoCloud(const QVariantMap& deviceInfo, const QString& idEmpresa);
    std::optional<DispositivoCloud> carregarDadosDevicePeloSerial(const QString& serial);
    DispositivoCloud cadastrarDispositivo(const QString& idEmpresa, const QVariantMap& deviceInfo);
    void atualizarDispositivo(const QString& id, const QVariantMap& deviceInfo);
    void cadastrarDispositivoCliente(const BaseCentralizadaDto& row, Transaction& txn);
    void criarFechamentoCaixaDispositivo(const BaseCentralizadaDto& row, Transaction& txn);
    void start_sync() override;
    void stop_sync() override;
    void invalidarCachesEmpresa() override;

    void realizarSincronizacaoInicial(const Progresso& progresso, BaseCentralizadaDto row) override;
    bool podeEnviarCargaInicial(const QString& idDispositivo);
    void postCargaInicialConcluir(const QString& idEmpresa);
    qint64 buscarUltimoIdSincronizado();

    void atualizaAmbienteServidorCloud(EnumAmbienteServidorCloud anterior, EnumAmbienteServidorCloud novo,
                                       const std::optional<QString>& ip) override;
    void deletarBancoCliente(const QString& cpfCnpj) override;
    void testarConexaoIpServidorLocal(const QString& ip) override;
    void atualizaSenhaQuelvoCloud() override;

private:
    void enviarCargaInicial(const Progresso& progresso, BaseCentralizadaDto& row);
    void buscarCargaInicial(const Progresso& progresso, BaseCentralizadaDto& row);
    void habilitarReplicacao();
    bool desabilitarReplicacao(const QString& cpfCnpj);
    BaseCentralizadaDto salvar(BaseCentralizadaDto row, Transaction* txn = nullptr);
    void atualizarInstancia(const BaseCentralizadaDto& row);
    QDateTime agora() const;

    Dependencias d_;
};
