#pragma once

#include <memory>
#include <functional>
#include <optional>
#include <vector>

#include <QString>
#include <qcoro/qcorotask.h>

#include "modules/administrativo/autorizacao_obter_xml/stores/autorizacao_obter_xml_store.h"
#include "modules/administrativo/dados_empresa/dados_empresa_dto.h"
#include "modules/administrativo/instituicao_financeira/stores/instituicao_financeira_store.h"
#include "modules/administrativo/nfe_config/services/nfe_config_dispositivo_service.h"
#include "modules/administrativo/nfe_config/stores/nfe_config_store.h"
#include "modules/app_config/app_config_dto.h"
#include "fiskaro/src/nfe/enum_modelo.h"
#include "shared/stores/observable.h"

struct Certificate;
class INfeConfigService;
class IInstituicaoFinanceiraService;
class IAutorizacaoObterXmlService;
class IDadosEmpresaService;
class ICertificadoDigitalApiService;
struct CertificadoDigitalApiDto;

// The question the series check asks; the page answers it with its dialog, tests script it.
class INfeConfigConfirmacao {
public:
    virtual ~INfeConfigConfirmacao() = default;
    virtual QCoro::Task<bool> confirmar(const QString& titulo, const QString& mensagem) = 0;
};

// The settings being edited on the "Nota fiscal" pages, with the financial institutions and the
// CPF/CNPJ allowed to obtain the XML. Reads are short SQLite reads on the UI thread.
class NfeConfigController {
public:
    struct Servicos {
        std::shared_ptr<INfeConfigService> nfeConfig;
        std::shared_ptr<INfeConfigDispositivoService> dispositivos;
        std::shared_ptr<IDadosEmpresaService> dadosEmpresa;
        std::shared_ptr<IInstituicaoFinanceiraService> instituicoes;
        std::shared_ptr<IAutorizacaoObterXmlService> autorizacoes;
        std::shared_ptr<ICertificadoDigitalApiService> certificados;
        // The highest note number stored for a series and model (not deleted), 0 for none.
        std::function<int(int serie, fiskaro::EnumModelo modelo)> ultimoNumero;
        // The application settings record and its write, for the first-steps flow.
        std::function<std::optional<AppConfigDto>()> appConfig;
        std::function<void(const AppConfigDto&)> updateConfig;
        // Closes the settings page; opens the company page in its first-steps mode.
        std::function<void()> fechar;
        std::function<QCoro::Task<void>()> abrirDadosEmpresaPrimeirosPassos;
    };
    explicit NfeConfigController(Servicos servicos);

    Observable<bool> isLoading{true};
    Observable<std::shared_ptr<NfeConfigStore>> nfeConfigStore;
    ObservableList<std::shared_ptr<InstituicaoFinanceiraStore>> instituicoesFinanceiras;
    ObservableList<std::shared_ptr<InstituicaoFinanceiraStore>> instituicoesFinanceirasDeletada;
    ObservableList<std::shared_ptr<AutorizacaoObterXmlStore>> instituicoesAutorizadas;
    ObservableList<std::shared_ptr<AutorizacaoObterXmlStore>> instituicoesAutorizadasDeletada;
    Observable<bool> formChanged{false};

    std::optional<DispositivoClienteDto> dispositivoCliente;
    std::vector<int> seriesNfceUtilizadas;
    std::optional<DadosEmpresaDto> dadosEmpresa;
    bool instituicoesFinanceirasAlteradas = false;
    bool autorizacoesAlteradas = false;
    std::function<void(NfeConfigStore&)> onLoad;

    NfeConfigStore& store() const { return *nfeConfigStore.peek(); }
    // False only for a company in "CE".
    bool podeEmitirEmContingenciaNoEstado() const;

    void load();
    void validate() const;
    // Writes the settings, the device's series, the institutions and the authorisations in one
    // transaction (the centralised base's calls first, outside it), then closes the page or,
    // in the first-steps flow, moves on. Nothing is written with issuing off and no row stored.
    QCoro::Task<void> save(bool primeirosPassos = false);
    QCoro::Task<void> proximaEtapa();
    int getUltimoNumeroNfe(int serie) const;
    int getUltimoNumeroNfce(int serie) const;
    void setFormChanged() { formChanged = true; }
    // An unset flag becomes false whatever is asked; otherwise the value, or the opposite.
    void setNfceHabilitada(std::optional<bool> value = std::nullopt);
    void setCertificado(const Certificate& certificado);

    // Whether the company's latest certificate in the cloud is not the one being edited; false
    // without a company record or for an empty answer. Runs the call on a worker.
    QCoro::Task<bool> novoCertificadoDigitalDisponivel();
    // Takes the company's latest certificate, its password and CSC into the store.
    QCoro::Task<void> atualizaCertificadoDigitalFromApi();
    // Takes a downloaded certificate only when it passes the checks of a chosen file (opens with
    // its password, not expired, the company's CNPJ root); otherwise throws and the store keeps
    // the working certificate.
    void aplicarCertificadoDaNuvem(const CertificadoDigitalApiDto& contrato);

    // The text of "Série NFC-e em utilização", or none when the save may go on without asking.
    std::optional<QString> mensagemSerieNfceEmUso();
    QCoro::Task<bool> verificarNumerosSerieNFCe(INfeConfigConfirmacao& confirmacao);

    void adicionarCpfCnpjAutorizadoObterXml(const std::shared_ptr<AutorizacaoObterXmlStore>& x);
    void alterarCpfCnpjAutorizadoObterXml(const std::shared_ptr<AutorizacaoObterXmlStore>& x);
    void removerCpfCnpjAutorizadoObterXml(const std::shared_ptr<AutorizacaoObterXmlStore>& x);
    void adicionarInstituicaoFinanceira(const std::shared_ptr<InstituicaoFinanceiraStore>& x);
    void alterarInstituicaoFinanceira(const std::shared_ptr<InstituicaoFinanceiraStore>& x);
    void removerInstituicaoFinanceira(const std::shared_ptr<InstituicaoFinanceiraStore>& x);
    void definirInstituicaoFinanceiraPadrao(const std::shared_ptr<InstituicaoFinanceiraStore>& x);

    // Password, file and CSC are left out.
    QString toString() const;

private:
    Servicos s_;
};
