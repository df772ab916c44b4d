#pragma once

#include <memory>
#include <vector>

#include <QWidget>

#include "modules/produto/components/busca/produto_busca_widget_controller.h"

class BuscaWidget;

// "Produto" in the report filters: the group field and, once a group is chosen, the subgroup
// field. Failures of the four actions are shown in the error dialog.
class ProdutoBuscaWidget : public QWidget {
    Q_OBJECT
public:
    explicit ProdutoBuscaWidget(std::shared_ptr<ProdutoBuscaWidgetController> controller, QWidget* parent = nullptr);

    BuscaWidget* grupo() const { return grupo_; }
    BuscaWidget* subgrupo() const { return subgrupo_; }

private:
    void run(std::function<QCoro::Task<void>(ProdutoBuscaWidgetController&)> operation);

    std::shared_ptr<ProdutoBuscaWidgetController> controller_;
    BuscaWidget* grupo_;
    BuscaWidget* subgrupo_;
    std::vector<std::shared_ptr<void>> reactions_;
};
