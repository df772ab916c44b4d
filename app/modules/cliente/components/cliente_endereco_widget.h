#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QWidget>
#include <qcoro/qcorotask.h>

#include "modules/cidade/cidade_dto.h"
#include "modules/cliente/stores/cliente_endereco_store.h"

class DefaultDialog;
class EnderecoController;
class EnderecoStore;
class EnderecoWidget;
class FormGroup;
class ICidadeService;
class TextFormField;

// "Dados do endereço": the address's name over the shared address block. Works on a copy: the
// given address is untouched; the result is a new address store, or none when left unsaved.
class ClienteEnderecoWidget : public QWidget {
    Q_OBJECT
public:
    struct Args {
        std::shared_ptr<ClienteEnderecoStore> endereco;  // none for a new address
        std::function<void(bool)> onChanged;
        std::shared_ptr<ICidadeService> cidadeService;
        QString idCliente;
        // Where a new address starts: the company's city, when it has one.
        std::optional<CidadeDto> cidadeInicial;
    };
    explicit ClienteEnderecoWidget(Args args, QWidget* parent = nullptr);
    ~ClienteEnderecoWidget() override;

    static QCoro::Task<std::shared_ptr<ClienteEnderecoStore>> show(QWidget* context, Args args);

    TextFormField* nome() const { return nome_; }
    EnderecoWidget* enderecoWidget() const { return enderecoWidget_; }
    bool inalterado() const { return inalterado_; }
    // Validates and builds the result; none (messages shown) when a field fails.
    std::shared_ptr<ClienteEnderecoStore> salvar();
    void setDialog(DefaultDialog* dialog) { dialog_ = dialog; }
    QCoro::Task<void> cancelar();
    void adicionar();

private:
    Args args_;
    std::unique_ptr<EnderecoStore> copia_;
    std::shared_ptr<EnderecoController> controller_;
    FormGroup* form_;
    TextFormField* nome_;
    EnderecoWidget* enderecoWidget_;
    DefaultDialog* dialog_ = nullptr;
    bool inalterado_ = true;
};
