#pragma once

#include <memory>
#include <vector>

#include <qcoro/qcorotask.h>

#include "shared/components/scaffolds/scaffold_form.h"

class DispositivosVinculadosCard;
class PesavioController;
class QLabel;
class QPushButton;
class QToolButton;
class SenhaFormFieldWidget;
class SwitchLinhaWidget;

// One product tile of the page: its title, the chosen product or "Selecione um produto", and the
// clear button when a product is chosen (an arrow otherwise).
struct PesavioProdutoTile {
    QPushButton* botao = nullptr;
    QLabel* titulo = nullptr;
    QLabel* subtitulo = nullptr;
    QToolButton* limpar = nullptr;
    QLabel* seta = nullptr;
};

// "Pesavio": the password of the app's own settings, its main and free-buffet products, and the
// linked devices.
class PesavioPage : public ScaffoldForm {
    Q_OBJECT
public:
    explicit PesavioPage(std::shared_ptr<PesavioController> controller, std::function<bool()> nuvemAtiva = {},
                         QWidget* parent = nullptr);
    ~PesavioPage() override;

    PesavioController& pesavio() const { return *c_; }
    // The tile of a slot: the product search, its refusals in the error dialog.
    QCoro::Task<void> selecionar(bool principal);
    // The add button: with the cloud off, first the question to switch it on; then the dialog
    // and the link under "Conectando dispositivo...".
    QCoro::Task<void> vincular();
    QCoro::Task<void> desvincular(int indice);

    SenhaFormFieldWidget* senha = nullptr;
    PesavioProdutoTile principal;
    PesavioProdutoTile buffetLivre;
    SwitchLinhaWidget* habilitarBuffetLivre = nullptr;
    DispositivosVinculadosCard* dispositivos = nullptr;
    QToolButton* ajuda = nullptr;

private:
    PesavioProdutoTile tile(const QString& chave, const QString& titulo, bool slotPrincipal);
    void atualizarProdutos();

    std::shared_ptr<PesavioController> c_;
    std::function<bool()> nuvemAtiva_;
    std::vector<std::shared_ptr<void>> reactions_;
};

// The help of the "Pesavio" page, 500 wide, with one "OK".
class AjudaPesavioDialog {
public:
    static QCoro::Task<void> show(QWidget* context);
};
