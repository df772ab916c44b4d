/*
 * Decides which entries the PDV side menu offers and draws them as clickable lines.
 * montarMenuLateral() turns the state of the sale, the operator's role and the commands that have
 * a handler into groups of entries. The widget runs it inside a reaction that reduces the groups
 * to one text; when that text changes, montar() draws the groups just computed. A press on an
 * entry first records its position and the release then starts the command's action, so an action
 * can open its choices at that point.
 */
#include "modules/pdv/components/menu_lateral.h"

#include <algorithm>

#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "modules/pdv/pdv_controller.h"
#include "shared/components/menu_lateral_painel.h"
#include "shared/components/widgets/app_icons.h"
#include "utilvano/extensions/double_extension.h"

namespace {

using FuncoesMenu = std::vector<EnumFuncaoOperador>;
// Roles for entries kept from the other operators. An empty list, used for the other entries,
// means no restriction.
const FuncoesMenu kMenuCaixaAdmin{EnumFuncaoOperador::caixa, EnumFuncaoOperador::admin};

// Fills in the common fields; value, chip, emphasis, colour and key are set by the caller where an
// entry needs them.
MenuLateralItem itemMenuLateral(MenuLateralComando k, QString texto, bool habilitado = true)
{
    MenuLateralItem i;
    i.comando = k;
    i.texto = std::move(texto);
    i.habilitado = habilitado;
    return i;
}

// Permissive when in doubt: an entry without a role list is open to everybody, and a context
// without a role sees all entries as far as roles go.
bool funcaoPermitidaMenu(const MenuLateralContexto& ctx, const FuncoesMenu& funcoes)
{
    if (funcoes.empty() || !ctx.funcao) return true;
    return std::find(funcoes.begin(), funcoes.end(), *ctx.funcao) != funcoes.end();
}

// One clickable line: label, optional chip, value at the right end.
class EntradaMenuLateral : public QFrame {
public:
    EntradaMenuLateral(const MenuLateralItem& item, const QColor& destaque, std::function<void()> onTap, std::function<void(QPoint)> onPress)
        : onTap_(std::move(onTap)), onPress_(std::move(onPress))
    {
        // Entries without a key of their own are named after their text, such as "menu
        // Recebimentos", so changing the text changes the object name too.
        setObjectName(item.key.isEmpty() ? QStringLiteral("menu ") + item.texto : item.key);
        setEnabled(item.habilitado);
        setCursor(item.habilitado ? Qt::PointingHandCursor : Qt::ArrowCursor);
        // The style rules select on this property. QLabel derives from QFrame, so a bare QFrame
        // rule would also colour the labels inside the entry.
        setProperty("entradaMenu", true);
        // Makes Qt repaint the frame when the mouse enters or leaves, which the hover style
        // depends on.
        setAttribute(Qt::WA_Hover);
        // Reachable by Tab and run by Return or Space, for the counter without a mouse.
        setFocusPolicy(item.habilitado ? Qt::StrongFocus : Qt::NoFocus);
        setStyleSheet(QStringLiteral("QFrame[entradaMenu=\"true\"]:hover { background: #f2f2f5; border-radius: 8px; }"
                                     "QFrame[entradaMenu=\"true\"]:focus { background: #e6e6ec; border-radius: 8px; }"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 10, 12, 10);
        row->setSpacing(8);
        // Disabled comes first: a red entry such as the deletion is drawn grey while it cannot be
        // used.
        const QString cor = !item.habilitado ? QStringLiteral("#b0b0b5") : item.vermelho ? QStringLiteral("#d32f2f") : QStringLiteral("#1d1d1f");
        const QString peso = item.destaque ? QStringLiteral("600") : QStringLiteral("400");
        auto* texto = new QLabel(item.texto);
        texto->setObjectName(QStringLiteral("textoEntrada"));
        texto->setStyleSheet(QStringLiteral("color: %1; font-size: 15px; font-weight: %2;").arg(cor, peso));
        row->addWidget(texto);
        if (!item.chip.isEmpty()) {
            auto* chip = new QLabel(item.chip);
            chip->setObjectName(QStringLiteral("chipEntrada"));
            chip->setStyleSheet(QStringLiteral("color: white; font-size: 10px; background: %1; border-radius: 8px; padding: 1px 6px;")
                                    .arg(destaque.name()));
            row->addWidget(chip);
        }
        // Takes up the free space, which keeps the chip beside the label and pushes the value to
        // the right end.
        row->addStretch(1);
        if (!item.valor.isEmpty()) {
            auto* valor = new QLabel(item.valor);
            valor->setObjectName(QStringLiteral("valorEntrada"));
            valor->setWordWrap(true);
            valor->setMaximumWidth(150);
            // Short values on one line; long ones wrap within the width, up to three lines.
            QFont f = valor->font();
            // Size and weight repeat those of the style sheet set below, which is not yet applied
            // here; change both together or the measured width will not fit the text.
            f.setPixelSize(12);
            f.setWeight(item.destaque ? QFont::DemiBold : QFont::Normal);
            // A text 60 pixels wide gets a minimum of 64 and stays on one line; one of 400 is held
            // at 150 and wraps.
            valor->setMinimumWidth(qMin(150, QFontMetrics(f).horizontalAdvance(item.valor) + 4));
            // With a line spacing of 16 pixels this allows 52, which is three lines and a small
            // margin.
            valor->setMaximumHeight(valor->fontMetrics().lineSpacing() * 3 + 4);
            valor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            valor->setStyleSheet(QStringLiteral("color: %1; font-size: 12px; font-weight: %2;").arg(cor, peso));
            row->addWidget(valor);
        }
    }

protected:
    // Reports the point on the press, ahead of the release that runs the action, so the position
    // is already stored when the action starts.
    void mousePressEvent(QMouseEvent* e) override
    {
        QFrame::mousePressEvent(e);
        if (onPress_) onPress_(e->globalPosition().toPoint());
    }
    // Qt sends the release to the widget that was pressed, even when the mouse has left it.
    // Testing the rectangle lets the operator drag away to give up.
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        QFrame::mouseReleaseEvent(e);
        if (isEnabled() && rect().contains(e->position().toPoint()) && onTap_) onTap_();
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        const bool ativar = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space;
        // Other keys go on to the base class, so the normal handling of keys such as Tab and
        // Escape is kept.
        if (!ativar || !isEnabled() || !onTap_) {
            QFrame::keyPressEvent(e);
            return;
        }
        // The choices that open at the entry open at its centre.
        if (onPress_) onPress_(mapToGlobal(rect().center()));
        onTap_();
    }

private:
    std::function<void()> onTap_;
    std::function<void(QPoint)> onPress_;
};

QFrame* divisorMenuLateral()
{
    auto* d = new QFrame;
    d->setFrameShape(QFrame::HLine);
    d->setStyleSheet(QStringLiteral("color: #e5e5ea;"));
    return d;
}

}  // namespace

// Each candidate entry goes through add(), which drops those that do not apply; the order of the
// calls is the order on screen. It only reads the controller and the context, so the reaction can
// run it as often as needed.
std::vector<MenuLateralGrupo> montarMenuLateral(const PdvController& c, const MenuLateralContexto& ctx,
                                                const std::vector<MenuLateralComando>& comandos)
{
    auto tem = [&](MenuLateralComando k) { return std::find(comandos.begin(), comandos.end(), k) != comandos.end(); };
    const VendaStorePtr& v = c.venda();
    // Read once and reused by the entries below, because this reading is costly on a long sale.
    const bool alterada = v->alterada();
    const bool atendimento = c.isAtendimento();
    const bool livre = !alterada && !atendimento;  // the cash entries and the sales search
    // False when the context has no role, since an empty optional is not equal to any value.
    const bool atendente = ctx.funcao == EnumFuncaoOperador::atendente;
    // Lower case because it follows another word, as in "Buscar negociações".
    const QString negociacoes = QStringLiteral("Negociações").toLower();

    std::vector<MenuLateralGrupo> grupos;
    // Three gates: the command has a handler, the state of the sale calls for it and the role
    // allows it. An entry that fails one is left out altogether, while one with habilitado false
    // is still drawn, in grey.
    auto add = [&](MenuLateralGrupo& g, MenuLateralComando k, bool mostrar, const FuncoesMenu& funcoes, MenuLateralItem item) {
        if (!tem(k) || !mostrar || !funcaoPermitidaMenu(ctx, funcoes)) return;
        // The command given to add() wins over the one in the item, so the entry runs what it was
        // tested for.
        item.comando = k;
        g.itens.push_back(std::move(item));
    };

    MenuLateralGrupo negociacao{QStringLiteral("Negociação"), {}, -1};
    add(negociacao, MenuLateralComando::buscarVendas, true, kMenuCaixaAdmin, itemMenuLateral(MenuLateralComando::buscarVendas, QStringLiteral("Buscar ") + negociacoes, livre));
    {
        MenuLateralItem i = itemMenuLateral(MenuLateralComando::ultimasNegociacoes, QStringLiteral("Últimas ") + negociacoes);
        const auto& qtd = c.qtdVendasCliente();
        // The chip appears from one sale up; a count that is unknown or zero leaves the entry
        // without it.
        if (qtd && *qtd >= 1) i.chip = QString::number(*qtd);
        add(negociacao, MenuLateralComando::ultimasNegociacoes, true, kMenuCaixaAdmin, i);
    }
    // Shown and usable are separate conditions: while the sale has changes the entry may stay
    // visible but cannot be used.
    add(negociacao, MenuLateralComando::finalizarAtendimentos, c.visibleFinalizarAtendimentos(), kMenuCaixaAdmin,
        itemMenuLateral(MenuLateralComando::finalizarAtendimentos, QStringLiteral("Finalizar atendimentos"), !alterada && c.isNegociacao()));
    {
        MenuLateralItem i = itemMenuLateral(MenuLateralComando::excluirNegociacao, QStringLiteral("Excluir ") + QStringLiteral("Negociação").toLower(),
                          c.enabledExcluirNegociacao());
        i.vermelho = true;
        i.key = QStringLiteral("BtnExcluirNegociacaoMenuLateral");
        add(negociacao, MenuLateralComando::excluirNegociacao, atendimento, kMenuCaixaAdmin, i);
    }
    // The reverse of its neighbours: it can be used only while the sale has changes to drop.
    add(negociacao, MenuLateralComando::cancelarOperacao, true, {}, itemMenuLateral(MenuLateralComando::cancelarOperacao, QStringLiteral("Cancelar operação"), alterada));
    {
        const auto& config = c.configMesasComandas();
        // Without a configuration the attendance does not count as tables, and the transfer of
        // products is hidden.
        const bool mesas = config && config->tipoAtendimento == EnumTipoAtendimentoConfig::mesas;
        MenuLateralItem i = itemMenuLateral(MenuLateralComando::transferirProdutos, QStringLiteral("Transferir produtos"),
                          !alterada && v->qtdItensNaoCancelados() > 0);
        i.key = QStringLiteral("BtnTransferirProdutosMenuLateral");
        add(negociacao, MenuLateralComando::transferirProdutos, atendimento && mesas, {}, i);
    }
    // The count of entries so far is the index before which the line is drawn: with three entries
    // added it is 3, and the line goes ahead of the fourth. It has to be taken here, between the
    // commands and the data of the sale.
    negociacao.separadorApos = static_cast<int>(negociacao.itens.size());
    {
        const auto cliente = v->cliente();
        MenuLateralItem i = itemMenuLateral(MenuLateralComando::cliente, QStringLiteral("Cliente"));
        i.valor = cliente ? cliente->nome() : QStringLiteral("Não selecionado");
        i.destaque = bool(cliente);
        add(negociacao, MenuLateralComando::cliente, true, {}, i);
    }
    {
        MenuLateralItem i = itemMenuLateral(MenuLateralComando::descontoVenda, QStringLiteral("Desconto na venda"), v->qtdItensNaoCancelados() > 0);
        i.valor = DoubleExtension::numberFormat(v->descontoPercentual(), 2) + QStringLiteral("%");
        i.destaque = v->temDesconto();
        add(negociacao, MenuLateralComando::descontoVenda, true, {}, i);
    }
    {
        MenuLateralItem i = itemMenuLateral(MenuLateralComando::observacao, QStringLiteral("Observação"));
        i.valor = v->observacao().value_or(QString());
        // A note made only of spaces does not count as filled in and is not emphasised.
        i.destaque = !i.valor.trimmed().isEmpty();
        add(negociacao, MenuLateralComando::observacao, true, {}, i);
    }
    add(negociacao, MenuLateralComando::recebimentos, c.isNegociacao(), {}, itemMenuLateral(MenuLateralComando::recebimentos, QStringLiteral("Recebimentos")));
    {
        MenuLateralItem i = itemMenuLateral(MenuLateralComando::taxasServico, QStringLiteral("Taxas de serviço"));
        i.valor = DoubleExtension::money(v->valorTotalTaxasServico());
        add(negociacao, MenuLateralComando::taxasServico, atendimento, kMenuCaixaAdmin, i);
    }
    add(negociacao, MenuLateralComando::imprimir, atendimento, {}, itemMenuLateral(MenuLateralComando::imprimir, QStringLiteral("Imprimir"), c.enableOpcaoImprimir()));
    add(negociacao, MenuLateralComando::visualizarConferencia, atendimento, {},
        itemMenuLateral(MenuLateralComando::visualizarConferencia, QStringLiteral("Visualizar conferência"), c.enableOpcaoImprimir()));
    // The gates may have left one side empty. With no entry before the line or none after it, -1
    // removes it, as no index matches that.
    if (negociacao.separadorApos == 0 || negociacao.separadorApos == static_cast<int>(negociacao.itens.size())) negociacao.separadorApos = -1;
    grupos.push_back(std::move(negociacao));

    // Tested for the whole group because the offline entry below has no role list and would
    // otherwise show for the other roles too.
    if (c.notaFiscalConfigurada() && (!ctx.funcao || ctx.funcao == EnumFuncaoOperador::caixa || ctx.funcao == EnumFuncaoOperador::admin)) {
        MenuLateralGrupo nota{QStringLiteral("Nota Fiscal"), {}, -1};
        add(nota, MenuLateralComando::configuracoesNfce, true, kMenuCaixaAdmin,
            itemMenuLateral(MenuLateralComando::configuracoesNfce, QStringLiteral("Configurações de nota fiscal")));
        MenuLateralItem offline = itemMenuLateral(MenuLateralComando::contingenciaOffline, QStringLiteral("Contingência offline"));
        // The live state, when the context has one, takes precedence over the plain flag.
        if (ctx.modoOfflineAtual ? ctx.modoOfflineAtual->value() : ctx.modoOffline) offline.chip = QStringLiteral("Habilitado");
        add(nota, MenuLateralComando::contingenciaOffline, true, {}, offline);
        // Can be edited only while no customer is selected for the sale.
        MenuLateralItem cpf = itemMenuLateral(MenuLateralComando::cpfCnpjNota, QStringLiteral("CPF/CNPJ na nota"), !v->cliente());
        cpf.valor = v->cpfCnpjNotaFiscal().value_or(QString());
        cpf.destaque = !cpf.valor.isEmpty();
        add(nota, MenuLateralComando::cpfCnpjNota, c.notaFiscalHabilitada() && c.notaFiscalConfigurada(), kMenuCaixaAdmin, cpf);
        grupos.push_back(std::move(nota));
    }

    // An operator without a known role still gets this group.
    if (!atendente) {
        MenuLateralGrupo outras{QStringLiteral("Outras operações"), {}, -1};
        // The entries of this group share the same condition: they are disabled while the sale has
        // changes or an attendance is open.
        add(outras, MenuLateralComando::sangria, true, kMenuCaixaAdmin, itemMenuLateral(MenuLateralComando::sangria, QStringLiteral("Sangria"), livre));
        add(outras, MenuLateralComando::suprimento, true, kMenuCaixaAdmin, itemMenuLateral(MenuLateralComando::suprimento, QStringLiteral("Suprimento"), livre));
        add(outras, MenuLateralComando::buscarSangriasSuprimentos, true, kMenuCaixaAdmin,
            itemMenuLateral(MenuLateralComando::buscarSangriasSuprimentos, QStringLiteral("Buscar sangrias/suprimentos"), livre));
        add(outras, MenuLateralComando::totaisEmCaixa, true, kMenuCaixaAdmin, itemMenuLateral(MenuLateralComando::totaisEmCaixa, QStringLiteral("Totais em caixa"), livre));
        grupos.push_back(std::move(outras));
    }

    MenuLateralGrupo opcoes{QStringLiteral("Opções"), {}, -1};
    add(opcoes, MenuLateralComando::customizacaoPdv, true, {}, itemMenuLateral(MenuLateralComando::customizacaoPdv, QStringLiteral("Customização PDV")));
    add(opcoes, MenuLateralComando::numeroAtendimento, true, kMenuCaixaAdmin,
        itemMenuLateral(MenuLateralComando::numeroAtendimento, QStringLiteral("Número de atendimento")));
    add(opcoes, MenuLateralComando::abrirGaveta, true, kMenuCaixaAdmin, itemMenuLateral(MenuLateralComando::abrirGaveta, QStringLiteral("Abrir gaveta")));
    // Needs both conditions of the context; the role does not matter.
    add(opcoes, MenuLateralComando::menuFiscal, ctx.isPafNfce && ctx.pafNfceCredenciado, {}, itemMenuLateral(MenuLateralComando::menuFiscal, QStringLiteral("Menu fiscal")));
    {
        MenuLateralItem sair = itemMenuLateral(MenuLateralComando::sair, QStringLiteral("Sair"));
        sair.vermelho = true;
        sair.key = QStringLiteral("menu Sair");
        add(opcoes, MenuLateralComando::sair, true, {}, sair);
    }
    grupos.push_back(std::move(opcoes));

    // A group whose entries were all dropped would otherwise leave its title and divider alone on
    // the screen.
    grupos.erase(std::remove_if(grupos.begin(), grupos.end(), [](const MenuLateralGrupo& g) { return g.itens.empty(); }), grupos.end());
    return grupos;
}

// ---- the widget ----

MenuLateralWidget::MenuLateralWidget(QWidget* context, std::shared_ptr<PdvController> controller, MenuLateralContexto contexto, Acoes acoes)
    : ModalRoute(context), c_(std::move(controller)), ctx_(std::move(contexto)), acoes_(std::move(acoes))
{
    setObjectName(QStringLiteral("MenuLateralWidget"));
    // A command with an empty function is treated as absent, so its entry is not shown. The list
    // is filled here once, before the reaction first reads it.
    for (const auto& [k, fn] : acoes_)
        if (fn) comandos_.push_back(k);
    QVBoxLayout* col = montarPainelMenuLateral(*this);

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("menuLateralScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The list and its layout have to exist before the reaction is created, because montar() fills
    // them.
    lista_ = new QWidget;
    lista_->setObjectName(QStringLiteral("menuLateralLista"));
    lista_->setStyleSheet(QStringLiteral("#menuLateralLista { background: white; }"));
    listaLayout_ = new QVBoxLayout(lista_);
    listaLayout_->setContentsMargins(0, 0, 0, 0);
    listaLayout_->setSpacing(0);
    scroll->setWidget(lista_);
    col->addWidget(scroll, 1);

    // Rebuilt whenever what an entry shows changes; the groups read for the test are the ones
    // drawn (reading the sale's change state twice doubled the cost on a long sale).
    reacao_ = std::make_unique<Reaction<QString>>(
        [this] {
            QStringList partes;
            // Kept in a member so that montar() draws these same groups without computing them
            // again.
            proximos_ = montarMenuLateral(*c_, ctx_, comandos_);
            for (const auto& g : proximos_) {
                partes << g.titulo << QString::number(g.separadorApos);
                for (const auto& i : g.itens)
                    partes << i.texto << QString::number(i.habilitado) << i.valor << i.chip << QString::number(i.destaque);
            }
            // Joined with a control character so that neighbouring fields do not run together:
            // "ab" and "c" must differ from "a" and "bc".
            return partes.join(QChar(0x1f));
        },
        [this](const QString&) { montar(); });
    // The first drawing. It relies on the reaction having run its first function on creation,
    // which leaves the groups in proximos_.
    montar();
}

// Stopped before the members are destroyed, since both of its functions use this object.
MenuLateralWidget::~MenuLateralWidget() { reacao_.reset(); }

// Null when the command is not on the menu at the moment. The pointer should not be kept, because
// the next montar() replaces the widgets.
QWidget* MenuLateralWidget::entrada(MenuLateralComando comando) const
{
    auto it = entradas_.find(comando);
    return it == entradas_.end() ? nullptr : it->second;
}

void MenuLateralWidget::montar()
{
    // Consumes the groups computed by the reaction. Calling this again without a new computation
    // would draw an empty menu.
    grupos_ = std::move(proximos_);
    proximos_.clear();
    // Emptied before the old widgets go, so that entrada() does not hand out one that is about to
    // be deleted.
    entradas_.clear();
    // takeAt passes the layout item to this code, which has to delete it; the widget inside is not
    // deleted with it. Spacings and the stretch are items without a widget.
    while (QLayoutItem* it = listaLayout_->takeAt(0)) {
        if (QWidget* w = it->widget()) {
            // deleteLater acts only when control returns to the event loop, so the old widget is
            // hidden at once to keep it from showing among the new ones. The delay also allows a
            // rebuild to start from an entry's own event handler.
            w->hide();
            w->deleteLater();
        }
        delete it;
    }
    for (const MenuLateralGrupo& g : grupos_) {
        listaLayout_->addWidget(divisorMenuLateral());
        listaLayout_->addSpacing(8);
        auto* titulo = new QLabel(g.titulo);
        titulo->setObjectName(QStringLiteral("grupo ") + g.titulo);
        titulo->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 600;"));
        titulo->setContentsMargins(12, 0, 12, 4);
        listaLayout_->addWidget(titulo);
        int n = 0;
        for (const MenuLateralItem& item : g.itens) {
            // n is the index of the entry about to be added, so the line comes before it. A
            // separadorApos of -1 is not reached.
            if (n == g.separadorApos) {
                listaLayout_->addSpacing(4);
                listaLayout_->addWidget(divisorMenuLateral());
                listaLayout_->addSpacing(4);
            }
            ++n;
            // Both handlers check this pointer, because the menu may be gone by the time they run.
            QPointer<MenuLateralWidget> self(this);
            const MenuLateralComando k = item.comando;
            auto* e = new EntradaMenuLateral(item, ctx_.corDestaque, [self, k] {
                if (!self) return;
                // Looked up at the moment of the tap; the handler captures the command alone and
                // not the function.
                auto it = self->acoes_.find(k);
                if (it == self->acoes_.end() || !it->second) return;
                // The action runs detached: the entry does not wait for it, and its result does
                // not come back to the menu.
                detach(it->second());
            }, [self](QPoint p) {
                // Called on the press, or with the entry's centre when a key is used, and in both
                // cases before the action.
                if (self) self->tapPosition_ = p;
            });
            entradas_[k] = e;
            listaLayout_->addWidget(e);
        }
        listaLayout_->addSpacing(8);
    }
    // Takes the remaining height so that a short menu stays at the top instead of spreading out.
    listaLayout_->addStretch(1);
}
