#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <qcoro/qcorotask.h>

#include "modules/pdv/submodules/fechamento_caixa/fechamento_caixa_repository_local.h"
#include "shared/repositories/base_service.h"

class ISuprimentoRepositoryLocal;
struct DadosEmpresaDto;

// The rules of a device's cash register: opening with a float, the open test, the current
// session with its totals as of now, browsing, closing.
class IFechamentoCaixaService {
public:
    virtual ~IFechamentoCaixaService() = default;
    virtual bool temCaixaAberto(const QString& idDispositivo) = 0;
    virtual void validarCaixaAberto() = 0;
    virtual std::optional<FechamentoCaixaDto> getCurrent(const QString& idDispositivo) = 0;
    virtual std::optional<FechamentoCaixaDto> getPrevious(const QString& idFechamentoCaixa, const QString& idDispositivo) = 0;
    virtual std::optional<FechamentoCaixaDto> getNext(const QString& idFechamentoCaixa, const QString& idDispositivo) = 0;
    virtual bool getPostDated(const QString& idDispositivo) = 0;
    virtual FechamentoCaixaDto abrirCaixa(const QString& idDispositivo, double valorAbertura, const QDateTime& dataAbertura) = 0;
    virtual FechamentoCaixaDto fecharCaixa(const QString& idDispositivo) = 0;
    virtual void verificarCaixasAbertos(const QString& idDispositivo) = 0;
    virtual TotaisCaixaAtual getTotaisCaixaAtual() = 0;
    // Writes the cash-closing PDF and returns its path (file work: off the UI thread).
    virtual QString gerarRelatorioFechamento(const DadosEmpresaDto& empresa, const FechamentoCaixaDto& sessao,
                                             const QString& nomeDispositivo) = 0;
    // Hands a written report to the PDF export under "Fechamento de caixa" (asks the user, awaited).
    virtual QCoro::Task<void> exportarRelatorioFechamento(QString arquivo) = 0;
};

class FechamentoCaixaService final : public BaseService<FechamentoCaixaDto>, public IFechamentoCaixaService {
public:
    using Relogio = std::function<QDateTime()>;
    // A stale open session found while a new one opens: (stale, new).
    using RelatorCaixaAberto = std::function<void(const FechamentoCaixaDto&, const FechamentoCaixaDto&)>;
    // Offers a written PDF (path, title) for saving or sharing.
    using ExportadorPdf = std::function<void(const QString&, const QString&)>;

    // `fontes` in their counting order: deposits, withdrawals, sales.
    FechamentoCaixaService(std::shared_ptr<IFechamentoCaixaRepositoryLocal> repository,
                           std::vector<std::shared_ptr<IFechamentoCaixaOperacao>> fontes, Relogio relogio = {},
                           RelatorCaixaAberto relator = {});
    // The production wiring: the local repositories and the sale tables.
    static std::shared_ptr<FechamentoCaixaService> criar();

    bool temCaixaAberto(const QString& idDispositivo) override;
    void validarCaixaAberto() override;
    std::optional<FechamentoCaixaDto> getCurrent(const QString& idDispositivo) override;
    std::optional<FechamentoCaixaDto> getPrevious(const QString& idFechamentoCaixa, const QString& idDispositivo) override;
    std::optional<FechamentoCaixaDto> getNext(const QString& idFechamentoCaixa, const QString& idDispositivo) override;
    bool getPostDated(const QString& idDispositivo) override;
    FechamentoCaixaDto abrirCaixa(const QString& idDispositivo, double valorAbertura, const QDateTime& dataAbertura) override;
    FechamentoCaixaDto fecharCaixa(const QString& idDispositivo) override;
    void verificarCaixasAbertos(const QString& idDispositivo) override;
    TotaisCaixaAtual getTotaisCaixaAtual() override;
    QString gerarRelatorioFechamento(const DadosEmpresaDto& empresa, const FechamentoCaixaDto& sessao,
                                     const QString& nomeDispositivo) override;
    QCoro::Task<void> exportarRelatorioFechamento(QString arquivo) override;
    // Where reports are written (the temporary folder when empty) and how they are offered.
    void setPastaRelatorios(const QString& pasta) { pastaRelatorios_ = pasta; }
    void setExportadorPdf(ExportadorPdf exportador) { exportador_ = std::move(exportador); }

private:
    // Appends the session's operations to it; an open session's period ends at `fimAberta`
    // when given (the closing instant), else 999 days from now.
    void carregarOperacoes(FechamentoCaixaDto& sessao, const QString& idDispositivo, const std::optional<QDateTime>& fimAberta = std::nullopt);
    std::optional<FechamentoCaixaDto> carregarAtual(const QString& idDispositivo, const std::optional<QDateTime>& fimAberta);
    static void ordenarFormas(FechamentoCaixaDto& sessao);

    std::shared_ptr<IFechamentoCaixaRepositoryLocal> caixas_;
    std::vector<std::shared_ptr<IFechamentoCaixaOperacao>> fontes_;
    Relogio agora_;
    RelatorCaixaAberto relator_;
    // Operations of the last session loaded whose stored amount was not a finite number within the ceiling.
    int valoresInvalidos_ = 0;
    QString pastaRelatorios_;
    ExportadorPdf exportador_;
};
