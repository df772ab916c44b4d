/*
 * Builds the sale summary page on a hand-made sale and checks its menu, drawer, cards, dialogs and
 * item list at a wide and a tall window size. The controller gets no services and the page is told
 * not to load, so what is shown comes from the values a test puts in the controller. A test fills
 * the controller first, then creates the page with pagina(). Later changes go through the
 * controller too, followed by settle() so the widgets catch up before they are checked.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include "component_test.h"
#include "modules/pdv/components/menu_lateral_resumo_venda.h"
#include "modules/pdv/components/step_nfe.h"
#include "modules/pdv/pages/pdv_listagem/pdv_venda_resumo/pdv_venda_resumo_page.h"
#include "modules/dashboard/components/expansion_tile_default.h"
#include "shared/exceptions/shared_exceptions.h"

using A = ItemMenuResumoVenda::Acao;
using S = EnumSituacaoNotaFiscal;

namespace {

// The id comes from the number, so notes 12 and 3 in one test are told apart. The key is the same
// for each: 44 digits, which the page shows as eleven groups of four.
NotaFiscalDto notaResumo(EnumModelo modelo, S situacao, int numero)
{
    NotaFiscalDto n;
    n.base.id = QStringLiteral("nota-") + QString::number(numero);
    n.modelo = modelo;
    n.situacao = situacao;
    n.numero = numero;
    n.serie = 1;
    n.chaveAcesso = QStringLiteral("35261211222333000181650010000000121000000127");
    return n;
}

// The amounts agree with each other: 30 gross less a discount of 5 is 25, and 30 paid leaves 5 of
// change. The discount belongs to the sale, so the item itself stays at 30 net. Keep discount and
// change above zero, since the totals card is expected to show a row for both.
VendaDto vendaResumo()
{
    VendaDto v;
    v.base.id = QStringLiteral("v-1");
    v.codigoDispositivo = 1;
    v.codigoVenda = 57;
    v.idDispositivo = QStringLiteral("d1");
    v.valorTotalBrutoItens = 30;
    v.valorTotalLiquidoItens = 25;
    v.descontoReais = 5;
    v.valorTotalLiquido = 25;
    v.valorTotal = 25;
    v.valorPago = 30;
    v.valorTroco = 5;
    v.podeSerImpressa = true;
    v.podeSerCompartilhada = true;
    v.observacao = QStringLiteral("Entregar no balcão");
    VendaClienteDto c;
    c.nomeCliente = QStringLiteral("Maria Cliente");
    c.cpfCliente = QStringLiteral("123.456.789-09");
    v.cliente = c;
    VendaItemDto i;
    i.base.id = QStringLiteral("i1");
    i.idProduto = QStringLiteral("p1");
    i.descricao = QStringLiteral("Pizza grande");
    i.unidade = QStringLiteral("UN");
    i.qtd = 1;
    i.valorUnitario = 30;
    i.valorTotalBruto = 30;
    i.valorTotalLiquido = 30;
    v.vendaItens = {i};
    VendaFormaPagamentoDto p;
    p.base.id = QStringLiteral("fp1");
    p.formaPagamento = EnumFormaPagamento::dinheiro;
    p.valor = 30;
    v.pagamento.formasPagamento = {p};
    return v;
}

}  // namespace

class PdvVendaResumoPageTest : public ComponentTest {
protected:
    void SetUp() override
    {
        ComponentTest::SetUp();
        controller = std::make_shared<PdvVendaResumoController>(PdvVendaResumoController::Servicos{});
        NfeConfigDto c;
        c.nfcHabilitada = true;
        controller->nfeConfigDto = c;
        controller->venda = vendaResumo();
    }
    // Shows a page of the given size as a child of host, which owns it unless the test deletes it
    // first. An empty podeExibirMenu leaves the menu's place to the window's shape. Loading on
    // show is off because the controller has no services to load from.
    PdvVendaResumoPage* pagina(std::optional<bool> podeExibirMenu, QSize tamanho)
    {
        PdvVendaResumoPage::Ambiente a;
        a.podeExibirMenu = podeExibirMenu;
        a.carregarAoMostrar = false;
        auto* p = new PdvVendaResumoPage(controller, a, &host);
        host.resize(tamanho);
        p->resize(tamanho);
        p->show();
        settle();
        return p;
    }
    std::shared_ptr<PdvVendaResumoController> controller;
};

// Where the menu goes, by the route's flag and the window's shape.
TEST_F(PdvVendaResumoPageTest, PosicaoDoMenu)
{
    // A set flag wins over the shape: true keeps the panel even in the tall window, where the
    // drawer is there as well, and false removes both even in the wide one. Without a flag, the
    // wide window gets the panel and the tall one the drawer.
    const struct {
        std::optional<bool> flag;
        QSize tamanho;
        bool painel, drawer;
    } casos[] = {
        {true, {400, 480}, true, true},
        {false, {1280, 720}, false, false},
        {std::nullopt, {1280, 720}, true, false},
        {std::nullopt, {400, 480}, false, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.tamanho.width());
        PdvVendaResumoPage* p = pagina(c.flag, c.tamanho);
        EXPECT_EQ(p->menuLateral()->isVisible(), c.painel);
        EXPECT_EQ(p->temDrawer(), c.drawer);
        // The button exists in each case; only its visibility follows the drawer.
        EXPECT_EQ(p->findChild<QToolButton*>(QStringLiteral("btn abrir menu"))->isVisible(), c.drawer);
        // Panel and drawer show the same kind of menu, but only the drawer's has a close button.
        EXPECT_FALSE(p->menuLateral()->botaoFechar());
        if (c.drawer) {
            p->abrirDrawer();
            EXPECT_TRUE(p->drawer()->isVisible());
            ASSERT_TRUE(p->drawer()->botaoFechar());
            p->drawer()->botaoFechar()->click();
            EXPECT_FALSE(p->drawer()->isVisible());
        }
        // Device code 1 padded to three digits, then sale code 57.
        EXPECT_EQ(p->titulo()->text(), QStringLiteral("Negociação Nº 001.57"));
        // The separate scrolling column for items depends on the shape alone, not on the menu
        // flag.
        EXPECT_EQ(p->findChild<QScrollArea*>(QStringLiteral("coluna itens")) != nullptr, c.tamanho.width() > c.tamanho.height());
        // Removed before the next case, so that pages do not pile up on host.
        delete p;
    }
}

// Cancelling the substitute in the store flips its entries at once; a cancelled sale shows its
// badge with "Excluir" disabled.
TEST_F(PdvVendaResumoPageTest, EntradasSeguemOStore)
{
    controller->notaFiscal = notaResumo(EnumModelo::NFCe, S::autorizada, 12);
    controller->setNFe(notaResumo(EnumModelo::NFe, S::autorizada, 3));
    PdvVendaResumoPage* p = pagina(std::nullopt, {1280, 720});
    MenuLateraResumoVendaSelecionadaWidget* m = p->menuLateral();
    // botao gives null for an entry the menu does not have, so presence is asserted before the
    // state is read.
    ASSERT_TRUE(m->botao(A::cancelarSubstituta));
    EXPECT_TRUE(m->botao(A::cancelarSubstituta)->isEnabled());
    EXPECT_FALSE(m->botao(A::emitirSubstituta)->isEnabled());
    // Absent altogether, unlike the entries that are present but disabled.
    EXPECT_FALSE(m->botao(A::danfeNotaFiscal));
    EXPECT_EQ(m->botao(A::emitirNotaFiscal)->text(), QStringLiteral("Emitir NFC-e"));
    EXPECT_FALSE(m->botao(A::emitirNotaFiscal)->isEnabled());

    // The same note number with a new situation. The menu pointer m is kept from before, so the
    // change has to show in the existing menu, not in a rebuilt page.
    controller->setNFe(notaResumo(EnumModelo::NFe, S::cancelada, 3));
    settle();
    EXPECT_FALSE(m->botao(A::cancelarSubstituta)->isEnabled());
    EXPECT_TRUE(m->botao(A::emitirSubstituta)->isEnabled());

    controller->venda.modify([](VendaDto& v) { v.vendaCancelada = true; });
    settle();
    EXPECT_TRUE(p->findChild<QLabel*>(QStringLiteral("badge cancelada")));
    EXPECT_FALSE(m->botao(A::excluir)->isEnabled());
    shot(p, QStringLiteral("resumo_cancelada_1280"));
}

// The cards: the note's key in groups of four behind its tile, the batch badge, the totals' rows.
TEST_F(PdvVendaResumoPageTest, CartoesDaVenda)
{
    controller->notaFiscal = notaResumo(EnumModelo::NFCe, S::autorizada, 12);
    NotaFiscalDto lote = notaResumo(EnumModelo::NFe, S::loteEmProcessamento, 3);
    controller->setNFe(lote);
    PdvVendaResumoPage* p = pagina(std::nullopt, {400, 480});
    auto* nota = p->findChild<ExpansionTileDefault*>(QStringLiteral("card nota"));
    ASSERT_TRUE(nota);
    // The tile starts closed, yet the key's label can already be found inside it.
    EXPECT_FALSE(nota->isExpanded());
    auto* chave = nota->findChild<QLabel*>(QStringLiteral("chave acesso"));
    EXPECT_EQ(chave->text(), QStringLiteral("3526 1211 2223 3300 0181 6500 1000 0000 1210 0000 0127"));
    EXPECT_TRUE(chave->textInteractionFlags() & Qt::TextSelectableByMouse);
    // Opens the tile by keyboard: the header has to accept the focus and react to Space.
    nota->header()->setFocus();
    QTest::keyClick(nota->header(), Qt::Key_Space);
    EXPECT_TRUE(nota->isExpanded());
    auto* badge = p->findChild<QLabel*>(QStringLiteral("badge lote em processamento"));
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge->toolTip(), QStringLiteral("Use a opção \"Consultar Lote NF-e\" no menu lateral."));
    auto* totais = p->findChild<ExpansionTileDefault*>(QStringLiteral("card totais"));
    ASSERT_TRUE(totais);
    QStringList linhas;
    QWidget* corpoTotais = totais->findChild<QWidget*>(QStringLiteral("linhas totais"));
    ASSERT_TRUE(corpoTotais);
    // Counts only direct children that have a name: labels nested inside a row and unnamed helper
    // widgets stay out of the list.
    for (QWidget* w : corpoTotais->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!w->objectName().isEmpty()) linhas << w->objectName();
    // Children come in the order they were added, so this checks the sequence of the rows as well
    // as their presence.
    EXPECT_EQ(linhas, (QStringList{QStringLiteral("Valor itens:"), QStringLiteral("Desconto venda:"), QStringLiteral("Valor venda:"),
                                   QStringLiteral("forma pagamento"), QStringLiteral("Total pago:"), QStringLiteral("Troco:")}));
    totais->setExpanded(true);
    settle();
    shot(p, QStringLiteral("resumo_lote_400"));
    p->abrirDrawer();
    settle();
    shot(p, QStringLiteral("resumo_drawer_400"));
    // By keyboard: the drawer's entries take the focus in their order.
    QWidget* foco = QApplication::focusWidget();
    ASSERT_TRUE(foco);
    EXPECT_TRUE(p->drawer()->isAncestorOf(foco));
}

// The dialogs the NF-e flow shows, looked at.
TEST_F(PdvVendaResumoPageTest, DialogosDaNFe)
{
    PdvVendaResumoPage* p = pagina(std::nullopt, {1280, 720});
    // A copy, so the registration and address added here do not reach the controller's sale.
    VendaClienteDto c = *controller->venda.peek().cliente;
    c.inscricaoEstadualCliente = QStringLiteral("110.042.490.114");
    EnderecoDto e;
    e.logradouro = QStringLiteral("Avenida Paulista");
    e.numero = QStringLiteral("1000");
    e.bairro = QStringLiteral("Bela Vista");
    c.endereco = e;
    const QStringList linhas = PdvVendaResumoPage::linhasClienteInformado(c);
    EXPECT_EQ(linhas.first(), QStringLiteral("Nome: Maria Cliente"));
    EXPECT_EQ(linhas.at(1), QStringLiteral("CPF: 123.456.789-09"));
    EXPECT_EQ(linhas.at(2), QStringLiteral("IE: 110.042.490.114"));
    // Only the start is checked, as the rest is put together from several address fields.
    EXPECT_TRUE(linhas.at(3).startsWith(QStringLiteral("Endereço: ")));
    // The task stays open until a button is pressed, so it is started here and not waited for; its
    // value is read only after the click has finished it.
    auto escolha = startTask(p->clienteInformado(c));
    settle();
    shot(p, QStringLiteral("resumo_cliente_informado"));
    QAbstractButton* continuar = findIn(top(), QStringLiteral("CONTINUAR"));
    ASSERT_TRUE(continuar);
    continuar->click();
    ASSERT_TRUE(waitUntil([&] { return escolha->done; }));
    EXPECT_EQ(*escolha->value, IPdvVendaResumoUi::Escolha::continuar);

    // The co_return after the throw is never reached but makes the lambda a coroutine. Without it
    // the exception would leave the call itself instead of travelling inside the task that the
    // step awaits.
    StepNFe::Emissao falha = [](StepStore&, bool) -> QCoro::Task<void> {
        throw VendaClienteNotaFiscalException(QStringLiteral("Nenhum cliente informado."));
        co_return;
    };
    // Shared with the stepper, so the test can still read the step's state while the dialog is
    // open.
    auto passo = std::make_shared<StepNFe>(falha, []() -> QCoro::Task<void> { co_return; });
    auto stepper = startTask(p->stepper({passo}));
    // The failure ends up as the step's error state; the stepper's own task goes on until the
    // dialog is closed.
    ASSERT_TRUE(waitUntil([&] { return passo->statusError(); }));
    settle();
    // A missing client is something the user can correct, so editing the client is the single
    // option offered.
    EXPECT_EQ(passo->opcoes(), std::vector<StepNFe::Opcao>{StepNFe::Opcao::editarCliente});
    shot(p, QStringLiteral("resumo_stepper_nfe"));
    QAbstractButton* voltar = findIn(top(), QStringLiteral("VOLTAR"));
    if (!voltar)
        for (QAbstractButton* b : top()->findChildren<QAbstractButton*>())
            if (b->text() == QStringLiteral("VOLTAR")) voltar = b;
    ASSERT_TRUE(voltar);
    voltar->click();
    EXPECT_TRUE(waitUntil([&] { return stepper->done; }));
}

// A long sale draws its item lines a screenful at a time; scrolling to the end draws the rest.
TEST_F(PdvVendaResumoPageTest, ItensLongosDesenhadosAoRolar)
{
    VendaDto v = vendaResumo();
    const VendaItemDto modelo = v.vendaItens.front();
    v.vendaItens.clear();
    for (int k = 0; k < 70; ++k) {
        VendaItemDto i = modelo;
        // Each copy gets its own id, i0 to i69, so that the 70 lines count as different items.
        i.base.id = QStringLiteral("i%1").arg(k);
        v.vendaItens.append(i);
    }
    controller->venda = v;
    PdvVendaResumoPage* p = pagina(std::nullopt, {1280, 720});
    auto* area = p->findChild<QScrollArea*>(QStringLiteral("coluna itens"));
    ASSERT_TRUE(area);
    // Searches again on each call, since the number of line widgets grows while scrolling.
    auto linhas = [&] { return area->findChildren<QWidget*>(QStringLiteral("item resumo")).size(); };
    // The first batch, before any scrolling.
    EXPECT_EQ(linhas(), 30);
    // New lines lengthen the area and move its maximum, so one jump to the end may not be enough.
    // If each jump added 30 like the first batch, two would do: 60, then 70. The limit of 5 makes
    // a list that stops growing fail the check below instead of looping forever.
    for (int i = 0; i < 5 && linhas() < 70; ++i) {
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        settle();
    }
    EXPECT_EQ(linhas(), 70);
}
