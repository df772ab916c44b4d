/*
 * Checks the sound alert for new delivery orders and the notification that announces them. For the
 * sound, the controller gets a factory of fake players that report to a shared Reprodutores,
 * through which a test counts the players and decides when a sound ends. For the notifications, a
 * recording service keeps what it is given, so that texts, ids and the action of a tap can be
 * examined afterwards. One test uses the platform's own player with the shipped sound.
 */
#include <gtest/gtest.h>

#include <thread>

#include <QCoreApplication>
#include <QFileInfo>
#include <QTest>

#include "modules/integracoes/delivery/services/aviso_sonoro_controller.h"
#include "modules/integracoes/delivery/services/delivery_notification_service.h"
#include "modules/pdv/submodules/venda/dtos/venda_dto.h"
#include "shared/services/i_notification_service.h"
#include "shared/utils/assets_path.h"

namespace {

using I = EnumIntegrador;

// A player whose end the test decides.
struct Reprodutores {
    // Goes up with each player made and is not lowered, so it tells a reused player from a new
    // one.
    int criados = 0;
    int tocando = 0;  // how many are sounding now
    // Ends the sound of the player started last. It refers to that player, so it may be called
    // only while the player exists.
    std::function<void()> terminar;
};

class ReprodutorFalso final : public IReprodutorAviso {
public:
    // Keeps a reference to the counters, so they must outlive the player. The tests declare
    // Reprodutores before the controller, which is therefore destroyed first.
    explicit ReprodutorFalso(Reprodutores& r) : r_(r) { ++r_.criados; }
    // Stopping here takes a player released in mid-sound out of the count.
    ~ReprodutorFalso() override { parar(); }
    void tocar(bool repetir, std::function<void()> aoTerminar) override
    {
        repetir_ = repetir;
        tocando_ = true;
        ++r_.tocando;
        r_.terminar = [this, aoTerminar] {
            // A sound already stopped has no end of its own: without this check the count would
            // drop twice and aoTerminar would still run.
            if (!tocando_) return;
            // Cleared before aoTerminar, so the callback sees the player as ended, and stopping it
            // from there does not lower the count again.
            tocando_ = false;
            --r_.tocando;
            aoTerminar();
        };
    }
    bool tocando() const override { return tocando_; }
    bool repetindo() const override { return repetir_; }
    void parar() override
    {
        if (tocando_) --r_.tocando;
        tocando_ = false;
    }

private:
    Reprodutores& r_;
    bool repetir_ = false;
    bool tocando_ = false;
};

// Gives a controller that makes fake players and waits 50 ms, short enough for a test to sit out.
std::unique_ptr<AvisoSonoroController> controlador(Reprodutores& r)
{
    return std::make_unique<AvisoSonoroController>([&r] { return std::make_unique<ReprodutorFalso>(r); }, std::chrono::milliseconds(50));
}

TEST(AvisoSonoroController, ASingleAlertIsHeardOnceAndReleasedAfterItsWait)
{
    Reprodutores r;
    auto c = controlador(r);
    c->play(false, I::catalogoOnline);
    c->play(false, I::iFood);  // playing: not doubled
    EXPECT_EQ(r.criados, 1);
    EXPECT_EQ(r.tocando, 1);
    // Single alerts leave no origin behind; the list is for continuous ones.
    EXPECT_TRUE(c->origensContinuas().empty());
    r.terminar();
    // Longer than the controller's 50 ms, so the release is over when the count is read.
    QTest::qWait(120);
    EXPECT_EQ(r.tocando, 0);
    // After its end a new order rings again, with a new player.
    c->play(false, I::iFood);
    EXPECT_EQ(r.criados, 2);
    EXPECT_EQ(r.tocando, 1);
}

TEST(AvisoSonoroController, AContinuousAlertLoopsUntilTheLastOriginThatWantsItIsDealtWith)
{
    Reprodutores r;
    auto c = controlador(r);
    c->play(true, I::catalogoOnline);
    c->play(true, I::iFood);
    EXPECT_EQ(r.criados, 1);
    // Comparing vectors fixes the order as well. The second origin joined the sound already
    // playing, hence still one player.
    EXPECT_EQ(c->origensContinuas(), (std::vector<I>{I::catalogoOnline, I::iFood}));
    // One origin switched off while the other still waits: the sound goes on.
    c->stop(I::catalogoOnline, true);
    EXPECT_TRUE(c->tocando());
    EXPECT_EQ(c->origensContinuas(), std::vector<I>{I::iFood});
    // The desk with nothing left to attend silences it.
    c->stop(I::iFood);
    EXPECT_FALSE(c->tocando());
    EXPECT_TRUE(c->origensContinuas().empty());

    // The only continuous origin switched off stops it too.
    c->play(true, I::iFood);
    c->stop(I::iFood, true);
    EXPECT_FALSE(c->tocando());
}

TEST(AvisoSonoroController, CallsFromAWorkerArePlayedOnTheControllersThread)
{
    Reprodutores r;
    auto c = controlador(r);
    std::thread t([&] { c->play(1, true); });
    t.join();
    // The worker has finished, yet no player exists: its call waits for this thread's event loop,
    // which turns inside qWaitFor below. The number 1 passed there stands for iFood, as the origin
    // check shows.
    EXPECT_EQ(r.criados, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return r.tocando == 1; }, 2000));
    EXPECT_EQ(c->origensContinuas(), std::vector<I>{I::iFood});
}

// The shipped sound through the platform's player: found, and stopped without trouble (this
// machine may have no audio output; nothing may hang or crash either way).
TEST(AvisoSonoroController, TheShippedAlertIsFoundAndStops)
{
    ASSERT_TRUE(QFileInfo::exists(AssetsPath::file(QStringLiteral("sounds/aviso_sonoro.wav"))));
    AvisoSonoroController c;
    c.play(true, I::iFood);
    QTest::qWait(100);
    c.stop(I::iFood);
    EXPECT_FALSE(c.tocando());
    EXPECT_TRUE(c.origensContinuas().empty());
}

class NotificacoesGravadas final : public INotificationService {
public:
    struct Aviso {
        QString titulo, texto;
        int id;
        std::chrono::milliseconds duracao;
        TapAction tap;
    };
    void showNotification(const QColor&, const QString& mensagem, std::chrono::milliseconds duracao, const QString&, int id, TapAction onTap,
                          const QColor&, const QString& titulo) override
    {
        // The tap action is kept with the rest, so that a test can run it later as a click would.
        avisos.push_back({titulo, mensagem, id, duracao, std::move(onTap)});
    }
    QCoro::Task<void> goToRoute(QString route) override
    {
        rotas << route;
        co_return;
    }
    std::vector<Aviso> avisos;
    QStringList rotas;
};

// An empty ifood leaves the delivery without its iFood part, whereas catalogo and numero use
// nullopt for a missing value.
VendaDto venda(const QString& id, std::optional<QString> catalogo, QString ifood, std::optional<int> numero)
{
    VendaDto v;
    v.base.id = id;
    v.codigoVenda = numero;
    VendaDelivery d;
    d.codigoCatalogoOnline = catalogo;
    if (!ifood.isEmpty()) {
        VendaDeliveryIFood f;
        f.id = QStringLiteral("x");
        f.codigo = ifood;
        d.iFood = f;
    }
    v.delivery = d;
    return v;
}

TEST(DeliveryNotificationService, TitlesAndTextsByCountAndTheOrdersCode)
{
    // The order's code is picked by what it has: "C-77" and "4411" win over sale number 12, the
    // number is used when there is no other code, and "desconhecido" when there is none at all.
    // Three orders give a single notification with the count in its title.
    struct Caso {
        const char* nome;
        std::vector<VendaDto> vendas;
        int integrador;
        QString titulo, texto;
    } casos[] = {
        {"catalogue code", {venda("a", QStringLiteral("C-77"), {}, 12)}, 2, "Novo Pedido Recebido", "Pedido (C-77) do Catálogo Online."},
        {"iFood code", {venda("b", std::nullopt, QStringLiteral("4411"), 12)}, 1, "Novo Pedido Recebido", "Pedido (4411) do iFood."},
        {"sale number", {venda("c", std::nullopt, {}, 12)}, 1, "Novo Pedido Recebido", "Pedido (12) do iFood."},
        {"no code", {venda("d", std::nullopt, {}, std::nullopt)}, 1, "Novo Pedido Recebido", "Pedido (desconhecido) do iFood."},
        {"three", {venda("a", {}, {}, 1), venda("b", {}, {}, 2), venda("c", {}, {}, 3)}, 2, "3 Novos Pedidos Recebidos",
         "Confira os novos pedidos do Delivery."},
        {"unknown origin", {venda("e", QStringLiteral("9"), {}, 1)}, 9, "Novo Pedido Recebido", "Pedido (9) do desconhecido."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // A new recorder for each case, so the size check counts this case's notifications alone.
        auto n = std::make_shared<NotificacoesGravadas>();
        DeliveryNotificationService s(n);
        s.notificarNovosPedidos(c.vendas, c.integrador);
        ASSERT_EQ(n->avisos.size(), 1u);
        EXPECT_EQ(n->avisos[0].titulo, c.titulo);
        EXPECT_EQ(n->avisos[0].texto, c.texto);
        EXPECT_EQ(n->avisos[0].duracao, std::chrono::seconds(15));
    }
    // The same order gives the same id (its tap replaces the earlier one); the tap opens the desk.
    auto n = std::make_shared<NotificacoesGravadas>();
    DeliveryNotificationService s(n);
    // An empty list must not announce anything.
    s.notificarNovosPedidos({}, 2);
    EXPECT_TRUE(n->avisos.empty());
    s.notificarNovosPedidos({venda("a", QStringLiteral("1"), {}, 1)}, 2);
    s.notificarNovosPedidos({venda("a", QStringLiteral("1"), {}, 1)}, 2);
    ASSERT_EQ(n->avisos.size(), 2u);
    EXPECT_EQ(n->avisos[0].id, n->avisos[1].id);
    // Runs the stored action to its end before the route is read. One tap gives exactly one route.
    QCoro::waitFor(n->avisos[0].tap(std::nullopt));
    EXPECT_EQ(n->rotas, QStringList{QStringLiteral("/delivery/")});
}

}  // namespace
