#pragma once

#include <memory>

#include "modules/administrativo/catalogo_online/components/catalogo_componentes.h"
#include "shared/stores/observable.h"

class CanalCatalogoController;
class CheckCatalogo;
class LinhaCatalogo;

// "Catálogo Online" and "Menu Digital": the switch, the address, the products and the rows that
// open the detail pages; each detail page's saved store replaces the one shown.
class CanalCatalogoPage : public CatalogoPagina {
    Q_OBJECT
public:
    CanalCatalogoPage(std::shared_ptr<CanalCatalogoController> controller, CatalogoPlataforma plataforma, QWidget* parent = nullptr);
    ~CanalCatalogoPage() override;

    CanalCatalogoController& controller() const { return *c_; }
    CheckCatalogo* habilitar() const { return habilitar_; }
    SubdominioWidget* subdominio() const { return subdominio_; }
    LinhaCatalogo* linha(const QString& titulo) const;

    QCoro::Task<void> habilitarChanged(bool valor);
    QCoro::Task<void> abrir(QString pagina);
    QCoro::Task<void> selecionarProdutos();

private:
    void atualizar();
    std::shared_ptr<CanalCatalogoController> c_;
    CheckCatalogo* habilitar_ = nullptr;
    SubdominioWidget* subdominio_ = nullptr;
    std::vector<LinhaCatalogo*> linhas_;
    std::unique_ptr<Reaction<int>> reacao_;
    int versao_ = 0;
};

class CatalogoOnlinePage : public CanalCatalogoPage {
    Q_OBJECT
public:
    using CanalCatalogoPage::CanalCatalogoPage;
};

class MenuDigitalPage : public CanalCatalogoPage {
    Q_OBJECT
public:
    using CanalCatalogoPage::CanalCatalogoPage;
};
