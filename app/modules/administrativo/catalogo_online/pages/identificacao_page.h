/*
 * Declares the identification page, which edits the shared store inside its controller. Logo and
 * colours go there at once, the two text fields only when the form is saved, so the store alone
 * does not show what is being typed.
 */
#pragma once

#include <memory>

#include "modules/administrativo/catalogo_online/components/catalogo_componentes.h"

class AmostraCorWidget;
class IdentificacaoController;
class LogoEmpresaWidget;
class QLabel;
class QPlainTextEdit;
class SubdominioTextField;

// "Identificação": logo, colours, subdomain and served areas of the catalogue and the menu.
class IdentificacaoPage : public CatalogoPagina {
    Q_OBJECT
public:
    IdentificacaoPage(std::shared_ptr<IdentificacaoController> controller, const ConfiguracaoCatalogoStore& store, bool catalogo,
                      QWidget* parent = nullptr);
    ~IdentificacaoPage() override;
    IdentificacaoController& controller() const { return *c_; }
    SubdominioTextField* subdominio() const { return subdominio_; }
    QPlainTextEdit* areas() const { return areas_; }
    // true picks the primary swatch, false the secondary, as in escolherCor.
    AmostraCorWidget* amostra(bool primaria) const { return primaria ? primaria_ : secundaria_; }
    LogoEmpresaWidget* logo() const { return logo_; }
    QLabel* informacao() const { return info_; }
    QCoro::Task<void> escolherCor(bool primaria);

protected:
    bool alterado() const override;
    QString mensagemSalvando() const override { return QStringLiteral("Salvando identificação..."); }
    // Throws when the subdomain is blank, which keeps the save from going on.
    void antesDeSalvar() override;
    QCoro::Task<void> gravar() override;
    QVariant resultado() const override;

private:
    // Must run before the store's subdomain or areas are read for saving.
    void guardarFormulario();
    // Shared, because callbacks and running saves may outlast the page.
    std::shared_ptr<IdentificacaoController> c_;
    // The widgets below belong to the page through Qt's parent tree; these pointers never delete
    // them.
    LogoEmpresaWidget* logo_ = nullptr;
    AmostraCorWidget* primaria_ = nullptr;
    AmostraCorWidget* secundaria_ = nullptr;
    SubdominioTextField* subdominio_ = nullptr;
    QPlainTextEdit* areas_ = nullptr;
    QLabel* info_ = nullptr;
};
