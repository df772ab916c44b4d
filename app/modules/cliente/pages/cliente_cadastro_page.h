/*
 * Declares the form page for one customer and gives read access to its widgets. The page shares
 * ownership of the controller, which holds the store being edited, and its private methods keep
 * the widgets in step with that store. The fields last as long as the page, while the receivables
 * tile is replaced during its life.
 */
#pragma once

#include <memory>
#include <optional>

#include "modules/cidade/cidade_dto.h"
#include "modules/cliente/dtos/cliente_dto.h"
#include "shared/components/scaffolds/scaffold_form.h"

class ClienteCadastroController;
class ExpansionTileDefault;
class LineEditFormField;
class ListaCardsEnderecos;
class ListaEmailsWidget;
class QToolButton;
class TelefoneFormFieldWidget;
class TextFormField;

// "Cliente": a customer's data, addresses and unsettled receivables.
class ClienteCadastroPage : public ScaffoldForm {
    Q_OBJECT
public:
    // Without `cliente`, the controller's present store is edited; `cidadeEmpresa` is handed on to
    // the address cards.
    ClienteCadastroPage(std::shared_ptr<ClienteCadastroController> controller, std::optional<ClienteDto> cliente,
                        std::function<std::optional<CidadeDto>()> cidadeEmpresa = {}, QWidget* parent = nullptr);
    ~ClienteCadastroPage() override;

    TextFormField* nome() const { return nome_; }
    LineEditFormField* email() const { return email_; }
    QToolButton* enviarEmail() const { return enviarEmail_; }
    ListaEmailsWidget* sugestoesEmail() const { return sugestoes_; }
    TextFormField* cpfCnpj() const { return cpfCnpj_; }
    TextFormField* ie() const { return ie_; }
    TextFormField* rg() const { return rg_; }
    TelefoneFormFieldWidget* fone() const { return fone_; }
    ListaCardsEnderecos* enderecos() const { return enderecos_; }
    // None while the customer has no unsettled receivable.
    ExpansionTileDefault* financeiro() const { return financeiroTile_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void preencher();
    void atualizarBotoes();
    void atualizarFinanceiro();
    void cpfCnpjMudou(const QString& text);

    std::shared_ptr<ClienteCadastroController> c_;
    // Set by the constructor and created under the page as Qt parent, which deletes them; the page
    // must not delete them itself.
    TextFormField* nome_;
    LineEditFormField* email_;
    QToolButton* enviarEmail_ = nullptr;
    ListaEmailsWidget* sugestoes_;
    TextFormField* cpfCnpj_;
    TextFormField* ie_;
    TextFormField* rg_;
    TelefoneFormFieldWidget* fone_;
    ListaCardsEnderecos* enderecos_;
    QWidget* financeiroBox_;
    // Replaced at each atualizarFinanceiro, so a pointer taken through financeiro() must not be
    // kept across loads.
    ExpansionTileDefault* financeiroTile_ = nullptr;
};
