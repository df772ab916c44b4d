/*
 * Checks the page that picks which device's cash totals to show. Each test builds a controller
 * from a device service, a flag for the centralised base and two navigation callbacks, opens the
 * page on the test host, and reads back its state and the recorded navigations. Several devices
 * under an active base are listed, and choosing one opens its totals; with nothing to choose the
 * page is replaced by this device's totals. A failed read gives an error dialog and no navigation.
 */
#include <QLabel>
#include <QListWidget>
#include <QTest>

#include "component_test.h"
#include "modules/administrativo/base_centralizada/services/i_dispositivo_cliente_service.h"
#include "modules/pdv/submodules/fechamento_caixa/controllers/fechamento_caixa_busca_controller.h"
#include "modules/pdv/submodules/fechamento_caixa/pages/fechamento_caixa_busca_page.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/widgets/basic_widgets.h"
#include "shared/exceptions/app_exception.h"
#include "shared/repositories/base_centralizada_context.h"

namespace {

class DispositivosFake : public IDispositivoClienteService {
public:
    std::vector<DispositivoClienteDto> todos;
    bool falhar = false;
    std::vector<DispositivoClienteDto> getAll() const override
    {
        if (falhar) throw AppException(QStringLiteral("Falha ao ler os dispositivos."));
        return todos;
    }
};

DispositivoClienteDto dispositivo(const QString& id, std::optional<QString> nome)
{
    DispositivoClienteDto d;
    // The row id differs from the device id, so handing on the wrong one would show in the
    // navigation arguments.
    d.base.id = QStringLiteral("row-") + id;
    d.idDispositivo = id;
    d.nome = std::move(nome);
    return d;
}

struct Navegacao {
    QString rota;
    QVariantMap args;
    bool substituiu = false;
};

class FechamentoCaixaBuscaTest : public ComponentTest {
protected:
    std::shared_ptr<FechamentoCaixaBuscaController> controller(std::shared_ptr<IDispositivoClienteService> service, bool ativada)
    {
        FechamentoCaixaBuscaController::Dependencias d;
        d.dispositivos = std::move(service);
        // The flag is captured by value, because the function object outlives this call.
        d.baseAtivada = [ativada] { return ativada; };
        d.idDispositivo = [] { return QStringLiteral("d-balcao"); };
        // Both callbacks record into the same vector, and the last field tells an opened page from
        // a replacement. They capture the fixture, so they must not be called after the test ends.
        d.abrir = [this](const QString& r, const QVariantMap& a) { navegacoes.push_back({r, a, false}); };
        d.substituir = [this](const QString& r, const QVariantMap& a) { navegacoes.push_back({r, a, true}); };
        return std::make_shared<FechamentoCaixaBuscaController>(std::move(d));
    }
    FechamentoCaixaBuscaPage* abrir(std::shared_ptr<FechamentoCaixaBuscaController> c)
    {
        // The host owns the page through Qt parenting, so a test needs to delete it only when it
        // opens several in a row.
        auto* page = new FechamentoCaixaBuscaPage(std::move(c), &host);
        page->resize(host.size());
        page->show();
        settle();
        return page;
    }
    QStringList linhas(FechamentoCaixaBuscaPage* p)
    {
        QStringList l;
        for (int i = 0; i < p->lista()->count(); ++i) l << p->lista()->item(i)->text();
        return l;
    }
    std::shared_ptr<DispositivosFake> tres()
    {
        auto f = std::make_shared<DispositivosFake>();
        // This order is already sorted by plain code points, C before b before Á. Folding case and
        // accents gives Ágata, balcão, Caixa 2 instead, so an unfolded sort would fail the test.
        f->todos = {dispositivo(QStringLiteral("d-caixa2"), QStringLiteral("Caixa 2")),
                    dispositivo(QStringLiteral("d-balcao"), QStringLiteral("balcão")),
                    dispositivo(QStringLiteral("d-agata"), QStringLiteral("Ágata"))};
        return f;
    }
    std::vector<Navegacao> navegacoes;
};

TEST_F(FechamentoCaixaBuscaTest, SeveralDevicesUnderTheCentralisedBaseAreListedByFoldedNameAndOpenReadOnly)
{
    auto fake = tres();
    fake->todos.push_back(dispositivo(QStringLiteral("d-semnome"), std::nullopt));
    auto* page = abrir(controller(fake, true));
    ASSERT_EQ(page->estado(), 1);
    // Each text is the name, two spaces and then a mark on this device's own entry. The nameless
    // device sorts first and shows just the two spaces.
    EXPECT_EQ(linhas(page), (QStringList{QStringLiteral("  "), QStringLiteral("Ágata  "), QStringLiteral("balcão  (Meu Dispositivo)"),
                                         QStringLiteral("Caixa 2  ")}));
    EXPECT_TRUE(navegacoes.empty());
    for (const QSize tamanho : {QSize(400, 480), QSize(1280, 720)}) {
        host.resize(tamanho);
        page->resize(tamanho);
        settle();
        shot(page, QStringLiteral("caixa_dispositivos_%1").arg(tamanho.width()));
    }

    // By keyboard: down to "balcão", Enter.
    page->lista()->setFocus();
    // From row 0, the nameless device, two steps down reach row 2, "balcão".
    page->lista()->setCurrentRow(0);
    QTest::keyClick(page->lista(), Qt::Key_Down);
    QTest::keyClick(page->lista(), Qt::Key_Down);
    QTest::keyClick(page->lista(), Qt::Key_Return);
    ASSERT_EQ(navegacoes.size(), 1u);
    EXPECT_FALSE(navegacoes[0].substituiu);
    EXPECT_EQ(navegacoes[0].rota, QStringLiteral("./totais_caixa_dispositivos"));
    EXPECT_EQ(navegacoes[0].args.value(QStringLiteral("id_dispositivo")).toString(), QStringLiteral("d-balcao"));
    EXPECT_EQ(navegacoes[0].args.value(QStringLiteral("nome_dispositivo")).toString(), QStringLiteral("balcão"));
    EXPECT_FALSE(navegacoes[0].args.contains(QStringLiteral("read_only")));  // the totals page defaults to read-only
}

TEST_F(FechamentoCaixaBuscaTest, WithNothingToChooseThePageGivesWayToThisDevicesTotals)
{
    auto um = std::make_shared<DispositivosFake>();
    um->todos = {dispositivo(QStringLiteral("d-balcao"), QStringLiteral("balcão"))};
    struct Caso {
        const char* nome;
        std::shared_ptr<IDispositivoClienteService> service;
        bool ativada;
    };
    // Each case lacks one condition for a choice: a second device, an active base, or the service
    // itself, passed as a null pointer.
    const std::vector<Caso> casos = {{"one device, base active", um, true},
                                     {"three devices, base inactive", tres(), false},
                                     {"no device service bound", nullptr, true}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The vector lasts for the whole test, so without this a case could pass on the navigation
        // of the one before.
        navegacoes.clear();
        auto* page = abrir(controller(c.service, c.ativada));
        ASSERT_TRUE(waitUntil([&] { return !navegacoes.empty(); }));
        EXPECT_EQ(page->estado(), 0);
        ASSERT_EQ(navegacoes.size(), 1u);
        EXPECT_TRUE(navegacoes[0].substituiu);
        EXPECT_EQ(navegacoes[0].rota, QStringLiteral("./totais_caixa"));
        EXPECT_EQ(navegacoes[0].args.value(QStringLiteral("id_dispositivo")).toString(), QStringLiteral("d-balcao"));
        // On this path the totals page gets the device id without a name.
        EXPECT_TRUE(navegacoes[0].args.value(QStringLiteral("nome_dispositivo")).isNull());
        // Removed before the next case, so that old pages don't pile up on the host.
        delete page;
    }
}

TEST_F(FechamentoCaixaBuscaTest, AFailedReadIsShownAndTheListStaysEmpty)
{
    // Three devices and an active base would otherwise give a list, so the failed read alone
    // explains the empty page.
    auto fake = tres();
    fake->falhar = true;
    auto* page = abrir(controller(fake, true));
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<ErrorDialog*>(top()) != nullptr; }));
    bool mostrado = false;
    // The message may sit in any label, so the check doesn't depend on how the dialog is built.
    for (auto* l : top()->findChildren<QLabel*>()) mostrado |= l->text().contains(QStringLiteral("Falha ao ler os dispositivos."));
    EXPECT_TRUE(mostrado);
    EXPECT_EQ(page->estado(), 0);
    EXPECT_TRUE(navegacoes.empty());  // no hand-over behind the error either
    auto* vazio = page->findChild<NenhumRegistroWidget*>();
    ASSERT_TRUE(vazio);
    EXPECT_EQ(vazio->message(), QStringLiteral("Nenhum registro encontrado."));
}

}  // namespace
