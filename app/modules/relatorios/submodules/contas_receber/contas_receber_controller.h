#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QDateTime>
#include <QString>
#include <qcoro/qcorotask.h>

#include "modules/administrativo/base_centralizada/dtos/dispositivo_cliente_dto.h"
#include "modules/administrativo/config_comprovantes/dtos/config_comprovantes_dto.h"
#include "modules/administrativo/dados_empresa/dados_empresa_dto.h"
#include "modules/administrativo/financeiro_config/dtos/financeiro_config_dto.h"
#include "modules/relatorios/components/relatorio_linha.h"
#include "modules/relatorios/submodules/contas_receber/contas_receber_repository_local.h"
#include "shared/reports/report.h"
#include "shared/stores/observable.h"

class PdfReport;
class RecebimentoPagamentoStore;

// One row of the receivables report: the instalment's store, its values worked out once at the
// filtering's moment, and its customer's sort key.
struct ContaReceberLinha {
    std::shared_ptr<const RecebimentoPagamentoStore> store;
    QString chaveCliente;
    double juros = 0, multa = 0, valorLiquido = 0, valorAtivo = 0, valorReparcelado = 0;
};

// "Contas a receber": the customers' instalments with their interest, fine and settlement, in
// one of three orders, with their totals, as CSV or as a landscape PDF grouped by customer.
// The query, the stores, the interest and the sort keys run off the UI thread.
class ContasReceberController {
public:
    using Linhas = std::shared_ptr<const std::vector<ContaReceberLinha>>;
    struct Ambiente {
        // The single financial settings row; none fails the filtering.
        std::function<std::optional<FinanceiroConfigDto>()> financeiroConfig;
        std::function<std::optional<DadosEmpresaDto>()> dadosEmpresa;
        std::function<ConfigComprovantesDto()> configComprovantes;
        // The moment interest and fines run to for open instalments; the clock when empty.
        std::function<QDateTime()> agora;
        ReportEnvironment report;
        std::function<QCoro::Task<void>(std::function<void()>)> emSegundoPlano;
    };

    ContasReceberController(std::shared_ptr<IContasReceberService> service, Ambiente ambiente);
    ContasReceberController(const ContasReceberController&) = delete;
    ContasReceberController& operator=(const ContasReceberController&) = delete;

    Observable<bool> filtrando{false};
    Observable<bool> gerandoRelatorio{false};
    // Set by the first filtering that ends without error.
    Observable<bool> contasFiltradas{false};
    Observable<double> sizeNumCard{0.0};

    const std::vector<ContaReceberLinha>& contasReceber() const { return *linhas_(); }
    Linhas contasReceberSnapshot() const { return linhas_.peek(); }
    double valorTotalAReceber() const { return totais_().aReceber; }
    double valorTotalJuros() const { return totais_().juros; }
    double valorTotalAtivo() const { return totais_().ativo; }
    double valorTotalLiquidado() const { return totais_().liquidado; }

    // A failure (the settings missing, "Configurações financeiras não encontradas.") keeps the
    // rows and the values of the filter lines as they were and is passed on.
    QCoro::Task<void> filtrar(std::optional<QDateTime> inicio, std::optional<QDateTime> fim, std::optional<ClienteDto> cliente,
                              EnumTipoPeriodo tipoPeriodo, ContasReceberSituacao situacao, ContasReceberOrdenacao ordenacao,
                              bool ascendente, std::optional<DispositivoClienteDto> dispositivo = std::nullopt);
    QCoro::Task<void> exportarParaCsv();
    QCoro::Task<void> exportarParaPdf();
    void setGerandoRelatorio(bool value);
    void setSizeNumCard(double value);

    std::vector<ReportFilter> filtros() const;
    // The CSV: the customer second, twelve columns.
    std::shared_ptr<Report<ContaReceberLinha>> gerarReport();
    // The landscape PDF, one group per customer in the order of their first row.
    PdfReport gerarPdf() const;
    // The same from its parts, on any thread.
    static PdfReport montarPdf(const Linhas& linhas, const DadosEmpresaDto& empresa, const ConfigComprovantesDto& config,
                               std::vector<ReportFilter> filtros);

    // The eleven columns of both exports, without the customer.
    static std::vector<ReportColumn> colunas();
    static std::vector<QVariant> linhaRelatorio(const ContaReceberLinha& linha);
    static RelatorioLinha linhaTela(const ContaReceberLinha& linha);
    // Subtitle lines of a row on screen: three, five once settled.
    static int subsTela(const ContaReceberLinha& linha);

private:
    struct Totais {
        double aReceber = 0, juros = 0, ativo = 0, liquidado = 0;
    };
    DadosEmpresaDto empresa() const;

    std::shared_ptr<IContasReceberService> service_;
    Ambiente ambiente_;
    Observable<Linhas> linhas_{std::make_shared<const std::vector<ContaReceberLinha>>()};
    Observable<Totais> totais_{Totais{}};
    std::optional<QDateTime> inicio_, fim_;
    QString descricaoTipoPeriodo_, situacao_;
    std::optional<DispositivoClienteDto> dispositivo_;
};
