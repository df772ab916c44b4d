/*
 * Runs the counter's finishing stepper in a shown window and checks that a note is issued while
 * the interface keeps running, then that an unanswered send can be finished offline. The steps
 * from `passos` call back into `emitir`, which hands the record in `registro` to the emitter,
 * stores the returned id on it and raises `emitidas`. The test waits on that counter and on the
 * note step's status. Since `registro` is read at each call, swapping it for a second sale
 * redirects the steps built afterwards.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>

#include "component_test.h"
#include "modules/pdv/components/pdv_finalizacao_steps.h"
#include "modules/pdv/components/step_nota_fiscal.h"
#include "modules/pdv/components/stepper_negociacao_dialog.h"
#include "modules/pdv/services/pdv_emissor_nota_fiscal.h"
#include "shared/components/dialogs/stepper_loading/stepper_loading_controller.h"
#include "venda_nota_fiscal_support.h"

using namespace venda_nf;
using test_support::FakeSefaz;
using Servico = FakeSefaz::Servico;

namespace {

// The finishing stepper of the counter with the sale service's emitter against the fake authority.
class BalcaoNotaTest : public NotaVendaTest {
protected:
    void SetUp() override
    {
        NotaVendaTest::SetUp();
        AppTheme::apply(CustomizacaoApp::padrao());
        host.resize(1280, 720);
        host.setProperty("page", true);
        host.setAttribute(Qt::WA_StyledBackground);
        host.show();
        produto(QStringLiteral("p1"));
        registro = std::make_shared<VendaDto>(salvar(venda({item(QStringLiteral("p1"), 2, 10)})));
        // The fixture keeps ownership of the service. The empty deleter makes releasing the last
        // shared copy do nothing, so the service is not destroyed twice, but it must outlive the
        // emitter's use of it.
        emissor = std::make_shared<PdvEmissorNotaFiscal>(std::shared_ptr<VendaService>(service.get(), [](VendaService*) {}));
    }
    void TearDown() override
    {
        // A failed assertion returns from the test with its dialog still open, so open routes are
        // dismissed before the base fixture is torn down.
        for (ModalRoute* r : ModalRoute::openRoutes()) r->dismiss();
        settle();
        NotaVendaTest::TearDown();
    }
    std::vector<std::shared_ptr<StepStore>> passos()
    {
        PdvPassosFinalizacao p;
        p.emitirNota = true;
        // The sale is already stored when the stepper opens, so the save step has nothing to do
        // and finishes at once.
        p.salvar = []() -> QCoro::Task<void> { co_return; };
        p.emitir = [this](bool tentar) { return emitir(tentar, false); };
        p.emitirOffline = [this] { return emitir(false, true); };
        p.uf = [] { return QStringLiteral("SP"); };
        return montarPassosFinalizacao(std::move(p));
    }
    QCoro::Task<void> emitir(bool tentar, bool offline)
    {
        auto e = emissor->emitir(registro, EnumModelo::NFCe, tentar, offline);
        const QString id = co_await std::move(e);
        registro->idNotaFiscal = id;
        // If the await throws, neither the id nor the count is set here. The failed send of the
        // second sale therefore leaves the count at 1, and reaching 2 means the offline issue
        // returned.
        ++emitidas;
    }
    void fotos(const QString& nome)
    {
        const QString dir = qEnvironmentVariable("QUELVO_SCREENSHOT_DIR");
        for (const QSize tamanho : {QSize(400, 480), QSize(1280, 720)}) {
            host.resize(tamanho);
            // The condition is never met, so the wait lasts its full 350 ms and gives the resized
            // window time to lay itself out.
            waitUntil([] { return false; }, 350);
            host.window()->grab().save((dir.isEmpty() ? workDir() : dir) + QStringLiteral("/%1_%2x%3.png").arg(nome).arg(tamanho.width()).arg(tamanho.height()));
        }
    }
    // The stepper closes itself soon after the last step: the shot is taken at once.
    void fotoAgora(const QString& nome)
    {
        const QString dir = qEnvironmentVariable("QUELVO_SCREENSHOT_DIR");
        host.window()->grab().save((dir.isEmpty() ? workDir() : dir) +
                                   QStringLiteral("/%1_%2x%3.png").arg(nome).arg(host.width()).arg(host.height()));
    }
    // Null when no route is open or the top one is of another type, so callers check it before
    // use.
    StepperNegociacaoDialog* dialogo() { return qobject_cast<StepperNegociacaoDialog*>(ModalRoute::top()); }

    QWidget host;
    std::shared_ptr<VendaDto> registro;
    std::shared_ptr<PdvEmissorNotaFiscal> emissor;
    int emitidas = 0;
};

}  // namespace

// Issuing at the counter: the note step signs and sends off the UI thread (the UI timer's longest
// gap while the authority takes 2 s is recorded); a failed transmission offers "EMITIR OFFLINE", which
// issues the contingency note over the failed one.
TEST_F(BalcaoNotaTest, EmiteNoStepperESemRespostaOfereceOffline)
{
    fake.roteirizar(Servico::autorizacao, FakeSefaz::Roteiro::atrasada(std::chrono::seconds(2)));
    auto steps = passos();
    ASSERT_EQ(steps.size(), 2u);
    auto nota = std::dynamic_pointer_cast<StepNotaFiscal>(steps[1]);
    ASSERT_TRUE(nota);

    QElapsedTimer relogio;
    qint64 ultimo = 0, maiorIntervalo = 0;
    // Declared after the clock and the two counters, so it is destroyed before the locals its
    // lambda holds by reference.
    QTimer pulso;
    pulso.setInterval(5);
    QObject::connect(&pulso, &QTimer::timeout, [&] {
        const qint64 t = relogio.elapsed();
        maiorIntervalo = std::max(maiorIntervalo, t - ultimo);
        ultimo = t;
    });
    auto out = startTask(StepperFinalizarNegociacaoDialog::show(&host, steps));
    ASSERT_TRUE(waitUntil([&] { return nota->statusLoading(); }, 3000));
    relogio.start();
    pulso.start();
    waitUntil([] { return false; }, 300);
    fotos(QStringLiteral("nota_emitindo"));
    // Taking the pictures holds the UI thread, so the gap is measured afresh from here. About 300
    // + 2 × 350 ms of the 2 s delay are gone, which leaves roughly one second to observe.
    ultimo = relogio.elapsed();
    maiorIntervalo = 0;
    ASSERT_TRUE(waitUntil([&] { return emitidas == 1; }, 8000));
    pulso.stop();
    waitUntil([&] { return nota->statusSuccess(); }, 1000);
    fotoAgora(QStringLiteral("nota_emitida"));
    // Recorded, not asserted: a timing under the machine's load is no verdict.
    RecordProperty("maiorIntervaloRelogioUiMs", static_cast<int>(maiorIntervalo));
    ASSERT_TRUE(waitUntil([&] { return out->done; }, 3000));

    // A second sale whose authority does not answer.
    registro = std::make_shared<VendaDto>(salvar(venda({item(QStringLiteral("p1"), 1, 10)})));
    fake.roteirizar(Servico::autorizacao, FakeSefaz::Roteiro::comFalha(FakeSefaz::Falha::fecharSemResposta));
    steps = passos();
    nota = std::dynamic_pointer_cast<StepNotaFiscal>(steps[1]);
    out = startTask(StepperFinalizarNegociacaoDialog::show(&host, steps));
    ASSERT_TRUE(waitUntil([&] { return nota->statusError(); }, 8000));
    ASSERT_TRUE(registro->idNotaFiscal);
    // Copied now because the offline issue puts the new note's id on the same record.
    const QString falhou = *registro->idNotaFiscal;
    EXPECT_EQ(notas->getById(falhou)->situacao, EnumSituacaoNotaFiscal::indefinida);
    EXPECT_TRUE(nota->podeHabilitarEmissaoOffline());
    auto* offline = dialogo() ? dialogo()->findChild<QPushButton*>(QStringLiteral("btn emitir offline")) : nullptr;
    ASSERT_TRUE(offline);
    fotos(QStringLiteral("nota_falhou"));
    EXPECT_TRUE(offline->isVisible());

    // `fotos` leaves the window at 1280×720. The click is made at the small size, so the button
    // has to work in the narrow layout too.
    host.resize(400, 480);
    waitUntil([] { return false; }, 100);
    offline->click();
    ASSERT_TRUE(waitUntil([&] { return emitidas == 2; }, 8000));
    const std::optional<NotaFiscalDto> nova = notas->getById(*registro->idNotaFiscal);
    ASSERT_TRUE(nova);
    EXPECT_NE(nova->base.id, falhou);
    EXPECT_TRUE(nova->offline);
    EXPECT_EQ(notas->getById(falhou)->idNotaFiscalSubstituta, nova->base.id);
    waitUntil([&] { return nota->statusSuccess(); }, 2000);
    fotoAgora(QStringLiteral("nota_offline_emitida"));
}
