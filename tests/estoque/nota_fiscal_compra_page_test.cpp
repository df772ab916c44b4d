#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>

#include "nota_fiscal_compra_lista_fixture.h"
#include "modules/estoque/submodules/nota_fiscal_compra/pages/nota_fiscal_compra_page.h"
#include "shared/certificado/certificado_digital_utils.h"
#include "shared/components/app_theme.h"
#include "shared/components/dialogs/default_dialog.h"
#include "shared/components/filtros/filtro_opcoes_controllers.h"
#include "shared/components/filtros/filtro_periodo_controller.h"
#include "shared/components/filtros/filtros_widget.h"
#include "shared/components/ui_sound.h"
#include "shared/components/widgets/basic_widgets.h"
#include "shared/module/router.h"
#include "utilvano/extensions/date_time_extension.h"

using namespace lista_teste;
using Situacao = EnumSituacaoNotaFiscalCompra;

namespace {

// The invoice products page as the list reaches it: its own bindings are not needed here.
struct PaginaEntrada {
    // Holds the data of the latest opening only, while the counter keeps growing. Tests wait on
    // the counter because navigation finishes after the click returns.
    QVariantMap argumentos;
    int aberturas = 0;
};

// Answers like a user who cancels: an empty path, no password, and errors dropped. No prompt can
// then stall a test waiting for input.
class SemCertificadoUi final : public ICertificadoUi {
public:
    QCoro::Task<QString> openFile(const QString&, const QString&) override { co_return QString(); }
    QCoro::Task<std::optional<QString>> askPassword() override { co_return std::nullopt; }
    QCoro::Task<void> showError(const QString&, const QString&) override { co_return; }
};

// Adds a visible host window and the routing around the page to the list fixture. The inherited
// controller still exists beside compartilhado, the one the page uses; both work over the same
// service, so invoices imported through the first show up in the second.
class NotaFiscalCompraPageTest : public ListaTest {
protected:
    QWidget host;
    std::unique_ptr<QStackedWidget> pilha;
    std::unique_ptr<Injector> injector;
    std::unique_ptr<Router> router;
    std::shared_ptr<NotaFiscalCompraController> compartilhado;
    std::shared_ptr<PaginaEntrada> entrada = std::make_shared<PaginaEntrada>();
    std::shared_ptr<ArquivoRoteirizado> arquivoUi = std::make_shared<ArquivoRoteirizado>();

    void SetUp() override
    {
        ListaTest::SetUp();
        AppTheme::apply(CustomizacaoApp::padrao());
        // Replaces the beep with nothing during the test; TearDown passes nullptr to remove this
        // handler again.
        UiSound::setBeepErrorHandler([] {});
        host.resize(1024, 680);
        host.setProperty("page", true);
        host.setAttribute(Qt::WA_StyledBackground);
        host.show();
    }
    void TearDown() override
    {
        // Dialogs go first and the event loop settles, so code waiting on a dialog can resume
        // while the page and its controller still exist.
        for (ModalRoute* r : ModalRoute::openRoutes()) r->dismiss();
        settle();
        // The router was built on the stack and the injector, so it is released before either. The
        // stack is also a child of host, and deleting it here takes it out of host's children, so
        // it is not deleted twice.
        router.reset();
        pilha.reset();
        injector.reset();
        compartilhado.reset();
        UiSound::setBeepErrorHandler(nullptr);
        ListaTest::TearDown();
    }

    // The stock area as the shell mounts it, the invoice products page a stand-in.
    NotaFiscalCompraPage* abrir()
    {
        // A fresh controller for each opening, shared by the page and the test. The test needs it
        // to call _tick and to watch loading.
        compartilhado = std::shared_ptr<NotaFiscalCompraController>(novoController().release());
        struct Entrada : Module {
            std::shared_ptr<PaginaEntrada> e;
            std::vector<ModuleRoute> routes() const override
            {
                // The route closures capture copies of the shared pointers rather than this, so
                // they stay valid whatever happens to the module object that returned them.
                auto e2 = e;
                struct Produtos : Module {
                    std::shared_ptr<PaginaEntrada> e;
                    std::vector<ModuleRoute> routes() const override
                    {
                        auto e3 = e;
                        return {ModuleRoute::child(QStringLiteral("/"), [e3](const RouteArgs& a) {
                            // Records what the list passed along and then counts the opening, so a
                            // test that sees the new count also finds the matching arguments.
                            e3->argumentos = a.data;
                            ++e3->aberturas;
                            auto* w = new QWidget;
                            w->setObjectName(QStringLiteral("paginaEntrada"));
                            return w;
                        })};
                    }
                };
                return {ModuleRoute::nested(QStringLiteral("/entrada_nota_fiscal_compra"), [e2] {
                    auto m = std::make_shared<Produtos>();
                    m->e = e2;
                    return m;
                })};
            }
        };
        struct Notas : Module {
            std::shared_ptr<NotaFiscalCompraController> c;
            std::shared_ptr<PaginaEntrada> e;
            std::shared_ptr<ArquivoRoteirizado> ui;
            std::vector<ModuleRoute> routes() const override
            {
                auto c2 = c;
                auto e2 = e;
                auto ui2 = ui;
                return {ModuleRoute::child(QStringLiteral("/"),
                                           [c2, ui2](const RouteArgs&) {
                                               auto* p = new NotaFiscalCompraPage(c2);
                                               // Both user interfaces are swapped in before the
                                               // router receives the page, so no action on it can
                                               // reach the ones it was built with.
                                               p->setArquivoUi(ui2);
                                               p->setCertificadoUi(std::make_shared<SemCertificadoUi>());
                                               return p;
                                           }),
                        ModuleRoute::nested(QStringLiteral("/entrada"), [e2] {
                            auto m = std::make_shared<Entrada>();
                            m->e = e2;
                            return m;
                        })};
            }
        };
        struct Estoque : Module {
            std::shared_ptr<Notas> n;
            std::vector<ModuleRoute> routes() const override
            {
                auto n2 = n;
                return {ModuleRoute::nested(QStringLiteral("/nota_fiscal_compra"), [n2] { return n2; })};
            }
        };
        // Route pieces join from the root down: "/estoque", "/nota_fiscal_compra", "/entrada" and
        // "/entrada_nota_fiscal_compra" give the full path the import test expects. Changing a
        // piece here means changing the path passed to navigate or that expectation.
        struct Raiz : Module {
            std::shared_ptr<Estoque> e;
            std::vector<ModuleRoute> routes() const override
            {
                auto e2 = e;
                return {ModuleRoute::child(QStringLiteral("/"), [](const RouteArgs&) { return new QWidget; }),
                        ModuleRoute::nested(QStringLiteral("/estoque"), [e2] { return e2; })};
            }
        };
        auto notasModulo = std::make_shared<Notas>();
        notasModulo->c = compartilhado;
        notasModulo->e = entrada;
        notasModulo->ui = arquivoUi;
        auto estoque = std::make_shared<Estoque>();
        estoque->n = notasModulo;
        auto raiz = std::make_shared<Raiz>();
        raiz->e = estoque;
        pilha = std::make_unique<QStackedWidget>(&host);
        // A widget takes only one layout, so a second opening in the same test reuses the one
        // already there.
        if (!host.layout()) new QVBoxLayout(&host);
        host.layout()->addWidget(pilha.get());
        injector = std::make_unique<Injector>();
        router = std::make_unique<Router>(pilha.get(), *injector, raiz);
        router->navigate(QStringLiteral("/estoque/nota_fiscal_compra/"));
        auto* page = qobject_cast<NotaFiscalCompraPage*>(router->currentPage());
        // EXPECT is used because ASSERT cannot return from a function that has a result. Callers
        // must check the returned pointer themselves.
        EXPECT_TRUE(page);
        // The first load runs asynchronously; without this wait a test could read the list before
        // its rows arrive.
        EXPECT_TRUE(waitUntil([&] { return !compartilhado->loading.peek(); }));
        settle();
        return page;
    }
    // Saves the window at a narrow and a wide size, for example notas_fiscais_400x480.png and
    // notas_fiscais_1280x720.png. They go to the directory named by the environment variable, or
    // to the test's work directory when it is empty. The usual 1024 by 680 size is restored
    // afterwards, so later steps don't depend on the capture.
    void olhar(const QString& nome)
    {
        for (const QSize tamanho : {QSize(400, 480), QSize(1280, 720)}) {
            host.resize(tamanho);
            settle();
            const QString dir = qEnvironmentVariable("QUELVO_SCREENSHOT_DIR");
            host.window()->grab().save((dir.isEmpty() ? workDir() : dir) + QStringLiteral("/%1_%2x%3.png").arg(nome).arg(tamanho.width()).arg(tamanho.height()));
        }
        host.resize(1024, 680);
        settle();
    }
    // Waits for a dialog on top of the open routes; one lying beneath another is not found. An
    // empty key accepts whichever dialog is there.
    DefaultDialog* dialogo(const QString& chave = QString())
    {
        DefaultDialog* d = nullptr;
        waitUntil([&] {
            d = qobject_cast<DefaultDialog*>(ModalRoute::top());
            return d && (chave.isEmpty() || d->objectName() == chave);
        });
        // The condition is tested again because the wait may have timed out with the wrong dialog
        // in d. The caller then gets null.
        return d && (chave.isEmpty() || d->objectName() == chave) ? d : nullptr;
    }
    static QStringList textos(QWidget* w)
    {
        QStringList out;
        // Visibility is judged relative to w, so labels hidden inside it are left out even though
        // findChildren returns them.
        for (QLabel* l : w->findChildren<QLabel*>())
            if (l->isVisibleTo(w) && !l->text().isEmpty()) out << l->text();
        return out;
    }
    // Three invoices, one in each state.
    void tresNotas()
    {
        // Only a summary is stored for this key, which yields the row still waiting for its XML.
        resumoArmazenado(dfe_teste::chave(1));
        ASSERT_TRUE(importar(arquivo(notaParaEmpresa().xml().toUtf8())));
        estoque_teste::NfeXml outra = notaParaEmpresa();
        // Keeping the first 40 characters and ending in "0077" gives a second key, so this import
        // adds an invoice instead of meeting the first one again.
        outra.chave = estoque_teste::kChave.left(40) + QStringLiteral("0077");
        outra.id.reset();
        outra.nNF = QStringLiteral("77");
        outra.xFant = QStringLiteral("Distribuidora Boa Vista de Alimentos e Bebidas em Geral");
        ASSERT_TRUE(importar(arquivo(outra.xml().toUtf8())));
        NotaFiscalCompraDto n = *notas->getByChaveAcesso(outra.chave);
        // The state is written straight to the store, which gives a finished entry without going
        // through the entry page.
        n.situacao = Situacao::entradaRealizada;
        notas->update(n);
    }
};

// Follows the fetch button through its three looks: blank before the first tick, ready, then
// counting down. The rows are checked first, with one invoice in each state.
TEST_F(NotaFiscalCompraPageTest, RowsStatesAndTheFetchButtonThroughTheCountdown)
{
    tresNotas();
    NotaFiscalCompraPage* page = abrir();
    ASSERT_TRUE(page);
    // The page's controller reads this variable through its clock function, so the assignment
    // counts without reopening the page. From here the clock stands still until assigned again.
    agora = QDateTime::currentDateTime().addSecs(1);
    const QDateTime inicio = page->periodo().dataHoraInicial.peek().value_or(QDateTime());
    // The default period starts 90 days back at midnight, and the three states start selected.
    EXPECT_EQ(inicio, QDateTime(QDate::currentDate().addDays(-90), QTime(0, 0)));
    EXPECT_EQ(page->status().itensSelecionados.items(), (std::vector<int>{1, 2, 3}));

    // The fixture's invoices were issued in January 2026: wide period to list them.
    page->periodo().setDataHoraInicial(QDateTime(QDate(2020, 1, 1), QTime(0, 0)));
    rodar(page->filtrar());
    settle();
    const auto itens = page->itens();
    ASSERT_EQ(itens.size(), 3u);
    QStringList estados;
    int tocaveis = 0;
    for (NotaFiscalCompraItemWidget* i : itens) {
        estados << findIn<QLabel>(i, QStringLiteral("notaFiscalStatus"))->text();
        if (i->tappable()) ++tocaveis;
        if (i->nota()->situacao.peek() == Situacao::aguardandoXml) EXPECT_EQ(i->focusPolicy(), Qt::NoFocus);
    }
    // Sorted so that the check covers which states appear, not the order of the rows. The texts of
    // the three rows are joined below for the same reason.
    estados.sort();
    EXPECT_EQ(estados, (QStringList{QStringLiteral("Aguardando XML"), QStringLiteral("Entrada pendente"), QStringLiteral("Entrada realizada")}));
    // Three rows but two tappable: the one waiting for its XML has no invoice to open, and it
    // refuses keyboard focus as well.
    EXPECT_EQ(tocaveis, 2);
    const QStringList linha = textos(itens[1]) + textos(itens[0]) + textos(itens[2]);
    EXPECT_TRUE(linha.contains(QStringLiteral("NF-e Núm/Série: 1234/1"))) << linha.join(u'|').toStdString();
    EXPECT_TRUE(linha.filter(QStringLiteral("1.500,50")).size() >= 1);

    QPushButton* sefaz = page->importarSefazButton();
    ASSERT_TRUE(sefaz) << "a company with a CNPJ fetches from the authority";
    EXPECT_FALSE(sefaz->isEnabled()) << "the spinner until the first tick";
    EXPECT_TRUE(sefaz->text().isEmpty());
    olhar(QStringLiteral("notas_fiscais_carregando_botao"));

    // Ticking by hand updates the button at once, with no wait for a real timer.
    compartilhado->_tick();
    settle();
    EXPECT_TRUE(sefaz->isEnabled());
    EXPECT_EQ(sefaz->text(), QStringLiteral("Importar da Sefaz"));
    olhar(QStringLiteral("notas_fiscais"));

    DfeConfigDto d = dfeConfig->getConfig();
    // 59 * 60 + 5 is 3545 seconds ahead of the fixed clock, which the button shows as 59:05. With
    // a running clock a second could slip by before the check.
    d.dataHoraProximaConsulta = agora.addSecs(59 * 60 + 5);
    dfeConfig->saveOrUpdate(d);
    rodar(page->filtrar());
    compartilhado->_tick();
    settle();
    EXPECT_FALSE(sefaz->isEnabled());
    EXPECT_EQ(sefaz->text(), QStringLiteral("59:05 restantes"));
    olhar(QStringLiteral("notas_fiscais_contagem"));

    // The filter panel; no state chosen lists every state.
    host.resize(400, 480);
    settle();
    page->filtros()->openDrawer();
    settle();
    olhar(QStringLiteral("notas_fiscais_filtros"));
    for (ModalRoute* r : ModalRoute::openRoutes()) r->dismiss();
    settle();
    page->status().itensSelecionados.set({});
    rodar(page->filtrar());
    EXPECT_EQ(page->itens().size(), 3u);
}

TEST_F(NotaFiscalCompraPageTest, AnEmptyListKeepsItsButtonsAndACpfCompanyOnlyImports)
{
    // Set before opening, so the page is built for a company with a CPF. The fetch button is then
    // absent, a null pointer, rather than merely disabled.
    empresa->cpfCnpj = QStringLiteral("52998224725");
    NotaFiscalCompraPage* page = abrir();
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->itens().empty());
    EXPECT_TRUE(page->vazio()->isVisibleTo(page));
    EXPECT_TRUE(textos(page->vazio()).contains(QStringLiteral("Nenhuma nota encontrada.")));
    EXPECT_TRUE(page->importarXmlButton()->isVisibleTo(page));
    EXPECT_FALSE(page->importarSefazButton());
    olhar(QStringLiteral("notas_fiscais_vazio_cpf"));
}

TEST_F(NotaFiscalCompraPageTest, AnImportOffersTheEntryAndARowOpensTheInvoiceByKeyboard)
{
    NotaFiscalCompraPage* page = abrir();
    ASSERT_TRUE(page);
    // The window must be active for the row to take the keyboard focus used near the end.
    host.activateWindow();

    // A refused file: the message, and its details without the exception's prefix.
    estoque_teste::NfeXml saida = notaParaEmpresa();
    // This is the only difference from the good file imported later, so the refusal can be put
    // down to this field.
    saida.tpNF = QStringLiteral("0");
    arquivoUi->caminho = arquivo(saida.xml().toUtf8());
    QTest::mouseClick(page->importarXmlButton(), Qt::LeftButton);
    DefaultDialog* erro = dialogo();
    ASSERT_TRUE(erro);
    EXPECT_TRUE(textos(erro).contains(QStringLiteral("Não foi possível importar o XML."))) << textos(erro).join(u'|').toStdString();
    auto* detalhes = findIn<QPushButton>(erro, QStringLiteral("detalhesButton"));
    ASSERT_TRUE(detalhes);
    detalhes->click();
    // The details open on top of the error dialog, which stays beneath. That is why the two are
    // dismissed from the top down.
    DefaultDialog* info = dialogo(QStringLiteral("detalhes"));
    ASSERT_TRUE(info);
    EXPECT_EQ(findIn<QLabel>(info, QStringLiteral("detalhesTexto"))->text(), QStringLiteral("O arquivo selecionado não é uma nota fiscal de compra."));
    olhar(QStringLiteral("notas_fiscais_importacao_detalhes"));
    info->dismiss();
    erro->dismiss();
    settle();
    EXPECT_TRUE(page->itens().empty());

    // A good one: the success dialog, whose "FAZER ENTRADA" opens the invoice products page.
    arquivoUi->caminho = arquivo(notaParaEmpresa().xml().toUtf8());
    QTest::mouseClick(page->importarXmlButton(), Qt::LeftButton);
    DefaultDialog* sucesso = dialogo(QStringLiteral("xmlImportado"));
    ASSERT_TRUE(sucesso);
    EXPECT_TRUE(textos(sucesso).contains(QStringLiteral("XML importado com sucesso!")));
    olhar(QStringLiteral("notas_fiscais_xml_importado"));
    findIn<QPushButton>(sucesso, QStringLiteral("fazerEntradaButton"))->click();
    ASSERT_TRUE(waitUntil([&] { return entrada->aberturas == 1; }));
    const QString id = *notas->getByChaveAcesso(estoque_teste::kChave)->base.id;
    // The list hands over the stored row's id, not the access key, under the name "arguments".
    EXPECT_EQ(entrada->argumentos.value(QStringLiteral("arguments")).toString(), id);
    EXPECT_EQ(router->currentPath(), QStringLiteral("/estoque/nota_fiscal_compra/entrada/entrada_nota_fiscal_compra"));

    // Back with false: nothing refreshed; any other result re-reads the row.
    NotaFiscalCompraDto n = *notas->getByChaveAcesso(estoque_teste::kChave);
    const QString emitida = DateTimeExtension::formatted(n.dataHoraEmissao);
    EXPECT_EQ(findIn<QLabel>(page->itens()[0], QStringLiteral("dataHoraEmissao"))->text(), emitida) << "the imported row";
    // The store now says the entry is done while the row on screen still says pending. A re-read
    // after pop(false) would show at once as a changed state.
    n.situacao = Situacao::entradaRealizada;
    notas->update(n);
    router->pop(false);
    ASSERT_TRUE(waitUntil([&] { return router->currentPage() == page; }));
    settle();
    ASSERT_EQ(page->itens().size(), 1u);
    EXPECT_EQ(page->itens()[0]->nota()->situacao.peek(), Situacao::entradaPendente);

    NotaFiscalCompraItemWidget* linha = page->itens()[0];
    linha->setFocus();
    // Return on the focused row does what a tap does, and the counter reaching 2 proves a second
    // opening.
    QTest::keyClick(linha, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return entrada->aberturas == 2; }));
    // Leaving without a result is not the same as false: the row is read again and picks up the
    // state saved earlier.
    router->pop();
    ASSERT_TRUE(waitUntil([&] { return page->itens().size() == 1 && page->itens()[0]->nota()->situacao.peek() == Situacao::entradaRealizada; }));
    EXPECT_EQ(findIn<QLabel>(page->itens()[0], QStringLiteral("dataHoraEmissao"))->text(), emitida) << "the row read back";
}

// Takes the fetch through three certificate situations in turn: none, expired and usable. Only the
// last may reach the authority.
TEST_F(NotaFiscalCompraPageTest, TheFetchAsksForACertificateThenShowsTheAuthoritysErrorWithDetails)
{
    NotaFiscalCompraPage* page = abrir();
    ASSERT_TRUE(page);
    agora = QDateTime::currentDateTime().addSecs(1);
    compartilhado->_tick();
    settle();
    ASSERT_TRUE(page->importarSefazButton()->isEnabled());

    // No certificate anywhere: the dialog; cancelling ends the fetch without a word.
    auto busca = startTask(page->importarSefaz());
    DefaultDialog* sem = dialogo(QStringLiteral("semCertificadoDfe"));
    ASSERT_TRUE(sem);
    EXPECT_TRUE(textos(sem).contains(QStringLiteral("Certificado digital não encontrado.")));
    olhar(QStringLiteral("notas_fiscais_sem_certificado"));
    findIn<QPushButton>(sem, QStringLiteral("cancelarButton"))->click();
    ASSERT_TRUE(waitUntil([&] { return busca->done; }));
    EXPECT_FALSE(busca->error);
    settle();
    EXPECT_TRUE(ModalRoute::openRoutes().isEmpty());
    // Cancelling leaves no dialog open, and no request was sent to the fake authority.
    EXPECT_TRUE(sefaz.recebidos().empty());

    // An expired one that the cloud cannot replace reads so.
    const Certificate a1 = assinex_test::a1();
    agora = QDateTime::currentDateTime();
    // The file and password are the same as in the usable case below; only the stored expiry, one
    // day before the clock, makes it expired. The scripted service has nothing newer to offer.
    instalarCertificado(agora.addDays(-1), a1.bytes, a1.password);
    auto vencida = startTask(page->importarSefaz());
    sem = dialogo(QStringLiteral("semCertificadoDfe"));
    ASSERT_TRUE(sem);
    EXPECT_TRUE(textos(sem).contains(QStringLiteral("Certificado digital está vencido.")));
    findIn<QPushButton>(sem, QStringLiteral("cancelarButton"))->click();
    ASSERT_TRUE(waitUntil([&] { return vencida->done; }));

    // A usable certificate: the query runs; the authority's refusal comes with its details.
    instalarCertificado(agora.addDays(30), a1.bytes, a1.password);
    // The reply is scripted before the fetch starts, so it is ready when the request arrives. Its
    // status, 656, must come back in the error text.
    sefaz.roteirizar(dfe_teste::Servico::distribuicaoDFe, dfe_teste::FakeSefaz::Roteiro::dfe({656, 0, 0, {}}));
    auto consulta = startTask(page->importarSefaz());
    DefaultDialog* erro = dialogo();
    ASSERT_TRUE(erro);
    // The error dialog is still open here, so this also shows that loading ends without waiting
    // for the user to close it.
    ASSERT_TRUE(waitUntil([&] { return !compartilhado->loading.peek(); }));
    const QStringList mostrado = textos(erro);
    EXPECT_TRUE(mostrado.filter(QStringLiteral("656 - ")).size() == 1) << mostrado.join(u'|').toStdString();
    findIn<QPushButton>(erro, QStringLiteral("detalhesButton"))->click();
    DefaultDialog* info = dialogo(QStringLiteral("detalhes"));
    ASSERT_TRUE(info);
    EXPECT_TRUE(findIn<QLabel>(info, QStringLiteral("detalhesTexto"))->text().startsWith(QStringLiteral("UltNSU consultado: 0")));
    olhar(QStringLiteral("notas_fiscais_erro_dfe"));
    info->dismiss();
    erro->dismiss();
    // The dialogs are closed first so that the fetch can run to its end before the button is
    // checked.
    ASSERT_TRUE(waitUntil([&] { return consulta->done; }));
    compartilhado->_tick();
    settle();
    EXPECT_FALSE(page->importarSefazButton()->isEnabled()) << "the refusal moved the next allowed time";
    // The clock has not moved since the refusal, so the full hour is still left: 3600 seconds,
    // shown as 60:00.
    EXPECT_EQ(page->importarSefazButton()->text(), QStringLiteral("60:00 restantes"));
}

}  // namespace
