#pragma once

#include <memory>
#include <optional>

#include <QString>
#include <qcoro/qcorotask.h>

#include "shared/components/dialogs/default_dialog.h"
#include "shared/stores/observable.h"

class FormGroup;
class InputCodigoBarrasComTeclado;
class ProdutoCadastroController;
class ProdutoStore;
class QStackedWidget;
class TextFormField;

// "Cadastro automático": the barcode to look up, the summary of what was found, and on
// "Utilizar dados" the page's product replaced by the looked-up one (its defaults filled again).
class CadastroAutomaticoProdutoDialog : public DefaultDialog {
    Q_OBJECT
public:
    CadastroAutomaticoProdutoDialog(QWidget* context, std::shared_ptr<ProdutoCadastroController> controller, const QString& inicial);
    ~CadastroAutomaticoProdutoDialog() override;

    // True when the looked-up data were used; false when not, or when cancelled.
    static QCoro::Task<bool> show(QWidget* context, std::shared_ptr<ProdutoCadastroController> controller, QString inicial);

    TextFormField* campo() const { return campo_; }
    InputCodigoBarrasComTeclado* entrada() const { return entrada_; }
    // "form" or "loading".
    QString estado() const;
    QCoro::Task<void> buscar();

private:
    void mostrarCarregando(bool carregando);

    std::shared_ptr<ProdutoCadastroController> c_;
    FormGroup* form_ = nullptr;
    TextFormField* campo_ = nullptr;
    InputCodigoBarrasComTeclado* entrada_ = nullptr;
    QStackedWidget* corpo_ = nullptr;
    bool buscando_ = false;
    std::unique_ptr<Reaction<bool>> reacao_;
};

// "Dados encontrados": the looked-up data row by row with "Utilizar dados" (true), or, when
// nothing differs, a note with "Entendi" (false); the back arrow and Escape give no result.
// Closing it clears the controller's check time.
class CadastroAutomaticoResumoProduto : public ModalRoute {
    Q_OBJECT
public:
    struct Linha {
        QString titulo;
        QString valor;
        bool alerta = false;
        bool negrito = false;
        bool italico = false;
    };
    CadastroAutomaticoResumoProduto(QWidget* context, std::shared_ptr<ProdutoCadastroController> controller,
                                    std::shared_ptr<ProdutoStore> atual, std::shared_ptr<ProdutoStore> encontrado);
    ~CadastroAutomaticoResumoProduto() override;

    static QCoro::Task<std::optional<bool>> show(QWidget* context, std::shared_ptr<ProdutoCadastroController> controller,
                                                 std::shared_ptr<ProdutoStore> atual, std::shared_ptr<ProdutoStore> encontrado);
    // The rows of a product that differs, in order.
    static std::vector<Linha> linhas(const ProdutoStore& encontrado, const std::optional<QString>& dataUltimaVerificacao);
    bool iguais() const { return iguais_; }
    QWidget* botao() const { return botao_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::shared_ptr<ProdutoCadastroController> c_;
    bool iguais_ = false;
    QWidget* botao_ = nullptr;
};
