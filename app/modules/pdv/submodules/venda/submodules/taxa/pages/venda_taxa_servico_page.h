#pragma once

#include <memory>
#include <vector>

#include "shared/components/scaffolds/scaffold_form.h"

class QCheckBox;
class QVBoxLayout;
class VendaTaxaServicoController;

// "Taxas de serviço" of the open sale: one check box per fee; "Salvar" hands the choice back.
class VendaTaxaServicoPage : public ScaffoldForm {
    Q_OBJECT
public:
    explicit VendaTaxaServicoPage(std::shared_ptr<VendaTaxaServicoController> controller, QWidget* parent = nullptr);
    ~VendaTaxaServicoPage() override;

    // The rows' check boxes, in list order.
    const std::vector<QCheckBox*>& caixas() const { return caixas_; }

private:
    void montar();
    QCoro::Task<void> alternar(size_t indice, bool selecionada);
    QCoro::Task<void> salvarEFechar();

    std::shared_ptr<VendaTaxaServicoController> c_;
    QWidget* lista_ = nullptr;
    QVBoxLayout* linhas_ = nullptr;
    std::vector<QCheckBox*> caixas_;
    std::vector<std::shared_ptr<void>> reacoes_;
};
