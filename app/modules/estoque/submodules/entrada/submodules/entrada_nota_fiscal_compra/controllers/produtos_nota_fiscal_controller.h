#pragma once

#include <memory>

#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include "shared/stores/observable.h"

class EntradaStore;
class EntradaItemStore;
class IEntradaNotaFiscalCompraService;
class INotaFiscalCompraService;

// The invoice products page: the entry assembled from the invoice, the item shown beside the list
// and whether the matching panel holds unsaved changes.
class ProdutosNotaFiscalController {
public:
    // The file the page hands to the share sheet, with its text.
    struct XmlCompartilhado {
        QString arquivo;
        QString texto;
    };

    ProdutosNotaFiscalController(std::shared_ptr<IEntradaNotaFiscalCompraService> service,
                                 std::shared_ptr<INotaFiscalCompraService> notas);
    ~ProdutosNotaFiscalController();

    Observable<std::shared_ptr<EntradaStore>> entrada;
    Observable<bool> editandoProduto{false};
    Observable<bool> loading{true};
    Observable<std::shared_ptr<EntradaItemStore>> entradaItemSelected;

    std::shared_ptr<EntradaItemStore> setEntradaItemSelected(std::shared_ptr<EntradaItemStore> item);
    bool setEditandoProduto(bool value);
    bool setLoading(bool value);

    // The stored entry of the invoice and the invoice itself (deleted included), then the
    // assembly; "Nota fiscal não encontrada." without invoice.
    QCoro::Task<void> load(QString idNotaFiscal);
    // After the panel changed an item: the items of the same barcode take its product and link,
    // each with its own invoice quantity times the factor.
    void updateEntradaItens(const EntradaItemStore& item);
    void excluirNotaFiscal();
    // Writes the stored XML, byte for byte, as "<access key>.xml" in the app's temporary folder;
    // "XML não encontrado." without one.
    XmlCompartilhado compartilharXML() const;

    // Refusals of the cost review, in order; empty when it may open.
    QString motivoBloqueioGerenciaCusto() const;

    QString toString() const;

private:
    std::shared_ptr<IEntradaNotaFiscalCompraService> service_;
    std::shared_ptr<INotaFiscalCompraService> notas_;
};
