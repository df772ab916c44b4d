/*
 * Drives the PAF-NFC-e fiscal menu and its dialogs as real widgets under one host window, from key
 * presses and clicks down to the text files written in the temp folder. A test seeds the fixture's
 * database where it needs data, builds a controller over the shared service, starts the dialog's
 * showAndWait() as a detached coroutine and then pumps events with settle() or waitUntil() until
 * the expected state appears. Results are read from the widgets, the controller, the recorded
 * usage events, the fake share plugin and the generated files. A dialog is dismissed before the
 * next one opens, because many checks look at the topmost route.
 */
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "modules/administrativo/config_comprovantes/services/config_comprovantes_service.h"
#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/administrativo/impressora_config/impressora_config_service.h"
#include "modules/administrativo/paf/components/identificacao_paf_nfce_dialog.h"
#include "modules/administrativo/paf/components/lista_paf_nfce_dialogs.h"
#include "modules/administrativo/paf/components/registro_paf_nfce_dialog.h"
#include "modules/administrativo/paf/components/vendas_identificadas_pelo_cpf_cnpj_paf_nfce_dialog.h"
#include "modules/administrativo/paf/controllers/identificacao_paf_nfce_controller.h"
#include "modules/administrativo/paf/controllers/lista_paf_nfce_controllers.h"
#include "modules/administrativo/paf/controllers/registro_paf_nfce_controller.h"
#include "modules/administrativo/paf/controllers/vendas_identificadas_pelo_cpf_cnpj_paf_nfce_controller.h"
#include "modules/administrativo/paf/pages/menu_fiscal_page.h"
#include "modules/produto/pages/busca/selecionar/produto_selecionar_dto.h"
#include "paf_nfce_fixture.h"
#include "shared/comprovante/comprovante_service.h"
#include "shared/plugins/share_plugin.h"

namespace {

// The share choice answered by the test: what it was given and what it answers.
class ShareFalso : public SharePlugin {
public:
    // Answers at once, without opening anything or writing a copy, and ignores the requested mode.
    // A second call overwrites what the first one recorded.
    std::optional<SharePluginResponse> shareFiles(const QStringList& files, const QString& name, std::optional<EnumSharingMode>) override
    {
        arquivos = files;
        titulo = name;
        return resposta;
    }
    // Starts empty, which the dialogs see as the user giving up the share choice. A value means
    // the share went through, and its mode tells a saved copy (SO) from a link (AWS).
    std::optional<SharePluginResponse> resposta;
    // Nothing clears this between calls, so an empty list proves that no share happened only until
    // the first one in the same test.
    QStringList arquivos;
    QString titulo;
};

// Matches the exact text and skips hidden buttons, so a button with the same text on a page that
// is not showing is not picked. Returns null when nothing matches.
QPushButton* botao(QWidget* w, const QString& texto)
{
    for (auto* b : w->findChildren<QPushButton*>())
        if (b->text() == texto && b->isVisible()) return b;
    return nullptr;
}

}  // namespace

// Adds the service, the usage recorder, the receipt service and the fake share to the fiscal
// fixture. GoogleTest builds a new object for each test, so recorded events and share answers do
// not carry over from one test to the next.
class PafNfceTelasTest : public PafNfceFixture {
protected:
    void SetUp() override
    {
        PafNfceFixture::SetUp();
        // Built here and not in a member initializer because repositorio() and fontes() belong to
        // the fixture, whose own SetUp() has to run first.
        servico = std::make_shared<RegistroPAFNFCeService>(repositorio(), fontes());
    }
    // The window at both sizes the screens are looked at.
    void fotos(const QString& nome)
    {
        // The size becomes part of the picture name: "paf_menu_fiscal" gives
        // paf_menu_fiscal_400x480 and paf_menu_fiscal_1280x720. The settle() between resize and
        // shot lets the layout take the new size before the picture is taken.
        for (QSize s : {QSize(400, 480), QSize(1280, 720)}) {
            host.resize(s);
            settle();
            shot(nome + QStringLiteral("_%1x%2").arg(s.width()).arg(s.height()));
        }
        // The steps after the pictures run at this size, whichever size the list above ends with.
        host.resize(1280, 720);
        settle();
    }
    // Each call returns a new controller, but they all write to the same uso, so the event counts
    // add up over the dialogs of a test.
    std::shared_ptr<MesasAbertasPAFNFCeController> mesas()
    {
        return std::make_shared<MesasAbertasPAFNFCeController>(servico, comprovantes, std::make_shared<ConfigComprovantesService>(), uso);
    }
    std::shared_ptr<TransferenciaEntreMesasPAFNFCeController> transferencias()
    {
        return std::make_shared<TransferenciaEntreMesasPAFNFCeController>(servico, comprovantes, std::make_shared<ConfigComprovantesService>(),
                                                                          uso);
    }

    std::shared_ptr<UsoGravado> uso = std::make_shared<UsoGravado>();
    std::shared_ptr<RegistroPAFNFCeService> servico;
    // These objects are created with the test object, before SetUp() runs. No test here sets up a
    // printer, and the printing step in ListsLoadFailRetryAndPrint depends on that.
    std::shared_ptr<ComprovanteService> comprovantes = std::make_shared<ComprovanteService>(
        std::make_shared<DadosEmpresaService>(),
        std::make_shared<ImpressoraConfigService>(std::make_shared<ImpressoraConfigRepositoryLocal>()),
        std::make_shared<ConfigComprovantesService>());
    // Dialogs hold a plain pointer to this object, so it must stay alive for as long as one of
    // them can still call it.
    ShareFalso share;
};

TEST_F(PafNfceTelasTest, MenuOpensEachEntryByKeyboardWithANewController)
{
    semear();
    // Counts how often the menu asks for a register controller. The factory below captures it by
    // reference.
    int registros = 0;
    MenuFiscalPage::Controladores c;
    c.identificacao = [this] { return std::make_shared<IdentificacaoPAFNFCeController>(servico, uso); };
    c.registro = [this, &registros] {
        ++registros;
        return std::make_shared<RegistroPAFNFCeController>(servico, uso);
    };
    c.vendasIdentificadas = [this] { return std::make_shared<VendasIdentificadasPeloCpfCnpjPAFNFCeController>(servico, uso); };
    c.mesasAbertas = [this] { return mesas(); };
    c.transferenciaEntreMesas = [this] { return transferencias(); };
    auto* page = new MenuFiscalPage(c, &host);
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
    settle();
    QStringList entradas;
    // The order matters as well as the texts: the loop below uses the row number to choose the
    // dialog name it expects.
    for (int i = 0; i < page->lista()->count(); ++i) entradas << page->lista()->item(i)->text();
    EXPECT_EQ(entradas, (QStringList{QStringLiteral("Identificação do PAF-NFC-e"), QStringLiteral("Registros do PAF-NFC-e"),
                                     QStringLiteral("Saídas identificadas pelo CPF/CNPJ"), QStringLiteral("Mesas abertas"),
                                     QStringLiteral("Transferências entre mesas")}));
    fotos(QStringLiteral("paf_menu_fiscal"));

    page->lista()->setFocus();
    // Object names of the dialogs, in the same order as the menu rows. Row 2, for example, must
    // open "vendas identificadas pelo cpf cnpj".
    const QStringList titulos{QStringLiteral("identificacao paf nfce"), QStringLiteral("registro paf nfce"),
                              QStringLiteral("vendas identificadas pelo cpf cnpj"), QStringLiteral("mesas abertas paf nfce"),
                              QStringLiteral("transferencias entre mesas paf nfce")};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        page->lista()->setCurrentRow(i);
        QTest::keyClick(page->lista(), Qt::Key_Return);
        // This has to be an ASSERT: the next lines use the top route, which would be null if the
        // dialog had not opened.
        ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() && ModalRoute::top()->objectName() == titulos[i]; }));
        ModalRoute* aberto = ModalRoute::top();
        QTest::keyClick(aberto, Qt::Key_Escape);
        // Waiting until no route is left keeps a closing dialog from being taken for the next one.
        // The last wait of this test accepts any route, so it depends on this.
        ASSERT_TRUE(waitUntil([&] { return ModalRoute::openRoutes().isEmpty(); }));
    }
    QTest::keyClick(page->lista(), Qt::Key_Down);
    // Replaces whatever row the Down key left current, so the entry opened next is the register
    // one.
    page->lista()->setCurrentRow(1);
    QTest::keyClick(page->lista(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([] { return ModalRoute::top() != nullptr; }));
    ModalRoute::top()->dismiss();
    // One controller from the loop at row 1 and one from this second opening. A menu that kept its
    // first controller would leave the count at 1.
    EXPECT_EQ(registros, 2);
}

TEST_F(PafNfceTelasTest, RegisterDialogGeneratesTodayAndSharesOneZip)
{
    semear();
    // The last argument replaces the clock. With 15:00 on 10 March 2026 the default period covers
    // that whole day, from 00:00:00 to 23:59:59, and does not stop at the current hour.
    auto c = std::make_shared<RegistroPAFNFCeController>(servico, uso, nullptr, [] { return pafHora("2026-03-10T15:00:00.000"); });
    EXPECT_EQ(c->filtroPeriodoController.dataHoraInicial.peek(), pafHora("2026-03-10T00:00:00.000"));
    EXPECT_EQ(c->filtroPeriodoController.dataHoraFinal.peek(), pafHora("2026-03-10T23:59:59.000"));
    auto* d = new RegistroPAFNFCeDialog(&host, c, &share);
    // The dialog is passed as a parameter and not captured, because the temporary lambda is gone
    // once this statement ends. Parameters are copied into the coroutine frame and survive a
    // suspension; captures would not.
    detach([](RegistroPAFNFCeDialog* d) -> QCoro::Task<void> { co_await d->showAndWait(); }(d));
    settle();
    EXPECT_TRUE(d->estoqueTotal()->isChecked());
    EXPECT_FALSE(d->linhaProdutos()->isVisible());
    fotos(QStringLiteral("paf_registros"));

    // Giving up in the share choice keeps the dialog and its ZIP.
    share.resposta.reset();
    // Turns null if the dialog is deleted, so the check below tells a dialog that is still open
    // from one that was closed or destroyed.
    QPointer<RegistroPAFNFCeDialog> vivo(d);
    detach(d->gerarArquivo());
    ASSERT_TRUE(waitUntil([&] { return !share.arquivos.isEmpty(); }, 20000));
    // The share call is not the end of gerarArquivo(). This lets the code after it run, so a
    // dialog that wrongly closed itself would be noticed.
    settle();
    EXPECT_TRUE(vivo && !vivo->isClosed());
    EXPECT_EQ(share.titulo, QStringLiteral("Registros PAF-NFC-e"));
    ASSERT_EQ(share.arquivos.size(), 1);
    EXPECT_TRUE(share.arquivos[0].endsWith(QStringLiteral("/temp/Registros PAF-NFC-e.zip")));
    EXPECT_EQ(uso->eventos, QStringList{QStringLiteral("Registros do PAF-NFC-e")});
    // The name carries the date as day, month and year, here 10 March 2026. The text file stays in
    // the temp folder next to the ZIP that was shared.
    const QByteArray texto = ler(pathOf(QStringLiteral("temp/Registro PAF-NFC-e 10032026.txt")));
    // Including the line break counts only lines that begin with A2, not the same characters
    // inside another record.
    EXPECT_EQ(texto.count("\r\nA2"), 4);  // the day's four payment groups
    EXPECT_EQ(texto.count("\r\nE2"), 2);  // every product

    // Partial stock with one product chosen on the (stand-in) selection page.
    ProdutoDto p1;
    p1.base.id = QStringLiteral("p1");
    QVariant escolha = QVariant::fromValue(ProdutoSelecionarLista{std::make_shared<ProdutoSelecionarStore>(p1, false, true)});
    // The callback stands for the selection page and reads escolha by reference on each call, so
    // changing the variable later changes what the next selection returns.
    auto parcial = std::make_shared<RegistroPAFNFCeController>(
        servico, uso, [&escolha](QString, QVariantMap) -> QCoro::Task<QVariant> { co_return escolha; },
        [] { return pafHora("2026-03-10T15:00:00.000"); });
    d->dismiss();
    settle();
    auto* d2 = new RegistroPAFNFCeDialog(&host, parcial, &share);
    detach([](RegistroPAFNFCeDialog* d) -> QCoro::Task<void> { co_await d->showAndWait(); }(d2));
    settle();
    d2->estoqueParcial()->setFocus();
    QTest::keyClick(d2->estoqueParcial(), Qt::Key_Space);
    settle();
    EXPECT_TRUE(d2->linhaProdutos()->isVisible());
    EXPECT_EQ(d2->contador()->text(), QStringLiteral("0 selecionados"));
    d2->selecionar()->click();
    ASSERT_TRUE(waitUntil([&] { return d2->contador()->text() == QStringLiteral("1 selecionados"); }));
    escolha = QVariant();  // left without saving: the selection stays
    d2->selecionar()->click();
    // No change is expected here, so there is no condition to wait for; the events are simply
    // processed before the counter is read again.
    settle();
    EXPECT_EQ(d2->contador()->text(), QStringLiteral("1 selecionados"));
    fotos(QStringLiteral("paf_registros_parcial"));

    // A saved copy closes the dialog and tells where it went.
    share.resposta = SharePluginResponse{pathOf(QStringLiteral("copia.zip")), EnumSharingMode::SO};
    QPointer<RegistroPAFNFCeDialog> vivo2(d2);
    detach(d2->gerarArquivo());
    // The pointer is tested first because the dialog may already be deleted once it has closed.
    ASSERT_TRUE(waitUntil([&] { return !vivo2 || vivo2->isClosed(); }, 20000));
    // Both generations write to the same file name. The count going from 2 to 1 shows that the
    // file was replaced and holds just the chosen product.
    EXPECT_EQ(ler(pathOf(QStringLiteral("temp/Registro PAF-NFC-e 10032026.txt"))).count("\r\nE2"), 1);
    bool snack = false;
    // Searched from the host because the message has to outlive the dialog that caused it.
    for (QLabel* l : host.findChildren<QLabel*>()) snack = snack || l->text() == QStringLiteral("Arquivo salvo com sucesso.");
    EXPECT_TRUE(snack);
}

TEST_F(PafNfceTelasTest, SalesByBuyerStartsOnThePreviousMonthAndShowsTheServiceRefusal)
{
    semear();
    auto semCertificado = std::make_shared<RegistroPAFNFCeService>(repositorio(), fontes(false));
    auto c = std::make_shared<VendasIdentificadasPeloCpfCnpjPAFNFCeController>(semCertificado, uso);
    // The last day of January covers two edge cases at once: the previous month falls in the year
    // before, giving 12/2025, and the year list still starts at 2026 and goes back to 2023.
    auto* d = new VendasIdentificadasPeloCpfCnpjPAFNFCeDialog(&host, c, &share, QDate(2026, 1, 31));
    detach([](DefaultDialog* d) -> QCoro::Task<void> { co_await d->showAndWait(); }(d));
    settle();
    EXPECT_EQ(c->mes.peek(), 12);
    EXPECT_EQ(c->ano.peek(), 2025);
    EXPECT_EQ(d->mes()->currentText(), QStringLiteral("12"));
    QStringList anos;
    for (int i = 0; i < d->ano()->count(); ++i) anos << d->ano()->itemText(i);
    EXPECT_EQ(anos, (QStringList{QStringLiteral("2026"), QStringLiteral("2025"), QStringLiteral("2024"), QStringLiteral("2023")}));
    EXPECT_EQ(d->ano()->currentText(), QStringLiteral("2025"));
    // Only digits are typed; the field adds the punctuation, and the controller holds the
    // formatted text.
    QTest::keyClicks(d->cpfCnpj(), QStringLiteral("12345678909"));
    EXPECT_EQ(c->cpfCnpj.peek(), QStringLiteral("123.456.789-09"));
    fotos(QStringLiteral("paf_vendas_identificadas"));
    EXPECT_EQ(VendasIdentificadasPeloCpfCnpjPAFNFCeController::mesPassado(QDate(2026, 3, 1)), QDate(2026, 2, 1));

    QPointer<DefaultDialog> vivo(d);
    QTest::keyClick(d->cpfCnpj(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([] { return qobject_cast<ErrorDialog*>(ModalRoute::top()) != nullptr; }, 5000));
    fotos(QStringLiteral("paf_vendas_identificadas_erro"));
    EXPECT_EQ(fecharErro(), QStringLiteral("Certificado digital não encontrado."));
    settle();
    EXPECT_TRUE(vivo && !vivo->isClosed());
    // The refusal comes before any output: nothing was shared and no temp file was left behind.
    EXPECT_TRUE(share.arquivos.isEmpty());
    EXPECT_TRUE(arquivosTemp().isEmpty());
    c->setMes(std::nullopt);
    // Run as a task whose outcome is kept, so that the failure for a missing month can be read
    // from it after it is done.
    auto semMes = startTask(c->gerarArquivosVendasIdentificadasPeloCpfCnpj());
    ASSERT_TRUE(waitUntil([&] { return semMes->done; }));
    EXPECT_TRUE(semMes->error);

    // With the certificate the link mode closes the dialog without the snack bar.
    auto ok = std::make_shared<VendasIdentificadasPeloCpfCnpjPAFNFCeController>(servico, uso);
    vivo->dismiss();
    settle();
    // A date of 2 April 2026 makes March 2026 the chosen month, with no change of year this time.
    auto* d2 = new VendasIdentificadasPeloCpfCnpjPAFNFCeDialog(&host, ok, &share, QDate(2026, 4, 2));
    detach([](DefaultDialog* d) -> QCoro::Task<void> { co_await d->showAndWait(); }(d2));
    share.resposta = SharePluginResponse{QStringLiteral("https://arquivos.exemplo/abc"), EnumSharingMode::AWS};
    QPointer<DefaultDialog> vivo2(d2);
    detach(d2->gerarArquivo());
    ASSERT_TRUE(waitUntil([&] { return !vivo2 || vivo2->isClosed(); }, 20000));
    // The title keeps the slash of CPF/CNPJ, while the file name has a space there, since a slash
    // would be read as a folder separator.
    EXPECT_EQ(share.titulo, QStringLiteral("Vendas identificadas pelo CPF/CNPJ PAF-NFC-e"));
    // value(0) gives an empty string for an empty list, so a missing share shows up as a failed
    // check and not as an out-of-range access.
    EXPECT_TRUE(share.arquivos.value(0).endsWith(QStringLiteral("/Vendas identificadas pelo CPF CNPJ PAF-NFC-e.zip")));
    // In the record the CPF follows Z4 as bare digits, without the punctuation the field shows.
    EXPECT_TRUE(ler(pathOf(QStringLiteral("temp/Vendas identificadas pelo CPF CNPJ PAF-NFC-e 10032026.txt"))).contains("Z412345678909"));
}

TEST_F(PafNfceTelasTest, ListsLoadFailRetryAndPrint)
{
    // Only the company: both lists are empty and cannot be printed.
    empresa();
    for (int qual = 0; qual < 2; ++qual) {
        SCOPED_TRACE(qual);
        ListaPAFNFCeDialog* d = qual == 0 ? MesasAbertasPAFNFCeDialog::criar(&host, mesas())
                                          : TransferenciaEntreMesasPAFNFCeDialog::criar(&host, transferencias());
        // The states seen in this test are 0 before loading, 1 for a failed read, 2 for a list
        // with rows and 3 for an empty one.
        EXPECT_EQ(d->estado(), 0);
        detach([](ListaPAFNFCeDialog* d) -> QCoro::Task<void> { co_await d->showAndWait(); }(d));
        detach(d->load());
        ASSERT_TRUE(waitUntil([&] { return d->estado() == 3; }));
        EXPECT_EQ(d->textoVazio()->text(), qual == 0 ? QStringLiteral("Nenhuma mesa aberta.") : QStringLiteral("Nenhuma transferência entre mesas realizada."));
        ASSERT_TRUE(d->botaoImprimir());
        EXPECT_FALSE(d->botaoImprimir()->isEnabled());
        fotos(qual == 0 ? QStringLiteral("paf_mesas_vazio") : QStringLiteral("paf_transferencias_vazio"));
        d->dismiss();
        settle();
    }

    // A failed read shows its text and retries.
    db().execute(QStringLiteral("ALTER TABLE venda_atendimento RENAME TO venda_atendimento_fora"));
    ListaPAFNFCeDialog* d = MesasAbertasPAFNFCeDialog::criar(&host, mesas());
    detach([](ListaPAFNFCeDialog* d) -> QCoro::Task<void> { co_await d->showAndWait(); }(d));
    detach(d->load());
    ASSERT_TRUE(waitUntil([&] { return d->estado() == 1; }));
    EXPECT_FALSE(d->textoErro()->text().isEmpty());
    EXPECT_FALSE(d->textoErro()->text().startsWith(QStringLiteral("Exception: ")));
    EXPECT_FALSE(d->botaoImprimir()->isEnabled());
    fotos(QStringLiteral("paf_mesas_erro"));
    db().execute(QStringLiteral("ALTER TABLE venda_atendimento_fora RENAME TO venda_atendimento"));
    // Removes the company row left by empresa() before semear() fills the database. Seeding before
    // the click is what makes the retry end in state 2 and not in the empty state 3.
    db().execute(QStringLiteral("DELETE FROM dados_empresa"));
    semear();
    QTest::mouseClick(d->tentarNovamente(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return d->estado() == 2; }));
    EXPECT_TRUE(d->botaoImprimir()->isEnabled());
    fotos(QStringLiteral("paf_mesas_cheio"));

    // No printer: the printer error dialog, the list stays.
    QTest::mouseClick(d->botaoImprimir(), Qt::LeftButton);
    // The list dialog is itself the top route until the error opens, so it is excluded before the
    // message label is looked up.
    const auto avisoImpressora = [&] {
        ModalRoute* top = ModalRoute::top();
        QLabel* texto = top && top != d ? top->findChild<QLabel*>(QStringLiteral("dialogContent")) : nullptr;
        return texto && texto->text() == QStringLiteral("Impressora não configurada.");
    };
    ASSERT_TRUE(waitUntil(avisoImpressora, 5000));
    fotos(QStringLiteral("paf_mesas_erro_impressora"));
    ModalRoute::top()->dismiss();
    settle();
    EXPECT_EQ(d->estado(), 2);
    d->dismiss();
    settle();

    ListaPAFNFCeDialog* t = TransferenciaEntreMesasPAFNFCeDialog::criar(&host, transferencias());
    detach([](ListaPAFNFCeDialog* d) -> QCoro::Task<void> { co_await d->showAndWait(); }(t));
    detach(t->load());
    ASSERT_TRUE(waitUntil([&] { return t->estado() == 2; }));
    QStringList textos;
    // Looks only inside the list, so titles and buttons elsewhere in the dialog cannot satisfy the
    // checks.
    for (QLabel* l : t->lista()->findChildren<QLabel*>()) textos << l->text();
    EXPECT_TRUE(textos.contains(QStringLiteral("Conta de cliente 7")));
    EXPECT_TRUE(textos.contains(QStringLiteral("2 UN Refrigerante lata")));
    EXPECT_TRUE(textos.contains(QStringLiteral("Origem: Mesa 12")));
    fotos(QStringLiteral("paf_transferencias_cheio"));
    // Open tables were loaded three times: empty, failed and retried. Transfers were loaded twice,
    // once empty and once with rows.
    EXPECT_EQ(uso->eventos.count(QStringLiteral("Mesas abertas")), 3);
    EXPECT_EQ(uso->eventos.count(QStringLiteral("Transferências entre mesas")), 2);
}

TEST_F(PafNfceTelasTest, IdentificationShowsTheDeveloperAndTheRunningVersion)
{
    // The second round repeats everything with a new controller and dialog, so the lines must come
    // out the same and a second usage event must be recorded. Nothing is seeded first.
    for (int vez = 0; vez < 2; ++vez) {
        auto c = std::make_shared<IdentificacaoPAFNFCeController>(servico, uso);
        auto* d = new IdentificacaoPAFNFCeDialog(&host, c);
        detach([](DefaultDialog* d) -> QCoro::Task<void> { co_await d->showAndWait(); }(d));
        detach(c->load());
        // The lines are compared only after the controller has its data, because load() runs
        // detached.
        ASSERT_TRUE(waitUntil([&] { return c->aplicativo.peek().has_value(); }));
        EXPECT_EQ(d->linhas(), (QStringList{QStringLiteral("CNPJ: 44.555.666/0001-77"), QStringLiteral("Razão Social: Desenvolvedora Teste Ltda"),
                                            QStringLiteral("Endereço: Rua das Palmeiras, 100 - Florianópolis/SC"),
                                            QStringLiteral("Telefone: (48) 3000-0000"), QStringLiteral("Contato: Maria"),
                                            QStringLiteral("Nome: Tarmelo"), QStringLiteral("Versão: 4.12.0"),
                                            QStringLiteral("Arquitetura de banco de dados: Banco de dados interno"),
                                            QStringLiteral("Arquitetura de implantação: PAF-NFC-e Local")}));
        if (vez == 0) fotos(QStringLiteral("paf_identificacao"));
        QTest::mouseClick(botao(d, QStringLiteral("VOLTAR")), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([] { return ModalRoute::openRoutes().isEmpty(); }));
    }
    EXPECT_EQ(uso->eventos, (QStringList{QStringLiteral("Identificação do PAF-NFC-e"), QStringLiteral("Identificação do PAF-NFC-e")}));
}
