#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QDateTime>
#include <QString>
#include <qcoro/qcorotask.h>

#include "certano/src/certificate.h"
#include "modules/administrativo/dados_empresa/dados_empresa_dto.h"
#include "modules/administrativo/dfe_config/dtos/dfe_config_dto.h"
#include "modules/estoque/submodules/nota_fiscal_compra/dtos/nota_fiscal_compra_dto.h"
#include "shared/stores/observable.h"

class ICertificadoDigitalApiService;
class IDfeConfigService;
class INfeConfigService;
class INotaFiscalCompraService;
class LoadingDialogController;
class NotaFiscalCompraSimpleStore;
class QTimer;

// The file choice of the XML import; the page opens the system dialog over the window.
class INotaFiscalCompraArquivoUi {
public:
    virtual ~INotaFiscalCompraArquivoUi() = default;
    // The chosen path; empty when cancelled.
    virtual QCoro::Task<QString> openFile(const QString& title, const QString& extension) = 0;
};

// An imported file is read whole once; larger ones are refused before they are parsed.
inline constexpr qint64 kXmlImportacaoLimite = qint64(10) * 1024 * 1024;

// The purchase invoice list: its rows, the countdown to the next allowed DF-e query, the query
// itself with the certificate it needs, and the import of a supplier's XML file.
class NotaFiscalCompraController {
public:
    struct Fontes {
        std::shared_ptr<INotaFiscalCompraService> service;
        std::shared_ptr<IDfeConfigService> dfeConfig;
        std::shared_ptr<INfeConfigService> nfeConfig;
        std::shared_ptr<ICertificadoDigitalApiService> certificados;
        // The company as the global state holds it (UI thread).
        std::function<std::optional<DadosEmpresaDto>()> dadosEmpresa;
        // Opens the stored certificate again into the global state. Blocking.
        std::function<void()> recarregarCertificado;
        std::function<QDateTime()> agora;
    };
    using Linha = std::shared_ptr<NotaFiscalCompraSimpleStore>;

    explicit NotaFiscalCompraController(Fontes fontes);
    ~NotaFiscalCompraController();
    NotaFiscalCompraController(const NotaFiscalCompraController&) = delete;
    NotaFiscalCompraController& operator=(const NotaFiscalCompraController&) = delete;

    Observable<bool> loading{true};
    ObservableList<Linha> notasFiscais;
    Observable<QString> timeRemaining;
    Observable<std::optional<bool>> podeConsultar;

    // Remembers the filter, restarts the countdown and replaces the rows. The rows stay as they
    // were when the reading fails.
    QCoro::Task<void> load(std::optional<QDateTime> dataHoraInicial, std::optional<QDateTime> dataHoraFinal,
                           std::vector<EnumSituacaoNotaFiscalCompra> situacoes);
    // The DF-e query, then a reload with the remembered filter whatever the query's outcome; the
    // query's failure is raised after the reload.
    QCoro::Task<void> consultarDFe();
    // Nothing when no file was chosen.
    QCoro::Task<std::optional<NotaFiscalCompraSimpleDto>> importarXML(LoadingDialogController& progresso,
                                                                      INotaFiscalCompraArquivoUi& ui);
    // Reads the row's invoice again: a deleted one leaves the list, another takes the row's place.
    QCoro::Task<void> atualizarNotaFiscal(NotaFiscalCompraSimpleDto nota);
    // Whether the NF-e settings hold a usable certificate; ExpiredCertificateException when it
    // has expired.
    QCoro::Task<bool> verificarCertificadoConfigurado();
    // Takes the company's latest certificate from the cloud when it is not the stored one.
    // Never fails: every failure goes to the error log.
    QCoro::Task<void> atualizarCertificadoFromApi();
    // Installs the certificate the user chose (already checked by the choice).
    QCoro::Task<void> atualizarCertificado(Certificate certificado);
    void dispose();

    std::optional<DadosEmpresaDto> dadosEmpresa() const;
    bool pessoaJuridica() const;
    // The countdown's step, also for tests that drive it without waiting.
    void _tick();
    bool timerAtivo() const;
    const std::optional<DfeConfigDto>& dfeConfig() const { return dfeConfig_; }
    QString toString() const;

    // "mm:ss" of the time left, whole minutes however many.
    static QString formatarTempoRestante(qint64 segundos);
    // The checks and the record of an imported file, before anything is stored (blocking).
    static NotaFiscalCompraDto lerArquivoXml(const QString& caminho, const std::optional<DadosEmpresaDto>& empresa);

private:
    void _startTimer();
    QDateTime agora() const;

    Fontes f_;
    std::optional<DfeConfigDto> dfeConfig_;
    std::unique_ptr<QTimer> timer_;
    std::optional<QDateTime> dataHoraInicial_;
    std::optional<QDateTime> dataHoraFinal_;
    std::optional<std::vector<EnumSituacaoNotaFiscalCompra>> situacoes_;
};
