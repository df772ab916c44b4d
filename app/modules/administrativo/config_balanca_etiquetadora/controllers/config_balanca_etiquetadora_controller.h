#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QString>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include "modules/administrativo/config_balanca_etiquetadora/services/i_config_balanca_etiquetadora_service.h"
#include "modules/administrativo/config_balanca_etiquetadora/stores/config_balanca_etiquetadora_store.h"
#include "modules/produto/dtos/produto_dto.h"
#include "modules/produto/stores/produto_selecionar_store.h"
#include "shared/components/scaffolds/scaffold_form.h"

// The "Balança etiquetadora" page's controller: the settings row, the products of the scale,
// their choice on the product selection page and the export of the scale's product file.
class ConfigBalancaEtiquetadoraController : public IFormController {
public:
    using AbrirRota = std::function<QCoro::Task<QVariant>(QString, QVariantMap)>;
    using Exportar = std::function<QCoro::Task<void>(QString arquivo, QString nome)>;
    struct Dependencias {
        std::shared_ptr<IConfigBalancaEtiquetadoraService> service;
        // Closes the page after a save.
        std::function<void()> fechar;
        // Opens a page over the current one and waits for it; the running root view's by default.
        AbrirRota abrirRota;
        // Hands the written file to the user (saved to a folder or shared); TxtUtils by default.
        Exportar exportar;
    };
    explicit ConfigBalancaEtiquetadoraController(Dependencias d);

    Observable<ConfigBalancaEtiquetadoraStorePtr> balancaEtiquetadoraConfigStore;
    ObservableList<ProdutoDto> produtos;
    bool enabled() const { return balancaEtiquetadoraConfigStore.peek()->habilitadoBalancaEtiquetadora.peek(); }

    QCoro::Task<void> load() override;
    QCoro::Task<void> save() override;
    QCoro::Task<void> deleteRecord() override;
    bool canDelete() const override { return false; }

    // Writes the file on a worker and hands it to the user.
    QCoro::Task<void> exportarProdutos();
    // Opens the product selection with the scale's products ticked; what the user changed there
    // is stored and the list read again.
    QCoro::Task<void> selecionarProdutosParaExportacao();
    // What the selection page's save runs: only the entries whose choice changed are stored.
    QCoro::Task<bool> salvarSelecao(ProdutoSelecionarLista linhas);

    // "Nenhum produto selecionado.", "1 produto selecionado.", "<n> produtos selecionados.".
    static QString textoProdutos(size_t n);
    QString toString() const;

private:
    QCoro::Task<void> recarregarProdutos();
    Dependencias d_;
    // The selection page's save may outlive this controller.
    std::shared_ptr<bool> vivo_ = std::make_shared<bool>(true);
};
