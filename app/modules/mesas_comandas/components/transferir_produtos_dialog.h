#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "modules/produto/components/foto_produto/foto_produto_controller.h"
#include "shared/components/dialogs/default_dialog.h"
#include "shared/stores/observable.h"

class GridSelecaoMesasComandas;
class MesaComandaStore;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class TransferirProdutosController;
class VendaItemTransferenciaStore;
struct VendaDto;

// "Transferir produtos": page 0 picks the items and quantities, page 1 the destination. A
// framed dialog on a roomy window, the whole window on a small one.
class TransferirProdutosDialog : public DefaultDialog {
    Q_OBJECT
public:
    static constexpr int kLargura = 600;
    static constexpr int kAlturaCorpo = 500;

    // `compacto`: fill the window, under an app bar, instead of the framed dialog.
    TransferirProdutosDialog(QWidget* context, std::shared_ptr<TransferirProdutosController> controller, bool compacto,
                             FotoProdutoController::Servico fotos = {});
    ~TransferirProdutosDialog() override;

    // True after a transfer; nothing when the operator gave up.
    static QCoro::Task<std::optional<bool>> show(QWidget* context, std::shared_ptr<TransferirProdutosController> controller,
                                                 VendaDto venda, FotoProdutoController::Servico fotos = {});
    // The framed dialog needs a window of at least 450 x 400.
    static bool cabeEmDialogo(const QSize& janela);

    bool compacto() const { return compacto_; }
    QPushButton* botaoVoltar() const { return voltar_; }
    QPushButton* botaoTransferir() const { return transferir_; }
    QPushButton* botaoSelecionarTodos() const { return selecionarTodos_; }
    GridSelecaoMesasComandas* gridDestinos() const { return grid_; }
    // The rows of the product page, one per item or per composition.
    QList<QWidget*> linhas() const;

    void voltar();
    QCoro::Task<void> avancar();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void beforeLayout() override;

private:
    QCoro::Task<void> carregar(VendaDto venda);
    void montarProdutos();
    void montarDestinos();
    void atualizar();
    QWidget* linhaItem(const std::shared_ptr<VendaItemTransferenciaStore>& s);
    QWidget* linhaComposicao(const std::vector<std::shared_ptr<VendaItemTransferenciaStore>>& grupo);
    void mostrarPagina(int pagina);

    std::shared_ptr<TransferirProdutosController> c_;
    bool compacto_;
    FotoProdutoController::Servico fotos_;
    bool transferindo_ = false;
    QStackedWidget* paginas_ = nullptr;
    QWidget* carregando_ = nullptr;
    QWidget* produtos_ = nullptr;
    QVBoxLayout* listaProdutos_ = nullptr;
    GridSelecaoMesasComandas* grid_ = nullptr;
    QPushButton* voltar_ = nullptr;
    QPushButton* transferir_ = nullptr;
    QPushButton* selecionarTodos_ = nullptr;
    // Each row refreshes its own buttons and numbers.
    std::vector<std::function<void()>> atualizarLinhas_;
    std::vector<std::shared_ptr<FotoProdutoController>> fotosLinhas_;
    std::unique_ptr<Reaction<std::vector<double>>> reacaoEscolhas_;
    std::unique_ptr<Reaction<const void*>> reacaoTransferencia_;
    std::unique_ptr<Reaction<std::vector<std::shared_ptr<MesaComandaStore>>>> reacaoMesas_;
    std::unique_ptr<Reaction<bool>> reacaoCarregando_;
    std::unique_ptr<Reaction<int>> reacaoPagina_;
    std::unique_ptr<Reaction<std::optional<QString>>> reacaoDestino_;
};
