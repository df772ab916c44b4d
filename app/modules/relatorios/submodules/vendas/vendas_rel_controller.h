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
#include "modules/cliente/dtos/cliente_dto.h"
#include "modules/operador/dtos/operador_dto.h"
#include "modules/pdv/submodules/venda/repositories/venda_repository_local.h"
#include "modules/relatorios/components/relatorio_linha.h"
#include "shared/reports/report.h"
#include "shared/stores/observable.h"

class IVendaService;

// The kind of sale the sales report asks for; the integer is the position.
enum class EnumTipoVendaFiltro : int { caixa = 0, delivery = 1, atendimento = 2, qualquer = 3 };

namespace EnumTipoVendaFiltroHelper {
std::optional<EnumTipoVendaFiltro> getByValue(int value);
QString descricao(EnumTipoVendaFiltro t);
// The sale type the query restricts to; none for "Qualquer".
std::optional<EnumTipoVenda> tipoVenda(EnumTipoVendaFiltro t);
}  // namespace EnumTipoVendaFiltroHelper

// "Vendas": the finished sales of a period, one row per sale, their count and net total, and
// the report of them. The query, its mapping and the total run off the UI thread; the UI
// thread only swaps the rows and the flags.
class VendasRelController {
public:
    using Linhas = std::shared_ptr<const std::vector<VendaSimpleDto>>;
    struct Ambiente {
        // The company record (IDadosEmpresaService::getFirst); none fails the export.
        std::function<std::optional<DadosEmpresaDto>()> dadosEmpresa;
        std::function<ConfigComprovantesDto()> configComprovantes;
        ReportEnvironment report;
        // Runs blocking work; on the application's worker pool when empty.
        std::function<QCoro::Task<void>(std::function<void()>)> emSegundoPlano;
    };

    VendasRelController(std::shared_ptr<IVendaService> vendas, Ambiente ambiente);
    VendasRelController(const VendasRelController&) = delete;
    VendasRelController& operator=(const VendasRelController&) = delete;

    Observable<bool> loading{false};
    Observable<bool> gerandoRelatorio{false};
    // A filtering has ended on this controller, successfully or not.
    Observable<bool> filtrado{false};

    // The rows of the last filtering, newest first.
    const std::vector<VendaSimpleDto>& vendas() const { return *vendas_(); }
    Linhas vendasSnapshot() const { return vendas_.peek(); }
    double valorTotalVendas() const { return valorTotal_(); }
    int qtdVendas() const { return static_cast<int>(vendas_()->size()); }

    // Keeps the values for the report lines; a failure keeps the previous rows and is passed on.
    QCoro::Task<void> filtrar(std::optional<QDateTime> inicio, std::optional<QDateTime> fim, std::optional<EnumTipoVendaFiltro> tipo,
                              std::optional<EnumVendaSituacao> situacao, std::optional<ClienteDto> cliente = std::nullopt,
                              std::optional<OperadorDto> operador = std::nullopt,
                              std::optional<DispositivoClienteDto> dispositivo = std::nullopt);
    QCoro::Task<void> exportarParaCsv();
    QCoro::Task<void> exportarParaPdf();
    void setLoading(bool value);
    void setGerandoRelatorio(bool value);
    void setFiltrado();

    // The report of the rows shown; loads the company once per controller ("Não foi possível
    // carregar os dados da empresa." without one, and then nothing is kept).
    std::shared_ptr<Report<VendaSimpleDto>> gerarReport();
    std::vector<ReportFilter> filtrosPdf() const;
    QString toString() const;

    // "001.58 (delivery) Canc.", the date, the customer, the net total.
    static std::vector<QVariant> linhaRelatorio(const VendaSimpleDto& venda);
    // What the list paints for one sale.
    static RelatorioLinha linhaTela(const VendaSimpleDto& venda);

private:
    QCoro::Task<void> exportar(bool pdf);

    std::shared_ptr<IVendaService> vendasService_;
    Ambiente ambiente_;
    Observable<Linhas> vendas_{std::make_shared<const std::vector<VendaSimpleDto>>()};
    Observable<double> valorTotal_{0.0};
    std::optional<QDateTime> inicio_, fim_;
    std::optional<ClienteDto> cliente_;
    std::optional<OperadorDto> operador_;
    std::optional<DispositivoClienteDto> dispositivo_;
    std::optional<EnumTipoVendaFiltro> tipo_;
    std::optional<EnumVendaSituacao> situacao_;
    std::optional<DadosEmpresaDto> empresa_;
};
