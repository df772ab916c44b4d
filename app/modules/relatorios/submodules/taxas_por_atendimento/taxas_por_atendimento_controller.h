#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QDateTime>
#include <QString>
#include <qcoro/qcorotask.h>

#include "modules/administrativo/config_comprovantes/dtos/config_comprovantes_dto.h"
#include "modules/administrativo/config_taxa_servico/dtos/taxa_servico_dto.h"
#include "modules/administrativo/dados_empresa/dados_empresa_dto.h"
#include "modules/pdv/submodules/venda/submodules/atendimento/dtos/venda_atendimento_dto.h"
#include "modules/pdv/submodules/venda/submodules/taxa/dtos/venda_taxa_servico_dto.h"
#include "modules/relatorios/components/relatorio_linha.h"
#include "shared/reports/report.h"
#include "shared/stores/observable.h"

struct PdfReportTableGroup;

// One fee charged on an attendance's sale.
struct TaxasPorAtendimentoDto {
    VendaTaxaServicoDto vendaTaxaServico;
    VendaAtendimentoDto vendaAtendimento;
    // "001.57": the device code padded to 3 digits (never cut), the sale code.
    QString codigoVenda;

    // "Mesa: 12", "Comanda: 7", or the bare identifier.
    QString identificadorAtendimento() const;
};

class ITaxasPorAtendimentoService {
public:
    virtual ~ITaxasPorAtendimentoService() = default;
    // The selected fees of live finished sales not cancelled by the user that have an
    // attendance, by finishing time.
    virtual std::vector<TaxasPorAtendimentoDto> getTaxasPorAtendimento(std::optional<QDateTime> inicio, std::optional<QDateTime> fim,
                                                                       std::optional<TaxaServicoDto> taxaServico) const = 0;
};

class TaxasPorAtendimentoService : public ITaxasPorAtendimentoService {
public:
    std::vector<TaxasPorAtendimentoDto> getTaxasPorAtendimento(std::optional<QDateTime> inicio, std::optional<QDateTime> fim,
                                                               std::optional<TaxaServicoDto> taxaServico) const override;
};

// "Taxas de serviço": the query and the total run off the UI thread; the UI thread only swaps
// the rows and the flags. The PDF is grouped by fee.
class TaxasPorAtendimentoController {
public:
    using Linhas = std::shared_ptr<const std::vector<TaxasPorAtendimentoDto>>;
    struct Ambiente {
        std::function<std::optional<DadosEmpresaDto>()> dadosEmpresa;
        std::function<ConfigComprovantesDto()> configComprovantes;
        ReportEnvironment report;
        std::function<QCoro::Task<void>(std::function<void()>)> emSegundoPlano;
    };

    TaxasPorAtendimentoController(std::shared_ptr<ITaxasPorAtendimentoService> service, Ambiente ambiente);
    TaxasPorAtendimentoController(const TaxasPorAtendimentoController&) = delete;
    TaxasPorAtendimentoController& operator=(const TaxasPorAtendimentoController&) = delete;

    Observable<bool> loading{false};
    Observable<bool> gerandoRelatorio{false};
    // A filtering has succeeded at least once.
    Observable<bool> filtrado{false};

    const std::vector<TaxasPorAtendimentoDto>& taxasPorAtendimento() const { return *taxas_(); }
    Linhas taxasSnapshot() const { return taxas_.peek(); }
    int qtd() const { return static_cast<int>(taxas_()->size()); }
    double valorTotal() const { return valorTotal_(); }

    // The filters are kept for the report first; a failure keeps the rows and `filtrado` and is passed on.
    QCoro::Task<void> filtrar(std::optional<QDateTime> inicio, std::optional<QDateTime> fim, std::optional<TaxaServicoDto> taxaServico);
    QCoro::Task<void> exportarParaCsv();
    // One group per fee in the order it first occurs, each with its totals, then "TOTAIS".
    QCoro::Task<void> exportarParaPdf();
    void setGerandoRelatorio(bool value);

    // "Não foi possível carregar os dados da empresa." without a company.
    std::shared_ptr<Report<TaxasPorAtendimentoDto>> gerarReport();
    std::vector<ReportFilter> filtros() const;
    QString toString() const;

    static std::vector<QVariant> linhaRelatorio(const TaxasPorAtendimentoDto& t);
    static RelatorioLinha linhaTela(const TaxasPorAtendimentoDto& t);
    static std::vector<PdfReportTableGroup> grupos(const Report<TaxasPorAtendimentoDto>& report, const std::vector<TaxasPorAtendimentoDto>& linhas);
    // The configured value: "10,00%" for a percentage, money otherwise.
    static QString valorDisplay(const VendaTaxaServicoDto& t);

private:
    std::shared_ptr<ITaxasPorAtendimentoService> service_;
    Ambiente ambiente_;
    Observable<Linhas> taxas_{std::make_shared<const std::vector<TaxasPorAtendimentoDto>>()};
    Observable<double> valorTotal_{0.0};
    std::optional<QDateTime> inicio_, fim_;
    std::optional<TaxaServicoDto> taxaServico_;
};
