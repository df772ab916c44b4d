#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QString>
#include <qcoro/qcorotask.h>

#include "modules/administrativo/config_comprovantes/dtos/config_comprovantes_dto.h"
#include "modules/administrativo/dados_empresa/dados_empresa_dto.h"
#include "modules/relatorios/components/relatorio_linha.h"
#include "shared/reports/report.h"
#include "shared/stores/observable.h"

class ProdGrupoStore;
class ProdSubgrupoStore;

// One row of the stock report.
struct ProdutoEstoqueRelDto {
    QString descricao;
    QString unidade;
    double qtdEstoque = 0;
    double precoCusto = 0;
    double precoVenda = 0;

    // The stock's value: nothing for a negative quantity or price.
    double custoTotal() const { return qtdEstoque < 0 || precoCusto < 0 ? 0 : qtdEstoque * precoCusto; }
    double vendaTotal() const { return qtdEstoque < 0 || precoVenda < 0 ? 0 : qtdEstoque * precoVenda; }
};

enum class EstoqueRelOrdenacao : int { Descricao = 0, Valor = 1, Qtd = 2 };

class IEstoqueRelService {
public:
    virtual ~IEstoqueRelService() = default;
    // Live products with a unit row, the bounds on the stock (none counting as 0), in no order.
    virtual std::vector<ProdutoEstoqueRelDto> getEstoqueProdutos(std::optional<double> maximo, std::optional<double> minimo,
                                                                 std::optional<QString> idGrupo, std::optional<QString> idSubgrupo) const = 0;
};

class EstoqueRelService : public IEstoqueRelService {
public:
    std::vector<ProdutoEstoqueRelDto> getEstoqueProdutos(std::optional<double> maximo, std::optional<double> minimo,
                                                         std::optional<QString> idGrupo, std::optional<QString> idSubgrupo) const override;
};

// "Estoque de produtos": the query, the ordering and the totals run off the UI thread; the UI
// thread only swaps the rows and the flags.
class EstoqueRelController {
public:
    using Linhas = std::shared_ptr<const std::vector<ProdutoEstoqueRelDto>>;
    struct Ambiente {
        std::function<std::optional<DadosEmpresaDto>()> dadosEmpresa;
        std::function<ConfigComprovantesDto()> configComprovantes;
        ReportEnvironment report;
        std::function<QCoro::Task<void>(std::function<void()>)> emSegundoPlano;
    };

    EstoqueRelController(std::shared_ptr<IEstoqueRelService> service, Ambiente ambiente);
    EstoqueRelController(const EstoqueRelController&) = delete;
    EstoqueRelController& operator=(const EstoqueRelController&) = delete;

    Observable<bool> loading{false};
    Observable<bool> gerandoRelatorio{false};
    Observable<bool> filtrado{false};

    const std::vector<ProdutoEstoqueRelDto>& produtos() const { return *produtos_(); }
    Linhas produtosSnapshot() const { return produtos_.peek(); }
    double custoTotalProdutos() const { return custoTotal_(); }
    double qtdTotalProdutos() const { return qtdTotal_(); }

    // A failure keeps the previous rows and is passed on.
    QCoro::Task<void> filtrar(std::optional<double> maximo, std::optional<double> minimo, EstoqueRelOrdenacao ordem, bool ascendente,
                              std::shared_ptr<ProdGrupoStore> grupo, std::shared_ptr<ProdSubgrupoStore> subgrupo);
    QCoro::Task<void> exportarParaCsv();
    QCoro::Task<void> exportarParaPdf();
    void setGerandoRelatorio(bool value);

    // "Não foi possível carregar os dados da empresa." without a company; read once.
    std::shared_ptr<Report<ProdutoEstoqueRelDto>> gerarReport();
    std::vector<ReportFilter> filtros() const;

    // Descriptions without accents by character code (capitals first), the plain product of
    // stock and cost (a negative one below zero), or the stock.
    static void ordenar(std::vector<ProdutoEstoqueRelDto>& linhas, EstoqueRelOrdenacao ordem, bool ascendente);
    static RelatorioLinha linhaTela(const ProdutoEstoqueRelDto& p);

private:
    QCoro::Task<void> exportar(bool pdf);

    std::shared_ptr<IEstoqueRelService> service_;
    Ambiente ambiente_;
    Observable<Linhas> produtos_{std::make_shared<const std::vector<ProdutoEstoqueRelDto>>()};
    Observable<double> custoTotal_{0.0};
    Observable<double> qtdTotal_{0.0};
    std::optional<QString> grupo_, subgrupo_;
    std::optional<DadosEmpresaDto> empresa_;
};
