/*
 * Declares three settings pages built on CatalogoPagina: payment methods, delivery options and
 * order options. Each page shares a controller and overrides the same hooks of the base:
 * alterado() to tell whether something changed, mensagemSalvando() for the text of a save,
 * gravar() for the save itself as a coroutine, and resultado() for the value handed back. The
 * payment and order pages get their way out to other screens as a std::function, so they do not
 * name the widget that opens. Widgets are held as raw pointers, and the accessors expose them
 * without passing on ownership.
 */
#pragma once

#include <memory>

#include "modules/administrativo/catalogo_online/components/catalogo_componentes.h"
#include "modules/administrativo/catalogo_online/dtos/catalogo_enums.h"
#include "shared/stores/observable.h"

class CheckCatalogo;
class FormasPagamentoController;
class LinhaCatalogo;
class ListDevicesWidget;
class OpcoesEntregaController;
class OpcoesPedidoController;
class QLabel;
class QPushButton;
class QRadioButton;

// "Formas de pagamento": the advance methods (their own pages) and those on delivery or pick-up.
class FormasPagamentoPage : public CatalogoPagina {
    Q_OBJECT
public:
    // `abrir` opens a page and gives what it closed with (the digital account's page is mounted
    // in this module by the payments work; until then its row says so).
    using Abrir = std::function<QCoro::Task<QVariant>(QString rota, QVariantMap args)>;
    FormasPagamentoPage(std::shared_ptr<FormasPagamentoController> controller, const ConfiguracaoCatalogoStore& store, Abrir abrir,
                        QWidget* parent = nullptr);
    ~FormasPagamentoPage() override;
    // The reference is only as good as the shared pointer behind it: it needs a non-null c_ and an
    // owner that still holds the controller.
    FormasPagamentoController& controller() const { return *c_; }
    // Replaces the callback whole. An empty std::function is accepted here, but calling it
    // untested throws std::bad_function_call.
    void setAbrir(Abrir abrir) { abrir_ = std::move(abrir); }
    CheckCatalogo* forma(EnumCatalogoFormaPagamento f) const;
    LinhaCatalogo* contaDigital() const { return contaDigital_; }
    LinhaCatalogo* pix() const { return pix_; }
    QCoro::Task<void> configPix();
    QCoro::Task<void> configContaDigital();

protected:
    bool alterado() const override;
    QString mensagemSalvando() const override { return QStringLiteral("Salvando formas de pagamento..."); }
    QCoro::Task<void> gravar() override;
    QVariant resultado() const override;

private:
    void atualizar();
    std::shared_ptr<FormasPagamentoController> c_;
    Abrir abrir_;
    LinhaCatalogo* contaDigital_ = nullptr;
    LinhaCatalogo* pix_ = nullptr;
    QWidget* seloConta_ = nullptr;
    QWidget* seloPix_ = nullptr;
    // Method and box are stored as pairs in insertion order; destroying the vector frees the pairs
    // and leaves the boxes alone.
    std::vector<std::pair<EnumCatalogoFormaPagamento, CheckCatalogo*>> formas_;
    // Declared after c_, so it is destroyed first: the page drops the reaction while it still
    // holds its controller.
    std::unique_ptr<Reaction<int>> reacao_;
    int versao_ = 0;
};

// "Opções de Entrega": take-away, delivery or both, and the delivery fees as regions.
class OpcoesEntregaPage : public CatalogoPagina {
    Q_OBJECT
public:
    OpcoesEntregaPage(std::shared_ptr<OpcoesEntregaController> controller, const ConfiguracaoCatalogoStore& store, QWidget* parent = nullptr);
    ~OpcoesEntregaPage() override;
    OpcoesEntregaController& controller() const { return *c_; }
    QRadioButton* opcao(EnumOpcaoEntrega o) const;
    CheckCatalogo* taxas() const { return taxas_; }

protected:
    bool alterado() const override;
    QString mensagemSalvando() const override { return QStringLiteral("Salvando opções de entrega..."); }
    QCoro::Task<void> gravar() override;
    QVariant resultado() const override;

private:
    void atualizar();
    std::shared_ptr<OpcoesEntregaController> c_;
    std::vector<std::pair<EnumOpcaoEntrega, QRadioButton*>> opcoes_;
    CheckCatalogo* taxas_ = nullptr;
};

// "Opções de Pedido" of the online catalogue or of the digital menu.
class OpcoesPedidoPage : public CatalogoPagina {
    Q_OBJECT
public:
    using AbrirDadosEmpresa = std::function<void()>;
    // Takes the store as a CatalogoStorePtr by value, while the other two pages take a const
    // reference to a ConfiguracaoCatalogoStore.
    OpcoesPedidoPage(std::shared_ptr<OpcoesPedidoController> controller, CatalogoStorePtr store, AbrirDadosEmpresa abrirDadosEmpresa,
                     QWidget* parent = nullptr);
    ~OpcoesPedidoPage() override;
    OpcoesPedidoController& controller() const { return *c_; }
    void setAbrirDadosEmpresa(AbrirDadosEmpresa f) { abrirDadosEmpresa_ = std::move(f); }
    CheckCatalogo* check(const QString& titulo) const;
    QPushButton* editarNumero() const { return editarNumero_; }
    ListDevicesWidget* dispositivos() const { return dispositivos_; }
    QLabel* informacao() const { return info_; }

protected:
    bool alterado() const override;
    QString mensagemSalvando() const override { return QStringLiteral("Salvando opções de pedido..."); }
    // Of the three pages only this one overrides the hook. It is a coroutine with a bool result,
    // so an answer can be awaited without blocking the event loop.
    QCoro::Task<bool> confirmar() override;
    QCoro::Task<void> gravar() override;
    QVariant resultado() const override;

private:
    void atualizar();
    std::shared_ptr<OpcoesPedidoController> c_;
    std::vector<CheckCatalogo*> checks_;
    QPushButton* editarNumero_ = nullptr;
    AbrirDadosEmpresa abrirDadosEmpresa_;
    ListDevicesWidget* dispositivos_ = nullptr;
    QLabel* info_ = nullptr;
    std::unique_ptr<Reaction<int>> reacao_;
    int versao_ = 0;
};
