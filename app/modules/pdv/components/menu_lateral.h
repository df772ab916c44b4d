#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <QColor>
#include <QString>
#include <qcoro/qcorotask.h>

#include "modules/operador/dtos/operador_dto.h"
#include "shared/components/dialogs/modal_route.h"
#include "shared/stores/observable.h"

class PdvController;
class QScrollArea;
class QVBoxLayout;

// Every command of the side menu, in the order of its groups.
enum class MenuLateralComando {
    buscarVendas, ultimasNegociacoes, finalizarAtendimentos, excluirNegociacao, cancelarOperacao, transferirProdutos,
    cliente, descontoVenda, observacao, recebimentos, taxasServico, imprimir, visualizarConferencia,
    configuracoesNfce, contingenciaOffline, cpfCnpjNota,
    sangria, suprimento, buscarSangriasSuprimentos, totaisEmCaixa,
    customizacaoPdv, numeroAtendimento, abrirGaveta, menuFiscal, sair,
};

// What the menu reads of the global state.
struct MenuLateralContexto {
    std::optional<EnumFuncaoOperador> funcao;  // none: nobody logged in
    bool baseCentralizadaAtiva = false;
    bool modoOffline = false;
    // The global flag itself, when given: the chip follows it while the menu is open.
    const Observable<bool>* modoOfflineAtual = nullptr;
    bool isPafNfce = false;  // the PAF-NFC-e rules apply
    bool pafNfceCredenciado = false;
    QColor corDestaque = QColor(0x19, 0x76, 0xd2);
};

struct MenuLateralItem {
    MenuLateralComando comando;
    QString texto;
    bool habilitado = true;
    QString valor;
    QString chip;
    bool destaque = false;  // the value is filled in
    bool vermelho = false;
    QString key;
};

struct MenuLateralGrupo {
    QString titulo;
    std::vector<MenuLateralItem> itens;
    // A divider after this many entries (the attendance operations of "Negociação"); -1 none.
    int separadorApos = -1;
};

// The groups and entries shown for this sale, operator and set of commands. An entry whose
// command the screen lacks is not shown; a group left empty neither.
std::vector<MenuLateralGrupo> montarMenuLateral(const PdvController& c, const MenuLateralContexto& ctx,
                                                const std::vector<MenuLateralComando>& comandos);

// The side menu: a drawer of 350 at the right edge. Its entries follow the sale at once; the
// entries run their command with the menu still open.
class MenuLateralWidget : public ModalRoute {
public:
    using Acoes = std::map<MenuLateralComando, std::function<QCoro::Task<void>()>>;

    MenuLateralWidget(QWidget* context, std::shared_ptr<PdvController> controller, MenuLateralContexto contexto, Acoes acoes);
    ~MenuLateralWidget() override;

    // The entry's button, for tests and screenshots; null when not shown.
    QWidget* entrada(MenuLateralComando comando) const;
    const std::vector<MenuLateralGrupo>& grupos() const { return grupos_; }
    // Where the last press on an entry was, on the screen (the customer's choices open there).
    QPoint tapPosition() const { return tapPosition_; }

private:
    void montar();
    std::shared_ptr<PdvController> c_;
    MenuLateralContexto ctx_;
    Acoes acoes_;
    std::vector<MenuLateralComando> comandos_;
    std::vector<MenuLateralGrupo> grupos_;
    std::vector<MenuLateralGrupo> proximos_;  // read by the reaction, drawn by montar()
    QWidget* lista_ = nullptr;
    QVBoxLayout* listaLayout_ = nullptr;
    std::map<MenuLateralComando, QWidget*> entradas_;
    std::unique_ptr<Reaction<QString>> reacao_;
    QPoint tapPosition_;
};
