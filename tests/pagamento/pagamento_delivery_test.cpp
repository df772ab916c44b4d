/*
 * Drives the delivery payment page as an operator would, tapping its options and pressing F9, and
 * checks what reaches the order and the host. PagamentoDelivery puts the page on a fake host that
 * records registrations, returns to the desk and openings of the payment; DeliveryNaRota runs the
 * same page over the real router with the host's defaults on. LeituraLocal tests the database
 * reads and the cloud version check without a page. The page reacts through the event loop, so
 * actions are followed by settle() or waitUntil() before state is read.
 */
#include <QLineEdit>
#include <QListView>
#include <QTest>

#include "app_module.h"
#include "app_widget.h"
#include "db_test.h"
#include "root_view.h"
#include "shared/analytics/coleta_erros.h"
#include "shared/module/router.h"
#include "modules/integracoes/delivery/submodules/taxa/pages/taxa_delivery_busca_page.h"
#include "modules/integracoes/delivery/submodules/taxa/repositories/taxa_delivery_repository_local.h"
#include "modules/integracoes/delivery/submodules/taxa/services/taxa_delivery_service.h"
#include "modules/ordem_pagamento/repositories/ordem_pagamento_config_pos_repository_local.h"
#include "modules/pdv/pagamento/pdv_pagamento_delivery_page.h"
#include "modules/pdv/submodules/venda/stores/venda_delivery_store.h"
#include "modules/produto/pages/numero_form_field.h"
#include "pagamento_test_support.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/form/form_fields.h"
#include "shared/components/widgets/button_widget.h"

using namespace pagamento_test;
using Status = EnumDeliveryPedidoStatus;
using Tipo = EnumDeliveryTipoEntrega;
using Momento = EnumDeliveryMomentoCobranca;
using Metodo = EnumDeliveryFormaPagamentoEntrega;

namespace {

// The phone, street and number are repeated as expected texts in
// CustomerGroupSelectsShowsAndClears ("Rua das Flores, 12"), so they change together. Only the
// name varies, which lets a test tell a picked customer from the usual one.
std::shared_ptr<VendaClienteStore> clienteComEndereco(const QString& nome = QStringLiteral("Maria Souza"))
{
    auto c = std::make_shared<VendaClienteStore>(std::nullopt, nome);
    c->fone.setValue(QStringLiteral("(44) 99999-0000"));
    auto e = std::make_shared<EnderecoStore>();
    EnderecoDto dto;
    dto.logradouro = QStringLiteral("Rua das Flores");
    dto.numero = QStringLiteral("12");
    dto.cep = QStringLiteral("87000-000");
    e->fromDto(dto);
    c->endereco.setValue(e);
    return c;
}

// Returns the first match that would show if raiz were shown, so a widget inside a hidden group
// counts as absent and a hidden twin of the same name is passed over. raiz must not be null.
template <typename W = QWidget>
W* visivel(QWidget* raiz, const QString& nome)
{
    for (auto* w : raiz->findChildren<W*>(nome))
        if (w->isVisibleTo(raiz)) return w;
    return nullptr;
}

}  // namespace

// Starts from an open delivery order for one pizza at 62,50, with no customer, type, charge moment
// or fee chosen. SetUp does not open the page: a test first puts the fees it wants into hostFalso
// and then calls abrirDelivery().
class PagamentoDelivery : public PagamentoPageTest {
protected:
    void SetUp() override
    {
        PagamentoPageTest::SetUp();
        VendaStore::Campos c;
        c.tipoVenda = EnumTipoVenda::delivery;
        c.delivery = std::make_shared<VendaDeliveryStore>(Status::aberto, std::nullopt,
                                                          VendaDeliveryStore::Campos{.pagamento = std::make_shared<VendaDeliveryPagamentoStore>(0)});
        hostFalso.setVenda(std::make_shared<VendaStore>(false, 0, std::move(c)));
        venda_test::item(venda(), "pizza", 62.50);
    }
    void TearDown() override
    {
        // The page was built on hostFalso and host, so it goes before the base class takes its
        // turn. Deleting a null pointer does nothing, so a test may have deleted its own page as
        // long as it cleared the member.
        delete delivery;
        delivery = nullptr;
        PagamentoPageTest::TearDown();
    }
    // Makes a new page at each call and overwrites the pointer, so a test that opens several has
    // to delete the one before, as the fee test does between its cases.
    PdvPagamentoDeliveryPage* abrirDelivery()
    {
        delivery = new PdvPagamentoDeliveryPage(hostFalso, &host);
        delivery->resize(host.size());
        delivery->show();
        settle();
        delivery->setFocus();
        return delivery;
    }
    // The whole page, taller than the counter's window, so that every group is in the picture.
    void foto(const QString& nome)
    {
        host.resize(1024, 1150);
        delivery->resize(host.size());
        settle();
        shot(delivery, nome);
        // Host and page both return to the counter's size, so the steps after a picture do not run
        // in the taller layout.
        host.resize(1024, 680);
        delivery->resize(host.size());
        settle();
    }
    // d() and p() dereference without asking, which holds because SetUp gives the sale a delivery
    // part and that part a payment.
    VendaDeliveryStore& d() { return *venda().delivery(); }
    VendaDeliveryPagamentoStore& p() { return *d().pagamento(); }
    // Options are found by object name, "opcao " followed by the caption. When the button is
    // missing, ASSERT_NE leaves only this helper: the failure is recorded and the calling test
    // goes on with its next line.
    void tocar(const QString& opcao)
    {
        settle();  // widgets added to a shown group appear on the next turn of the event loop
        auto* b = visivel<QPushButton>(delivery, QStringLiteral("opcao ") + opcao);
        ASSERT_NE(b, nullptr) << opcao.toStdString();
        b->click();
        settle();
    }
    // Finds the group whether or not it is shown, so a test that cares about visibility asks
    // visivel() instead.
    QStringList grupo(const char* nome) { return textos(delivery->findChild<QWidget*>(QString::fromLatin1(nome))); }
    void f9()
    {
        tecla(ModalRoute::top() ? foco() : static_cast<QWidget*>(delivery), Qt::Key_F9);
        settle();
    }
    // The error dialog's text, then closes it.
    QString erro()
    {
        // With no dialog within half a second the answer is empty, and a caller looking for a
        // message in it fails. Dismissing the dialog matters for the next step too, because f9()
        // aims at the focus instead of the page while a modal is open.
        if (!waitUntil([] { return ModalRoute::top() != nullptr; }, 500)) return QString();
        const QString t = textos(ModalRoute::top()).join(QLatin1Char('|'));
        ModalRoute::top()->dismiss();
        settle();
        return t;
    }
    // Gives the order its customer, type and charge moment, and leaves the method and the fee to
    // the test. The type is tapped before the moment because the second caption depends on it:
    // "Cobrar na " is completed with the controller's word for the type, giving "Cobrar na
    // entrega" or "Cobrar na retirada".
    void pronto(Tipo tipo, Momento momento)
    {
        venda().setCliente(clienteComEndereco());
        tocar(tipo == Tipo::entregaNoEndereco ? QStringLiteral("Entrega") : QStringLiteral("Retirada"));
        tocar(momento == Momento::cobrancaAntecipada ? QStringLiteral("Cobrar antecipado")
                                                     : QStringLiteral("Cobrar na ") + delivery->controller().textoTipo());
    }

    PdvPagamentoDeliveryPage* delivery = nullptr;
};

// The checks of registering, in their order: each case lacks the first datum it names.
TEST_F(PagamentoDelivery, RegisteringAsksForTheFirstMissingDatum)
{
    // Two fees, because a single one would be taken by "Entrega" itself and the last case would
    // have nothing to ask for.
    hostFalso.taxas = {{{QStringLiteral("t1")}, QStringLiteral("Centro"), 5}, {{QStringLiteral("t2")}, QStringLiteral("Bairros"), 9}};
    abrirDelivery();
    struct Caso {
        std::function<void()> passo;
        QString mensagem;
    };
    // The cases build on one another: each step adds one datum to what the earlier ones left, and
    // F9 must then ask for the next. The order of the list is therefore part of the test. The
    // customer named with two spaces shows that a blank name counts as no customer.
    const std::vector<Caso> casos = {
        {[] {}, QStringLiteral("Informe o tipo de entrega.")},
        {[&] { tocar(QStringLiteral("Entrega")); }, QStringLiteral("Informe o cliente.")},
        {[&] { venda().setCliente(std::make_shared<VendaClienteStore>(std::nullopt, QStringLiteral("  "))); },
         QStringLiteral("Informe o cliente.")},
        {[&] { venda().setCliente(clienteComEndereco()); }, QStringLiteral("Informe o momento da cobrança.")},
        {[&] { tocar(QStringLiteral("Cobrar na entrega")); }, QStringLiteral("Informe o método de pagamento na Entrega.")},
        {[&] { tocar(QStringLiteral("Dinheiro")); }, QStringLiteral("Informe a taxa de entrega")},
    };
    for (const auto& c : casos) {
        c.passo();
        f9();
        EXPECT_TRUE(erro().contains(c.mensagem)) << c.mensagem.toStdString();
    }
    // Six presses of F9 and no registration: a missing datum stops the page before the sale is
    // saved.
    EXPECT_TRUE(hostFalso.finalizacoes.empty());
    EXPECT_EQ(p().troco(), 0);
}

// Registering charged on delivery in cash: the change typed in cents is written, the order is
// saved unfinished, handed to the desk and the operator goes back there.
TEST_F(PagamentoDelivery, ChargedOnDeliveryInCashStoresTheChangeAndGoesToTheDesk)
{
    abrirDelivery();
    pronto(Tipo::entregaNoEndereco, Momento::cobrancaNaEntrega);
    tocar(QStringLiteral("Dinheiro"));
    ASSERT_TRUE(delivery->campoTroco()->isVisibleTo(delivery));
    EXPECT_TRUE(grupo("grupoFormaPagamento").join(u'|').contains(
        QStringLiteral("O valor total do pedido é de ") + DoubleExtension::money(62.50)));
    QLineEdit* troco = delivery->campoTroco()->edit();
    EXPECT_EQ(troco->text(), QStringLiteral("0,00"));
    troco->setFocus();
    // Digits enter from the right as cents and the letter is dropped, so 5, 0, 0, 0 make 5000
    // cents, shown as "50,00".
    QTest::keyClicks(troco, QStringLiteral("5a000"));
    EXPECT_EQ(troco->text(), QStringLiteral("50,00"));
    EXPECT_EQ(p().troco(), 0);  // written only when registering
    foto(QStringLiteral("delivery_dinheiro"));

    // The sale is kept here to compare it with the one handed to the desk. ultima is filled
    // beforehand so that finding it null at the end proves that registering cleared it.
    auto salvo = hostFalso.venda();
    hostFalso.ultima = salvo;
    f9();  // from the change field: F9 reaches the page
    ASSERT_TRUE(waitUntil([&] { return hostFalso.voltasAoDelivery == 1; }));
    EXPECT_DOUBLE_EQ(p().troco(), 50.0);
    EXPECT_EQ(hostFalso.finalizacoes, std::vector<bool>{false});
    ASSERT_EQ(hostFalso.pedidosNoDelivery.size(), 1u);
    EXPECT_EQ(hostFalso.pedidosNoDelivery[0], salvo);
    EXPECT_EQ(hostFalso.ultima, nullptr);
    EXPECT_EQ(hostFalso.pagamentosDiretos, 0);
}

// Makes three registrations on one page, each starting from what the one before left: a change
// above the limit is stopped by its field, a card order is refused by the host, and a cash order
// goes through.
TEST_F(PagamentoDelivery, ChangeAndBrandFollowTheMethodAndTheMaximum)
{
    abrirDelivery();
    pronto(Tipo::entregaNoEndereco, Momento::cobrancaNaEntrega);
    tocar(QStringLiteral("Dinheiro"));
    // Above 999.999.999.999: the field's message, nothing written, nothing saved.
    delivery->campoTroco()->edit()->setFocus();
    QTest::keyClicks(delivery->campoTroco()->edit(), QStringLiteral("99999999999999"));
    f9();
    EXPECT_TRUE(waitUntil([&] { return delivery->campoTroco()->errorText().has_value(); }, 500));
    EXPECT_TRUE(delivery->campoTroco()->errorText()->startsWith(QStringLiteral("O valor máximo é 999.999.999.999")));
    EXPECT_TRUE(hostFalso.finalizacoes.empty());
    EXPECT_EQ(p().troco(), 0);

    // A blank change stores 0; the card brand typed under "Cartão" is stored with the card.
    delivery->campoTroco()->edit()->clear();
    tocar(QStringLiteral("Cartão"));
    EXPECT_FALSE(delivery->campoTroco()->isVisibleTo(delivery));
    ASSERT_TRUE(delivery->campoBandeira()->isVisibleTo(delivery));
    QTest::keyClicks(delivery->campoBandeira()->edit(), QStringLiteral("Elo"));
    hostFalso.finalizarResponde = false;  // the sale controller refuses: the page stays
    f9();
    ASSERT_TRUE(waitUntil([&] { return hostFalso.finalizacoes.size() == 1; }));
    // The brand is stored although the host refused: a refusal keeps the page open but does not
    // take back what registering had written.
    EXPECT_EQ(p().bandeiraCartao(), QStringLiteral("Elo"));
    EXPECT_EQ(p().troco(), 0);
    EXPECT_EQ(hostFalso.voltasAoDelivery, 0);
    EXPECT_TRUE(hostFalso.pedidosNoDelivery.empty());

    // Switching the method keeps what is stored; a cash registration with the field blank stores 0.
    tocar(QStringLiteral("Dinheiro"));
    hostFalso.finalizarResponde = true;
    // Puts 80 into the store without touching the field, so the 0 expected below can only come
    // from the blank field being written on registration.
    p().setTroco(80);
    f9();
    ASSERT_TRUE(waitUntil([&] { return hostFalso.voltasAoDelivery == 1; }));
    EXPECT_EQ(p().troco(), 0);
    EXPECT_EQ(p().bandeiraCartao(), QStringLiteral("Elo"));
}

// A fee list of n: with one fee "Entrega" takes it and it cannot be cleared; with two or more
// the fee is required and can be cleared; with none no fee is asked for.
TEST_F(PagamentoDelivery, TheFeeGroupFollowsHowManyFeesExist)
{
    // textoInicial is what the group shows right after "Entrega" is chosen; obrigatoria says
    // whether its title carries the asterisk and F9 refuses to go on without a fee.
    struct Caso {
        std::vector<TaxaDeliveryDto> taxas;
        QString textoInicial;
        bool obrigatoria;
    };
    const TaxaDeliveryDto centro{{QStringLiteral("t1")}, QStringLiteral("Centro"), 5};
    const TaxaDeliveryDto bairros{{QStringLiteral("t2")}, QStringLiteral("Bairros"), 9.5};
    const std::vector<Caso> casos = {
        {{}, QStringLiteral("Nenhuma taxa de entrega informada"), false},
        {{centro}, QStringLiteral("Centro (") + DoubleExtension::money(5) + u')', false},
        {{centro, bairros}, QStringLiteral("Selecione uma taxa de entrega"), true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.taxas.size());
        // All cases share one order and one host, so what the case before left is reset by hand. A
        // fee still set would change the initial text, and a type still set would show the fee
        // group before "Entrega" is tapped.
        hostFalso.taxas = c.taxas;
        hostFalso.voltasAoDelivery = 0;
        d().setTaxaEntrega(nullptr);
        d().setTipoEntrega(std::nullopt);
        abrirDelivery();
        EXPECT_EQ(visivel(delivery, QStringLiteral("grupoTaxaEntrega")), nullptr);  // only for "Entrega"
        pronto(Tipo::entregaNoEndereco, Momento::cobrancaAntecipada);
        const QStringList g = grupo("grupoTaxaEntrega");
        EXPECT_TRUE(g.contains(c.textoInicial)) << g.join(u'|').toStdString();
        EXPECT_EQ(g.contains(QStringLiteral("* Taxa de entrega")), c.obrigatoria);
        // Absent at first in all three cases: with none or two fees nothing is chosen yet, and a
        // fee that is the only one cannot be dropped.
        EXPECT_EQ(visivel(delivery, QStringLiteral("Btn LIMPAR taxa")), nullptr);
        if (c.obrigatoria) {
            f9();
            EXPECT_TRUE(erro().contains(QStringLiteral("Informe a taxa de entrega")));
            // The fee list opens for picking; the second fee comes back from it.
            auto* selecionar = visivel<QPushButton>(delivery->findChild<QWidget*>(QStringLiteral("grupoTaxaEntrega")),
                                                   QStringLiteral("Btn SELECIONAR"));
            ASSERT_NE(selecionar, nullptr);
            hostFalso.taxaEscolhida = std::nullopt;
            selecionar->click();
            ASSERT_TRUE(waitUntil([&] { return hostFalso.selecoesTaxa == 1; }));
            settle();
            EXPECT_EQ(d().taxaEntrega(), nullptr);  // closed without choosing: nothing changes
            hostFalso.taxaEscolhida = bairros;
            selecionar->click();
            ASSERT_TRUE(waitUntil([&] { return d().taxaEntrega() != nullptr; }));
            settle();
            EXPECT_EQ(d().taxaEntrega()->nome(), QStringLiteral("Bairros"));
            EXPECT_NE(visivel(delivery, QStringLiteral("Btn LIMPAR taxa")), nullptr);
        }
        // By now each case has what it needs: no fee to ask for, the single fee taken, or
        // "Bairros" picked from the list. Since the order is charged in advance, F9 leads to the
        // payment.
        f9();
        EXPECT_TRUE(waitUntil([&] { return hostFalso.pagamentosDiretos > 0; }, 500));
        // The next case opens its own page, and TearDown would free only the last one.
        delete delivery;
        delivery = nullptr;
        hostFalso.pagamentosDiretos = 0;
    }
}

// Pick-up and delivery swap the statuses that belong to one type; leaving a fee behind asks first.
TEST_F(PagamentoDelivery, TypeChangesKeepTheStatusConsistent)
{
    hostFalso.taxas = {{{QStringLiteral("t1")}, QStringLiteral("Centro"), 5}};
    abrirDelivery();
    // A pick-up status is set before any type is chosen, so that tapping "Entrega" has something
    // to translate: prontoParaRetirar must become prontoParaEntregar.
    d().setStatus(Status::prontoParaRetirar);
    tocar(QStringLiteral("Entrega"));
    EXPECT_EQ(d().status(), Status::prontoParaEntregar);
    // The single fee was taken along with the type. It is the reason why the tap on "Retirada"
    // below opens a question instead of changing the type at once.
    EXPECT_NE(d().taxaEntrega(), nullptr);
    d().setStatus(Status::saiuParaEntrega);

    // Cancelling the fee removal keeps type, fee and status together.
    tocar(QStringLiteral("Retirada"));
    ASSERT_TRUE(waitUntil([] { return ModalRoute::top() != nullptr; }));
    EXPECT_TRUE(textos(ModalRoute::top()).contains(QStringLiteral("Ao fazer isso o sistema irá remover a taxa de entrega.")));
    ModalRoute::top()->dismiss();
    settle();
    EXPECT_EQ(d().tipoEntrega(), Tipo::entregaNoEndereco);
    EXPECT_EQ(d().status(), Status::saiuParaEntrega);
    EXPECT_NE(d().taxaEntrega(), nullptr);

    // The same tap, confirmed this time. A pick-up has no status for an order that is on its way,
    // so saiuParaEntrega falls back to prontoParaRetirar, the last one a pick-up offers.
    tocar(QStringLiteral("Retirada"));
    ASSERT_TRUE(waitUntil([] { return ModalRoute::top() != nullptr; }));
    auto* confirmar = visivel<QAbstractButton>(ModalRoute::top(), QStringLiteral("btn confirmar"));
    ASSERT_NE(confirmar, nullptr);
    confirmar->click();
    ASSERT_TRUE(waitUntil([&] { return d().tipoEntrega() == Tipo::retiradaNoLocal; }));
    EXPECT_EQ(d().status(), Status::prontoParaRetirar);
    EXPECT_EQ(d().taxaEntrega(), nullptr);

    // The status menu offers the statuses of the type.
    EXPECT_EQ(delivery->controller().opcoesStatus(),
              (std::vector<Status>{Status::aberto, Status::emPreparo, Status::prontoParaRetirar}));
    tocar(QStringLiteral("Entrega"));
    EXPECT_EQ(delivery->controller().opcoesStatus(),
              (std::vector<Status>{Status::aberto, Status::emPreparo, Status::prontoParaEntregar, Status::saiuParaEntrega}));
    visivel<QPushButton>(delivery->findChild<QWidget*>(QStringLiteral("grupoStatus")), QStringLiteral("Btn ALTERAR"))->click();
    ASSERT_TRUE(waitUntil([] { return ModalRoute::top() != nullptr; }));
    auto* emPreparo = visivel<QWidget>(ModalRoute::top(), QStringLiteral("status Em preparo"));
    ASSERT_NE(emPreparo, nullptr);
    settle();
    shot(delivery, QStringLiteral("delivery_status"));
    // The entry was looked up as a plain QWidget, which has no click(), so it gets a mouse event.
    QTest::mouseClick(emPreparo, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return d().status() == Status::emPreparo; }));
    settle();
    EXPECT_TRUE(grupo("grupoStatus").contains(QStringLiteral("Status do pedido: Em preparo")));
}

// A pick-up charged on pick-up needs no method; charged in advance goes to the counter payment.
TEST_F(PagamentoDelivery, PickUpNeedsNoMethodAndAdvanceChargingGoesToPayment)
{
    abrirDelivery();
    // A method and a brand are stored beforehand, as if chosen while the order was still a
    // delivery. A pick-up hides their group, and registering must neither ask for them nor erase
    // them, as the checks after it show.
    p().setFormaPagamentoEntrega(Metodo::pix);
    p().setBandeiraCartao(QStringLiteral("Visa"));
    pronto(Tipo::retiradaNoLocal, Momento::cobrancaNaEntrega);
    EXPECT_TRUE(grupo("grupoMomentoCobranca").contains(QStringLiteral("Cobrar na retirada")));
    EXPECT_EQ(visivel(delivery, QStringLiteral("grupoFormaPagamento")), nullptr);
    foto(QStringLiteral("delivery_retirada"));
    // Holds the first registration open so that the second F9 and the button click both arrive
    // while it is running. Once it is released, exactly one entry in finalizacoes shows that the
    // two were ignored.
    hostFalso.segurarFinalizacao = true;
    f9();
    f9();  // a second F9 while the first registration runs starts nothing
    auto* botao = delivery->findChild<ButtonWidget*>(QStringLiteral("Btn Confirmar pedido"));
    botao->click();
    settle();
    hostFalso.segurarFinalizacao = false;
    ASSERT_TRUE(waitUntil([&] { return hostFalso.voltasAoDelivery == 1; }));
    EXPECT_EQ(hostFalso.finalizacoes.size(), 1u);
    EXPECT_EQ(p().formaPagamentoEntrega(), Metodo::pix);
    EXPECT_EQ(p().bandeiraCartao(), QStringLiteral("Visa"));
    EXPECT_EQ(p().troco(), 0);

    tocar(QStringLiteral("Cobrar antecipado"));
    f9();
    ASSERT_TRUE(waitUntil([&] { return hostFalso.pagamentosDiretos == 1; }));
    // Still the one from the pick-up: charging in advance opens the payment without registering
    // the order.
    EXPECT_EQ(hostFalso.finalizacoes.size(), 1u);
}

// The fake host answers the customer picker with clienteEscolhido. The name differs from the
// helper's default, so the text in the group can only come from the customer picked here.
TEST_F(PagamentoDelivery, CustomerGroupSelectsShowsAndClears)
{
    abrirDelivery();
    EXPECT_TRUE(grupo("grupoCliente").contains(QStringLiteral("Nenhum endereço informado")));
    hostFalso.clienteEscolhido = clienteComEndereco(QStringLiteral("João Lima"));
    visivel<QPushButton>(delivery->findChild<QWidget*>(QStringLiteral("grupoCliente")), QStringLiteral("Btn SELECIONAR"))->click();
    ASSERT_TRUE(waitUntil([&] { return hostFalso.selecoesCliente == 1; }));
    settle();
    const QStringList g = grupo("grupoCliente");
    EXPECT_TRUE(g.contains(QStringLiteral("João Lima")));
    EXPECT_TRUE(g.contains(QStringLiteral("(44) 99999-0000")));
    EXPECT_TRUE(g.join(u'|').contains(QStringLiteral("Rua das Flores, 12")));
    EXPECT_NE(visivel(delivery->findChild<QWidget*>(QStringLiteral("grupoCliente")), QStringLiteral("Btn ALTERAR")), nullptr);
    hostFalso.taxas = {{{QStringLiteral("t1")}, QStringLiteral("Centro"), 5}};
    // The page was opened while the host had no fees, so the controller has to read them again
    // before "Entrega" can take the single one. waitFor keeps the event loop running until that
    // task has ended.
    QCoro::waitFor(delivery->controller().buscarTaxas());
    tocar(QStringLiteral("Entrega"));
    tocar(QStringLiteral("Cobrar na entrega"));
    tocar(QStringLiteral("Cartão"));
    foto(QStringLiteral("delivery_entrega_cartao"));
    visivel<QPushButton>(delivery, QStringLiteral("Btn LIMPAR cliente"))->click();
    settle();
    EXPECT_EQ(venda().cliente(), nullptr);
    EXPECT_TRUE(grupo("grupoCliente").contains(QStringLiteral("Nenhum endereço informado")));
}

// ---- the defaults behind the host ----

class LeituraLocal : public DbTest {};

// The rows go in as b, x, a and x is then marked deleted by a date, not removed. Getting b before
// a shows that the list is not sorted by id, and two results show that the date alone hides a row.
TEST_F(LeituraLocal, ReadsTheFeesNotDeletedInStoredOrder)
{
    db().execute(QStringLiteral("INSERT INTO taxa_delivery (id_taxa_delivery, data_hora_criado, nome, valor) VALUES "
                                "('b', '2026-01-01T00:00:00.000', 'Bairros', 9.5), "
                                "('x', '2026-01-01T00:00:00.000', 'Antiga', 3), "
                                "('a', '2026-01-01T00:00:00.000', 'Centro', 5)"));
    db().execute(QStringLiteral("UPDATE taxa_delivery SET data_hora_deletado = '2026-02-01T00:00:00.000' WHERE id_taxa_delivery = 'x'"));
    const auto taxas = TaxaDeliveryRepositoryLocal().getAll();
    ASSERT_EQ(taxas.size(), 2u);
    EXPECT_EQ(taxas[0].base.id, QStringLiteral("b"));
    EXPECT_EQ(taxas[0].nome, QStringLiteral("Bairros"));
    EXPECT_EQ(taxas[0].valor, 9.5);
    EXPECT_EQ(taxas[1].base.id, QStringLiteral("a"));
    EXPECT_EQ(taxas[1].nome, QStringLiteral("Centro"));
}

// The payment-order apps linked here are the picker's devices for a payment order.
TEST_F(LeituraLocal, ReadsTheLinkedPaymentOrderAppsNotDeleted)
{
    EXPECT_TRUE(OrdemPagamentoConfigPosRepositoryLocal::getAll().empty());
    // The two rows differ in their deletion date: p1 has NULL and is listed, p2 has a date and is
    // left out, so only the device with id_pos 17 remains.
    db().execute(QStringLiteral("INSERT INTO config_ordem_pagamento_pos (id_config_ordem_pagamento_pos, data_hora_criado, "
                                "data_hora_deletado, id_pos, nome, serial) VALUES "
                                "('p1', '2026-01-01T00:00:00.000', NULL, 17, 'Balcão', 'S-17'), "
                                "('p2', '2026-01-01T00:00:00.000', '2026-01-02T00:00:00.000', 18, 'Velho', 'S-18')"));
    const auto apps = OrdemPagamentoConfigPosRepositoryLocal::getAll();
    ASSERT_EQ(apps.size(), 1u);
    EXPECT_EQ(apps[0].idPos, 17);
    EXPECT_EQ(apps[0].nomeDispositivo(), QStringLiteral("Balcão"));
    EXPECT_EQ(apps[0].serialDispositivo(), QStringLiteral("S-17"));
    EXPECT_FALSE(apps[0].ignorado());
}

namespace {
// Turns a refusal into a flag: co_await rethrows what the check threw, the catch sets recusou, and
// the wrapper itself ends normally. The flag is held by reference, so it must outlive the
// coroutine.
QCoro::Task<void> validarCapturando(std::shared_ptr<VendaStore> venda, bool& recusou)
{
    try {
        QCoro::Task<void> validando = VersaoVendaCloud::validar(std::move(venda));
        co_await std::move(validando);
    } catch (...) {
        recusou = true;
    }
}

// Reports the centralised base as on; installing it is the only change between the first check
// below, which skips the validator, and the second, which calls it.
class BaseAtiva : public IBaseCentralizadaContext {
public:
    bool ativada() const override { return true; }
    QString idDispositivo() const override { return QStringLiteral("d1"); }
};
}  // namespace

// Goes through three states in order: a validator with the base off is not called, with the base
// on it is called and its exception gets through, and with the validator removed the check passes
// although the base is still on.
TEST_F(LeituraLocal, TheCloudVersionCheckRunsOnlyWithTheCentralisedBaseOn)
{
    int chamadas = 0;
    VersaoVendaCloud::instalar([&chamadas](std::shared_ptr<VendaStore>) -> QCoro::Task<void> {
        ++chamadas;
        // The co_return after the throw is never reached, but it makes the lambda a coroutine, so
        // the exception travels in the task and surfaces where that is awaited. Without it the
        // throw would leave the call itself.
        throw AppException(QStringLiteral("A venda foi finalizada por outro dispositivo."));
        co_return;
    });
    auto venda = std::make_shared<VendaStore>(false, 0);
    // Nothing here suspends: each check has ended when its task is made.
    bool recusou = false;
    validarCapturando(venda, recusou);
    EXPECT_EQ(chamadas, 0);
    EXPECT_FALSE(recusou);
    BaseCentralizadaContext::install(std::make_shared<BaseAtiva>());
    validarCapturando(venda, recusou);
    EXPECT_EQ(chamadas, 1);
    EXPECT_TRUE(recusou);
    // An empty function removes the validator, and with it the lambda's reference to the local
    // counter, which ends with this test.
    VersaoVendaCloud::instalar({});
    recusou = false;
    validarCapturando(venda, recusou);
    EXPECT_FALSE(recusou);
}

// ---- the defaults over the real router ----

namespace {

// One host for all the route tests, because the page is built by a route factory that cannot see
// the fixture. DeliveryNaRota replaces its contents before and after each test.
HostFalso& hostDaRota()
{
    static HostFalso h;
    return h;
}

QWidget* rotuloDeRota(const char* texto) { return new QLabel(QString::fromLatin1(texto)); }

// Surrounds the real delivery page with labels: one for the counter it is opened from and one for
// the payment it opens, where only the path reached matters.
class EntregaModule : public Module {
public:
    std::vector<ModuleRoute> routes() const override
    {
        return {ModuleRoute::child(QStringLiteral("/"), [](const RouteArgs&) { return rotuloDeRota("caixa"); }),
                ModuleRoute::child(QStringLiteral("pdv_pagamento_delivery"),
                                   [](const RouteArgs& a) -> QWidget* {
                                       // The host receives the router before the page is built on
                                       // it, so its default actions have somewhere to navigate.
                                       hostDaRota().setRouter(a.injector->get<Router>());
                                       return new PdvPagamentoDeliveryPage(hostDaRota());
                                   }),
                ModuleRoute::child(QStringLiteral("pdv_pagamento"), [](const RouteArgs&) { return rotuloDeRota("pagamento"); })};
    }
};

// A label in place of the desk, enough to check that a registered order ends on its path.
class DeskModule : public Module {
public:
    std::vector<ModuleRoute> routes() const override
    {
        return {ModuleRoute::child(QStringLiteral("/"), [](const RouteArgs&) { return rotuloDeRota("desk"); })};
    }
};

// Adds the two test modules to the application's own routes instead of replacing them, since the
// fee list opened at "/configuracoes/taxa_delivery/buscar" is in neither test module.
class RaizEntrega : public AppModule {
public:
    std::vector<ModuleRoute> routes() const override
    {
        auto r = AppModule::routes();
        r.push_back(ModuleRoute::nested(QStringLiteral("/delivery"), [] { return std::make_shared<DeskModule>(); }));
        r.push_back(ModuleRoute::nested(QStringLiteral("/entrega_teste"), [] { return std::make_shared<EntregaModule>(); }));
        return r;
    }
};

}  // namespace

// Starts each test with three entries on the stack: the desk, the counter and, on top, the
// delivery page with a customer and one pizza at 40. Type and charge moment are left for the test
// to tap.
class DeliveryNaRota : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // Sends what the error collection posts to the local machine for as long as a test runs,
        // and is set before the view starts.
        qputenv("COLETA_DADOS_API_URL", "http://127.0.0.1:9/");
        HostFalso& h = hostDaRota();
        // Only the contents are replaced; the object stays the same, so counts, fees and the sale
        // of an earlier test are gone. padroes then switches on the defaults that these tests
        // exercise.
        h = HostFalso();
        h.padroes = true;
        VendaStore::Campos c;
        c.tipoVenda = EnumTipoVenda::delivery;
        c.delivery = std::make_shared<VendaDeliveryStore>(Status::aberto, std::nullopt,
                                                          VendaDeliveryStore::Campos{.pagamento = std::make_shared<VendaDeliveryPagamentoStore>(0)});
        h.setVenda(std::make_shared<VendaStore>(false, 0, std::move(c)));
        venda_test::item(*h.venda(), "pizza", 40);
        h.venda()->setCliente(clienteComEndereco());
        view.start(std::make_shared<RaizEntrega>(), QSize(1100, 800));
        router().navigate(QStringLiteral("/delivery/"));
        // The pushes are detached rather than awaited, and the wait below looks for the delivery
        // page instead. Its result is not checked here, which is why the tests begin by asserting
        // that page() is not null.
        detach(empurrar(QStringLiteral("/entrega_teste/")));
        detach(empurrar(QStringLiteral("/entrega_teste/pdv_pagamento_delivery")));
        waitUntil([&] { return page() != nullptr; });
    }
    void TearDown() override
    {
        // Reports still on their way are waited for while the local address is in force; only then
        // is the variable removed.
        ColetaErros::aguardarEnvios();
        qunsetenv("COLETA_DADOS_API_URL");
        // The view stops before the host is reset, because the page inside it was built on that
        // host.
        view.stop();
        hostDaRota() = HostFalso();
        DbTest::TearDown();
    }
    // Drops the value that push() yields, so the result fits detach(). The path is taken by value
    // and therefore lives in the coroutine for as long as the push is pending.
    static QCoro::Task<void> empurrar(QString rota)
    {
        QCoro::Task<QVariant> aberta = AppWidget::instance()->router().push(rota);
        co_await std::move(aberta);
    }
    Router& router() { return view.router(); }
    // Null while any other page is current, such as the fee list or the payment label, so waiting
    // for a non-null result is how a test waits for the way back.
    PdvPagamentoDeliveryPage* page() { return qobject_cast<PdvPagamentoDeliveryPage*>(router().currentPage()); }
    void tocar(const QString& opcao)
    {
        settle();
        auto* b = visivel<QPushButton>(page(), QStringLiteral("opcao ") + opcao);
        ASSERT_NE(b, nullptr);
        b->click();
        settle();
    }
    RootView view;
};

// Charged on delivery: saved, then back through the stack to the desk.
TEST_F(DeliveryNaRota, ChargedOnDeliveryGoesBackToTheDesk)
{
    ASSERT_NE(page(), nullptr);
    tocar(QStringLiteral("Retirada"));
    tocar(QStringLiteral("Cobrar na retirada"));
    tecla(page(), Qt::Key_F9);
    ASSERT_TRUE(waitUntil([&] { return router().currentPath() == QStringLiteral("/delivery/"); }));
    EXPECT_EQ(hostDaRota().finalizacoes, std::vector<bool>{false});
    // The desk alone remains: the delivery page and the counter under it were both taken off, and
    // no second desk was put on top of them.
    EXPECT_EQ(router().stackPaths(), QStringList{QStringLiteral("/delivery/")});
}

// "SELECIONAR" opens the fee list over the root view; closed without a choice nothing changes,
// Enter on a found fee makes it the order's fee.
TEST_F(DeliveryNaRota, TheFeeButtonOpensTheFeeListAndItsChoiceBecomesTheOrdersFee)
{
    // The fees are saved through the real service so that the list page finds them in the
    // database, and the saved copies go to the host for the delivery page. There are two of them
    // because a single fee would be taken without opening the list.
    TaxaDeliveryService taxas(std::make_shared<TaxaDeliveryRepositoryLocal>(), nullptr);
    for (auto [nome, valor] : {std::pair{"Zona Sul", 8.0}, std::pair{"Área Norte", 5.5}}) {
        TaxaDeliveryDto t{{}, QString::fromUtf8(nome), valor};
        hostDaRota().taxas.push_back(taxas.saveOrUpdate(t));
    }
    ASSERT_NE(page(), nullptr);
    tocar(QStringLiteral("Entrega"));
    auto selecionar = [&] {
        settle();
        auto* b = visivel<QPushButton>(page()->findChild<QWidget*>(QStringLiteral("grupoTaxaEntrega")), QStringLiteral("Btn SELECIONAR"));
        ASSERT_NE(b, nullptr);
        b->click();
    };
    // Stays null until the fee list is the current page and shows rows, so waiting on it covers
    // both the navigation and the loading.
    auto lista = [&]() -> TaxaDeliveryBuscaPage* {
        auto* l = dynamic_cast<TaxaDeliveryBuscaPage*>(router().currentPage());
        return l && l->bodyState() == QLatin1String("rows") ? l : nullptr;
    };
    selecionar();
    ASSERT_TRUE(waitUntil([&] { return lista() != nullptr; })) << router().currentPath().toStdString();
    EXPECT_EQ(router().currentPath(), QStringLiteral("/configuracoes/taxa_delivery/buscar"));
    // Leaving the list without a value is the same as closing it without a choice.
    router().pop();
    ASSERT_TRUE(waitUntil([&] { return page() != nullptr; }));
    settle();
    EXPECT_EQ(hostDaRota().venda()->delivery()->taxaEntrega(), nullptr);

    selecionar();
    ASSERT_TRUE(waitUntil([&] { return lista() != nullptr; }));
    TaxaDeliveryBuscaPage* l = lista();
    settle();
    QTest::keyClicks(l->searchBar()->field(), QStringLiteral("norte"));
    // The filter has to take effect before the keys are sent, or Enter could pick from the full
    // list. "norte" matches "Área Norte" whatever the case and leaves out "Zona Sul", hence one
    // row.
    ASSERT_TRUE(waitUntil([&] { return l->listView()->model()->rowCount() == 1; }));
    // Down moves from the search field into the list and Return picks the row there.
    tecla(l->searchBar()->field(), Qt::Key_Down);
    tecla(l->listView(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return page() != nullptr && hostDaRota().venda()->delivery()->taxaEntrega() != nullptr; }));
    settle();
    const auto& taxa = hostDaRota().venda()->delivery()->taxaEntrega();
    EXPECT_EQ(taxa->nome(), QStringLiteral("Área Norte"));
    EXPECT_DOUBLE_EQ(taxa->valor(), 5.5);
    EXPECT_TRUE(textos(page()->findChild<QWidget*>(QStringLiteral("grupoTaxaEntrega")))
                    .contains(QStringLiteral("Área Norte (") + DoubleExtension::money(5.5) + u')'));
    view.shot(QStringLiteral("delivery_taxa_escolhida"), QStringLiteral("/tmp"));
}

// Charged now: one cash payment of the total for the counter payment page; leaving it without
// finishing puts the payments back as they were.
TEST_F(DeliveryNaRota, ChargedNowOpensThePaymentWithCashAndLeavingRestoresThePayments)
{
    ASSERT_NE(page(), nullptr);
    // No fee is stored in this test, so "Entrega" asks for none and the total stays at the pizza's
    // 40, the amount expected in the cash payment below.
    tocar(QStringLiteral("Entrega"));
    tocar(QStringLiteral("Cobrar antecipado"));
    tecla(page(), Qt::Key_F9);
    ASSERT_TRUE(waitUntil([&] { return router().currentPath() == QStringLiteral("/entrega_teste/pdv_pagamento"); }));
    auto& v = *hostDaRota().venda();
    ASSERT_EQ(pagamentos(v).size(), 1u);
    EXPECT_EQ(pagamentos(v)[0], std::make_pair(EnumFormaPagamento::dinheiro, 40.0));
    router().pop();
    ASSERT_TRUE(waitUntil([&] { return page() != nullptr; }));
    settle();
    // The order had no payments before F9, so restoring them means an empty list: the cash payment
    // of 40 is gone again.
    EXPECT_TRUE(pagamentos(v).empty());
    EXPECT_TRUE(hostDaRota().finalizacoes.empty());
}
