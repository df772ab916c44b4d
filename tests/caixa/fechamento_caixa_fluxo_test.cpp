/*
 * Runs cash sessions and instalment settlements against a test database, with fakes at the edges
 * such as clock, company data, printing and sharing. In the session tests the cash is opened,
 * helpers insert sales, payments and withdrawals, and a load gathers them into one total for each
 * payment form, which closing then stores. Operations belong to a session by their time, so a test
 * moves agora past the rows it inserts, or leaves one in the future to be refused. The later tests
 * cover the store conversions, settlements saved and loaded with a sale, and the hash of a
 * settlement store.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "../cupomaro/aguardar.h"
#include "../platform/platform_fakes.h"
#include "caixa_fixture.h"
#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/conta_pagar_receber/repositories/conta_pagar_receber_repository_local.h"
#include "modules/conta_pagar_receber/repositories/recebimento_pagamento_repository_local.h"
#include "modules/conta_pagar_receber/stores/recebimento_pagamento_store.h"
#include "modules/pdv/submodules/fechamento_caixa/controllers/conferencia_fechamento_caixa_controller.h"
#include "modules/pdv/submodules/fechamento_caixa/controllers/fechamento_caixa_controller.h"
#include "modules/pdv/submodules/fechamento_caixa/fechamento_caixa_service.h"
#include "modules/pdv/submodules/venda/repositories/venda_repository_local.h"
#include "modules/pdv/submodules/sangria/sangria_repository_local.h"
#include "modules/pdv/submodules/suprimento/suprimento_repository_local.h"
#include "shared/components/dialogs/stepper_loading/step_store.h"
#include "shared/utils/uuid_generator.h"

namespace {

using F = EnumFormaPagamento;

class EmpresaFixaCaixa : public IDadosEmpresaService {
public:
    // Empty means that no company is registered. The controllers share this object, so a test can
    // reset it halfway and the next action sees the change.
    std::optional<DadosEmpresaDto> empresa;
    std::optional<DadosEmpresaDto> getFirst() override { return empresa; }
};

// Returns the message of an AppException, or a null string when the action succeeds. Other
// exception types pass through and fail the test, so an unexpected error can't be taken for a
// refusal.
QString falhaCaixa(const std::function<void()>& acao)
{
    try {
        acao();
    } catch (const AppException& e) {
        return e.message();
    }
    return {};
}

// The cash page's controller over the real service and tables, with a clock the test moves.
class FechamentoCaixaFluxoTest : public CaixaDbTest {
protected:
    void SetUp() override
    {
        CaixaDbTest::SetUp();
        // The service's clock below reads this field through the fixture at each call, so
        // assigning agora later is enough to move the time.
        agora = caixaHora("2026-03-01T08:00:00.000");
        // Operations come from three sources: supplies, withdrawals and sales. The last callback
        // takes two sessions and does nothing in these tests.
        service = std::make_shared<FechamentoCaixaService>(
            std::make_shared<FechamentoCaixaRepositoryLocal>(),
            std::vector<std::shared_ptr<IFechamentoCaixaOperacao>>{suprimentos, sangrias,
                                                                   std::make_shared<VendaRepositoryLocal>()},
            [this] { return agora; }, [](const FechamentoCaixaDto&, const FechamentoCaixaDto&) {});
        service->setPastaRelatorios(pasta.path());
        // Takes the place of the real export. The PDF is still written to the temporary folder,
        // and its path and title are kept for the checks.
        service->setExportadorPdf([this](const QString& arquivo, const QString& titulo) { exportados.push_back({arquivo, titulo}); });
        empresa->empresa = DadosEmpresaDto{};
        empresa->empresa->nome = QStringLiteral("Padaria Modelo");
        empresa->empresa->cpfCnpj = QStringLiteral("11.222.333/0001-81");
        FechamentoCaixaController::Dependencias d;
        d.service = service;
        d.dadosEmpresa = empresa;
        // Replaces the opening dialog and opens the cash with a float of 100 at the current agora,
        // which is why the cash totals of the first test start from that amount.
        d.abrirCaixaDialog = [this](QWidget*) -> QCoro::Task<void> {
            service->abrirCaixa(disp, 100, agora);
            co_return;
        };
        // Records whether the session already had its closing time when it was printed, which
        // shows that printing comes after closing.
        d.imprimirFechamento = [this](FechamentoCaixaDto s, QString nome) -> QCoro::Task<void> {
            impressos.push_back({s.dataFechamento.has_value(), nome});
            co_return;
        };
        // Read at call time, so a test can turn printing on after the controller has been built.
        d.imprimirAoFechar = [this] { return imprimirAoFechar; };
        controller = std::make_unique<FechamentoCaixaController>(d);
        controller->idDispositivo = disp;
    }

    // The value is stored as passed, so the caller gives a withdrawal its negative sign, as in
    // sangria(-30, ...). The repository writes inside a transaction it is given, so the commit has
    // to happen here.
    void sangria(double valor, const char* criado)
    {
        SangriaDto s;
        s.valor = valor;
        s.idDispositivo = disp;
        s.base.id = UuidGenerator::v1();
        s.base.dataHoraCriado = caixaHora(criado);
        auto conn = SQFLiteHelper::getDb();
        Transaction txn(*conn);
        sangrias->saveInTransaction(s, txn);
        txn.commit();
    }

    // Runs the closing steps the way the stepper does: in order, stopping at a failure.
    QString fecharPelosPassos()
    {
        for (const auto& passo : controller->passosFechamento()) {
            try {
                aguardar(passo->action(*passo, false));
            } catch (const AppException& e) {
                // The label in front tells which step refused, as in "Fechar caixa: O caixa já
                // está fechado."; the steps after it don't run.
                return passo->label + QStringLiteral(": ") + e.message();
            }
        }
        return {};
    }

    // Returns the total shown for one form, or -1 when the form has no line, which can't be
    // mistaken for a form whose total is 0. It hides the inherited linha, which inserts rows, so
    // calling that one from this class needs the CaixaDbTest:: prefix.
    double linha(F forma)
    {
        for (const auto& f : controller->current.peek()->formasPagamento.peek())
            if (f->formaPagamento == forma) return f->valor.peek();
        return -1;
    }

    QDateTime agora;
    QTemporaryDir pasta;
    // Created with the fixture, because SetUp hands both repositories to the service. The sangria
    // helper therefore writes through the same object that the service reads from.
    std::shared_ptr<SuprimentoRepositoryLocal> suprimentos = std::make_shared<SuprimentoRepositoryLocal>();
    std::shared_ptr<SangriaRepositoryLocal> sangrias = std::make_shared<SangriaRepositoryLocal>();
    std::shared_ptr<FechamentoCaixaService> service;
    std::shared_ptr<EmpresaFixaCaixa> empresa = std::make_shared<EmpresaFixaCaixa>();
    std::unique_ptr<FechamentoCaixaController> controller;
    std::vector<std::pair<QString, QString>> exportados;
    // The first value tells whether the session was closed when it was printed, the second is the
    // device name.
    std::vector<std::pair<bool, QString>> impressos;
    bool imprimirAoFechar = false;
    const QString disp = QStringLiteral("disp-1");
};

TEST_F(FechamentoCaixaFluxoTest, ADayOfTheCounterFromOpeningToTheStoredClosing)
{
    // Never opened: eight zero lines in the order of the forms, no opening time.
    aguardar(controller->load());
    EXPECT_FALSE(controller->isLoading.peek());
    ASSERT_TRUE(controller->current.peek());
    // This check is fatal and comes before the loop, because indexing past the end of a shorter
    // vector would be undefined behaviour.
    ASSERT_EQ(controller->current.peek()->formasPagamento.peek().size(), 8u);
    for (size_t i = 0; i < 8; ++i) {
        const auto& f = controller->current.peek()->formasPagamento.peek()[i];
        EXPECT_EQ(f->formaPagamento, FormaPagamento::kTodas[i]);
        EXPECT_EQ(f->valor.peek(), 0);
        EXPECT_TRUE(f->base.id.has_value());
    }
    EXPECT_FALSE(controller->current.peek()->dataAbertura.peek());
    EXPECT_FALSE(controller->caixaAberto());
    EXPECT_FALSE(controller->hasPrevious());

    // Runs the fixture's replacement dialog, so the session starts at 08:00 with a float of 100.
    aguardar(controller->abrirCaixaAction(nullptr));
    EXPECT_TRUE(controller->caixaAberto());

    // The day: a cash sale with change, a debit card, a credit card in 3 and in 1, a withdrawal.
    venda(QStringLiteral("v1"), 25, 7.70);
    pagamento(QStringLiteral("p1"), QStringLiteral("v1"), F::dinheiro, 50, "2026-03-01T09:00:00.000");
    venda(QStringLiteral("v2"), 26);
    pagamento(QStringLiteral("p2"), QStringLiteral("v2"), F::cartaoDebito, 20, "2026-03-01T09:30:00.000");
    // The instalment counts of 3 and 1 send these two payments to different credit kinds, though
    // both add to the same form.
    pagamento(QStringLiteral("p3"), QStringLiteral("v2"), F::cartaoCredito, 90, "2026-03-01T09:31:00.000", disp, 3);
    pagamento(QStringLiteral("p4"), QStringLiteral("v2"), F::cartaoCredito, 10, "2026-03-01T09:32:00.000", disp, 1);
    sangria(-30, "2026-03-01T10:00:00.000");
    // Noon lies after each row inserted above, so the load takes them all in.
    agora = caixaHora("2026-03-01T12:00:00.000");

    aguardar(controller->load());
    auto* atual = controller->current.peek().get();
    // Cash is the float plus the payment, less the change and the withdrawal: 100 + 50 - 7.70 - 30
    // = 112.30.
    EXPECT_NEAR(linha(F::dinheiro), 112.30, 1e-9);
    EXPECT_NEAR(linha(F::cartaoDebito), 20, 1e-9);
    EXPECT_NEAR(linha(F::cartaoCredito), 100, 1e-9);
    // This is 112.30 in cash, 20 by debit card and 100 by credit card; the other five forms stay
    // at 0.
    EXPECT_NEAR(atual->valorTotal.peek(), 232.30, 1e-9);
    EXPECT_NEAR(atual->valorEmCaixaDinheiro.peek(), 112.30, 1e-9);
    const auto dinheiro = atual->operacoesEmDinheiroSomadas();
    ASSERT_EQ(dinheiro.size(), 3u);
    EXPECT_EQ(dinheiro[0].tipoOperacao, TipoOperacaoFechamentoCaixaEnum::suprimento);
    EXPECT_EQ(dinheiro[1].tipoOperacao, TipoOperacaoFechamentoCaixaEnum::sangria);
    // The payment and its change are summed into one sales line, 50 - 7.70 = 42.30, next to the
    // float and the withdrawal.
    EXPECT_NEAR(dinheiro[2].valor, 42.30, 1e-9);
    const auto credito = atual->operacoesCartaoCreditoSomadas();
    // Index 0 holds what was paid at once and index 1 what was split into instalments, hence 10
    // and 90.
    EXPECT_EQ(credito[0].valor, 10);
    EXPECT_EQ(credito[1].valor, 90);

    // Closing through its steps; the report prints by itself when the settings say so.
    imprimirAoFechar = true;
    agora = caixaHora("2026-03-01T18:00:00.000");
    // Automatic printing adds the second step; with the setting off, the list holds just the
    // closing step.
    EXPECT_EQ(controller->passosFechamento().size(), 2u);
    EXPECT_EQ(fecharPelosPassos(), QString());
    // Fetched again, because closing may put a new store in current, and the raw pointer taken
    // earlier doesn't keep the old one alive.
    atual = controller->current.peek().get();
    EXPECT_EQ(atual->dataFechamento.peek(), agora);
    EXPECT_FALSE(controller->caixaAberto());
    ASSERT_EQ(impressos.size(), 1u);
    EXPECT_TRUE(impressos[0].first);
    // The stored totals are the open totals at the moment of closing, one row per form.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM fechamento_caixa_forma_pagamento")).toInt(), 8);
    // Form 0 is cash, and its stored row keeps the 112.30 seen while the session was open. The
    // forms without operations are stored too, which is how the count above reaches 8.
    EXPECT_NEAR(db().scalar(QStringLiteral("SELECT valor FROM fechamento_caixa_forma_pagamento WHERE forma_pagamento = 0")).toDouble(),
                112.30, 1e-9);
    EXPECT_NEAR(atual->valorTotal.peek(), 232.30, 1e-9);

    // A second closing of the same session is refused and changes nothing.
    EXPECT_EQ(fecharPelosPassos(), QStringLiteral("Fechar caixa: O caixa já está fechado."));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM fechamento_caixa_forma_pagamento")).toInt(), 8);

    // The next day opens a new session; browsing back shows the closed one, forward reloads.
    agora = caixaHora("2026-03-02T08:00:00.000");
    aguardar(controller->abrirCaixaAction(nullptr));
    EXPECT_TRUE(controller->caixaAberto());
    ASSERT_TRUE(controller->hasPrevious());
    aguardar(controller->sendToPrevious());
    EXPECT_EQ(controller->current.peek()->dataFechamento.peek(), caixaHora("2026-03-01T18:00:00.000"));
    EXPECT_NEAR(controller->current.peek()->valorTotal.peek(), 232.30, 1e-9);
    EXPECT_TRUE(controller->hasNext());
    // The closed session is the first one of this device, so there is nothing further back.
    EXPECT_FALSE(controller->hasPrevious());
    // Inserted while the closed session is being shown, so the 15 checked below must come from the
    // reload that sendToNext makes.
    pagamento(QStringLiteral("p5"), QStringLiteral("v2"), F::pix, 15, "2026-03-02T09:00:00.000");
    agora = caixaHora("2026-03-02T10:00:00.000");
    aguardar(controller->sendToNext());
    EXPECT_FALSE(controller->hasNext());
    EXPECT_TRUE(controller->caixaAberto());
    EXPECT_NEAR(linha(F::pix), 15, 1e-9);
    // Just the new float of 100: the cash of the day before is not carried over.
    EXPECT_NEAR(linha(F::dinheiro), 100, 1e-9);
}

TEST_F(FechamentoCaixaFluxoTest, PostDatedOperationsRefuseTheClosingAndLeaveTheSessionOpen)
{
    service->abrirCaixa(disp, 0, agora);
    venda(QStringLiteral("v1"), 1);
    // agora is still 08:00 on 1 March, so this payment lies four days ahead when the closing is
    // tried.
    pagamento(QStringLiteral("p1"), QStringLiteral("v1"), F::dinheiro, 10, "2026-03-05T09:00:00.000");
    aguardar(controller->load());
    EXPECT_EQ(controller->passosFechamento().size(), 1u);  // no automatic print
    EXPECT_EQ(fecharPelosPassos(),
              QStringLiteral("Fechar caixa: Não é possível fechar o caixa.\nExistem negociações com data futura."));
    // The flag has to drop after a failure too, or the controller would go on reporting that it is
    // loading.
    EXPECT_FALSE(controller->isLoading.peek());
    EXPECT_TRUE(controller->caixaAberto());
    // The service is asked as well as the controller, so a refusal that changed the table but not
    // the loaded store would be noticed.
    EXPECT_TRUE(service->temCaixaAberto(disp));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM fechamento_caixa_forma_pagamento")).toInt(), 0);
}

TEST_F(FechamentoCaixaFluxoTest, SharingWritesTheReportAndHandsItToTheExport)
{
    service->abrirCaixa(disp, 100, agora);
    venda(QStringLiteral("v1"), 25, 7.70);
    pagamento(QStringLiteral("p1"), QStringLiteral("v1"), F::dinheiro, 50, "2026-03-01T09:00:00.000");
    pagamento(QStringLiteral("p2"), QStringLiteral("v1"), F::cartaoCredito, 40, "2026-03-01T09:01:00.000");
    agora = caixaHora("2026-03-01T18:00:00.000");
    // Closes through the service and not through the controller's steps, so the load below has to
    // pick up the stored closing.
    service->fecharCaixa(disp);
    controller->nomeDispositivo = QStringLiteral("Caixa 2");
    aguardar(controller->load());

    aguardar(controller->compartilharFechamento());
    ASSERT_EQ(exportados.size(), 1u);
    EXPECT_EQ(exportados[0].second, QStringLiteral("Fechamento de caixa"));
    EXPECT_TRUE(exportados[0].first.startsWith(pasta.path()));
    QFile pdf(exportados[0].first);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    // A PDF begins with the bytes %PDF, which tells a written document from an empty file.
    EXPECT_TRUE(pdf.read(5).startsWith("%PDF"));

    EXPECT_TRUE(QFileInfo(exportados[0].first).fileName().startsWith(QStringLiteral("fechamento_de_caixa")));
    QProcess leitor;
    // The tool pdftotext must be installed. The last argument "-" sends the text to standard
    // output, and if the program can't be started the wait below returns false and the test stops.
    leitor.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), exportados[0].first, QStringLiteral("-")});
    ASSERT_TRUE(leitor.waitForFinished());
    // simplified() turns each run of spaces and line breaks into one space, so the expected texts
    // don't depend on column widths. Cash is 100 + (50 - 7.70) = 142.30, and the 40 by card brings
    // the total to 182.30.
    const QString texto = QString::fromUtf8(leitor.readAllStandardOutput()).simplified();
    // The cash breakdown in its three lines; the undefined credit-card kind only holds the 40.
    for (const QString& s : {QStringLiteral("Fechamento: 01/03/2026 18:00 Dispositivo: Caixa 2"),
                             QStringLiteral("Dinheiro 142,30 Suprimento 100,00 Negociação 42,30 Sangria 0,00"),
                             QStringLiteral("Cartão de crédito 40,00 À vista 0,00 Parcelado 0,00 Indefinido 40,00"),
                             QStringLiteral("TOTAL R$ 182,30")})
        EXPECT_TRUE(texto.contains(s)) << qPrintable(s) << "\n" << qPrintable(texto);

    empresa->empresa.reset();
    EXPECT_EQ(falhaCaixa([&] { aguardar(controller->compartilharFechamento()); }), QStringLiteral("Dados da empresa não encontrados."));
    // The count is still 1, because the refusal comes before the export is called.
    EXPECT_EQ(exportados.size(), 1u);
}

TEST_F(FechamentoCaixaFluxoTest, TheConferenceOfOneFormListsItsOperationsOldestFirstAndExportsThem)
{
    service->abrirCaixa(disp, 100, agora);
    venda(QStringLiteral("v1"), 26, 5);
    // Gathered in sale order, listed by time.
    pagamento(QStringLiteral("p2"), QStringLiteral("v1"), F::cartaoCredito, 90, "2026-03-01T10:00:00.000", disp, 3);
    pagamento(QStringLiteral("p1"), QStringLiteral("v1"), F::cartaoCredito, 10, "2026-03-01T09:00:00.000", disp, 1);
    // The cash payment belongs to the same sale, whose change of 5 becomes an operation of its
    // own.
    pagamento(QStringLiteral("p3"), QStringLiteral("v1"), F::dinheiro, 20, "2026-03-01T09:30:00.000");
    agora = caixaHora("2026-03-01T12:00:00.000");
    std::vector<std::tuple<F, QString, size_t>> abertas;
    FechamentoCaixaController::Dependencias dc;
    dc.service = service;
    // Takes the place of the navigation and keeps the form, the device name and the number of
    // operations handed over.
    dc.abrirConferencia = [&](std::shared_ptr<FechamentoCaixaStore> s, F forma, QString nome) {
        abertas.push_back({forma, nome, s ? s->operacoes.size() : 0});
    };
    FechamentoCaixaController caixa(dc);
    caixa.idDispositivo = disp;
    caixa.nomeDispositivo = QStringLiteral("Caixa 2");
    aguardar(caixa.load());
    caixa.visualizarConferenciaFormaPagamento(F::cartaoCredito);
    ASSERT_EQ(abertas.size(), 1u);
    // Five operations travel in the store: the float, the three payments and the change. Narrowing
    // them to one form is left to the conference controller.
    EXPECT_EQ(abertas[0], std::make_tuple(F::cartaoCredito, QStringLiteral("Caixa 2"), size_t(5)));

    std::vector<FechamentoCaixaDto> impressas;
    ConferenciaFechamentoCaixaController::Dependencias d;
    d.dadosEmpresa = empresa;
    platform_test::FakeShareUi ui;
    platform_test::FakeUrlOpener urls;
    platform_test::FakeUploader uploader;
    // Refers to the three fakes and is itself passed on by pointer, so all four objects must
    // outlive the controllers that use them.
    ShareServices share{ui, urls, uploader};
    // Queued ahead as the sharing choice; with this one the finished file is opened, and urls
    // records it.
    ui.modes.push_back(EnumSharingMode::SO);
    d.relatorio.folder = pasta.path();
    d.relatorio.services = &share;
    ConferenciaFechamentoCaixaController conferencia(d);
    conferencia.setInfo(caixa.current.peek(), F::cartaoCredito, QStringLiteral("Caixa 2"));
    // Two of the five operations are by credit card. The 10 from 09:00 comes first, although the
    // 90 from 10:00 was inserted before it.
    ASSERT_EQ(conferencia.operacoes.size(), 2u);
    EXPECT_EQ(conferencia.operacoes[0].valor, 10);
    const auto linhas = conferencia.linhasRelatorio();
    ASSERT_EQ(linhas.size(), 3u);
    EXPECT_EQ(linhas[0].data, QStringLiteral("01/03/2026 09:00"));
    // The number 1.26 joins the device code 1 and the sale code 26. A single instalment reads "À
    // vista", while three read "Parcelado em 3X".
    EXPECT_EQ(linhas[0].descricao, QStringLiteral("Negociação: 1.26  À vista "));
    EXPECT_EQ(linhas[1].descricao, QStringLiteral("Negociação: 1.26  Parcelado em 3X"));
    EXPECT_EQ(linhas[1].total, QStringLiteral("90,00"));
    // A last line follows the operations with their count and their sum, 10 + 90 = 100.
    EXPECT_EQ(linhas[2].descricao, QStringLiteral("Qtd. de operações no período: 2"));
    EXPECT_EQ(linhas[2].total, QStringLiteral("100,00"));
    const auto filtros = conferencia.filtrosPdf();
    ASSERT_EQ(filtros.size(), 3u);
    // The session is still open, so its period has a start and no end.
    EXPECT_EQ(filtros[0], std::make_pair(QStringLiteral("Período: "), QStringLiteral("a partir de 01/03/2026 08:00")));
    EXPECT_EQ(filtros[1].second, QStringLiteral("Cartão de crédito"));
    EXPECT_EQ(filtros[2].second, QStringLiteral("Caixa 2"));

    aguardar(conferencia.compartilharFechamentoCaixa());
    // "Compartilhar" opens the report PDF in place: its rows and the totals row with the count.
    ASSERT_EQ(urls.opened.size(), 1);
    // toLocalFile gives an empty string for a URL that isn't a local file, so the folder check
    // below also proves the kind of URL.
    const QString arquivo = urls.opened[0].toLocalFile();
    EXPECT_TRUE(arquivo.startsWith(pasta.path())) << qPrintable(arquivo);
    EXPECT_TRUE(QFileInfo(arquivo).fileName().startsWith(QStringLiteral("conferência_de_caixa"))) << qPrintable(arquivo);
    QProcess texto;
    texto.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), arquivo, QStringLiteral("-")});
    ASSERT_TRUE(texto.waitForFinished());
    const QString pdf = QString::fromUtf8(texto.readAllStandardOutput()).simplified();
    for (const QString& s : {QStringLiteral("Conferência de Caixa"), QStringLiteral("Forma de Pagamento: Cartão de crédito"),
                             QStringLiteral("Dispositivo: Caixa 2"), QStringLiteral("01/03/2026 09:00 Negociação: 1.26 À vista 10,00"),
                             QStringLiteral("Qtd. de operações no período: 2 100,00")})
        EXPECT_TRUE(pdf.contains(s)) << qPrintable(s) << "\n" << qPrintable(pdf);
    // imprimir was left unset in these dependencies, and the controller reports that as having no
    // printer.
    EXPECT_EQ(falhaCaixa([&] { aguardar(conferencia.imprimirConferenciaCaixa()); }), QStringLiteral("Impressora não configurada."));
    empresa->empresa.reset();
    EXPECT_EQ(falhaCaixa([&] { aguardar(conferencia.compartilharFechamentoCaixa()); }),
              QStringLiteral("Não foi possível carregar os dados da empresa."));

    // A form without operations; no device name gives no device line.
    ConferenciaFechamentoCaixaController::Dependencias comImpressora = d;
    // The copy differs from d just by having a printer. It shares the same company object, which
    // has been empty since the reset above.
    comImpressora.imprimir = [&](FechamentoCaixaDto s, F, QString) -> QCoro::Task<void> {
        impressas.push_back(s);
        co_return;
    };
    ConferenciaFechamentoCaixaController pix(comImpressora);
    pix.setInfo(caixa.current.peek(), F::pix, QString());
    // Without a device name just the period and the form remain.
    EXPECT_EQ(pix.filtrosPdf().size(), 2u);
    const QString semOperacoes = QStringLiteral("Não existem operações no período para a forma de pagamento selecionada.");
    // The company data is missing here as well, so getting this message shows that the check for
    // operations comes first.
    EXPECT_EQ(falhaCaixa([&] { aguardar(pix.compartilharFechamentoCaixa()); }), semOperacoes);
    EXPECT_EQ(falhaCaixa([&] { aguardar(pix.imprimirConferenciaCaixa()); }), semOperacoes);
    ConferenciaFechamentoCaixaController dinheiro(comImpressora);
    dinheiro.setInfo(caixa.current.peek(), F::dinheiro, QString());
    // The company data is still missing, so printing doesn't depend on it, while sharing does.
    aguardar(dinheiro.imprimirConferenciaCaixa());
    // A single entry also shows that the refused pix printing did not reach the callback.
    ASSERT_EQ(impressas.size(), 1u);
    // The printed session carries only that form's operations: the float, the payment, the change.
    ASSERT_EQ(impressas[0].operacoes.size(), 3u);
    EXPECT_EQ(impressas[0].operacoes[0].tipoOperacao, TipoOperacaoFechamentoCaixaEnum::suprimento);
    QStringList descricoes;
    for (const auto& op : impressas[0].operacoes) descricoes << op.getDescricao();
    // Looked up by content, so the test doesn't fix where the change stands in the list.
    EXPECT_TRUE(descricoes.contains(QStringLiteral("Troco da Negociação: 1.26"))) << qPrintable(descricoes.join('|'));
}

TEST(FechamentoCaixaStoreTest, FactoriesKeepTheRecordAndRefuseASessionWithoutDevice)
{
    FechamentoCaixaDto d = FechamentoCaixaDto::novo(QStringLiteral("disp-1"), caixaHora("2026-03-01T08:00:00.000"));
    d.base.id = QStringLiteral("fc-1");
    d.base.dataHoraCriado = caixaHora("2026-03-01T08:00:00.000");
    // Cash appears twice, so the cash total has to add lines of the same form: 10 + 1 = 11, and
    // 16.5 together with the pix.
    for (auto [forma, valor] : {std::pair{F::dinheiro, 10.0}, {F::pix, 5.5}, {F::dinheiro, 1.0}}) {
        FechamentoCaixaFormaPagamentoDto f;
        f.formaPagamento = forma;
        f.valor = valor;
        f.idDispositivo = QStringLiteral("disp-1");
        d.fechamentoCaixaFormaPagamentos.push_back(f);
    }
    d.operacoes.resize(2);
    auto s = FechamentoCaixaStoreFactory::fromDto(d);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->base.id, QStringLiteral("fc-1"));
    EXPECT_DOUBLE_EQ(s->valorTotal(), 16.5);
    EXPECT_DOUBLE_EQ(s->valorEmCaixaDinheiro(), 11);
    // Raising the pix line from 5.5 to 7.5 must move the total from 16.5 to 18.5, so the sum
    // follows the lines and is not fixed at conversion.
    s->formasPagamento.peek()[1]->valor = 7.5;
    EXPECT_DOUBLE_EQ(s->valorTotal(), 18.5);
    const FechamentoCaixaDto volta = s->toDto();
    EXPECT_EQ(volta.base.id, QStringLiteral("fc-1"));
    EXPECT_EQ(volta.dataAbertura, d.dataAbertura);
    EXPECT_EQ(volta.fechamentoCaixaFormaPagamentos.size(), 3u);
    // toDto reads the lines as they are now, so the edited 7.5 comes back and not the 5.5 of the
    // source record.
    EXPECT_EQ(volta.fechamentoCaixaFormaPagamentos[1].valor, 7.5);
    EXPECT_EQ(volta.operacoes.size(), 2u);

    // An absent record gives a null store and no exception.
    EXPECT_FALSE(FechamentoCaixaStoreFactory::fromDto(std::nullopt));
    FechamentoCaixaFormaPagamentoDto semDispositivo;
    // A form line without a device is accepted and gets an empty id, while a session without one
    // throws.
    EXPECT_EQ(FechamentoCaixaFormaPagamentoStoreFactory::fromDto(semDispositivo)->idDispositivo.peek(), QString());
    d.idDispositivo.clear();
    EXPECT_THROW(FechamentoCaixaStoreFactory::fromDto(d), AppException);
}

// A sale record as far as its settlements go.
struct VendaComRecebimentos {
    BaseDtoFields base;
    std::vector<RecebimentoPagamentoDto> recebimentosPagamentos;
};

class RecebimentoPagamentoRepositoryTest : public CaixaDbTest {
protected:
    void SetUp() override
    {
        CaixaDbTest::SetUp();
        venda(QStringLiteral("v-rec"), 90);
        // The instalment names a sale and a payment that this test doesn't insert, which works
        // because the fixture turned foreign keys off. It is worth 100 and falls due on 10 March.
        db().execute(QStringLiteral("INSERT INTO conta_pagar_receber (id_conta_pagar_receber, data_hora_criado, tipo_conta, "
                                    "id_cliente, id_venda, id_venda_forma_pagamento, positiva_negativa, valor, vencimento, documento) "
                                    "VALUES ('c-1', '2026-02-01T10:00:00.000', 0, 'cli-1', 'v-antiga', 'p-antigo', 1, 100, "
                                    "'2026-03-10T00:00:00.000', '001.12-1/1')"));
    }
    RecebimentoPagamentoDto recebimento()
    {
        ContaPagarReceberDto conta;
        conta.base.id = QStringLiteral("c-1");
        conta.base.dataHoraCriado = caixaHora("2026-02-01T10:00:00.000");
        conta.valor = 100;
        conta.vencimento = caixaHora("2026-03-10T00:00:00.000");
        FinanceiroConfigDto config;
        config.tipoJuros = EnumTipoJuros::simples;
        config.jurosPercentual = 2;
        config.multaPercentual = 2;
        // The clock stands at 9 April, 30 days after the due date. Interest of 2 % on 100 gives 2
        // and the fee of 2 % gives another 2, so the net value is 100 + 2 + 2 = 104.
        auto s = RecebimentoPagamentoStoreFactory::novo(conta, config, [] { return caixaHora("2026-04-09T10:00:00.000"); });
        s->valorLiquidado = 60;
        return s->toDto();
    }
    // Writes the settlements in one transaction under the sale's id, which must be set in v
    // because it is dereferenced. When the repository refuses a settlement it throws, and the
    // commit is not reached.
    void grava(VendaComRecebimentos& v, bool atualizar)
    {
        auto conn = SQFLiteHelper::getDb();
        Transaction txn(*conn);
        if (atualizar) repo.saveOrUpdateChildren(v, *v.base.id, txn, false);
        else repo.insertChildren(v, *v.base.id, txn, false);
        txn.commit();
    }
    // The repository finds the settlements through this function, so it doesn't need to know how
    // the parent type stores them. The function returns a reference, so what the repository writes
    // lands in the caller's own records.
    RecebimentoPagamentoRepositoryLocal<VendaComRecebimentos> repo{
        [](VendaComRecebimentos& v) -> std::vector<RecebimentoPagamentoDto>& { return v.recebimentosPagamentos; }};
};

TEST_F(RecebimentoPagamentoRepositoryTest, WrittenWithTheSaleAndReadBackWithItsInstalment)
{
    VendaComRecebimentos v;
    v.base.id = QStringLiteral("v-rec");
    v.recebimentosPagamentos.push_back(recebimento());
    grava(v, false);
    // The insert stamps the caller's record, whose creation time is empty until then.
    ASSERT_TRUE(v.recebimentosPagamentos[0].base.dataHoraCriado);
    EXPECT_EQ(v.recebimentosPagamentos[0].idVenda, QStringLiteral("v-rec"));

    VendaComRecebimentos lida;
    lida.base.id = v.base.id;
    repo.loadChildren({&lida}, {});
    ASSERT_EQ(lida.recebimentosPagamentos.size(), 1u);
    const RecebimentoPagamentoDto& r = lida.recebimentosPagamentos[0];
    // recebimento() sets neither the document nor the customer, so both must come from the
    // instalment's row, read along with the settlement.
    EXPECT_EQ(r.contaPagarReceber.documento, QStringLiteral("001.12-1/1"));
    EXPECT_EQ(r.contaPagarReceber.idCliente, QStringLiteral("cli-1"));
    EXPECT_EQ(r.contaPagarReceber.valor, 100);
    EXPECT_EQ(r.tipoJuros, EnumTipoJuros::simples);
    // The worked example: 30 days late, 2 % interest and 2 % fee.
    EXPECT_DOUBLE_EQ(r.jurosReais, 2);
    EXPECT_DOUBLE_EQ(r.multaReais, 2);
    EXPECT_DOUBLE_EQ(r.valorLiquido, 104);
    EXPECT_DOUBLE_EQ(r.valorLiquidado, 60);
    auto store = RecebimentoPagamentoStoreFactory::fromDto(r, [] { return caixaHora("2026-04-09T10:00:00.000"); });
    // What stays open is the net value less the paid part, 104 - 60 = 44.
    EXPECT_DOUBLE_EQ(store->valorReparcelado(), 44);

    // A re-save updates in place; deleting the sale's settlement hides it from the next load.
    lida.recebimentosPagamentos[0].valorLiquidado = 104;
    grava(lida, true);
    // Still one row, because the settlement kept the id it was loaded with and the save found it
    // again.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM recebimento_pagamento")).toInt(), 1);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT valor_liquidado FROM recebimento_pagamento")).toDouble(), 104);
    {
        auto conn = SQFLiteHelper::getDb();
        Transaction txn(*conn);
        repo.deleteStoredChildren(lida, txn);
        txn.commit();
    }
    VendaComRecebimentos apos;
    apos.base.id = v.base.id;
    repo.loadChildren({&apos}, {});
    EXPECT_TRUE(apos.recebimentosPagamentos.empty());
    // With the second option set, the load returns the deleted settlement, so deleting marks the
    // row and leaves it in the table.
    repo.loadChildren({&apos}, {nullptr, true});
    EXPECT_EQ(apos.recebimentosPagamentos.size(), 1u);
}

TEST_F(RecebimentoPagamentoRepositoryTest, ASettlementWithoutTypeOrMomentIsRefusedAndTheSaleWritesNothing)
{
    for (int caso = 0; caso < 2; ++caso) {
        VendaComRecebimentos v;
        v.base.id = QStringLiteral("v-rec");
        v.recebimentosPagamentos.push_back(recebimento());
        // The first round removes the interest type and the second the settlement date, each from
        // a fresh record that is otherwise complete.
        if (caso == 0) v.recebimentosPagamentos[0].tipoJuros.reset();
        else v.recebimentosPagamentos[0].dataLiquidacao.reset();
        const QString msg = falhaCaixa([&] { grava(v, false); });
        EXPECT_EQ(msg, caso == 0 ? QStringLiteral("Recebimento de crediário sem o tipo de juros.")
                                 : QStringLiteral("Recebimento de crediário sem a data de liquidação."));
        // The refusal comes before the record is stamped, so its creation time stays empty in
        // memory too.
        EXPECT_FALSE(v.recebimentosPagamentos[0].base.dataHoraCriado);
    }
    // Counted after both rounds, so neither of them left a row behind.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM recebimento_pagamento")).toInt(), 0);
}

TEST(RecebimentoPagamentoStoreHashTest, FollowsTheInputsAndTheChoiceButNotThePaidPart)
{
    ContaPagarReceberDto conta;
    conta.base.id = QStringLiteral("c-1");
    conta.valor = 100;
    FinanceiroConfigDto config;
    auto s = RecebimentoPagamentoStoreFactory::novo(conta, config, [] { return caixaHora("2026-04-09T10:00:00.000"); });
    const size_t h = s->hashCode();
    // The paid part stays out of the hash, while the selection and the interest rate set below
    // each change it.
    s->valorLiquidado = 50;
    EXPECT_EQ(s->hashCode(), h);
    s->setSelecionado(true);
    const size_t marcado = s->hashCode();
    EXPECT_NE(marcado, h);
    // Compared with the hash taken after selecting, so the difference can come from the rate
    // alone.
    s->jurosPercentual = 1;
    EXPECT_NE(s->hashCode(), marcado);

    // As an operation of the sale: paid for its net value, the sale writes what other forms covered.
    IPdvOperacao& operacao = *s;
    EXPECT_EQ(operacao.tipoOperacao(), TipoPdvOperacao::Recebimento);
    EXPECT_DOUBLE_EQ(operacao.valorOperacao(), s->valorLiquido());
    // The interface's setter writes the same field that was set directly above, so the sale and
    // the store share one paid amount.
    operacao.setValorLiquidadoOperacao(30);
    EXPECT_EQ(s->valorLiquidado, 30);
}

}  // namespace
