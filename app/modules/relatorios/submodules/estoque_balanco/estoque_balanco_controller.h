#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QDateTime>
#include <QString>
#include <qcoro/qcorotask.h>

#include "modules/administrativo/config_comprovantes/dtos/config_comprovantes_dto.h"
#include "modules/administrativo/dados_empresa/dados_empresa_dto.h"
#include "modules/estoque/submodules/balanco_estoque/dto/balanco_estoque_dto.h"
#include "modules/relatorios/components/relatorio_linha.h"
#include "shared/reports/report.h"
#include "shared/stores/observable.h"

class IBalancoEstoqueRepositoryLocal;

// One counted product of one finalised count: the count's items of that product merged.
struct BalancoEstoqueRelLinha {
    std::optional<QDateTime> dataHoraCriado;
    QString produto;
    QString unidade;
    // Counted minus the stock before: below 0 a loss.
    double quebra = 0;
    // Today's cost price of the product, not the one of the counting day.
    double precoCusto = 0;

    double custo() const { return quebra * precoCusto; }
};

class IEstoqueBalancoService {
public:
    virtual ~IEstoqueBalancoService() = default;
    virtual std::vector<BalancoEstoqueDto> filtrar(const std::optional<QDateTime>& inicio, const std::optional<QDateTime>& fim,
                                                   const std::optional<ProdutoDto>& produto,
                                                   const std::vector<EnumStatusBalancoEstoque>& status) const = 0;
};

class EstoqueBalancoService : public IEstoqueBalancoService {
public:
    explicit EstoqueBalancoService(std::shared_ptr<IBalancoEstoqueRepositoryLocal> repository);
    std::vector<BalancoEstoqueDto> filtrar(const std::optional<QDateTime>& inicio, const std::optional<QDateTime>& fim,
                                           const std::optional<ProdutoDto>& produto,
                                           const std::vector<EnumStatusBalancoEstoque>& status) const override;

private:
    std::shared_ptr<IBalancoEstoqueRepositoryLocal> repository_;
};

// "Balanço de estoque": the query, the merge per product and the totals run off the UI thread;
// the UI thread only swaps the rows and the flags.
class EstoqueBalancoController {
public:
    using Linhas = std::shared_ptr<const std::vector<BalancoEstoqueRelLinha>>;
    struct Ambiente {
        std::function<std::optional<DadosEmpresaDto>()> dadosEmpresa;
        // Absent or without a row: the default settings.
        std::function<ConfigComprovantesDto()> configComprovantes;
        ReportEnvironment report;
        std::function<QCoro::Task<void>(std::function<void()>)> emSegundoPlano;
    };
    struct Totais {
        double qtdNegativa = 0, valorTotalNegativo = 0, qtdPositiva = 0, valorTotalPositivo = 0, custoTotalDeQuebra = 0;
    };

    EstoqueBalancoController(std::shared_ptr<IEstoqueBalancoService> service, Ambiente ambiente);
    EstoqueBalancoController(const EstoqueBalancoController&) = delete;
    EstoqueBalancoController& operator=(const EstoqueBalancoController&) = delete;

    Observable<bool> isLoading{false};
    Observable<bool> gerandoRelatorio{false};
    Observable<bool> filtrado{false};

    // Every finalised count of the last filtering (newest first), each count's products in the
    // order of its merged items.
    const std::vector<BalancoEstoqueRelLinha>& balancosItens() const { return *linhas_(); }
    Linhas balancosItensSnapshot() const { return linhas_.peek(); }
    // Negative totals are negative (or 0); a row without difference counts in none.
    const Totais& totais() const { return totais_(); }
    double custoTotalDeQuebra() const { return totais_().custoTotalDeQuebra; }

    // Finalised counts created between the bounds (inclusive); a start after the end fails with
    // "Data inicial deve ser menor ou igual a data final.". A failure keeps the previous rows.
    QCoro::Task<void> filtrar(std::optional<QDateTime> inicio, std::optional<QDateTime> fim, std::optional<ProdutoDto> produto);
    QCoro::Task<void> exportarParaCsv();
    QCoro::Task<void> exportarParaPdf();
    void setGerandoRelatorio(bool value);

    // "Dados da empresa não encontrados." without a company.
    std::shared_ptr<Report<BalancoEstoqueRelLinha>> gerarReport();
    std::vector<ReportFilter> filtros() const;
    QString toString() const;

    // The live items of a count merged per product (the first item's time and stock before,
    // the counted quantities added), in the order of the count's merged items.
    static std::vector<BalancoEstoqueRelLinha> itensAgrupados(const BalancoEstoqueDto& balanco);
    static Totais totalizar(const std::vector<BalancoEstoqueRelLinha>& linhas);
    static RelatorioLinha linhaTela(const BalancoEstoqueRelLinha& l);

private:
    QCoro::Task<void> exportar(bool pdf);

    std::shared_ptr<IEstoqueBalancoService> service_;
    Ambiente ambiente_;
    Observable<Linhas> linhas_{std::make_shared<const std::vector<BalancoEstoqueRelLinha>>()};
    Observable<Totais> totais_{Totais{}};
    std::optional<QDateTime> inicio_, fim_;
    std::optional<ProdutoDto> produto_;
};
