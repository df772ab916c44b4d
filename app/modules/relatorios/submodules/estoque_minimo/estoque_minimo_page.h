#pragma once

#include <memory>
#include <vector>

#include <QWidget>
#include <qcoro/qcorotask.h>

#include "shared/stores/observable.h"

class EstoqueMinimoController;
class ExportarButtonWidget;
class LoadWidget;
class NenhumRegistroWidget;
class QListView;
class QStackedWidget;
struct ProdutoDto;

// "Estoque mínimo": the products below their minimum stock in three columns; a row opens the
// product's edit page, and the list is read again on return.
class EstoqueMinimoPage : public QWidget {
    Q_OBJECT
public:
    explicit EstoqueMinimoPage(std::shared_ptr<EstoqueMinimoController> controller, QWidget* parent = nullptr);
    ~EstoqueMinimoPage() override;

    EstoqueMinimoController& controller() const { return *controller_; }
    QListView* lista() const { return lista_; }
    NenhumRegistroWidget* vazio() const { return vazio_; }
    ExportarButtonWidget* exportar() const { return exportar_; }
    // The overlay shown now, or null.
    LoadWidget* carregando() const;
    // What a tap on a row does; a failure goes to the error dialog.
    QCoro::Task<void> abrirProduto(int row);
    // What opening the page does: the load, its failure in the error dialog (the list kept).
    QCoro::Task<void> carregar();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    class Model;
    void mostrar();
    void posicionar();

    std::shared_ptr<EstoqueMinimoController> controller_;
    QStackedWidget* corpo_ = nullptr;
    QWidget* listaArea_ = nullptr;
    QListView* lista_ = nullptr;
    Model* model_ = nullptr;
    NenhumRegistroWidget* vazio_ = nullptr;
    ExportarButtonWidget* exportar_ = nullptr;
    LoadWidget* carregando_ = nullptr;
    LoadWidget* gerando_ = nullptr;
    std::unique_ptr<Reaction<int>> reacao_;
    std::shared_ptr<const std::vector<ProdutoDto>> mostrados_;
};
