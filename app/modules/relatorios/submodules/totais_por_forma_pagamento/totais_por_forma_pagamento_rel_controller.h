#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

#include <QDateTime>
#include <QString>
#include <qcoro/qcorotask.h>

#include "modules/administrativo/base_centralizada/dtos/dispositivo_cliente_dto.h"
#include "modules/administrativo/config_comprovantes/dtos/config_comprovantes_dto.h"
#include "modules/administrativo/dados_empresa/dados_empresa_dto.h"
#include "modules/relatorios/components/relatorio_linha.h"
#include "modules/relatorios/submodules/totais_por_forma_pagamento/dtos/total_por_forma_pagamento_rel_dto.h"
#include "shared/reports/report.h"
#include "shared/reports/report_store.h"
#include "shared/stores/observable.h"

class ITotaisPorFormaPagamentoRelService;

// What the operations page opens with: one form's row and the period and device of the run
// that produced it.
struct OperacoesPorFormaPagamentoArgs {
    TotalPorFormaPagamentoRelDto totalPorFormaPagamento;
    std::optional<QDateTime> dataHoraInicial, dataHoraFinal;
    std::optional<QString> dispositivo;

    // The route's argument map: "totalPorFormaPagamento", "dataHoraInicial", "dataHoraFinal", "dispositivo".
    QVariantMap toMap() const;
    static OperacoesPorFormaPagamentoArgs fromMap(const QVariantMap& map);
};

// "Totais por forma de pagamento": the eight forms of payment with their operations of a period,
// and their PDF in the receipt layout.
class TotaisPorFormaPagamentoRelController {
public:
    using Linhas = std::shared_ptr<const std::vector<TotalPorFormaPagamentoRelDto>>;
    // One sub-row: label, sum, and whether it counts payments taken without the integration.
    using SubLinha = std::tuple<QString, double, bool>;
    struct Ambiente {
        // The company record of the global state; none stops the PDF.
        std::function<std::optional<DadosEmpresaDto>()> dadosEmpresa;
        ReportEnvironment report;
        std::function<QCoro::Task<void>(std::function<void()>)> emSegundoPlano;
    };

    TotaisPorFormaPagamentoRelController(std::shared_ptr<ITotaisPorFormaPagamentoRelService> service, Ambiente ambiente);
    TotaisPorFormaPagamentoRelController(const TotaisPorFormaPagamentoRelController&) = delete;
    TotaisPorFormaPagamentoRelController& operator=(const TotaisPorFormaPagamentoRelController&) = delete;

    Observable<bool> loading{false};
    Observable<bool> loadingReport{false};
    Observable<bool> filtrado{false};

    const std::vector<TotalPorFormaPagamentoRelDto>& totaisPorFormaPagamento() const { return *linhas_(); }
    Linhas totaisSnapshot() const { return linhas_.peek(); }
    double valorTotal() const { return valorTotal_(); }

    // A failure keeps the rows and the period and device of the last run, and is passed on.
    QCoro::Task<void> filtrar(std::optional<QDateTime> inicio, std::optional<QDateTime> fim,
                              std::optional<DispositivoClienteDto> dispositivo = std::nullopt);
    // The totals receipt of the last run ("Dados da empresa não carregados." without the company).
    QCoro::Task<void> exportarParaPdf();
    void setLoading(bool value);
    void setLoadingReport(bool value);
    void setFiltrado();

    // What opening `forma` passes: its row with the period and device of the last run.
    std::optional<OperacoesPorFormaPagamentoArgs> argumentosOperacoes(EnumFormaPagamento forma) const;
    const std::optional<QDateTime>& dataHoraInicial() const { return inicio_; }
    const std::optional<QDateTime>& dataHoraFinal() const { return fim_; }
    const std::optional<QString>& nomeDispositivo() const { return dispositivo_; }

    // Cash by kind of operation, always three; credit card by instalment kind once above 0, the
    // undefined kind only when not 0; the other forms none.
    static std::vector<SubLinha> subLinhas(const TotalPorFormaPagamentoRelDto& total);
    // A row opens its operations only above 0.
    static bool podeAbrir(const TotalPorFormaPagamentoRelDto& total) { return total.total() > 0; }
    static RelatorioLinha linhaTela(const TotalPorFormaPagamentoRelDto& total);

private:
    std::shared_ptr<ITotaisPorFormaPagamentoRelService> service_;
    Ambiente ambiente_;
    Observable<Linhas> linhas_{std::make_shared<const std::vector<TotalPorFormaPagamentoRelDto>>()};
    Observable<double> valorTotal_{0.0};
    std::optional<QDateTime> inicio_, fim_;
    std::optional<QString> dispositivo_;
};

// "Operações por forma de pagamento": one form's operations of the run the totals page made.
class OperacoesPorFormaPagamentoRelController : public ReportStore {
public:
    struct Ambiente {
        std::function<std::optional<DadosEmpresaDto>()> dadosEmpresa;
        std::function<ConfigComprovantesDto()> configComprovantes;
        ReportEnvironment report;
    };
    explicit OperacoesPorFormaPagamentoRelController(Ambiente ambiente) : ambiente_(std::move(ambiente)) {}

    // Once per controller: a second call fails.
    void init(OperacoesPorFormaPagamentoArgs args);
    const std::optional<TotalPorFormaPagamentoRelDto>& totalPorFormaPagamento() const { return total_; }
    const std::optional<QDateTime>& dataHoraInicial() const { return inicio_; }
    const std::optional<QDateTime>& dataHoraFinal() const { return fim_; }
    const std::optional<QString>& dispositivo() const { return dispositivo_; }

    std::vector<ReportFilter> filtros() const;
    QCoro::Task<std::shared_ptr<IReport>> gerarReport() override;
    static RelatorioLinha linhaTela(const FechamentoCaixaOperacaoItem& op);

private:
    Ambiente ambiente_;
    std::optional<TotalPorFormaPagamentoRelDto> total_;
    std::optional<QDateTime> inicio_, fim_;
    std::optional<QString> dispositivo_;
};
