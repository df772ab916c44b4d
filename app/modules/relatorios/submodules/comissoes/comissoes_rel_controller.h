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
#include "modules/operador/dtos/operador_dto.h"
#include "modules/relatorios/components/relatorio_linha.h"
#include "shared/reports/report.h"
#include "shared/stores/observable.h"

// One attendant's row: the commission base of the items counted for them.
struct ComissaoRelDto {
    OperadorDto operador;
    double comissaoPercentual = 0;
    int qtdAtendimentos = 0;
    double valorTotalAtendimentos = 0;

    // Both to 2 decimals.
    double ticketMedio() const;
    double valorTotalComissao() const;
};

// The percentage of the rows; the integer is the chip's value.
enum class EnumTipoComissaoRel : int { valorVendido = 0, valorAtual = 1 };
// The ordering; the integer is the ordering filter's value.
enum class EnumOrdenacaoComissaoRel : int { usuario = 0, comissao = 1, ticketMedio = 2, total = 3 };

class IComissoesRelService {
public:
    virtual ~IComissoesRelService() = default;
    // One row per live attendant over the counted items of live finished sales, by name.
    virtual std::vector<ComissaoRelDto> getComissoes(bool ascendente, std::optional<QDateTime> fim, std::optional<QDateTime> inicio,
                                                     std::optional<OperadorDto> operador, std::optional<TaxaServicoDto> taxaServico,
                                                     EnumTipoComissaoRel tipo) const = 0;
};

// The one aggregate query. An item belongs to its attendant, else to the sale's operator;
// cancelled and removed items do not count.
class ComissoesRelService : public IComissoesRelService {
public:
    std::vector<ComissaoRelDto> getComissoes(bool ascendente, std::optional<QDateTime> fim, std::optional<QDateTime> inicio,
                                             std::optional<OperadorDto> operador, std::optional<TaxaServicoDto> taxaServico,
                                             EnumTipoComissaoRel tipo) const override;
};

// "Comissões": the query, the ordering and the totals run off the UI thread; the UI thread only
// swaps the rows and the flags.
class ComissoesRelController {
public:
    using Linhas = std::shared_ptr<const std::vector<ComissaoRelDto>>;
    struct Ambiente {
        std::function<std::optional<DadosEmpresaDto>()> dadosEmpresa;
        std::function<ConfigComprovantesDto()> configComprovantes;
        ReportEnvironment report;
        std::function<QCoro::Task<void>(std::function<void()>)> emSegundoPlano;
    };

    ComissoesRelController(std::shared_ptr<IComissoesRelService> service, Ambiente ambiente);
    ComissoesRelController(const ComissoesRelController&) = delete;
    ComissoesRelController& operator=(const ComissoesRelController&) = delete;

    Observable<bool> loading{false};
    Observable<bool> gerandoRelatorio{false};
    // A filtering has ended, successfully or not.
    Observable<bool> filtrado{false};
    Observable<EnumTipoComissaoRel> tipoComissao{EnumTipoComissaoRel::valorVendido};

    const std::vector<ComissaoRelDto>& comissoes() const { return *comissoes_(); }
    Linhas comissoesSnapshot() const { return comissoes_.peek(); }
    double comissaoTotal() const { return comissaoTotal_(); }
    // A sale served by two attendants counts once for each.
    int qtdVendasTotal() const { return qtdVendasTotal_(); }

    // The filters are kept for the report first; a failure keeps the previous rows and is passed on.
    QCoro::Task<void> filtrar(bool ascendente, std::optional<QDateTime> fim, std::optional<QDateTime> inicio,
                              std::optional<OperadorDto> operador, EnumOrdenacaoComissaoRel ordenacao,
                              std::optional<TaxaServicoDto> taxaServico, EnumTipoComissaoRel tipo);
    QCoro::Task<void> exportarParaCsv();
    QCoro::Task<void> exportarParaPdf();
    void setGerandoRelatorio(bool value);

    // "Não foi possível carregar os dados da empresa." without a company.
    std::shared_ptr<Report<ComissaoRelDto>> gerarReport();
    std::vector<ReportFilter> filtros() const;
    QString toString() const;

    // In place; the name order of the query stays for `usuario` and for equal keys.
    static void ordenar(std::vector<ComissaoRelDto>& linhas, EnumOrdenacaoComissaoRel ordem, bool ascendente);
    static std::vector<QVariant> linhaRelatorio(const ComissaoRelDto& c);
    static RelatorioLinha linhaTela(const ComissaoRelDto& c, EnumTipoComissaoRel tipo);

private:
    QCoro::Task<void> exportar(bool pdf);

    std::shared_ptr<IComissoesRelService> service_;
    Ambiente ambiente_;
    Observable<Linhas> comissoes_{std::make_shared<const std::vector<ComissaoRelDto>>()};
    Observable<double> comissaoTotal_{0.0};
    Observable<int> qtdVendasTotal_{0};
    std::optional<QDateTime> inicio_, fim_;
    std::optional<OperadorDto> operador_;
    std::optional<TaxaServicoDto> taxaServico_;
};
