#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QString>
#include <QVariant>
#include <qcoro/qcorotask.h>

#include "modules/administrativo/config_comprovantes/dtos/config_comprovantes_dto.h"
#include "modules/administrativo/dados_empresa/dados_empresa_dto.h"
#include "modules/produto/dtos/produto_dto.h"
#include "shared/reports/report.h"
#include "shared/stores/observable.h"

class ProdutoRepositoryLocal;

class IEstoqueMinimoService {
public:
    virtual ~IEstoqueMinimoService() = default;
    // Live products whose stock (none counts as 0) is below a minimum above 0, in no order.
    virtual std::vector<ProdutoDto> getProdutosEstoqueMinimo() const = 0;
    // The whole record of a listed product, for its edit page; none: the listed one will do.
    virtual std::optional<ProdutoDto> getProduto(const QString& id) const
    {
        (void)id;
        return std::nullopt;
    }
};

class EstoqueMinimoService : public IEstoqueMinimoService {
public:
    explicit EstoqueMinimoService(std::shared_ptr<ProdutoRepositoryLocal> produtos);
    // Only what the list and its report show (id, description, unit decimals, both
    // quantities), on the catalogue's joins: a product's whole record is read when it is opened.
    std::vector<ProdutoDto> getProdutosEstoqueMinimo() const override;
    std::optional<ProdutoDto> getProduto(const QString& id) const override;

private:
    std::shared_ptr<ProdutoRepositoryLocal> produtos_;
};

// "Estoque mínimo": the products below their minimum stock, read off the UI thread; the UI
// thread only swaps the list and the flags.
class EstoqueMinimoController {
public:
    using Produtos = std::shared_ptr<const std::vector<ProdutoDto>>;
    struct Ambiente {
        std::function<std::optional<DadosEmpresaDto>()> dadosEmpresa;
        std::function<ConfigComprovantesDto()> configComprovantes;
        ReportEnvironment report;
        // Opens a route and waits until it is left.
        std::function<QCoro::Task<QVariant>(QString, QVariantMap)> abrir;
        // Runs blocking work; on the application's worker pool when empty.
        std::function<QCoro::Task<void>(std::function<void()>)> emSegundoPlano;
    };

    EstoqueMinimoController(std::shared_ptr<IEstoqueMinimoService> service, Ambiente ambiente);
    EstoqueMinimoController(const EstoqueMinimoController&) = delete;
    EstoqueMinimoController& operator=(const EstoqueMinimoController&) = delete;

    Observable<bool> isLoading{false};
    Observable<bool> gerandoRelatorio{false};
    // A load has ended, successfully or not.
    Observable<bool> carregado{false};

    const std::vector<ProdutoDto>& produtos() const { return *produtos_(); }
    Produtos produtosSnapshot() const { return produtos_.peek(); }

    // A failure keeps the previous list and is passed on.
    QCoro::Task<void> carregarProdutosEstoqueMinimo();
    // Opens the product's edit page and loads the list again once it is left.
    QCoro::Task<void> toProdutoRoute(ProdutoDto produto);
    QCoro::Task<void> exportarParaCsv();
    QCoro::Task<void> exportarParaPdf();
    void setGerandoRelatorio(bool value);

    // "Dados da empresa não encontrados." without a company.
    std::shared_ptr<Report<ProdutoDto>> gerarReport();
    QString toString() const;

    // The minimum with the unit's decimals, the stock with its own.
    static QString estoqueMinimoTexto(const ProdutoDto& p);
    static QString estoqueAtualTexto(const ProdutoDto& p);

private:
    QCoro::Task<void> exportar(bool pdf);

    std::shared_ptr<IEstoqueMinimoService> service_;
    Ambiente ambiente_;
    Observable<Produtos> produtos_{std::make_shared<const std::vector<ProdutoDto>>()};
};
