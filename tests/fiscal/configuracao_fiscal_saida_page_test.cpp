/*
 * Drives the outgoing tax settings page from the keyboard and checks both what it shows and what
 * ends up in config_fiscal. The page, controller, service and local repository are the real ones,
 * while FakeUi stands in for the surrounding shell and counts closes. A test first shapes the
 * database, then calls abrir() to load the page, edits fields, and saves through salvar() or by
 * starting the save task itself. Database changes have to come before abrir(), because the page
 * shows what it loaded then. The last test covers the index page that leads here.
 */
#include <QLineEdit>
#include <QListWidget>

#include "fiscal_fixture.h"
#include "modules/administrativo/financeiro_config/components/financeiro_config_fields.h"
#include "modules/administrativo/fiscal/components/fiscal_search_widgets.h"
#include "modules/administrativo/fiscal/fiscal_controller.h"
#include "modules/administrativo/fiscal/fiscal_page.h"
#include "modules/administrativo/fiscal/submodules/configuracao_fiscal_saida/configuracao_fiscal_saida_controller.h"
#include "modules/administrativo/fiscal/submodules/configuracao_fiscal_saida/configuracao_fiscal_saida_page.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/busca/busca_widget.h"

namespace {

// Confirms without asking, swallows showError and runs inProgress work straight away. A refusal
// that a test sees is therefore the ErrorDialog on top of ModalRoute, not something reported
// through this class.
class FakeUi : public IPageUi {
public:
    int fechou = 0;
    QCoro::Task<bool> confirm(const QString&, const QString&) override { co_return true; }
    QCoro::Task<void> showError(std::exception_ptr) override { co_return; }
    // Taking op by value keeps the callable alive in the coroutine frame for as long as it is
    // being awaited.
    QCoro::Task<void> inProgress(const QString&, std::function<QCoro::Task<void>()> op) override { co_await op(); }
    void close(const QVariant& = {}) override { ++fechou; }
};

class ConfiguracaoFiscalSaidaPageTest : public FiscalFixture {
protected:
    std::shared_ptr<ConfiguracaoFiscalRepositoryLocal> repo = std::make_shared<ConfiguracaoFiscalRepositoryLocal>();
    std::shared_ptr<ConfiguracaoFiscalService> service = std::make_shared<ConfiguracaoFiscalService>(repo);
    std::shared_ptr<ConfiguracaoFiscalSaidaController> controller = std::make_shared<ConfiguracaoFiscalSaidaController>(service);
    std::shared_ptr<FakeUi> ui = std::make_shared<FakeUi>();
    // Null until abrir() builds the page with host as its parent.
    ConfiguracaoFiscalSaidaPage* page = nullptr;

    void abrir()
    {
        db();
        page = new ConfiguracaoFiscalSaidaPage(controller, &host);
        // Installed before the page is shown, so that closes are counted from the start.
        controller->ui = ui;
        page->resize(host.size());
        page->show();
        settle();
        waitUntil([&] { return !controller->isLoading.peek(); });
        settle();
    }
    // Returns the text of the error dialog, or an empty string when the save ended without one. A
    // refused save stays suspended while its dialog is open, so waiting for done alone would
    // stall: the first wait accepts either outcome, and the second comes after the dialog is
    // closed.
    QString salvar()
    {
        auto out = startTask(page->save());
        waitUntil([&] { return out->done || qobject_cast<ErrorDialog*>(ModalRoute::top()); });
        const QString message = fecharErro();
        waitUntil([&] { return out->done; });
        return message;
    }
    // Opens the CSOSN picker from the keyboard, types the search and takes the first row.
    void escolherPorTeclado(BuscaWidget* campo, const QString& busca, const QString& foto = {})
    {
        // Loading the page left the offscreen window without the keys.
        QApplication::setActiveWindow(&host);
        campo->edit()->setFocus();
        QTest::keyClick(campo->edit(), Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() != nullptr; }));
        auto* picker = ModalRoute::top()->findChild<FiscalSearchWidget*>();
        ASSERT_NE(picker, nullptr);
        ASSERT_TRUE(waitUntil([&] { return picker->searchBar()->field()->hasFocus(); }));
        QTest::keyClicks(picker->searchBar()->field(), busca);
        settle();
        if (!foto.isEmpty()) shot(foto);
        // Down moves from the search field into the list, where Return accepts the row. The search
        // must therefore leave the wanted entry first.
        QTest::keyClick(picker->searchBar()->field(), Qt::Key_Down);
        QTest::keyClick(picker->lista(), Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() == nullptr; }));
        settle();
    }
};

}  // namespace

// The seeded row holds null percentages, yet under CSOSN 500 the fields open as 0,00. Saving them
// writes numbers, not nulls.
TEST_F(ConfiguracaoFiscalSaidaPageTest, TheDefaultRowOpensWith500AndZerosAndKeepingItEmptiedStoresZero)
{
    abrir();
    EXPECT_EQ(page->icms()->text(), SituacaoTributariaIcmsDto::getByCodigo(QStringLiteral("500")).display());
    EXPECT_EQ(page->pisCofins()->text(), SituacaoTributariaPisCofinsDto::getByCodigo(QStringLiteral("99")).display());
    EXPECT_TRUE(page->reducao()->isVisible());
    EXPECT_TRUE(page->aliquota()->isVisible());
    EXPECT_EQ(page->reducao()->text(), QStringLiteral("0,00"));
    EXPECT_EQ(page->aliquota()->text(), QStringLiteral("0,00"));
    EXPECT_TRUE(page->icms()->edit()->isReadOnly());
    shot(QStringLiteral("fiscal_saida_500_1280"));
    // The page is given its new size by hand whenever the host changes.
    host.resize(400, 480);
    page->resize(host.size());
    settle();
    shot(QStringLiteral("fiscal_saida_500_400"));

    page->reducao()->edit()->setFocus();
    // The last two digits typed are the decimals, so 1250 becomes 12,50 and is stored as 12.5.
    QTest::keyClicks(page->reducao()->edit(), QStringLiteral("1250"));
    EXPECT_EQ(page->reducao()->text(), QStringLiteral("12,50"));
    // An emptied percentage still counts as zero under 500: the row must come back with 0.0 rather
    // than null.
    page->aliquota()->edit()->clear();
    EXPECT_EQ(salvar(), QString());
    EXPECT_EQ(ui->fechou, 1);
    const auto row = *repo->getFirst();
    EXPECT_EQ(row.sitTribIcms->codigo, QStringLiteral("500"));
    EXPECT_EQ(row.pRedBcEfetIcms, 12.5);
    EXPECT_EQ(row.pAliqEfetIcms, 0.0);
}

TEST_F(ConfiguracaoFiscalSaidaPageTest, Choosing102HidesThePercentagesAndStoresThemNull)
{
    // Real percentages are stored first. Without them, the null checks at the end would pass even
    // if the save left the hidden columns untouched.
    db().execute(QStringLiteral("UPDATE config_fiscal SET p_red_bc_efet_icms = 10, p_aliq_efet_icms = 4.5"));
    abrir();
    EXPECT_EQ(page->aliquota()->text(), QStringLiteral("4,50"));
    escolherPorTeclado(page->icms(), QStringLiteral("102"), QStringLiteral("fiscal_saida_picker_1280"));
    EXPECT_EQ(page->icms()->text(), SituacaoTributariaIcmsDto::getByCodigo(QStringLiteral("102")).display());
    EXPECT_FALSE(page->reducao()->isVisible());
    EXPECT_FALSE(page->aliquota()->isVisible());
    // This search goes by description instead of code, and the first match for "isenta" is 07.
    escolherPorTeclado(page->pisCofins(), QStringLiteral("isenta"));
    EXPECT_EQ(page->pisCofins()->text(), SituacaoTributariaPisCofinsDto::getByCodigo(QStringLiteral("07")).display());
    shot(QStringLiteral("fiscal_saida_102_1280"));
    host.resize(400, 480);
    page->resize(host.size());
    settle();
    shot(QStringLiteral("fiscal_saida_102_400"));
    EXPECT_EQ(salvar(), QString());
    // Reads the raw columns, so the nulls are checked without going through the repository's
    // mapping.
    const auto rows = db().query(QStringLiteral("SELECT cst_icms, p_red_bc_efet_icms, p_aliq_efet_icms, cst_pis_cofins FROM config_fiscal"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].text(u"cst_icms"), QStringLiteral("102"));
    EXPECT_TRUE(rows[0].isNull(u"p_red_bc_efet_icms"));
    EXPECT_TRUE(rows[0].isNull(u"p_aliq_efet_icms"));
    EXPECT_EQ(rows[0].text(u"cst_pis_cofins"), QStringLiteral("07"));
}

TEST_F(ConfiguracaoFiscalSaidaPageTest, TheTriggersRefusalReachesTheDialogAndThePageKeepsTheChoices)
{
    // Starting from 102 makes the stored code differ from the refused choice, so the final check
    // can tell whether the row was written.
    db().execute(QStringLiteral("UPDATE config_fiscal SET cst_icms = '102'"));
    // A live own-production product with no CSOSN of its own is what makes the trigger refuse 500.
    produto(1, true, false);
    abrir();
    host.resize(400, 480);
    page->resize(host.size());
    escolherPorTeclado(page->icms(), QStringLiteral("500"));
    ASSERT_TRUE(page->aliquota()->isVisible());
    page->aliquota()->edit()->setFocus();
    QTest::keyClicks(page->aliquota()->edit(), QStringLiteral("300"));
    // Started by hand because salvar() would close the dialog before the two screenshots are
    // taken.
    auto out = startTask(page->save());
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<ErrorDialog*>(ModalRoute::top()) != nullptr; }));
    settle();
    shot(QStringLiteral("fiscal_saida_recusa_400"));
    host.resize(1280, 720);
    page->resize(host.size());
    settle();
    shot(QStringLiteral("fiscal_saida_recusa_1280"));
    EXPECT_EQ(fecharErro(), kMensagemTrigger);
    waitUntil([&] { return out->done; });
    // A refused save must leave the page open with 500 and 3,00 still in its fields, while the
    // table keeps 102.
    EXPECT_EQ(ui->fechou, 0);
    EXPECT_EQ(page->icms()->text(), SituacaoTributariaIcmsDto::getByCodigo(QStringLiteral("500")).display());
    EXPECT_EQ(page->aliquota()->text(), QStringLiteral("3,00"));
    EXPECT_EQ(repo->getFirst()->sitTribIcms->codigo, QStringLiteral("102"));
}

TEST_F(ConfiguracaoFiscalSaidaPageTest, AnEmptyLookupIsRequiredAndNothingIsSaved)
{
    abrir();
    // The selection lives in the controller and its text in the field, so both are emptied to
    // imitate a cleared lookup.
    controller->setSitTribPisCofins(nullptr);
    page->pisCofins()->setText(QString());
    // The empty message means no dialog opened: a missing value is reported on the field itself,
    // and the save ends without closing the page or touching the stored 99.
    EXPECT_EQ(salvar(), QString());
    EXPECT_EQ(page->pisCofins()->errorText(), QStringLiteral("Campo obrigatório"));
    EXPECT_EQ(ui->fechou, 0);
    EXPECT_EQ(repo->getFirst()->sitTribPisCofins->codigo, QStringLiteral("99"));
    EXPECT_FALSE(controller->canDelete());
}

TEST_F(ConfiguracaoFiscalSaidaPageTest, TheIndexOpensTheOutgoingPage)
{
    QStringList abertas;
    // Stands in for navigation by recording the path. The co_return is what makes the lambda a
    // coroutine, as the Task return type requires.
    auto c = std::make_shared<FiscalController>([&](const QString& p) -> QCoro::Task<void> {
        abertas << p;
        co_return;
    });
    auto* index = new FiscalPage(c, &host);
    index->resize(host.size());
    index->show();
    settle();
    ASSERT_EQ(index->lista()->count(), 1);
    EXPECT_EQ(index->lista()->item(0)->text(), QStringLiteral("Saída\nICMS, PIS, COFINS, Simples nacional"));
    index->lista()->setFocus();
    QTest::keyClick(index->lista(), Qt::Key_Return);
    settle();
    EXPECT_EQ(abertas, QStringList{QStringLiteral("/configuracoes/fiscal/fiscal_saida")});
}
