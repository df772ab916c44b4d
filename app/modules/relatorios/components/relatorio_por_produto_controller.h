#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "modules/administrativo/config_comprovantes/dtos/config_comprovantes_dto.h"
#include "modules/administrativo/dados_empresa/dados_empresa_dto.h"
#include "modules/relatorios/components/vendas_por_produto_consulta.h"
#include "shared/reports/report.h"
#include "shared/stores/observable.h"

// The store of a report of sales per product ("Vendas por produto", "Margem bruta"): the rows
// of the last filtering in the chosen order with their totals, and their export. The query, the
// sort and the totals run off the UI thread; a failed filtering keeps the previous rows and is
// passed on, so that the page shows it.
class RelatorioPorProdutoController {
public:
    using Consulta = std::function<std::vector<VendaPorProdutoDto>(const VendasFiltroRelatorio& filtro, bool custoDaVenda)>;
    struct Ambiente {
        Consulta consulta;
        std::function<std::optional<DadosEmpresaDto>()> dadosEmpresa;
        std::function<ConfigComprovantesDto()> configComprovantes;
        ReportEnvironment report;
    };

    explicit RelatorioPorProdutoController(Ambiente ambiente);
    virtual ~RelatorioPorProdutoController() = default;
    RelatorioPorProdutoController(const RelatorioPorProdutoController&) = delete;
    RelatorioPorProdutoController& operator=(const RelatorioPorProdutoController&) = delete;

    Observable<bool> filtrando{false};
    // A filtering has started on this controller.
    Observable<bool> filtrado{false};
    Observable<bool> gerandoRelatorio{false};

    const std::vector<VendaPorProdutoDto>& vendasPorProdutoItems() const { return *resultado_().linhas; }
    std::shared_ptr<const std::vector<VendaPorProdutoDto>> snapshot() const { return resultado_.peek().linhas; }
    double qtdTotalVendas() const { return resultado_().qtdTotal; }
    double valorTotalVendas() const { return resultado_().valorTotal; }
    double margemBrutaTotal() const { return resultado_().margemBrutaTotal; }

    QCoro::Task<void> filtrar(std::optional<QDateTime> inicio, std::optional<QDateTime> fim, std::shared_ptr<ProdGrupoStore> grupo,
                              std::shared_ptr<ProdSubgrupoStore> subgrupo, std::optional<ClienteDto> cliente,
                              std::optional<OperadorDto> operador, VendasPorProdutoConsulta::Ordem ordem, bool ascendente,
                              bool custoDaVenda, std::optional<DispositivoClienteDto> dispositivo);
    QCoro::Task<void> exportarParaCsv();
    QCoro::Task<void> exportarParaPdf();
    void setGerandoRelatorio(bool value);

    // The report of the rows shown; "Não foi possível carregar os dados da empresa." without one.
    std::shared_ptr<Report<VendaPorProdutoDto>> gerarReport() const;
    std::vector<ReportFilter> filtros() const;

protected:
    // The report's title, note and columns.
    virtual void descrever(Report<VendaPorProdutoDto>& report) const = 0;
    // Whether the operator is printed among the filters.
    virtual bool imprimeOperador() const = 0;

private:
    QCoro::Task<void> exportar(bool pdf);

    Ambiente ambiente_;
    Observable<VendasPorProdutoConsulta::Resultado> resultado_;
    VendasPorProdutoConsulta::Filtros filtros_;
};
