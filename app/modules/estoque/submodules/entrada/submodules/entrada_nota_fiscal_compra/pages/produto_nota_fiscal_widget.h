#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include "shared/stores/observable.h"

class BuscaWidget;
class ButtonWidget;
class EntradaItemStore;
class FormGroup;
class ModalRoute;
class ProdutoNotaFiscalController;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QuantidadeRecebidaField;
class TextFormField;

// The panel in which one invoice item is settled: an option screen while its product is not
// stored (register one, or pick one of the catalogue), else the product form with the received
// quantity and the unlink. Embedded beside the list, or as a dialog over the whole window.
class ProdutoNotaFiscalWidget : public QWidget {
    Q_OBJECT
public:
    enum class Opcao { nenhuma, cadastrar, vincular };
    using ItemAlterado = std::function<void(EntradaItemStore&)>;
    using Editando = std::function<void(bool)>;

    ProdutoNotaFiscalWidget(std::shared_ptr<ProdutoNotaFiscalController> controller, std::shared_ptr<EntradaItemStore> item,
                            bool dialogo, ItemAlterado itemAlterado, Editando editando, QWidget* parent = nullptr);
    ~ProdutoNotaFiscalWidget() override;

    // As a dialog covering the window; completes when it closes.
    static QCoro::Task<void> show(QWidget* context, std::shared_ptr<ProdutoNotaFiscalController> controller,
                                  std::shared_ptr<EntradaItemStore> item, Editando editando, ItemAlterado itemAlterado);

    ProdutoNotaFiscalController* controller() const { return controller_.get(); }
    Opcao opcao() const { return opcao_; }
    bool telaOpcoes() const;
    QToolButton* salvarDialogo() const { return salvarDialogo_; }
    QWidget* rodape() const { return rodape_; }
    TextFormField* descricao() const { return descricao_; }
    BuscaWidget* grupo() const { return grupo_; }
    BuscaWidget* subgrupo() const { return subgrupo_; }
    BuscaWidget* unidade() const { return unidade_; }
    QuantidadeRecebidaField* quantidade() const { return quantidade_; }

    QCoro::Task<void> opcaoCadastrar();
    QCoro::Task<void> opcaoVincular();
    QCoro::Task<void> desvincularProduto();
    QCoro::Task<void> salvar();
    void cancelar();
    QCoro::Task<void> selecionarGrupo();
    QCoro::Task<void> selecionarSubgrupo();
    QCoro::Task<void> selecionarUnidade();

private:
    void montar();
    void atualizarTela();
    void updateTextControllers();
    void fechar();
    // Runs an action of the panel: its failure in the error dialog; true when it went through.
    // An exclusive one is refused while another runs.
    QCoro::Task<bool> executar(std::function<QCoro::Task<bool>()> acao, bool exclusiva = true);
    QCoro::Task<void> emProgresso(const QString& mensagem, std::function<QCoro::Task<void>()> acao);

    std::shared_ptr<ProdutoNotaFiscalController> controller_;
    std::shared_ptr<EntradaItemStore> item_;
    bool dialogo_;
    ItemAlterado itemAlterado_;
    Editando editando_;
    Opcao opcao_ = Opcao::nenhuma;
    bool ocupado_ = false;
    QPointer<ModalRoute> route_;

    QToolButton* salvarDialogo_ = nullptr;
    QStackedWidget* conteudo_ = nullptr;
    QLabel* descricaoItem_ = nullptr;
    QWidget* blocoDesvincular_ = nullptr;
    TextFormField* descricao_ = nullptr;
    BuscaWidget* grupo_ = nullptr;
    BuscaWidget* subgrupo_ = nullptr;
    BuscaWidget* unidade_ = nullptr;
    QuantidadeRecebidaField* quantidade_ = nullptr;
    QLabel* unidadeNf_ = nullptr;
    QLabel* quantidadeNf_ = nullptr;
    FormGroup* form_ = nullptr;
    QWidget* rodape_ = nullptr;
    std::unique_ptr<Reaction<bool>> reacaoEditando_;
    std::unique_ptr<Reaction<QString>> reacaoTela_;
};
