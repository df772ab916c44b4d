#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "modules/mesas_comandas/controllers/mesas_comandas_controller.h"

class AppBarWidget;
class GridMesasComandas;
class MenuLateralMesaComandaWidget;
class PedidoErroIconButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class Router;

// The tables-and-tabs screen: the grid of cards under the identifier field, typed into from
// anywhere on the page (a scanner included), each card's menu and the side menu.
class MesasComandasPage : public QWidget, public IMesasComandasUi {
    Q_OBJECT
public:
    struct Ambiente {
        std::weak_ptr<Router> router;
        // The digital menu's failed orders, listed until the operator closes the list; none:
        // the screen shows no button for them.
        std::function<QCoro::Task<void>(QWidget*)> abrirPedidosComErro;
    };
    MesasComandasPage(std::shared_ptr<MesasComandasController> controller, Ambiente ambiente, QWidget* parent = nullptr);
    ~MesasComandasPage() override;

    MesasComandasController& controller() const { return *c_; }
    const std::shared_ptr<MesasComandasController>& controllerPtr() const { return c_; }
    QLineEdit* campoIdentificador() const { return campo_; }
    GridMesasComandas* grid() const { return grid_; }
    AppBarWidget* appBar() const { return appBar_; }
    PedidoErroIconButton* botaoErros() const { return erros_; }
    QWidget* vazio() const { return vazio_; }
    QPushButton* cadastrarMesas() const { return cadastrar_; }
    MenuLateralMesaComandaWidget* menuLateral() const;

    // Submits the field's text: an EAN-13 label becomes the number it carries.
    QCoro::Task<void> submeter();
    void abrirMenuLateral();
    // The card's menu entries under their conditions, as (text, key) pairs; `acao` runs one.
    struct ItemMenu {
        QString texto;
        QString key;
        std::function<QCoro::Task<void>()> acao;
    };
    std::vector<ItemMenu> itensMenu(const std::shared_ptr<MesaComandaStore>& entrada);
    void abrirMenuCard(const std::shared_ptr<MesaComandaStore>& entrada, QPoint posicao);
    // Where the route of the table settings page is, while it exists.
    static const QString& rotaCadastroMesas();

    // ---- IMesasComandasUi ----
    QCoro::Task<void> emProgresso(QString mensagem, std::function<QCoro::Task<void>()> operacao) override;
    QCoro::Task<bool> confirmar(QString titulo, QString texto, QString botao) override;
    QCoro::Task<std::optional<OrdemPagamentoConfigPosDto>> escolherTerminal(std::vector<OrdemPagamentoConfigPosDto> terminais) override;
    QCoro::Task<QString> pedirAtendimentoAvulso(std::vector<std::shared_ptr<MesaComandaStore>> entradas) override;
    void fecharMenuLateral() override;
    QCoro::Task<void> abrirPdv(std::shared_ptr<VendaStore> venda, std::optional<EnumStatusMesaComanda> status, bool informarStatus) override;
    QCoro::Task<void> abrirFinalizarComandas() override;
    QCoro::Task<void> falhaImpressao(std::exception_ptr erro, std::function<QCoro::Task<void>()> tentarNovamente) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void carregar();
    void atualizarCorpo();
    void atualizarErros();
    QCoro::Task<void> abrirPedidosComErro();
    void abrirEntrada(const std::shared_ptr<MesaComandaStore>& entrada);
    QCoro::Task<void> cadastrar();
    void mostrarErro(std::exception_ptr erro, bool comStack);
    QCoro::Task<QVariant> push(const QString& rota, const QVariantMap& argumentos = {});

    std::shared_ptr<MesasComandasController> c_;
    Ambiente amb_;
    AppBarWidget* appBar_ = nullptr;
    PedidoErroIconButton* erros_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QWidget* carregando_ = nullptr;
    QWidget* conteudo_ = nullptr;
    GridMesasComandas* grid_ = nullptr;
    QWidget* vazio_ = nullptr;
    QLabel* vazioTexto_ = nullptr;
    QPushButton* cadastrar_ = nullptr;
    QWidget* faixa_ = nullptr;
    QLineEdit* campo_ = nullptr;
    QPointer<MenuLateralMesaComandaWidget> menu_;
    bool carregado_ = false;
    bool abrindoErros_ = false;
    std::vector<std::unique_ptr<Reaction<QString>>> reacoes_;
    std::shared_ptr<bool> vivo_ = std::make_shared<bool>(true);
};
