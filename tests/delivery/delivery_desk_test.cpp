#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <QLabel>
#include <QTest>

#include "api_test.h"
#include "component_test.h"
#include "escpos_decoder.h"
#include "fake_http_server.h"
#include "modules/administrativo/config_comprovantes/services/config_comprovantes_service.h"
#include "modules/administrativo/impressora_config/impressora_config_service.h"
#include "modules/administrativo/ponto_impressao_config/services/ponto_impressao_config_service.h"
#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/integracoes/delivery/controllers/delivery_controller.h"
#include "modules/integracoes/delivery/controllers/delivery_pedido_controller.h"
#include "modules/integracoes/delivery/helper/delivery_pedido_regras.h"
#include "modules/integracoes/delivery/pages/components/delivery_pedido_views.h"
#include "modules/integracoes/delivery/pages/components/delivery_pedido_item_widget.h"
#include "modules/integracoes/delivery/pages/components/delivery_pedido_widget.h"
#include "modules/integracoes/delivery/pages/components/cancelar_pedido_ifood_dialog.h"
#include "modules/integracoes/delivery/pages/delivery_pedido_acoes.h"
#include "shared/components/app_theme.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/dialogs/modal_route.h"
#include "modules/integracoes/delivery/services/delivery_service.h"
#include "modules/integracoes/delivery/submodules/ifood/repositories/configuracao_ifood_repository_local.h"
#include "modules/mesas_comandas/services/i_mesa_comanda_sinc.h"
#include "modules/mesas_comandas/services/ordem_pagamento_api_service.h"
#include "modules/pdv/submodules/venda/stores/venda_delivery_store.h"
#include "modules/pdv/submodules/venda/stores/venda_forma_pagamento_store.h"
#include "modules/pdv/submodules/venda/stores/venda_store.h"
#include "modules/pdv/submodules/venda/stores/venda_timers.h"
#include "modules/produto/repositories/produto_repository_local.h"
#include "modules/produto/services/produto_service.h"
#include "pedidos_ifood_fixture.h"
#include "shared/api/api_context.h"
#include "shared/api/base_centralizada_api.h"
#include "shared/comprovante/comprovante_service.h"
#include "shared/repositories/base_centralizada_context.h"
#include "tcp_sink.h"
#include "venda/venda_test_support.h"
#include "utilvano/extensions/double_extension.h"

using S = EnumDeliveryPedidoStatus;
using T = EnumDeliveryTipoEntrega;
using M = EnumDeliveryMomentoCobranca;
using F = EnumDeliveryFormaPagamentoEntrega;
using test_support::FakeHttpServer;
using test_support::ScriptedAnswer;

namespace {

// Bridges a coroutine to a plain test body: the task is started, the wait runs until its done flag
// is set, and a stored exception is rethrown before the value is read. That rethrow is what lets
// falhaDe and EXPECT_THROW see a failure raised inside a coroutine. For a void task there is no
// value to return, so that branch is compiled out.
template <typename R>
R esperar(QCoro::Task<R>&& t)
{
    auto o = startTask(std::move(t));
    EXPECT_TRUE(waitUntil([&] { return o->done; }, 15000));
    if (o->error) std::rethrow_exception(o->error);
    if constexpr (!std::is_void_v<R>) return *o->value;
}

// Turns a failure into text that a test can compare. An empty result stands for a call that
// returned normally, so tests asserting a failure check that the text is not empty or equals the
// expected message. Exceptions outside the two handled kinds pass through and fail the test.
QString falhaDe(const std::function<void()>& f)
{
    try {
        f();
    } catch (const AppException& e) {
        // Handled ahead of std::exception so that the message is taken as the QString the
        // application carries, instead of being rebuilt from the bytes of what().
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// The screen's answers, scripted; what was asked is recorded.
struct UiGravada : IDeliveryUi {
    // The message is recorded before the operation starts, so it is there even when the operation
    // throws. Because operacao is a by-value parameter, the closure lives in this coroutine's
    // frame until the awaited task ends; a lambda coroutine reaches its captures through that
    // closure and would break if it were destroyed earlier.
    QCoro::Task<void> emProgresso(QString mensagem, std::function<QCoro::Task<void>()> operacao) override
    {
        mensagens.push_back(mensagem);
        QCoro::Task<void> t = operacao();
        co_await std::move(t);
    }
    // Three scripted answers matter to the desk: no value means the choice was closed and the
    // status must not move, ignorar() means go on without a payment order, and a real terminal
    // means send one. The recorded number is the size of the latest list offered, not a running
    // total, and stays 0 while no question was asked.
    QCoro::Task<std::optional<OrdemPagamentoConfigPosDto>> escolherTerminal(std::vector<OrdemPagamentoConfigPosDto> t) override
    {
        terminaisOferecidos = t.size();
        co_return terminal;
    }
    // Only the text of the error is kept. The callback in the second argument is not run, so one
    // failed print leaves exactly one entry in falhasImpressao.
    QCoro::Task<void> falhaImpressao(std::exception_ptr erro, std::function<QCoro::Task<void>()>) override
    {
        falhasImpressao.push_back(ErrorDialogTexto(erro));
        co_return;
    }
    // Plays a whole page visit in one step: route and arguments are stored, aoAbrir makes the
    // changes the page would make, and only then does the caller resume. Code after the push
    // therefore already sees the database as the page left it. With no aoAbrir set, the page
    // closes having changed nothing.
    QCoro::Task<QVariant> push(QString rota, QVariantMap args) override
    {
        rotas.push_back(rota);
        argumentos.push_back(args);
        if (aoAbrir) aoAbrir();
        co_return resultadoPush;
    }
    void voltarParaLista() override { ++voltas; }
    // Rethrows the stored exception inside falhaDe, since an exception_ptr gives no access to its
    // message without being thrown again.
    static QString ErrorDialogTexto(std::exception_ptr e) { return falhaDe([&] { std::rethrow_exception(e); }); }

    std::optional<OrdemPagamentoConfigPosDto> terminal;
    size_t terminaisOferecidos = 0;
    std::vector<QString> mensagens, falhasImpressao, rotas;
    QVariant resultadoPush;
    std::vector<QVariantMap> argumentos;
    std::function<void()> aoAbrir;  // what the opened page does before it closes
    int voltas = 0;
};

// The payment-order service (its feature is another's): sends and cancels recorded.
struct OrdensGravadas : IOrdemPagamentoApiService {
    // The fixed answer 77 is the order's id. It comes back as "cancelar 77" when the desk
    // withdraws the order, which proves that the id returned here was the one used for the
    // cancellation.
    int enviarOrdemPagamento(const VendaDto& venda, const OrdemPagamentoConfigPosDto& pos) override
    {
        chamadas.push_back(QStringLiteral("enviar %1 %2").arg(venda.base.id.value_or(QString())).arg(pos.idPos));
        return 77;
    }
    void cancelarOrdemPagamento(int id) override { chamadas.push_back(QStringLiteral("cancelar %1").arg(id)); }
    // Sends and cancels share one list so that a test can check their order as well as their
    // content.
    std::vector<QString> chamadas;
};

// The sale as the centralised base holds it now.
struct VendaNaNuvem : IVendaSincConsulta {
    // The id is noted before the check for a copy, so a read that ends in NoContentException is
    // recorded too. Tests use an empty lidas to prove that nothing was fetched.
    VendaDto getById(const QString& id) override
    {
        lidas.push_back(id);
        if (!venda) throw NoContentException();
        return *venda;
    }
    std::optional<VendaDto> getByIdComanda(const QString&) override { return std::nullopt; }
    std::optional<VendaDto> getByIdMesa(const QString&) override { return std::nullopt; }
    // Counts the calls and leaves the sale as it is, so what gets stored afterwards is exactly the
    // copy the test prepared.
    void antesDeSalvar(VendaDto&) override { ++preparadas; }
    std::optional<VendaDto> venda;
    std::vector<QString> lidas;
    int preparadas = 0;
};

// Makes the centralised base read as active, which the version check needs before it sends a
// request. The device id stays the default constant. Installed by the version test alone; TearDown
// uninstalls it for the tests that follow.
class BaseAtiva : public IBaseCentralizadaContext {
public:
    bool ativada() const override { return true; }
    QString idDispositivo() const override { return BaseCentralizadaContext::kIdDispositivoPadrao; }
};

}  // namespace

// ---- rules ----

TEST(DeliveryRegras, NextStatusAndItsLabelFollowTheStatusAndTheDeliveryType)
{
    struct Caso {
        std::optional<S> atual;
        std::optional<T> tipo;
        std::optional<S> proximo;
        const char* rotulo;
    };
    // The delivery type decides the outcome only when leaving emPreparo: an address delivery
    // becomes prontoParaEntregar, while pick-up and eating in both become prontoParaRetirar. The
    // last row is the end of the chain, where there is no next status and the label is empty.
    const Caso casos[] = {
        {S::aguardandoConfirmacao, T::retiradaNoLocal, S::aberto, "CONFIRMAR PEDIDO"},
        {S::aberto, T::entregaNoEndereco, S::emPreparo, "INICIAR PREPARO"},
        {S::emPreparo, T::entregaNoEndereco, S::prontoParaEntregar, "CONCLUIR PREPARO"},
        {S::emPreparo, T::retiradaNoLocal, S::prontoParaRetirar, "CONCLUIR PREPARO"},
        {S::emPreparo, T::consumirNoLocal, S::prontoParaRetirar, "CONCLUIR PREPARO"},
        {S::prontoParaRetirar, T::retiradaNoLocal, S::finalizado, "FINALIZAR"},
        {S::prontoParaEntregar, T::entregaNoEndereco, S::saiuParaEntrega, "ENTREGAR"},
        {S::saiuParaEntrega, T::entregaNoEndereco, S::finalizado, "FINALIZAR"},
        {S::finalizado, T::entregaNoEndereco, std::nullopt, ""},
    };
    for (const Caso& c : casos) {
        const auto p = DeliveryPedidoRegras::proximoStatus(c.atual, c.tipo);
        EXPECT_EQ(p, c.proximo) << static_cast<int>(*c.atual);
        // The label is asked for the next status, not the current one. That is why both ready
        // statuses share "CONCLUIR PREPARO" and why finalizado gives "FINALIZAR" whether the order
        // was picked up or delivered.
        EXPECT_EQ(DeliveryPedidoRegras::descricaoProximoStatus(p), QString::fromLatin1(c.rotulo));
    }
}

TEST(DeliveryRegras, PaymentOrderIsOfferedOnlyWhereItIsCollectedByTheTerminal)
{
    struct Caso {
        S alvo;
        std::optional<M> momento;
        std::optional<F> forma;
        bool oferece;
    };
    // Two target statuses can offer a payment order. At prontoParaRetirar cash counts as well as
    // card, while at saiuParaEntrega cash is left out. A missing charging moment still offers at
    // saiuParaEntrega, but cobrancaAntecipada does not at either status, and the other targets
    // listed offer nothing even for a card charged on delivery.
    const Caso casos[] = {
        {S::prontoParaRetirar, M::cobrancaNaEntrega, F::dinheiro, true},  // cash too
        {S::prontoParaRetirar, M::cobrancaNaEntrega, F::cartao, true},
        {S::prontoParaRetirar, M::cobrancaAntecipada, F::cartao, false},
        {S::saiuParaEntrega, M::cobrancaNaEntrega, F::cartao, true},
        {S::saiuParaEntrega, M::cobrancaNaEntrega, F::pix, true},
        {S::saiuParaEntrega, std::nullopt, F::pix, true},
        {S::saiuParaEntrega, M::cobrancaNaEntrega, F::dinheiro, false},
        {S::saiuParaEntrega, M::cobrancaAntecipada, F::cartao, false},
        {S::aberto, M::cobrancaNaEntrega, F::cartao, false},
        {S::finalizado, M::cobrancaNaEntrega, F::cartao, false},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(DeliveryPedidoRegras::ofereceOrdemPagamento(c.alvo, c.momento, c.forma), c.oferece)
            << static_cast<int>(c.alvo) << " " << (c.forma ? static_cast<int>(*c.forma) : -1);
}

namespace {

// Builds an order in memory without storing it. The id comes from the status number, so two orders
// of the same status share an id, and a missing status borrows that of finalizado. The delivery
// type is an address delivery even for pick-up statuses, and there is no customer, which the
// detail test relies on. The cancelamento and canceladoIFood flags have an effect only together
// with ifood, because they are fields of the marketplace part.
std::shared_ptr<VendaStore> pedidoEm(std::optional<S> status, bool ifood = false, bool cancelamento = false, bool excluido = false,
                                     bool canceladoIFood = false)
{
    VendaDto v;
    v.base.id = QStringLiteral("v-") + QString::number(static_cast<int>(status.value_or(S::finalizado)));
    v.tipoVenda = EnumTipoVenda::delivery;
    VendaDelivery d;
    d.status = status;
    d.tipoEntrega = T::entregaNoEndereco;
    if (ifood) {
        VendaDeliveryIFood f;
        f.id = QStringLiteral("o-1");
        f.codigo = QStringLiteral("1234");
        f.consumidorSolicitouCancelamento = cancelamento;
        f.canceladoPeloIFood = canceladoIFood;
        d.iFood = f;
    }
    v.delivery = d;
    // Something to pay: an order of 0,00 reads as paid.
    VendaItemDto i;
    i.idProduto = QStringLiteral("p");
    i.descricao = QStringLiteral("Pizza");
    i.unidade = QStringLiteral("UN");
    i.valorUnitario = 30;
    i.qtd = 1;
    i.valorTotalBruto = 30;
    i.valorTotalComplementos = 0;
    i.valorTotalLiquido = 30;
    i.valorTotalOperacao = 30;
    v.vendaItens.append(i);
    v.pagamento = VendaPagamento{};
    // Deletion is a timestamp on the sale, independent of the delivery status, so a deleted order
    // can still read as aberto or finalizado.
    if (excluido) v.base.dataHoraDeletado = QDateTime::currentDateTime();
    return VendaStoreFactory::fromDto(v);
}

}  // namespace

TEST(DeliveryRegras, BadgeTextAndColourTakeTheFirstCaseThatApplies)
{
    struct Caso {
        std::shared_ptr<VendaStore> pedido;
        const char* texto;
        QColor cor;
    };
    const QColor rosa(0xD8, 0x1B, 0x60), vermelho(0xE5, 0x39, 0x35), indigo(0x39, 0x49, 0xAB), verde(0x43, 0xA0, 0x47), roxo(0x8E, 0x24, 0xAA);
    // The first row is finished, deleted and under a cancellation request all at once, and the
    // request wins. The next two rows are both aberto, yet deletion and the marketplace's own
    // cancellation each hide that status. The status text appears only in the last three rows,
    // where none of those marks is set.
    const Caso casos[] = {
        {pedidoEm(S::finalizado, true, true, true), "Cancelamento solicitado", rosa},
        {pedidoEm(S::aberto, false, false, true), "Excluído", vermelho},
        {pedidoEm(S::aberto, true, false, false, true), "Cancelado pelo iFood", vermelho},
        {pedidoEm(S::aguardandoConfirmacao), "A confirmar", indigo},
        {pedidoEm(S::saiuParaEntrega), "Saiu para entrega", roxo},
        {pedidoEm(S::finalizado), "Finalizado", verde},
    };
    for (const Caso& c : casos) {
        const auto b = DeliveryViews::badge(*c.pedido);
        EXPECT_EQ(b.texto, QString::fromUtf8(c.texto));
        EXPECT_EQ(b.cor, c.cor) << c.texto;
        // The clock goes with the two texts "A confirmar" and "Saiu para entrega"; the other four
        // rows must show none. The expected value is worked out from the text so that the table
        // needs no extra column.
        EXPECT_EQ(b.relogio, QString::fromUtf8(c.texto) == QStringLiteral("A confirmar") || QString::fromUtf8(c.texto) == QStringLiteral("Saiu para entrega"));
    }
    // Both colour functions: cancelled is red whatever the status; no status blue-grey.
    EXPECT_EQ(getStatusPrimaryColor(S::aberto, true), vermelho);
    EXPECT_EQ(getStatusPrimaryColor(S::prontoParaRetirar, false), getStatusPrimaryColor(S::prontoParaEntregar, false));
    // rgb() leaves the alpha out, so this compares the hue alone. The secondary colour may be
    // translucent, as the next check shows for an order with no status.
    EXPECT_EQ(getStatusSecondaryColor(S::finalizado, false).rgb(), verde.rgb());
    EXPECT_NEAR(getStatusSecondaryColor(std::nullopt, false).alphaF(), 0.10, 0.01);
}

namespace {

// Compares channel by channel and ignores alpha. The small tolerance absorbs the rounding of a
// translucent colour painted into 8-bit pixels, where an exact comparison would depend on how the
// painter rounds.
bool perto(const QColor& a, const QColor& b, int tolerancia = 4)
{
    return std::abs(a.red() - b.red()) <= tolerancia && std::abs(a.green() - b.green()) <= tolerancia && std::abs(a.blue() - b.blue()) <= tolerancia;
}

// `cor` at its alpha over an opaque `fundo`.
QColor sobre(const QColor& fundo, const QColor& cor)
{
    // Ordinary source-over blending on channels from 0 to 1. Black at alpha 0.10 over white gives
    // 1 * 0.9 + 0 * 0.1 = 0.9, about 230 of 255. The backdrop has to be opaque, because its own
    // alpha does not enter the sum.
    const double a = cor.alphaF();
    return QColor::fromRgbF(fundo.redF() * (1 - a) + cor.redF() * a, fundo.greenF() * (1 - a) + cor.greenF() * a,
                            fundo.blueF() * (1 - a) + cor.blueF() * a);
}

// Whether some pixel of the image is `cor` (a glyph's or an icon's solid core).
bool temCor(const QImage& img, const QColor& cor)
{
    // One matching pixel is enough, with a wider tolerance of 12 per channel. Anti-aliased edges
    // blend into the fill and miss it, so a match needs a pixel where the stroke is nearly solid.
    // An empty image gives false.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (perto(img.pixelColor(x, y), cor, 12)) return true;
    return false;
}

}  // namespace

// Chips draw themselves: the fill at the side margin, the label's solid strokes in the 600 shade;
// squeezed narrower than its text a chip keeps the whole text as its own (what tests and screen
// readers read), only the drawing is cut.
TEST(DeliveryRegras, ChipsPaintTheirFillAndLabelInTheirColours)
{
    struct Caso {
        std::shared_ptr<VendaStore> pedido;
        QColor cor;
    };
    const Caso casos[] = {
        {pedidoEm(S::finalizado, true, true, true), QColor(0xD8, 0x1B, 0x60)},
        {pedidoEm(S::aberto, false, false, true), QColor(0xE5, 0x39, 0x35)},
        {pedidoEm(S::aguardandoConfirmacao), QColor(0x39, 0x49, 0xAB)},
        {pedidoEm(S::finalizado), QColor(0x43, 0xA0, 0x47)},
    };
    for (const Caso& c : casos) {
        // The badge is not shown on screen: grab() renders a hidden widget too. It has to be sized
        // to its hint first so that the label is painted whole.
        DeliveryPedidoStatusWidget badge(c.pedido);
        badge.resize(badge.sizeHint());
        const QImage img = badge.grab().toImage();
        // The chip's fill is translucent, so the expected pixel depends on what lies behind it.
        // The palette's window colour is taken as that backdrop.
        const QColor janela = badge.palette().color(QPalette::Window);
        const QString texto = badge.text();
        // Three pixels from the left at mid height falls in the side margin, before the label
        // starts, so this pixel holds fill and no text stroke.
        EXPECT_TRUE(perto(img.pixelColor(3, img.height() / 2), sobre(janela, DeliveryViews::palido(c.cor))))
            << texto.toStdString() << " " << img.pixelColor(3, img.height() / 2).name().toStdString();
        EXPECT_TRUE(temCor(img, c.cor)) << texto.toStdString();
        EXPECT_GE(badge.sizeHint().width(), badge.fontMetrics().horizontalAdvance(texto) + 14) << texto.toStdString();
        badge.resize(40, badge.height());
        // The image is thrown away; the point is to run the paint code at 40 pixels wide. If
        // painting stored the shortened text, the comparison that follows would catch it.
        badge.grab();
        EXPECT_EQ(badge.text(), texto);
    }
    // The device chip: grey fill, the information icon and the name.
    QLabel* nome = nullptr;
    // Created with no parent, so the unique_ptr is its owner. The name label is handed back
    // through the second argument, and setting its text comes before the resize because the size
    // hint depends on it.
    std::unique_ptr<QWidget> chip(DeliveryViews::chipDispositivo(nullptr, &nome));
    ASSERT_NE(nome, nullptr);
    nome->setText(QStringLiteral("Caixa 2"));
    chip->resize(chip->sizeHint());
    const QImage img = chip->grab().toImage();
    EXPECT_TRUE(perto(img.pixelColor(3, img.height() / 2), QColor(0xEE, 0xEE, 0xEE)));
    // The two crops keep icon and name apart, as both are drawn in the same grey. The first covers
    // x from 0 to 20, and the second starts at 7 + 14 + 6 = 27, leaving the 6 pixel gap to
    // neither. Searching the whole chip would let the name alone satisfy the icon check.
    EXPECT_TRUE(temCor(img.copy(0, 0, 7 + 14, img.height()), QColor(0x61, 0x61, 0x61)));  // the icon, before the name
    EXPECT_TRUE(temCor(img.copy(7 + 14 + 6, 0, img.width() - 27, img.height()), QColor(0x61, 0x61, 0x61)));
    EXPECT_EQ(nome->text(), QStringLiteral("Caixa 2"));
}

TEST(DeliveryRegras, TileEditsLessThanTheDetailAndTheMarketplaceNever)
{
    struct Caso {
        std::shared_ptr<VendaStore> pedido;
        bool tile, detalhe, excluir;
    };
    // The aberto row is where tile and detail part: the tile refuses the edit and the detail
    // allows it. Marketplace orders refuse both. Deleting has its own rule: it is allowed in
    // prontoParaRetirar, where editing is over, and for an unfinished marketplace order, but not
    // for one that is finished or for an order already deleted.
    const Caso casos[] = {
        {pedidoEm(S::aguardandoConfirmacao), true, true, true},
        {pedidoEm(S::aberto), false, true, true},
        {pedidoEm(S::emPreparo), true, true, true},
        {pedidoEm(S::prontoParaRetirar), false, false, true},
        {pedidoEm(S::emPreparo, true), false, false, true},
        {pedidoEm(S::finalizado, true), false, false, false},
        {pedidoEm(S::aberto, false, false, true), false, true, false},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(DeliveryPedidoRegras::podeEditar(*c.pedido, false), c.tile);
        EXPECT_EQ(DeliveryPedidoRegras::podeEditar(*c.pedido, true), c.detalhe);
        EXPECT_EQ(DeliveryPedidoRegras::podeExcluir(*c.pedido), c.excluir);
    }
    // The status alone would have a next step here, as aberto leads to emPreparo; the
    // marketplace's cancellation takes it away.
    EXPECT_FALSE(DeliveryPedidoRegras::existeProximaAcao(*pedidoEm(S::aberto, true, false, false, true)));
    // The rule works on the error's text, since that is what reaches the screen. The sample has
    // the status code in front of the JSON body, and it is the OrderNotFound code that must still
    // be recognised.
    EXPECT_TRUE(DeliveryPedidoRegras::pedidoNaoEncontradoIFood(QStringLiteral("404: {\"error\":{\"code\":\"OrderNotFound\"}}")));
}

TEST(DeliveryRegras, SelectedOrderStoreNeverOwesANegativeAmount)
{
    // A new controller has no order selected, and the amount due must then read 0 instead of
    // failing.
    DeliveryPedidoController c;
    EXPECT_EQ(c.valorRestante(), 0.0);
    auto p = pedidoEm(S::aberto);
    esperar(c.load(p));
    EXPECT_FALSE(c.isLoading.peek());
    // Pointer equality: the controller holds the very store it was given, not a copy, so a change
    // made through either is seen by both.
    EXPECT_EQ(c.pedido.peek(), p);
    EXPECT_GE(c.valorRestante(), 0.0);
}

// ---- the desk over a real database and the marketplace fake ----

class DeliveryDeskTest : public PedidosIFoodFixture {
protected:
    // The base goes first because criarDesk takes vendas, erros and pedidos from it. The fakes
    // must exist as well, since the desk copies their pointers. At this point impressao is null,
    // so the usual desk has no printing.
    void SetUp() override
    {
        PedidosIFoodFixture::SetUp();
        ui = std::make_shared<UiGravada>();
        ordens = std::make_shared<OrdensGravadas>();
        criarDesk();
    }
    // The desk is disposed and released before the base fixture closes what it works on. The
    // contexts, the token and the environment variable outlive a single test, so they are cleared
    // here; left in place, a later test would find the centralised base active and pointing at a
    // server that is gone.
    void TearDown() override
    {
        if (desk_) desk_->dispose();
        desk_.reset();
        BaseCentralizadaContext::install(nullptr);
        ApiContext::install(nullptr);
        BaseCentralizadaApi::setBearerToken(QString());
        qunsetenv("BASE_CENTRALIZADA_API_URL");
        PedidosIFoodFixture::TearDown();
    }
    // Service pointers are copied into the desk when it is built. A test that replaces vendas or
    // impressao must dispose the desk and call this again, or the old service stays in use. The
    // values read through this, namely terminais and autoriza, are looked up at each call and can
    // be changed on a living desk.
    void criarDesk()
    {
        DeliveryController::Dependencias d;
        d.vendaRepository = std::make_shared<VendaRepositoryLocal>();
        d.vendaService = vendas;
        d.configuracaoIFood = std::make_shared<ConfiguracaoIFoodRepositoryLocal>();
        d.erros = erros;
        d.orderService = pedidos;
        d.comprovantes = impressao;
        // Ticket settings come and go with the printing service, so a desk without impressao gets
        // null for both.
        d.configComprovantes = impressao ? std::make_shared<ConfigComprovantesService>() : nullptr;
        d.ordemPagamentoApi = ordens;
        // Reads the member at call time, which lets a test add a terminal halfway through without
        // a new desk.
        d.terminais = [this] { return terminais; };
        // Both texts are recorded joined by a bar, details first, before the answer is given.
        // Refused requests therefore leave an entry too, and tests check the beginning and the end
        // of it separately.
        d.autorizarCancelamento = [this](QWidget*, QString detalhes, QString mensagem) -> QCoro::Task<bool> {
            autorizacoes << detalhes + QLatin1Char('|') + mensagem;
            co_return autoriza;
        };
        DeliveryService::Dependencias sd;
        sd.sinc = nuvem;
        d.deliveryService = std::make_shared<DeliveryService>(std::move(sd));
        d.ui = ui;
        d.online = []() -> QCoro::Task<bool> { co_return true; };
        // Captures the callback the desk registers for saved sales and returns the function that
        // ends the subscription. A filled ouvinte shows that the desk is subscribed; the tests
        // then call updatePedido themselves so that they can wait for its result.
        d.assinarVendasSalvas = [this](std::function<void(const VendaDto&)> o) -> std::function<void()> {
            ouvinte = std::move(o);
            return [this] { ouvinte = nullptr; };
        };
        desk_ = std::make_shared<DeliveryController>(std::move(d));
    }
    // A delivery order of this device, unfinished, stored.
    VendaDto proprio(S status, T tipo, std::optional<M> momento, std::optional<F> forma, double troco = 0)
    {
        VendaDto v;
        v.tipoVenda = EnumTipoVenda::delivery;
        // Stamped with the current device, so the tile shows no device chip unless a test changes
        // this field.
        v.idDispositivo = BaseCentralizadaContext::idDispositivo();
        v.codigoDispositivo = 1;
        VendaItemDto i;
        i.idProduto = QStringLiteral("hamb");
        i.descricao = QStringLiteral("X-Burguer");
        i.unidade = QStringLiteral("UN");
        i.valorUnitario = 20;
        i.qtd = 1;
        i.valorTotalBruto = 20;
        i.valorTotalComplementos = 0;
        i.valorTotalLiquido = 20;
        i.valorTotalOperacao = 20;
        v.vendaItens.append(i);
        // The totals are written by hand and have to agree with the single item: 1 x 20, no
        // complements, discount or service charge, so gross, net and final totals are all 20.
        // Tests on change and payment do their sums from this 20.
        v.valorTotalComplementosItens = 0;
        v.valorTotalDescontoReaisItens = 0;
        v.valorTotalTaxasServico = 0;
        v.valorTotalBrutoItens = 20;
        v.valorTotalLiquidoItens = 20;
        v.valorTotalLiquido = 20;
        v.valorTotal = 20;
        VendaDelivery d;
        d.status = status;
        d.statusDataHora = QDateTime::currentDateTime();
        d.tipoEntrega = tipo;
        // The troco argument is the note the customer will pay with, not the change itself. It
        // defaults to 0; the tests that need change pass 100 on an order of 20.
        d.pagamento = VendaDeliveryPagamento{momento, forma, troco, std::nullopt};
        v.delivery = d;
        VendaClienteDto c;
        c.nomeCliente = QStringLiteral("Ana Prado");
        EnderecoDto e;
        e.logradouro = QStringLiteral("Rua das Flores");
        e.numero = QStringLiteral("10");
        e.cep = QStringLiteral("13010-000");
        e.bairro = QStringLiteral("Centro");
        e.cidade = CidadeDto{.base = {.id = QStringLiteral("cid-campinas")}, .codigoCidade = 3509502, .descricao = QStringLiteral("Campinas"),
                             .siglaEstado = QStringLiteral("SP")};
        c.endereco = e;
        v.cliente = c;
        // Returns the sale as saved, with the id and version that the tests use for lookups and
        // for building newer copies.
        return vendas->saveOrUpdate(v);
    }
    // Finds the live store in the desk's list, or null when the order has left it. The pointer
    // returned is the listed object, so comparing two results tells whether the desk replaced the
    // store or changed it in place.
    std::shared_ptr<VendaStore> naDesk(const std::optional<QString>& id)
    {
        for (const auto& p : desk_->listaPedidos.items())
            if (p->base.peek().id == id) return p;
        return nullptr;
    }
    // Reads the column itself, past the stores and services, to show what would survive a restart.
    // The numbers follow the status order: 0 awaiting confirmation, 1 open, 2 in preparation, 3
    // ready for pick-up, 4 ready for delivery, 5 out for delivery, 6 finished. A NULL column
    // converts to 0 as well. The id must hold a value.
    int statusGravado(const std::optional<QString>& id)
    {
        return db().scalar(QStringLiteral("SELECT delivery_status FROM venda WHERE id_venda = ?"), {*id}).toInt();
    }

    std::shared_ptr<UiGravada> ui;
    std::shared_ptr<OrdensGravadas> ordens;
    // Created with the fixture and empty until a test gives it a sale; a read before that throws.
    std::shared_ptr<VendaNaNuvem> nuvem = std::make_shared<VendaNaNuvem>();
    // Null except in the printing test, which fills it and then rebuilds the desk.
    std::shared_ptr<IComprovanteService> impressao;
    std::vector<OrdemPagamentoConfigPosDto> terminais;
    std::function<void(const VendaDto&)> ouvinte;
    std::shared_ptr<DeliveryController> desk_;
    // A marketplace order of this desk whose customer asked to cancel it (dispute `disputa`).
    QString pedidoComSolicitacao(const std::string& pedido, const std::string& disputa)
    {
        // The order of the steps matters. The import creates the sale, the flag is set on its row,
        // the dispute is registered at the fake, the event ties it to the order, and load comes
        // last because the listed stores are built from the database. Loading earlier would show
        // an order without the request.
        EXPECT_EQ(importar(pedidoBase(pedido)), QString());
        const QString idVenda = *ultimaVenda->base.id;
        db().execute(QStringLiteral("UPDATE venda SET delivery_ifood_consumidor_solicitou_cancelamento = 1 WHERE id_venda = ?"), {idVenda});
        fake->addDisputa(disputa);
        // For o-1 and d-1 this yields
        // [{"id":"e-d-1","orderId":"o-1","fullCode":"HANDSHAKE_DISPUTE","metadata":{"disputeId":"d-1"}}].
        // Accepting or rejecting starts from the order, so this event is where its dispute id can
        // be found.
        eventos->createEvents(QByteArray::fromStdString(R"([{"id":"e-)" + disputa + R"(","orderId":")" + pedido +
                                                     R"(","fullCode":"HANDSHAKE_DISPUTE","metadata":{"disputeId":")" + disputa + R"("}}])"));
        esperar(desk_->load());
        return idVenda;
    }
    // Joins the text of the labels at every depth below the widget, hidden ones included, so a
    // match means the text exists in the dialog and not that it is visible.
    static QString textoDe(QWidget* w)
    {
        QStringList out;
        for (auto* l : w->findChildren<QLabel*>()) out << l->text();
        return out.join(QLatin1Char('|'));
    }
    bool autoriza = true;  // the operator may cancel, or an administrator authorised
    QStringList autorizacoes;
};

TEST_F(DeliveryDeskTest, LoadShowsEveryLiveOrderWithTheSevenCountsInOrderAndTheFilter)
{
    const VendaDto a = proprio(S::aberto, T::entregaNoEndereco, M::cobrancaNaEntrega, F::dinheiro);
    const VendaDto b = proprio(S::emPreparo, T::retiradaNoLocal, M::cobrancaNaEntrega, F::cartao);
    // The import returns an error text, and an empty one means success. The order comes in
    // awaiting confirmation, which makes it the single entry counted at position 0 below.
    ASSERT_EQ(importar(pedidoBase("o-1")), QString());
    // Finished two days ago: off the desk.
    VendaDto antigo = proprio(S::finalizado, T::retiradaNoLocal, M::cobrancaAntecipada, F::pix);
    // The finish date is written straight to the row because the case needs a sale that ended two
    // days ago, and saving normally gives no way here to finish it in the past.
    db().execute(QStringLiteral("UPDATE venda SET data_hora_finalizada = ? WHERE id_venda = ?"),
                 {QDateTime::currentDateTime().addDays(-2).toString(Qt::ISODateWithMs), *antigo.base.id});
    esperar(desk_->load());
    EXPECT_FALSE(desk_->isLoading.peek());
    ASSERT_EQ(desk_->listaPedidos.size(), 3u);
    EXPECT_TRUE(naDesk(a.base.id) && naDesk(b.base.id));
    EXPECT_EQ(naDesk(antigo.base.id), nullptr);
    const auto contagem = desk_->qtdByStatus();
    ASSERT_EQ(contagem.size(), 7u);
    // Each position must equal the number of its status, so the counts can be read by index.
    // Statuses without orders are still present, which is why there are seven entries for three
    // orders.
    for (size_t i = 0; i < contagem.size(); ++i) EXPECT_EQ(static_cast<size_t>(contagem[i].first), i);
    EXPECT_EQ(contagem[0].second, 1);  // the marketplace order awaits confirmation
    EXPECT_EQ(contagem[1].second, 1);
    EXPECT_EQ(contagem[2].second, 1);
    EXPECT_EQ(desk_->qtdPedidosAbertoIFood(), 1);
    desk_->setFiltrosStatus({S::emPreparo});
    ASSERT_EQ(desk_->pedidosFiltrados().size(), 1u);
    EXPECT_EQ(desk_->pedidosFiltrados()[0]->base.peek().id, b.base.id);
    // An empty set means no filter, not an empty list: the three orders come back.
    desk_->setFiltrosStatus({});
    EXPECT_EQ(desk_->pedidosFiltrados().size(), 3u);
}

TEST_F(DeliveryDeskTest, ListedOrdersTakeNoChangeHashWhileAStoreOpenedElsewhereDoes)
{
    proprio(S::aberto, T::entregaNoEndereco, M::cobrancaNaEntrega, F::dinheiro);
    proprio(S::emPreparo, T::retiradaNoLocal, M::cobrancaNaEntrega, F::cartao);
    // Has to exist before load, because the stores are created there and a timer started earlier
    // would escape the count. The 500 passed below selects the timers behind the change hash.
    venda_test::TimersManuais timers;
    timers.agora = QDateTime::currentDateTime();
    esperar(desk_->load());
    ASSERT_EQ(desk_->listaPedidos.size(), 2u);
    // Nothing left waiting to hash the listed orders, and firing whatever waits hashes none.
    EXPECT_EQ(timers.ativos(500), 0);
    timers.disparar(500);
    for (const auto& p : desk_->listaPedidos.items()) EXPECT_FALSE(p->hashVenda.has_value());
    // Reloaded, the list's new stores take none either.
    esperar(desk_->load());
    EXPECT_EQ(timers.ativos(500), 0);
    // The same sale opened as a store of its own (the sale screen's) still takes its hash.
    auto avulsa = VendaStoreFactory::fromDto(desk_->listaPedidos.items()[0]->toDto());
    // This is the control for the checks above. A store made the usual way does start one timer,
    // and firing it fills the hash, so the zeros counted for the listed stores mean something.
    EXPECT_EQ(timers.ativos(500), 1);
    EXPECT_EQ(timers.disparar(500), 1);
    EXPECT_TRUE(avulsa->hashVenda.has_value());
    // Right after the hash is taken the content still matches it, so the sale reads as unchanged.
    EXPECT_FALSE(avulsa->alterada());
}

// The tile's marks: the payment-order mark only while a payment order is pending, its tooltip from
// the first pending one; the fiscal-note chip only with a note; the device chip only for an order
// taken elsewhere, with that device's name.
TEST_F(DeliveryDeskTest, TileMarksFollowPaymentOrdersNoteAndDevice)
{
    struct Caso {
        std::vector<EnumStatusOrdemPagamento> ordens;
        bool nota;
        bool outroDispositivo;
        const char* dica;  // empty: no mark
    };
    const QDateTime criada(QDate(2026, 3, 6), QTime(18, 5));
    // In the second row the first order is cancelled and the second pending. The loop numbers them
    // from 1, so the tooltip has to name "POS 2", and the creation time 2026-03-06 18:05 appears
    // as "06/03/2026 18:05". The third row shows that a cancelled order alone leaves no mark.
    const Caso casos[] = {
        {{}, false, false, ""},
        {{EnumStatusOrdemPagamento::cancelada, EnumStatusOrdemPagamento::pendente}, true, false,
         "Ordem de pagamento criada em 06/03/2026 18:05 no POS \"POS 2\""},
        {{EnumStatusOrdemPagamento::cancelada}, false, true, ""},
    };
    DispositivoClienteDto balcao;
    balcao.idDispositivo = QStringLiteral("disp-2");
    balcao.nome = QStringLiteral("Balcão");
    // The sale carries only the other device's id, so the desk must know the device list before
    // the tile can show the name "Balcão".
    desk_->setDispositivos({balcao});
    auto selecionado = std::make_shared<DeliveryPedidoController>();
    for (const Caso& c : casos) {
        // The order is saved first and changed afterwards, so the payment orders, note and device
        // set below exist only in this DTO and in the store made from it.
        VendaDto v = proprio(S::aberto, T::retiradaNoLocal, M::cobrancaNaEntrega, F::dinheiro);
        int n = 0;
        for (auto s : c.ordens) {
            BaseDtoFields b;
            b.id = QStringLiteral("op-%1").arg(++n);
            b.dataHoraCriado = criada;
            v.ordensPagamento.push_back(VendaOrdemPagamentoDto::novo(b, n, v.base.id, s, QStringLiteral("POS %1").arg(n)));
        }
        if (c.nota) v.idNotaFiscal = QStringLiteral("nf-1");
        if (c.outroDispositivo) v.idDispositivo = QStringLiteral("disp-2");
        DeliveryPedidoItemWidget tile(VendaStoreFactory::fromDto(v), desk_, selecionado);
        tile.resize(400, 200);
        tile.show();
        QCoreApplication::processEvents();
        auto* marca = tile.findChild<QLabel*>(QStringLiteral("MarcaOrdemPagamento"));
        ASSERT_NE(marca, nullptr);
        // The mark and the device chip are found in every case and only their visibility changes.
        // isVisibleTo asks whether the widget would show within the tile, whatever the state of
        // the tile's own window.
        EXPECT_EQ(marca->isVisibleTo(&tile), *c.dica != 0) << c.dica;
        if (*c.dica) EXPECT_EQ(marca->toolTip(), QString::fromUtf8(c.dica));
        // Hidden labels are skipped, because a note chip that exists but is hidden must count as
        // absent.
        QStringList vistos;
        for (auto* l : tile.findChildren<QLabel*>())
            if (l->isVisibleTo(&tile)) vistos << l->text();
        EXPECT_EQ(vistos.contains(QStringLiteral("Nota fiscal emitida")), c.nota) << vistos.join(QLatin1Char('|')).toStdString();
        auto* chip = tile.findChild<QWidget*>(QStringLiteral("ChipDispositivo"));
        ASSERT_NE(chip, nullptr);
        EXPECT_EQ(chip->isVisibleTo(&tile), c.outroDispositivo);
        if (c.outroDispositivo) EXPECT_EQ(tile.nomeDispositivo(), QStringLiteral("Balcão"));
    }
}

// Under the application's sheet (which sets every widget's size and colour) the detail's title keeps
// its 20 px, the missing-address warning its red and a section title its weight.
TEST_F(DeliveryDeskTest, DetailTextsKeepTheirLookUnderTheApplicationSheet)
{
    // The style sheet belongs to the whole application, so the old one is kept and put back at the
    // end. The inner block destroys the widget before that happens.
    const QString folhaAntes = qApp->styleSheet();
    AppTheme::apply(CustomizacaoApp::padrao());
    auto selecionado = std::make_shared<DeliveryPedidoController>();
    {
        DeliveryPedidoWidget detalhe(desk_, selecionado);
        // An order in memory with no customer, which is what makes the missing-address warning
        // appear.
        selecionado->setPedido(pedidoEm(S::emPreparo, true));
        detalhe.resize(600, 900);
        detalhe.show();
        QCoreApplication::processEvents();
        QLabel *titulo = nullptr, *aviso = nullptr, *secao = nullptr;
        for (auto* l : detalhe.findChildren<QLabel*>()) {
            if (l->text().startsWith(QStringLiteral("Venda - "))) titulo = l;
            if (l->text() == QStringLiteral("O endereço do cliente não foi encontrado.")) aviso = l;
            if (l->text() == QStringLiteral("Itens")) secao = l;
        }
        ASSERT_TRUE(titulo && aviso && secao);
        // QFontInfo reports the font really in use after the sheet is applied, while the QFont
        // holds only what was asked for.
        EXPECT_EQ(QFontInfo(titulo->font()).pixelSize(), 20);
        EXPECT_TRUE(temCor(aviso->grab().toImage(), QColor(0xE5, 0x39, 0x35)));
        EXPECT_EQ(secao->font().weight(), QFont::DemiBold);
        EXPECT_GT(QFontInfo(titulo->font()).pixelSize(), QFontInfo(secao->font()).pixelSize());
    }
    qApp->setStyleSheet(folhaAntes);
}

TEST_F(DeliveryDeskTest, SalesFromTheCloudReplaceOnlyWithAHigherVersionAndCancelledOnesLeave)
{
    const VendaDto a = proprio(S::aberto, T::entregaNoEndereco, M::cobrancaNaEntrega, F::dinheiro);
    const VendaDto b = proprio(S::emPreparo, T::entregaNoEndereco, M::cobrancaNaEntrega, F::dinheiro);
    esperar(desk_->load());
    ASSERT_TRUE(ouvinte);
    // Index in the list, or -1 when absent. Position is checked on its own because a newer version
    // must take the old one's place and not jump to the top.
    const auto posicao = [&](const std::optional<QString>& id) {
        const auto& l = desk_->listaPedidos.items();
        for (size_t i = 0; i < l.size(); ++i)
            if (l[i]->base.peek().id == id) return static_cast<int>(i);
        return -1;
    };
    const int antes = posicao(a.base.id);
    const auto original = naDesk(a.base.id);
    // The version is the same and only the text differs. The store must remain the same object, so
    // an equal version is dropped even when its content is different.
    VendaDto igual = a;
    igual.observacao = QStringLiteral("mesma versão");
    esperar(desk_->updatePedido(igual));
    EXPECT_EQ(naDesk(a.base.id), original);
    VendaDto nova = a;
    nova.versao = a.versao + 1;
    nova.delivery->status = S::emPreparo;
    // Opens the old store in the detail before the update arrives. The desk then has to exchange
    // it in two places, the list and the detail, or the operator would go on working on an
    // outdated order.
    desk_->pedidoController().setPedido(original);
    esperar(desk_->updatePedido(nova));
    EXPECT_NE(naDesk(a.base.id), original);
    EXPECT_EQ(posicao(a.base.id), antes);
    EXPECT_EQ(naDesk(a.base.id)->delivery.peek()->status.peek(), S::emPreparo);
    EXPECT_EQ(desk_->pedidoController().pedido.peek(), naDesk(a.base.id));
    // Deletion also travels as a higher version, here with the deletion time set. The desk reacts
    // by taking the order off instead of replacing it.
    VendaDto excluida = b;
    excluida.versao = b.versao + 1;
    excluida.base.dataHoraDeletado = QDateTime::currentDateTime();
    esperar(desk_->updatePedido(excluida));
    EXPECT_EQ(naDesk(b.base.id), nullptr);
    // A counter sale never reaches the desk; a new delivery of this device goes on top, opened.
    VendaDto balcao = a;
    // Copied from a delivery order, delivery data included, so tipoVenda is the only thing that
    // keeps it off the desk.
    balcao.base.id = QStringLiteral("balcao-1");
    balcao.tipoVenda = EnumTipoVenda::negociacao;
    esperar(desk_->adicionarNovoPedido(VendaStoreFactory::fromDto(balcao)));
    EXPECT_EQ(naDesk(balcao.base.id), nullptr);
    VendaDto outro = a;
    outro.base.id = QStringLiteral("novo-1");
    esperar(desk_->adicionarNovoPedido(VendaStoreFactory::fromDto(outro)));
    EXPECT_EQ(desk_->listaPedidos.items().front()->base.peek().id, outro.base.id);
    EXPECT_EQ(desk_->pedidoController().pedido.peek()->base.peek().id, outro.base.id);
}

TEST_F(DeliveryDeskTest, AcceptingAMarketplaceOrderConfirmsItThereFirstAndAFailureThereStoresNothing)
{
    ASSERT_EQ(importar(pedidoBase("o-1")), QString());
    esperar(desk_->load());
    auto p = desk_->listaPedidos.items().front();
    const auto id = p->base.peek().id;
    // Kept to show that a refused confirmation does not use up a version, while a successful one
    // raises it by exactly one.
    const int versao = p->versao.peek();
    const std::string confirmar = "/order/v1.0/orders/o-1/confirm";
    struct Caso {
        test_support::FakeIFood::Roteiro roteiro;
        const char* contem;
    };
    // Both failures must leave the order as it was. An empty contem asks only for some message;
    // the second row also needs the text to be recognised as an order unknown to the marketplace,
    // which is how the screen tells that case from a passing error.
    const Caso falhas[] = {
        {{.falha = test_support::FakeIFood::Falha::erro500}, ""},
        {{.falha = test_support::FakeIFood::Falha::naoEncontrado404, .codigo = "OrderNotFound", .mensagem = "O pedido solicitado não foi encontrado"},
         "OrderNotFound"},
    };
    for (const Caso& c : falhas) {
        // Scripted anew in each round. The attempt after the loop has no script and goes through,
        // on the same store that was refused twice before.
        fake->roteirizar("POST", confirmar, c.roteiro);
        const QString msg = falhaDe([&] { esperar(desk_->atualizarStatusPedido(p, S::aberto)); });
        EXPECT_FALSE(msg.isEmpty());
        if (*c.contem) EXPECT_TRUE(DeliveryPedidoRegras::pedidoNaoEncontradoIFood(msg)) << msg.toStdString();
        EXPECT_EQ(statusGravado(id), 0);
        // The store is checked besides the row: a status changed in memory ahead of the
        // marketplace's answer would show the order as accepted on the desk although nothing was
        // stored.
        EXPECT_EQ(p->delivery.peek()->status.peek(), S::aguardandoConfirmacao);
        EXPECT_EQ(p->versao.peek(), versao);
    }
    esperar(desk_->atualizarStatusPedido(p, S::aberto));
    EXPECT_EQ(fake->estadoPedido("o-1"), "CONFIRMED");
    EXPECT_EQ(statusGravado(id), 1);
    EXPECT_EQ(p->delivery.peek()->status.peek(), S::aberto);
    EXPECT_EQ(p->versao.peek(), versao + 1);
    // Preparing makes no marketplace call; ready for pick-up does.
    const size_t antes = fake->requests().size();
    // The count of requests is compared instead of a path, so a call to a different marketplace
    // address would be noticed too.
    esperar(desk_->atualizarStatusPedido(p, S::emPreparo));
    EXPECT_EQ(fake->requests().size(), antes);
    EXPECT_EQ(statusGravado(id), 2);
}

TEST_F(DeliveryDeskTest, PaymentOrderOfferFollowsTheTerminalChoiceAndIsTakenBackWhenTheStatusFails)
{
    // Ready for delivery and paid by card at the door, which meets the rule for offering a payment
    // order. With terminais still empty there is nothing to choose from, so the question is
    // skipped.
    const VendaDto v = proprio(S::prontoParaEntregar, T::entregaNoEndereco, M::cobrancaNaEntrega, F::cartao);
    esperar(desk_->load());
    auto p = naDesk(v.base.id);
    // No terminal: the status goes on with no question.
    esperar(desk_->atualizarStatusPedido(p, S::saiuParaEntrega));
    EXPECT_EQ(ui->terminaisOferecidos, 0u);
    EXPECT_EQ(statusGravado(v.base.id), 5);

    const VendaDto w = proprio(S::prontoParaEntregar, T::entregaNoEndereco, M::cobrancaNaEntrega, F::pix);
    esperar(desk_->load());
    auto q = naDesk(w.base.id);
    // The second argument, 9, is the idPos that appears at the end of the recorded "enviar" line.
    // The desk already running picks up the new list, because it asks for the terminals at each
    // status change.
    terminais = {OrdemPagamentoConfigPosDto(QStringLiteral("pos-1"), 9, QStringLiteral("Caixa 2"), QStringLiteral("SN9"))};
    // Closed without a choice: nothing changes.
    ui->terminal = std::nullopt;
    // Closing the choice cancels the whole step without an error. The stored status stays at 4,
    // and the same store can be tried again in the lines that follow.
    esperar(desk_->atualizarStatusPedido(q, S::saiuParaEntrega));
    EXPECT_EQ(ui->terminaisOferecidos, 1u);
    EXPECT_EQ(statusGravado(w.base.id), 4);
    EXPECT_TRUE(ordens->chamadas.empty());
    // "IGNORAR": no order, the status moves.
    ui->terminal = OrdemPagamentoConfigPosDto::ignorar();
    esperar(desk_->atualizarStatusPedido(q, S::saiuParaEntrega));
    EXPECT_TRUE(ordens->chamadas.empty());
    EXPECT_EQ(statusGravado(w.base.id), 5);

    // A terminal: sent behind its message, saved on the sale, then the status.
    const VendaDto x = proprio(S::emPreparo, T::retiradaNoLocal, M::cobrancaNaEntrega, F::dinheiro);
    // This order is paid in cash, which is offered at the pick-up counter though it would not be
    // at the moment of leaving for delivery.
    esperar(desk_->load());
    auto r = naDesk(x.base.id);
    ui->terminal = terminais.front();
    esperar(desk_->atualizarStatusPedido(r, S::prontoParaRetirar));
    EXPECT_EQ(ordens->chamadas, std::vector<QString>{QStringLiteral("enviar %1 9").arg(*x.base.id)});
    EXPECT_EQ(ui->mensagens.back(), QStringLiteral("Enviando ordem de pagamento..."));
    ASSERT_EQ(r->ordensPagamento.peek()->size(), 1u);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM venda_ordem_pagamento WHERE id_venda = ?"), {*x.base.id}).toInt(), 1);

    // Its order saved but its status not (the program stopped between them): pressed again, the
    // status moves without a second payment order.
    db().execute(QStringLiteral("UPDATE venda SET delivery_status = 2 WHERE id_venda = ?"), {*x.base.id});
    esperar(desk_->load());
    auto r2 = naDesk(x.base.id);
    // Earlier calls are cleared so that an empty list afterwards proves that the saved payment
    // order was found and no second one was sent to the terminal.
    ordens->chamadas.clear();
    const size_t oferecidos = ui->terminaisOferecidos;
    esperar(desk_->atualizarStatusPedido(r2, S::prontoParaRetirar));
    EXPECT_TRUE(ordens->chamadas.empty());
    EXPECT_EQ(ui->terminaisOferecidos, oferecidos);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM venda_ordem_pagamento WHERE id_venda = ?"), {*x.base.id}).toInt(), 1);

    // The status update fails after the order went out: the order is cancelled again.
    ordens->chamadas.clear();
    const VendaDto y = proprio(S::prontoParaEntregar, T::entregaNoEndereco, M::cobrancaNaEntrega, F::cartao);
    esperar(desk_->load());
    auto s = naDesk(y.base.id);
    // Makes the database refuse just the updates that set delivery_status. Saving the payment
    // order still works, so the failure falls between the order sent and the status stored, the
    // one spot where the desk must undo something outside its own database.
    db().execute(QStringLiteral("CREATE TRIGGER recusar_status BEFORE UPDATE OF delivery_status ON venda "
                                "BEGIN SELECT RAISE(ABORT, 'Disco cheio.'); END"));
    EXPECT_FALSE(falhaDe([&] { esperar(desk_->atualizarStatusPedido(s, S::saiuParaEntrega)); }).isEmpty());
    db().execute(QStringLiteral("DROP TRIGGER recusar_status"));
    // The send comes first and the cancellation follows with 77, the id returned by the send.
    // Without that second call the terminal would go on charging for an order whose status never
    // moved.
    EXPECT_EQ(ordens->chamadas, (std::vector<QString>{QStringLiteral("enviar %1 9").arg(*y.base.id), QStringLiteral("cancelar 77")}));
    EXPECT_EQ(statusGravado(y.base.id), 4);
    // The store must return to its earlier status as well, or the desk would show a step the
    // database refused.
    EXPECT_EQ(s->delivery.peek()->status.peek(), S::prontoParaEntregar);
}

TEST_F(DeliveryDeskTest, FinishingGoesThroughThePaymentPageOrIsRefusedWhenChargedInAdvance)
{
    const VendaDto na = proprio(S::saiuParaEntrega, T::entregaNoEndereco, M::cobrancaNaEntrega, F::dinheiro, 100);
    const VendaDto antes = proprio(S::prontoParaRetirar, T::retiradaNoLocal, M::cobrancaAntecipada, F::pix);
    esperar(desk_->load());
    esperar(desk_->atualizarStatusPedido(naDesk(na.base.id), S::finalizado));
    // Charged on delivery, so finishing is left to the payment page. The scripted page closes
    // without doing anything, and the status stays at 5: the desk does not finish the order by
    // itself after the page returns.
    EXPECT_EQ(ui->rotas, std::vector<QString>{QStringLiteral("/pdv/pdv_pagamento")});
    EXPECT_EQ(statusGravado(na.base.id), 5);  // what the page left
    // Charged in advance means the sale should have been settled earlier. This one was not, so
    // finishing is refused and no payment page is opened for it.
    EXPECT_EQ(falhaDe([&] { esperar(desk_->atualizarStatusPedido(naDesk(antes.base.id), S::finalizado)); }),
              QStringLiteral("É necessário finalizar a venda antes de finalizar o pedido delivery."));
    EXPECT_EQ(statusGravado(antes.base.id), 3);
    // The cash payment filled for the page carries the change amount.
    auto p = naDesk(na.base.id);
    desk_->preencherCampoPagDelivery(*p);
    ASSERT_EQ(p->pagamento.peek()->getPagamentos().size(), 1u);
    EXPECT_EQ(p->pagamento.peek()->getPagamentos()[0]->formaPagamento.peek(), EnumFormaPagamento::dinheiro);
    // The payment takes the 100 the customer will hand over, not the 20 owed, so the page can work
    // out the change of 80.
    EXPECT_EQ(p->pagamento.peek()->getPagamentos()[0]->valor.peek(), 100.0);
    // An id that is not stored ends in a message for the operator instead of a read on an empty
    // result.
    EXPECT_EQ(falhaDe([&] { esperar(desk_->finalizarVenda(QStringLiteral("nao-existe"))); }), QStringLiteral("Não foi possível buscar o pedido."));
}

TEST_F(DeliveryDeskTest, VersionCheckTakesTheCloudsCopyAndRefusesWhatAnotherDeviceFinished)
{
    const VendaDto v = proprio(S::saiuParaEntrega, T::entregaNoEndereco, M::cobrancaNaEntrega, F::dinheiro);
    esperar(desk_->load());
    auto p = naDesk(v.base.id);
    // Off: passes with no request.
    esperar(desk_->deliveryService().validarVendasComCloud(p));
    FakeHttpServer base;
    auto contexto = std::make_shared<api_test::FakeApiContext>();
    ApiContext::install(contexto);
    BaseCentralizadaApi::setBearerToken(QStringLiteral("portador"));
    // The address ends in "/api/" and the expected path starts with /api/v1, so the service adds
    // its own path after this prefix. The variable must be set before the first checked call.
    qputenv("BASE_CENTRALIZADA_API_URL", QByteArray::fromStdString(base.baseUrl() + "/api/"));
    BaseCentralizadaContext::install(std::make_shared<BaseAtiva>());
    const std::string caminho = "/api/v1/helpers/validar/versoes/mesa-venda-atendimento";
    base.enqueue(ScriptedAnswer(200, R"({"data":{}})"));
    esperar(desk_->deliveryService().validarVendasComCloud(p));
    ASSERT_EQ(base.requestCount(), 1u);
    EXPECT_EQ(base.requests()[0].path, caminho);
    // Parsing and dumping again removes differences in spacing, while ordered_json keeps the keys
    // in the order received. The comparison therefore covers names, values and key order: idVenda
    // first, then versaoVenda.
    EXPECT_EQ(nlohmann::ordered_json::parse(base.requests()[0].body).dump(),
              "{\"idVenda\":\"" + v.base.id->toStdString() + "\",\"versaoVenda\":" + std::to_string(v.versao) + "}");
    // 500: nothing changes, nothing fetched.
    base.enqueue(ScriptedAnswer(500, R"({"message":"falhou"})"));
    EXPECT_FALSE(falhaDe([&] { esperar(desk_->deliveryService().validarVendasComCloud(p)); }).isEmpty());
    // Only a version conflict may lead to a fetch. After a server error the local sale has to
    // stay, as nothing says that the cloud's copy is newer.
    EXPECT_TRUE(nuvem->lidas.empty());
    // 423: the cloud's copy is stored and shown, then refused.
    VendaDto finalizada = v;
    // Three versions ahead of the local sale and already finished, so storing it moves the row
    // from 5 to 6 and the version up by three.
    finalizada.versao = v.versao + 3;
    finalizada.dataHoraFinalizada = QDateTime::currentDateTime();
    finalizada.delivery->status = S::finalizado;
    nuvem->venda = finalizada;
    base.enqueue(ScriptedAnswer(423, R"({"errors":{"messages":["Versão desatualizada"]}})"));
    // The text is not the "Versão desatualizada" sent by the server. It is chosen after the copy
    // has been read, because that copy turned out to be finished.
    EXPECT_EQ(falhaDe([&] { esperar(desk_->deliveryService().validarVendasComCloud(p)); }),
              QStringLiteral("A venda foi finalizada por outro dispositivo."));
    EXPECT_EQ(nuvem->lidas, std::vector<QString>{*v.base.id});
    EXPECT_EQ(nuvem->preparadas, 1);
    // The store passed in has taken on the new version itself, so the caller's pointer stays valid
    // and the screen shows the other device's result even though the action was refused.
    EXPECT_EQ(p->versao.peek(), v.versao + 3);
    EXPECT_EQ(statusGravado(v.base.id), 6);
    // Drops the connections the client keeps open for reuse. They lead to the fake server, which
    // ends with this test.
    HttpClient::closeKeptConnections();
}

TEST_F(DeliveryDeskTest, AcceptingPrintsTheServiceTicketAndAPrinterFailureKeepsTheStatus)
{
    // A local socket plays the network printer and keeps the bytes it receives. Its port goes into
    // ipComunicacao together with the address.
    test_support::TcpSink cozinha;
    ImpressoraConfigDto impressora;
    impressora.impressoraHabilitada = true;
    impressora.tipoComunicacaoImpressora = EnumPrinterType::network;
    impressora.ipComunicacao = QStringLiteral("127.0.0.1:%1").arg(cozinha.port());
    impressora.numeroColunas = 32;
    impressora.tamanhoBobinaImpressora = 58;
    impressora.configuracao = EnumPrinterMode::desabilitado;
    ImpressoraConfigService(std::make_shared<ImpressoraConfigRepositoryLocal>()).saveOrUpdate(impressora);
    ConfigComprovantesService cfg;
    ConfigComprovantesDto cc = cfg.getConfig();
    // The ticket has its own switch in the settings, turned on here so that accepting an order
    // prints one.
    cc.habilitadoPedidoAtendimento = true;
    cfg.saveOrUpdate(cc);
    DadosEmpresaDto empresa;
    empresa.nome = QStringLiteral("Lanchonete");
    empresa.cpfCnpj = QStringLiteral("11.222.333/0001-81");
    DadosEmpresaService().saveOrUpdate(empresa);
    auto produtos = std::make_shared<ProdutoService>(std::make_shared<ProdutoRepositoryLocal>());
    impressao = std::make_shared<ComprovanteService>(std::make_shared<DadosEmpresaService>(),
                                                     std::make_shared<ImpressoraConfigService>(std::make_shared<ImpressoraConfigRepositoryLocal>()),
                                                     std::make_shared<ConfigComprovantesService>(),
                                                     std::make_shared<PontoImpressaoConfigService>(std::make_shared<PontoImpressaoConfigRepositoryLocal>(), nullptr, produtos));
    // The running desk was built without printing and holds a null service, so it has to be
    // disposed and built again to pick up impressao.
    desk_->dispose();
    criarDesk();
    const VendaDto v = proprio(S::aguardandoConfirmacao, T::retiradaNoLocal, M::cobrancaNaEntrega, F::dinheiro);
    esperar(desk_->load());
    esperar(desk_->atualizarStatusPedido(naDesk(v.base.id), S::aberto));
    // The ticket is read only after the printer connection has closed; decoding earlier could find
    // half a ticket. The search for the item's name is made in plain text, past the printer's
    // control codes.
    ASSERT_TRUE(cozinha.waitForCloses(1));
    EXPECT_TRUE(EscPosDecoder::plainText(QByteArray::fromStdString(cozinha.connections().front())).contains(QStringLiteral("X-Burguer")));
    EXPECT_EQ(ui->mensagens.back(), QStringLiteral("Imprimindo pedido..."));
    // The printer gone: its error dialog, and the status stands.
    const VendaDto w = proprio(S::aguardandoConfirmacao, T::retiradaNoLocal, M::cobrancaNaEntrega, F::dinheiro);
    // A port with nothing listening makes the connection fail. The change is only saved, with no
    // new desk, so the printer's address has to be read from the stored settings at the time of
    // printing.
    impressora.ipComunicacao = QStringLiteral("127.0.0.1:%1").arg(test_support::TcpSink::closedPort());
    ImpressoraConfigService(std::make_shared<ImpressoraConfigRepositoryLocal>()).saveOrUpdate(impressora);
    esperar(desk_->load());
    esperar(desk_->atualizarStatusPedido(naDesk(w.base.id), S::aberto));
    // Printing comes after the status is stored and its failure goes to the dialog. Status 1 must
    // stand, because the order was accepted even if the kitchen received no paper.
    EXPECT_EQ(ui->falhasImpressao.size(), 1u);
    EXPECT_EQ(statusGravado(w.base.id), 1);
}

TEST_F(DeliveryDeskTest, TheDetailsChargingLinesReadAsTheDeskWritesThem)
{
    struct Caso {
        T tipo;
        std::optional<M> momento;
        std::optional<F> forma;
        double troco;
        const char* cobranca;
    };
    // The place named follows the delivery type: the same Pix charge reads "na Entrega" for an
    // address and "na Retirada" for a pick-up. The card row has a different form, "Cobrança na
    // entrega", without the payment method and the same for a pick-up.
    const Caso casos[] = {
        {T::entregaNoEndereco, M::cobrancaAntecipada, F::pix, 0, "Cobrança antecipada - Pix"},
        {T::entregaNoEndereco, M::cobrancaNaEntrega, F::pix, 0, "Cobrança na Entrega - Pix"},
        {T::retiradaNoLocal, M::cobrancaNaEntrega, F::pix, 0, "Cobrança na Retirada - Pix"},
        {T::retiradaNoLocal, M::cobrancaNaEntrega, F::cartao, 0, "Cobrança na entrega"},
    };
    for (const Caso& c : casos) {
        auto p = VendaStoreFactory::fromDto(proprio(S::aberto, c.tipo, c.momento, c.forma, c.troco));
        EXPECT_EQ(DeliveryPedidoWidget::textoCobranca(*p), QString::fromUtf8(c.cobranca));
    }
    auto p = VendaStoreFactory::fromDto(proprio(S::aberto, T::entregaNoEndereco, M::cobrancaNaEntrega, F::dinheiro, 100));
    // 20,00 of items: change for 100,00 means taking 80,00.
    EXPECT_EQ(DeliveryPedidoWidget::textoTroco(*p),
              QStringLiteral("Troco para: ") + DoubleExtension::money(100) + QStringLiteral(", levar ") + DoubleExtension::money(80));
    // The expected text above is built with the same money() as the code under test, so a mistake
    // in that helper would cancel out. This line pins the format down with a literal.
    EXPECT_TRUE(DoubleExtension::money(80).endsWith(QStringLiteral("80,00")));
}

namespace {

// The sale's note, as the tax authority answers its cancellation.
struct NotaScriptada : IVendaNotaFiscal {
    // Says that the note exists for whatever sale is asked, so a deletion always gets as far as
    // cancelling it.
    bool existe(const QString&) override { return true; }
    // Notes the id before answering. The answer starts as false, a refusal, and a test switches
    // cancela to true to let the next attempt through.
    bool cancelar(const QString& id) override
    {
        pedidos.push_back(id);
        return cancela;
    }
    bool cancela = false;
    QStringList pedidos;
};

}  // namespace

TEST_F(DeliveryDeskTest, CancellingAMarketplaceOrderNeedsAReasonAndOnlyAsksTheMarketplace)
{
    ASSERT_EQ(importar(pedidoBase("o-1")), QString());
    esperar(desk_->load());
    auto p = desk_->listaPedidos.items().front();
    const auto id = p->base.peek().id;
    // The reason is checked before the marketplace is contacted. The count of requests is taken
    // after this refusal, so the next check covers the valid attempt alone.
    EXPECT_EQ(falhaDe([&] { esperar(desk_->cancelarPedido(p, std::nullopt)); }), QStringLiteral("Para o iFood, o motivo do cancelamento é obrigatório."));
    const size_t antes = fake->requests().size();
    esperar(desk_->cancelarPedido(p, DeliveryPedidoMotivoCancelamento{501, QStringLiteral("PROBLEMAS DE SISTEMA")}));
    const auto reqs = fake->requests();
    ASSERT_EQ(reqs.size(), antes + 1);
    EXPECT_EQ(reqs.back().path, "/order/v1.0/orders/o-1/requestCancellation");
    // The reason's number, 501, travels as a string in the JSON, with its text beside it.
    EXPECT_EQ(reqs.back().body, R"({"cancellationCode":"501","reason":"PROBLEMAS DE SISTEMA"})");
    EXPECT_EQ(fake->estadoPedido("o-1"), "CANCELLATION_REQUESTED");
    // Nothing local: the order leaves when the marketplace's cancellation event arrives.
    EXPECT_TRUE(db().scalar(QStringLiteral("SELECT data_hora_deletado FROM venda WHERE id_venda = ?"), {*id}).isNull());
    EXPECT_NE(naDesk(id), nullptr);
}

TEST_F(DeliveryDeskTest, DeletingRefusesAClosedRegisterAndSettledReceivablesThenCancelsTheSale)
{
    const VendaDto v = proprio(S::emPreparo, T::entregaNoEndereco, M::cobrancaNaEntrega, F::dinheiro);
    const QString id = *v.base.id;
    // Only the finish date is set and the delivery status stays in preparation. The order
    // therefore remains on the desk while the rules for a finished sale, the register and the
    // receivables, already apply to it.
    db().execute(QStringLiteral("UPDATE venda SET data_hora_finalizada = ? WHERE id_venda = ?"), {DbTime::nowText(), id});
    esperar(desk_->load());
    auto p = naDesk(id);
    ASSERT_NE(p, nullptr);
    const QString fechado = QStringLiteral("Não é possível excluir uma venda incluída em um caixa já fechado.");
    struct Caso {
        const char* caso;
        QString sql;  // puts the register or the receivables in the refused state
        QString desfaz;
        QString mensagem;
    };
    // Each case puts one obstacle in place, expects its message and then removes it, so the
    // obstacles do not mix. The first two share a message: the register is either closed, or was
    // opened after the sale had finished. In the third, one arg(id) fills both %1 marks, tying the
    // receivable and its settlement to this sale.
    const Caso casos[] = {
        {"register closed", QStringLiteral("UPDATE fechamento_caixa SET data_fechamento = '2026-12-17T07:00:00.000'"),
         QStringLiteral("UPDATE fechamento_caixa SET data_fechamento = NULL"), fechado},
        {"finished before the register opened", QStringLiteral("UPDATE venda SET data_hora_finalizada = '2026-12-17T05:00:00.000'"),
         QStringLiteral("UPDATE venda SET data_hora_finalizada = '") + DbTime::nowText() + QStringLiteral("'"), fechado},
        {"settled receivable",
         QStringLiteral("INSERT INTO conta_pagar_receber (id_conta_pagar_receber, data_hora_criado, tipo_conta, id_venda, positiva_negativa, "
                        "valor, vencimento) VALUES ('cr-1', '2026-12-17T08:00:00.000', 0, '%1', 1, 20, '2027-01-17'); "
                        "INSERT INTO recebimento_pagamento (id_recebimento_pagamento, data_hora_criado, id_venda, id_conta_pagar_receber, valor, "
                        "carencia, tipo_juros, juros_percentual, juros_reais, multa_percentual, multa_reais, valor_liquido, data_liquidacao, "
                        "valor_liquidado) VALUES ('rp-1', '2026-12-17T09:00:00.000', '%1', 'cr-1', 20, 0, 0, 0, 0, 0, 0, 20, '2026-12-17', 20)")
             .arg(id),
         QStringLiteral("DELETE FROM recebimento_pagamento; DELETE FROM conta_pagar_receber"),
         QStringLiteral("Não é possível excluir uma negociação que possua crediários liquidados.")},
    };
    for (const Caso& c : casos) {
        // The statements are run one by one, cut at a semicolon followed by a space. Text
        // containing that pair inside a value would be cut in the wrong place.
        for (const QString& s : c.sql.split(QStringLiteral("; "))) db().execute(s);
        EXPECT_EQ(falhaDe([&] { esperar(desk_->deletePedido(p, std::optional<QString>())); }), c.mensagem) << c.caso;
        EXPECT_TRUE(db().scalar(QStringLiteral("SELECT data_hora_deletado FROM venda WHERE id_venda = ?"), {id}).isNull()) << c.caso;
        EXPECT_NE(naDesk(id), nullptr) << c.caso;
        for (const QString& s : c.desfaz.split(QStringLiteral("; "))) db().execute(s);
    }
    // With the last obstacle removed the same store can be deleted, which shows that the refused
    // attempts left nothing behind in it.
    esperar(desk_->deletePedido(p, std::optional<QString>()));
    EXPECT_FALSE(db().scalar(QStringLiteral("SELECT data_hora_deletado FROM venda WHERE id_venda = ?"), {id}).isNull());
    EXPECT_EQ(naDesk(id), nullptr);
    // The store has left the list but still carries the deletion time, so a detail that keeps
    // showing it can tell that it is deleted.
    EXPECT_TRUE(p->dataHoraDeletado.peek().has_value());
}

TEST_F(DeliveryDeskTest, AMarketplaceOrderWhoseNoteDidNotCancelStaysLiveAndOnTheDesk)
{
    ASSERT_EQ(importar(pedidoBase("o-1")), QString());
    ASSERT_TRUE(ultimaVenda.has_value());
    const QString id = *ultimaVenda->base.id;
    // A stored note is needed because the sale refers to it by id. Linking it in the next
    // statement makes the deletion depend on the note being cancelled first.
    db().execute(QStringLiteral("INSERT INTO nota_fiscal (id_nota_fiscal, data_hora_criado, modelo, is_ambiente_producao, chave_acesso, serie, "
                                "numero, data_hora_emissao, cnf, valor_total, situacao, id_dispositivo) VALUES ('nf-1', '2026-12-17T10:00:00.000', 65, 0, "
                                "'k1', 1, 1, '2026-12-17T10:00:00.000', '1', 53, 1, ?)"),
                 {BaseCentralizadaContext::idDispositivo()});
    db().execute(QStringLiteral("UPDATE venda SET id_nota_fiscal = 'nf-1' WHERE id_venda = ?"), {id});
    auto nota = std::make_shared<NotaScriptada>();
    // A sale service like the fixture's but with the scripted note in place of a real one.
    // Replacing vendas is not enough: the desk holds the old service until it is built again
    // below.
    VendaService::Dependencias vd;
    vd.repository = std::make_shared<VendaRepositoryLocal>();
    vd.contas = std::make_shared<ContaPagarReceberService>();
    vd.analytics = std::make_shared<VendaAnalyticsColetaErros>();
    vd.notas = nota;
    vendas = std::make_shared<VendaService>(std::move(vd));
    desk_->dispose();
    criarDesk();
    esperar(desk_->load());
    auto p = naDesk(id);
    ASSERT_NE(p, nullptr);
    // Takes the three facts a deletion could leave behind: whether a deletion time is set, the
    // stored reason and the mark for a cancellation by the marketplace. COALESCE turns NULL into
    // plain values, so an untouched row reads "0", "" and "0".
    auto gravado = [&] {
        QStringList out;
        for (const char* col : {"data_hora_deletado IS NOT NULL", "COALESCE(delivery_ifood_motivo_cancelamento, '')",
                                "COALESCE(delivery_ifood_cancelado_pelo_ifood, 0)"})
            out << db().scalar(QStringLiteral("SELECT %1 FROM venda WHERE id_venda = ?").arg(QLatin1String(col)), {id}).toString();
        return out;
    };
    const QString motivo = QStringLiteral("Pedido excluído pelo operador.");

    // A refusal by the tax authority is not an exception here, as esperar would rethrow one. The
    // call ends normally and nothing may have changed: a sale deleted while its note is still
    // valid would leave the two contradicting each other.
    esperar(desk_->deletePedido(p, motivo));
    EXPECT_EQ(nota->pedidos, QStringList{QStringLiteral("nf-1")});
    EXPECT_EQ(gravado(), (QStringList{QStringLiteral("0"), QString(), QStringLiteral("0")}));
    EXPECT_NE(naDesk(id), nullptr);
    EXPECT_FALSE(p->dataHoraDeletado.peek().has_value());

    nota->cancela = true;
    esperar(desk_->deletePedido(p, motivo));
    // The reason is stored and the third value stays "0", because the operator made this deletion
    // and the marketplace did not.
    EXPECT_EQ(gravado(), (QStringList{QStringLiteral("1"), motivo, QStringLiteral("0")}));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM conta_pagar_receber WHERE id_venda = ? AND data_hora_deletado IS NULL"), {id}).toInt(), 0);
    EXPECT_EQ(naDesk(id), nullptr);
    EXPECT_EQ(p->delivery.peek()->iFood.peek()->motivoCancelamento.peek(), motivo);
}

TEST_F(DeliveryDeskTest, ForcedFinishingAsksFirstAndShowsAFailedFinishing)
{
    const VendaDto naEntrega = proprio(S::saiuParaEntrega, T::entregaNoEndereco, M::cobrancaNaEntrega, F::dinheiro);
    const VendaDto antecipado = proprio(S::emPreparo, T::retiradaNoLocal, M::cobrancaAntecipada, F::pix);
    esperar(desk_->load());
    QWidget host;
    host.resize(1024, 680);
    host.show();
    auto texto = [](QWidget* w) {
        QStringList out;
        for (auto* l : w->findChildren<QLabel*>()) out << l->text();
        return out.join(QLatin1Char('|'));
    };
    // Starts the action without waiting for it, as it cannot end before someone answers the
    // dialog. It waits for the dialog, checks that the reason and the question are both there, and
    // returns the task and the dialog so that each scenario can give its own answer.
    auto abrir = [&](const VendaDto& v) {
        auto t = startTask(DeliveryPedidoAcoes::atuais().forcarFinalizacao(&host, *desk_, naDesk(v.base.id), QStringLiteral("Pedido não encontrado no iFood.")));
        ModalRoute* d = nullptr;
        EXPECT_TRUE(waitUntil([&] { return (d = ModalRoute::top()) != nullptr; }));
        if (d) {
            EXPECT_TRUE(texto(d).contains(QStringLiteral("Pedido não encontrado no iFood."))) << texto(d).toStdString();
            EXPECT_TRUE(texto(d).contains(QStringLiteral("Deseja finalizar o pedido?")));
        }
        return std::pair{t, d};
    };

    // Escape: nothing changes.
    auto a1 = abrir(naEntrega);
    auto t1 = a1.first;
    ModalRoute* d1 = a1.second;
    ASSERT_NE(d1, nullptr);
    QTest::keyClick(d1, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return t1->done; }));
    EXPECT_TRUE(ui->rotas.empty());
    EXPECT_EQ(statusGravado(naEntrega.base.id), 5);

    // A failed finishing reaches the error dialog, and the order keeps its status.
    auto a2 = abrir(antecipado);
    auto t2 = a2.first;
    ModalRoute* d2 = a2.second;
    ASSERT_NE(d2, nullptr);
    QTest::keyClick(d2, Qt::Key_Return);
    ErrorDialog* erro = nullptr;
    // The task is still running at this point: it ends only after the error dialog is closed too.
    // Waiting for done before sending Escape would time out.
    ASSERT_TRUE(waitUntil([&] { return (erro = dynamic_cast<ErrorDialog*>(ModalRoute::top())) != nullptr; }));
    EXPECT_TRUE(texto(erro).contains(QStringLiteral("É necessário finalizar a venda antes de finalizar o pedido delivery."))) << texto(erro).toStdString();
    QTest::keyClick(erro, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return t2->done; }));
    // Charged in advance and not settled, so even a forced finishing keeps the sale rule. Forcing
    // skips the steps in between, not the payment.
    EXPECT_EQ(statusGravado(antecipado.base.id), 2);

    // FINALIZAR goes straight to finishing, here through the payment page.
    auto a3 = abrir(naEntrega);
    auto t3 = a3.first;
    ModalRoute* d3 = a3.second;
    ASSERT_NE(d3, nullptr);
    QTest::keyClick(d3, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return t3->done; }));
    // A single route for the whole test: the escaped dialog and the failed finishing opened no
    // page.
    EXPECT_EQ(ui->rotas, std::vector<QString>{QStringLiteral("/pdv/pdv_pagamento")});
}

TEST_F(DeliveryDeskTest, EditingOpensTheSaleScreenWithTheStoredOrderThenRereadsAndReopensIt)
{
    const VendaDto v = proprio(S::emPreparo, T::entregaNoEndereco, M::cobrancaNaEntrega, F::dinheiro);
    const QString id = *v.base.id;
    esperar(desk_->load());
    auto antes = naDesk(id);
    ASSERT_NE(antes, nullptr);
    // The sale screen changes the observation and closes.
    ui->aoAbrir = [&] {
        // Writes to the database behind the desk's back and raises the version, as the sale screen
        // would on saving. The listed store knows nothing of it, so the new text can reach the
        // desk only if the order is read again after the page closes.
        db().execute(QStringLiteral("UPDATE venda SET observacao = 'Sem cebola', versao = versao + 1 WHERE id_venda = ?"), {id});
    };
    esperar(desk_->editarPedido(id));
    ASSERT_EQ(ui->rotas, std::vector<QString>{QStringLiteral("/pdv/atualizar")});
    const auto aberta = ui->argumentos.front().value(QStringLiteral("venda")).value<std::shared_ptr<VendaStore>>();
    ASSERT_NE(aberta, nullptr);
    EXPECT_EQ(aberta->base.peek().id, id);
    // The page receives a store of its own. Working on the listed one would show unsaved changes
    // on the desk and keep them there if the operator gave up.
    EXPECT_NE(aberta, antes);
    auto depois = naDesk(id);
    ASSERT_NE(depois, nullptr);
    EXPECT_EQ(depois->observacao.peek(), QStringLiteral("Sem cebola"));
    EXPECT_EQ(desk_->pedidoController().pedido.peek(), depois);

    // Deleted on the sale screen: it leaves the desk.
    ui->aoAbrir = [&] { db().execute(QStringLiteral("UPDATE venda SET data_hora_deletado = ? WHERE id_venda = ?"), {DbTime::nowText(), id}); };
    esperar(desk_->editarPedido(id));
    EXPECT_EQ(naDesk(id), nullptr);
    // Once deleted, the order cannot be opened again even by its id: the lookup treats it as
    // missing.
    EXPECT_EQ(falhaDe([&] { esperar(desk_->editarPedido(id)); }), QStringLiteral("Não foi possível buscar o pedido."));
}

TEST_F(DeliveryDeskTest, TheDesksDeleteActionAsksForTheMarketplaceReasonOrConfirmsALocalDeletion)
{
    ASSERT_EQ(importar(pedidoBase("o-1")), QString());
    const VendaDto local = proprio(S::emPreparo, T::entregaNoEndereco, M::cobrancaNaEntrega, F::dinheiro);
    esperar(desk_->load());
    QWidget host;
    host.resize(1024, 680);
    host.show();
    auto texto = [](QWidget* w) {
        QStringList out;
        for (auto* l : w->findChildren<QLabel*>()) out << l->text();
        return out.join(QLatin1Char('|'));
    };
    const auto ifood = naDesk(ultimaVenda->base.id);
    ASSERT_NE(ifood, nullptr);

    // Without the right to cancel and no administrator's authorisation nothing is sent.
    autoriza = false;
    const size_t pedidosAntes = fake->requests().size();
    // Answers the reason dialog: waits for it, picks the first entry and confirms. Both attempts
    // below use it, so the reason is chosen before permission is asked, also in the attempt that
    // is refused.
    auto escolher = [&] {
        CancelarPedidoIFoodDialog* motivos = nullptr;
        EXPECT_TRUE(waitUntil([&] { return (motivos = dynamic_cast<CancelarPedidoIFoodDialog*>(ModalRoute::top())) != nullptr; }, 8000));
        if (!motivos) return;
        // Waiting for confirmation: the confirmed reasons.
        EXPECT_EQ(motivos->motivos().size(), 10);
        motivos->selecionar(0);
        QTest::keyClick(motivos, Qt::Key_Return);
    };
    auto recusado = startTask(DeliveryPedidoAcoes::rodar(&host, [&] { return DeliveryPedidoAcoes::atuais().excluir(&host, *desk_, ifood); }));
    escolher();
    ASSERT_TRUE(waitUntil([&] { return recusado->done; }));
    EXPECT_EQ(ModalRoute::top(), nullptr);
    // No new request at all, so a refused permission stops the action before the marketplace hears
    // of it. The recorded authorisation proves that the question was really put.
    EXPECT_EQ(fake->requests().size(), pedidosAntes);
    ASSERT_EQ(autorizacoes.size(), 1);
    EXPECT_TRUE(autorizacoes[0].startsWith(QStringLiteral("Permissão concedida para excluir a venda Nº"))) << autorizacoes[0].toStdString();
    EXPECT_TRUE(autorizacoes[0].endsWith(QStringLiteral("|Usuário sem permissão para efetuar o cancelamento."))) << autorizacoes[0].toStdString();
    autoriza = true;

    auto t = startTask(DeliveryPedidoAcoes::rodar(&host, [&] { return DeliveryPedidoAcoes::atuais().excluir(&host, *desk_, ifood); }));
    escolher();
    ModalRoute* aviso = nullptr;
    // Waits for the text and not just for a dialog, because the reason dialog or a progress
    // message may still be on top when the check runs.
    ASSERT_TRUE(waitUntil([&] { return (aviso = ModalRoute::top()) != nullptr && texto(aviso).contains(QStringLiteral("Cancelamento aceito")); }, 8000));
    // The first reason on the list, picked by index 0, is the one sent: code 820 with its own
    // description.
    EXPECT_EQ(fake->requests().back().body, R"({"cancellationCode":"820","reason":"ÁREA DE RISCO"})");
    QTest::keyClick(aviso, Qt::Key_Return);
    // The stepper stays until it is closed.
    ModalRoute* passos = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (passos = ModalRoute::top()) != nullptr && texto(passos).contains(QStringLiteral("Pedido excluído")); }, 8000));
    QTest::keyClick(passos, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return t->done; }));
    // The marketplace has only been asked to cancel, so the order stays until its cancellation
    // event arrives, although the screen already reported the deletion.
    EXPECT_NE(naDesk(ultimaVenda->base.id), nullptr);

    auto t2 = startTask(DeliveryPedidoAcoes::rodar(&host, [&] { return DeliveryPedidoAcoes::atuais().excluir(&host, *desk_, naDesk(local.base.id)); }));
    ModalRoute* pergunta = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (pergunta = ModalRoute::top()) != nullptr && texto(pergunta).contains(QStringLiteral("Excluir o pedido?")); }));
    QTest::keyClick(pergunta, Qt::Key_Return);
    // The confirmation may still be the top dialog for a moment, so it is ruled out by pointer
    // before the text of the new one is read.
    ASSERT_TRUE(waitUntil([&] { return (passos = ModalRoute::top()) != nullptr && passos != pergunta && texto(passos).contains(QStringLiteral("Pedido excluído")); }, 8000));
    QTest::keyClick(passos, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return t2->done; }));
    // Unlike the marketplace order above, a local one is deleted at once, on the desk and in the
    // database.
    EXPECT_EQ(naDesk(local.base.id), nullptr);
    EXPECT_FALSE(db().scalar(QStringLiteral("SELECT data_hora_deletado FROM venda WHERE id_venda = ?"), {*local.base.id}).isNull());
}

// A customer's cancellation request: accepted once at the marketplace (a second acceptance is
// "already sent" and keeps the request open); clearing it reaches the file and the desk.
TEST_F(DeliveryDeskTest, ACustomersCancellationRequestIsAcceptedOnceAndClearedOnTheDesk)
{
    const QString idVenda = pedidoComSolicitacao("o-1", "d-1");
    QWidget host;
    host.resize(1024, 680);
    host.show();
    auto texto = &DeliveryDeskTest::textoDe;
    auto pedido = naDesk(idVenda);
    ASSERT_NE(pedido, nullptr);
    // Reads the request's flag from the row, because the accepted and repeated attempts below must
    // leave it set and only clearing the request may reset it.
    auto pedidoAberto = [&] {
        return db().scalar(QStringLiteral("SELECT delivery_ifood_consumidor_solicitou_cancelamento FROM venda WHERE id_venda = ?"), {idVenda}).toInt() == 1;
    };

    // Refused permission: nothing is sent.
    autoriza = false;
    auto recusado = startTask(DeliveryPedidoAcoes::rodar(&host, [&] { return DeliveryPedidoAcoes::atuais().aceitarCancelamento(&host, *desk_, pedido); }));
    // The task ends without a dialog to answer, so permission is settled before anything else is
    // shown to the operator.
    ASSERT_TRUE(waitUntil([&] { return recusado->done; }));
    EXPECT_EQ(fake->resolucaoDisputa("d-1"), "");
    ASSERT_FALSE(autorizacoes.isEmpty());
    EXPECT_EQ(autorizacoes.back(), QStringLiteral("Permissão concedida para aceitar o cancelamento do pedido iFood Nº") +
                                       pedido->delivery.peek()->iFood.peek()->codigo.peek() +
                                       QStringLiteral("|Usuário sem permissão para aceitar o cancelamento."));
    autoriza = true;

    // No reasons asked by the marketplace: accepted with none, then told.
    auto t = startTask(DeliveryPedidoAcoes::rodar(&host, [&] { return DeliveryPedidoAcoes::atuais().aceitarCancelamento(&host, *desk_, pedido); }));
    ModalRoute* aviso = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (aviso = ModalRoute::top()) != nullptr && texto(aviso).contains(QStringLiteral("Cancelamento aceito")); }));
    // The marketplace asks for no reason in this dispute, yet the acceptance still carries one,
    // the general OTHER_REASONS.
    EXPECT_EQ(fake->resolucaoDisputa("d-1"), "ACCEPTED: OTHER_REASONS");
    QTest::keyClick(aviso, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return t->done; }));
    EXPECT_TRUE(pedidoAberto());  // the marketplace's cancellation event closes it

    // Again: already sent; the request stays open.
    auto t2 = startTask(DeliveryPedidoAcoes::rodar(&host, [&] { return DeliveryPedidoAcoes::atuais().aceitarCancelamento(&host, *desk_, pedido); }));
    ASSERT_TRUE(waitUntil([&] { return (aviso = ModalRoute::top()) != nullptr && texto(aviso).contains(QStringLiteral("Essa requisição já foi enviada.")); }));
    QTest::keyClick(aviso, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return t2->done; }));
    EXPECT_TRUE(pedidoAberto());

    // Clearing the request: the file and the order on the desk; an unknown order is refused.
    esperar(desk_->abortDisputeIFood(QStringLiteral("o-1")));
    // The request is cleared by the marketplace's order id, not by the sale's id. Row and listed
    // store are checked apart, as updating one alone would bring the warning back at the next load
    // or keep it on the screen until then.
    EXPECT_FALSE(pedidoAberto());
    EXPECT_FALSE(naDesk(idVenda)->delivery.peek()->iFood.peek()->consumidorSolicitouCancelamento.peek());
    EXPECT_THROW(esperar(desk_->abortDisputeIFood(QStringLiteral("nao-existe"))), AppException);
}

// Rejecting: a blank reason is refused with nothing sent; a reason is sent and the request cleared.
TEST_F(DeliveryDeskTest, RejectingACustomersCancellationRequestNeedsAReasonAndClearsTheRequest)
{
    const QString idVenda = pedidoComSolicitacao("o-2", "d-2");
    QWidget host;
    host.resize(1024, 680);
    host.show();
    auto texto = &DeliveryDeskTest::textoDe;
    auto pedido = naDesk(idVenda);
    ASSERT_NE(pedido, nullptr);
    // Starts a rejection, writes the reason in the dialog and confirms, returning the task still
    // running. What follows depends on the reason: a blank one raises a warning that has to be
    // closed, while a valid one ends by itself.
    auto rejeitar = [&](const QString& motivo) {
        auto t = startTask(DeliveryPedidoAcoes::rodar(&host, [&] { return DeliveryPedidoAcoes::atuais().rejeitarCancelamento(&host, *desk_, pedido); }));
        ModalRoute* nota = nullptr;
        EXPECT_TRUE(waitUntil([&] { return (nota = ModalRoute::top()) != nullptr && texto(nota).contains(QStringLiteral("Motivo para a rejeição do cancelamento")); }));
        if (!nota) return t;
        // The field is found by its object name and may be one of three editor types, which share
        // no common way to set text; hence the chain of casts.
        QWidget* campo = nota->findChild<QWidget*>(QStringLiteral("observacao"));
        EXPECT_NE(campo, nullptr);
        if (auto* e = qobject_cast<QPlainTextEdit*>(campo)) e->setPlainText(motivo);
        else if (auto* e2 = qobject_cast<QTextEdit*>(campo)) e2->setPlainText(motivo);
        else if (auto* e3 = qobject_cast<QLineEdit*>(campo)) e3->setText(motivo);
        // The button is clicked by its caption, because Return in a multi-line editor would add a
        // line instead of confirming.
        for (auto* b : nota->findChildren<QAbstractButton*>())
            if (b->text() == QStringLiteral("CONFIRMAR")) b->click();
        return t;
    };
    // Three spaces count as no reason. The warning appears and the dispute stays unanswered at the
    // marketplace.
    auto t = rejeitar(QStringLiteral("   "));
    ModalRoute* aviso = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (aviso = ModalRoute::top()) != nullptr && texto(aviso).contains(QStringLiteral("O motivo da rejeição é obrigatório")); }));
    QTest::keyClick(aviso, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return t->done; }));
    EXPECT_EQ(fake->resolucaoDisputa("d-2"), "");

    auto t2 = rejeitar(QStringLiteral("  Pedido já saiu  "));
    ASSERT_TRUE(waitUntil([&] { return t2->done; }));
    // The spaces around the reason are gone, so the text is trimmed before it is sent and not only
    // when checking for a blank.
    EXPECT_EQ(fake->resolucaoDisputa("d-2"), "REJECTED: Pedido já saiu");
    // Rejecting clears the request right away on the row and on the desk, unlike accepting, which
    // leaves it open until the marketplace's event.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT delivery_ifood_consumidor_solicitou_cancelamento FROM venda WHERE id_venda = ?"), {idVenda}).toInt(), 0);
    EXPECT_FALSE(naDesk(idVenda)->delivery.peek()->iFood.peek()->consumidorSolicitouCancelamento.peek());
}
