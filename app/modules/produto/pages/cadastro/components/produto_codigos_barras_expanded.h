#pragma once

#include <memory>
#include <optional>

#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include "shared/stores/observable.h"

class ButtonAddItemWidget;
class ExpansionTileDefault;
class ProdCodBarrasStore;
class ProdutoCadastroController;
class QVBoxLayout;

// "Códigos de barras" of the product page: the live codes of the product, each replaced by a
// tap and removed after a confirmation, and the button that adds one. Only the edit store
// changes; the page's save writes the list.
class ProdutoCodigosBarrasExpanded : public QWidget {
    Q_OBJECT
public:
    explicit ProdutoCodigosBarrasExpanded(std::shared_ptr<ProdutoCadastroController> controller, QWidget* parent = nullptr);
    ~ProdutoCodigosBarrasExpanded() override;

    ExpansionTileDefault* secao() const { return secao_; }
    ButtonAddItemWidget* adicionarButton() const { return adicionar_; }
    void redesenhar();

    QCoro::Task<void> adicionar();
    QCoro::Task<void> alterar(std::shared_ptr<ProdCodBarrasStore> codigo);
    QCoro::Task<void> remover(std::shared_ptr<ProdCodBarrasStore> codigo);

private:
    std::shared_ptr<ProdutoCadastroController> c_;
    ExpansionTileDefault* secao_ = nullptr;
    QVBoxLayout* linhas_ = nullptr;
    ButtonAddItemWidget* adicionar_ = nullptr;
    std::unique_ptr<Reaction<QString>> reacao_;
};

// "Adicionar código de barras" (or "Alterar ..." for `atual`): the code typed, scanned or keyed
// on the keypad, trimmed; none when cancelled.
struct AdicionarCodigoBarrasDialog {
    static QCoro::Task<std::optional<QString>> show(QWidget* context, std::shared_ptr<ProdutoCadastroController> controller,
                                                    std::optional<QString> atual = std::nullopt);
};

// "Deletar código de barras '<code>'?": true only for "DELETAR".
struct DeletarCodigoBarrasDialog {
    static QCoro::Task<bool> show(QWidget* context, const QString& codigo);
};
