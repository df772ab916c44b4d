#pragma once

#include <memory>
#include <vector>

#include <QPointer>
#include <QWidget>

class PedidoErroIconButton;
class AppBarWidget;
class DeliveryController;
class DeliveryPedidoController;
class DeliveryPedidoItemWidget;
class DeliveryPedidoWidget;
class IntegracoesPedidoErrorController;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class Router;
class VendaStore;

// "Delivery": the orders of every device by status; wider than 680 the list and the selected
// order's detail side by side, narrower the list alone and each order on a page of its own.
class DeliveryPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLarguraPaisagem = 680;
    // Tiles are built for what fills the page, then this many more at a time as the list scrolls
    // or the focus walks down.
    static constexpr int kLoteTiles = 20;
    DeliveryPage(std::shared_ptr<DeliveryController> desk, std::shared_ptr<DeliveryPedidoController> selecionado,
                 std::weak_ptr<Router> router, QWidget* parent = nullptr);
    ~DeliveryPage() override;

    DeliveryController& desk() const { return *desk_; }
    // The tiles built so far, in list order (the first ones of the filtered orders).
    const std::vector<DeliveryPedidoItemWidget*>& tiles() const { return tiles_; }
    QWidget* blocoMerchant() const { return merchant_; }
    DeliveryPedidoWidget* detalhe() const { return detalhe_; }
    QToolButton* botaoFiltro() const { return filtro_; }
    QToolButton* botaoErros() const;
    QToolButton* botaoImprimir() const { return imprimir_; }
    bool paisagem() const;
    // Opens the order (portrait: its own page).
    void abrirPedido(std::shared_ptr<VendaStore> pedido);
    void abrirFiltro();
    // The failed imports' screens behind the app bar's warning button.
    void setErros(std::shared_ptr<IntegracoesPedidoErrorController> erros) { errosController_ = std::move(erros); }

protected:
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void montarLista();
    // At least `alvo` tiles; with `encher`, also as many as fill the page's height.
    void montarLista(size_t alvo, bool encher);
    void construirMais();
    void montarMerchant();
    void montarCorpo();
    void focarTile(int indice);
    QCoro::Task<void> carregar();
    QCoro::Task<void> abrirPagina(std::shared_ptr<VendaStore> pedido);

    std::shared_ptr<DeliveryController> desk_;
    std::shared_ptr<DeliveryPedidoController> selecionado_;
    std::weak_ptr<Router> router_;
    std::shared_ptr<IntegracoesPedidoErrorController> errosController_;
    AppBarWidget* appBar_ = nullptr;
    PedidoErroIconButton* erros_ = nullptr;
    QToolButton* compartilhar_ = nullptr;
    QToolButton* imprimir_ = nullptr;
    QToolButton* filtro_ = nullptr;
    QStackedWidget* corpo_ = nullptr;
    QWidget* carregando_ = nullptr;
    QWidget* vazio_ = nullptr;
    QWidget* conteudo_ = nullptr;
    QWidget* painelLista_ = nullptr;
    QWidget* divisor_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QVBoxLayout* listaLayout_ = nullptr;
    QWidget* banner_ = nullptr;
    QWidget* merchant_ = nullptr;
    DeliveryPedidoWidget* detalhe_ = nullptr;
    QPushButton* novo_ = nullptr;
    std::vector<DeliveryPedidoItemWidget*> tiles_;
    int alturaMontada_ = 0;  // the page height the built tiles were made to fill
    bool abrindoPagina_ = false;
    bool carregou_ = false;
    bool paisagemAnterior_ = false;
};
