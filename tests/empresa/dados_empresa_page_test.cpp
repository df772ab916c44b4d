#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include "app_controller.h"
#include "app_module.h"
#include "db_test.h"
#include "modules/administrativo/dados_empresa/dados_empresa_page.h"
#include "root_view.h"
#include "shared/components/app_theme.h"
#include "shared/components/endereco/endereco_widget.h"
#include "shared/components/form/cep_form_field_widget.h"
#include "shared/components/form/form_fields.h"
#include "shared/components/form/telefone_form_field_widget.h"
#include "shared/exceptions/app_exception.h"

namespace {

class DadosEmpresaPageTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        AppTheme::apply(CustomizacaoApp::padrao());
        db().execute(QStringLiteral("INSERT INTO cidade (id_cidade, codigo_cidade, descricao, sigla_estado) VALUES "
                                    "('floripa', 4205407, 'Florianópolis', 'SC')"));
    }
    void TearDown() override
    {
        view.stop();
        DbTest::TearDown();
    }
    DadosEmpresaPage* pagina() { return qobject_cast<DadosEmpresaPage*>(view.router().currentPage()); }
    void digitar(QLineEdit* edit, const QString& texto)
    {
        edit->clear();
        QTest::keyClicks(edit, texto);
    }
    void shot(const QString& nome) { view.shot(nome, QStringLiteral("/tmp")); }

    RootView view;
};

}  // namespace

TEST_F(DadosEmpresaPageTest, FirstRunFromTheWelcomeScreenCreatesTheCompanyAndEndsOnTheDashboard)
{
    view.start(std::make_shared<AppModule>());
    ASSERT_EQ(view.router().currentPath(), QStringLiteral("/apresentacao_aplicativo/"));
    shot(QStringLiteral("empresa_welcome"));
    auto* cadastrar = findIn<QWidget>(view.router().currentPage(), QStringLiteral("Btn cadastrar empresa"));
    ASSERT_TRUE(cadastrar);
    QTest::mouseClick(cadastrar, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return pagina() != nullptr; }, 3000));
    DadosEmpresaPage* page = pagina();
    settle();

    // First run, document editable: branches asked, no PULAR without a stored company.
    ASSERT_TRUE(page->ramos());
    EXPECT_TRUE(page->ramos()->isVisible());
    ASSERT_TRUE(page->pularButton());
    EXPECT_FALSE(page->pularButton()->isVisible());
    EXPECT_TRUE(page->cpfCnpj()->edit()->isEnabled());
    ASSERT_TRUE(page->email());
    EXPECT_FALSE(page->razaoSocial()->isVisible());
    EXPECT_EQ(page->cpfCnpj()->labelText(), QStringLiteral("* CPF"));
    shot(QStringLiteral("empresa_primeiro_acesso"));

    // A twelfth digit turns the field into a CNPJ with legal name and IE; back to eleven, a CPF.
    digitar(page->cpfCnpj()->edit(), QStringLiteral("11222333000181"));
    EXPECT_EQ(page->cpfCnpj()->labelText(), QStringLiteral("* CNPJ"));
    EXPECT_EQ(page->cpfCnpj()->text(), QStringLiteral("11.222.333/0001-81"));
    EXPECT_TRUE(page->razaoSocial()->isVisible());
    EXPECT_TRUE(page->inscricaoEstadual()->isVisible());
    shot(QStringLiteral("empresa_cnpj"));
    digitar(page->cpfCnpj()->edit(), QStringLiteral("52998224725"));
    EXPECT_EQ(page->cpfCnpj()->labelText(), QStringLiteral("* CPF"));
    EXPECT_FALSE(page->razaoSocial()->isVisible());
    EXPECT_FALSE(page->inscricaoEstadual()->isVisible());
    shot(QStringLiteral("empresa_cpf"));

    digitar(page->nome()->edit(), QStringLiteral("Fulano Lanches"));
    digitar(page->email()->edit(), QStringLiteral("fulano@lanches.com.br"));
    // The city as the city search leaves it; the rest typed as the user types it.
    EnderecoWidget* endereco = page->enderecoWidget();
    auto cidade = std::make_unique<CidadeStore>();
    cidade->fromDto(CidadeDto{.base = {.id = QStringLiteral("floripa")}, .codigoCidade = 4205407,
                              .descricao = QStringLiteral("Florianópolis"), .siglaEstado = QStringLiteral("SC")});
    page->endereco().setCidade(std::move(cidade));
    endereco->preencher();
    digitar(endereco->cep()->edit(), QStringLiteral("88000-000"));
    digitar(endereco->logradouro()->edit(), QStringLiteral("Rua das Flores"));
    digitar(endereco->numero()->edit(), QStringLiteral("10"));
    digitar(endereco->bairro()->edit(), QStringLiteral("Centro"));
    settle();

    auto* continuar = findIn<QWidget>(page, QStringLiteral("btnScaffoldForm"));
    ASSERT_TRUE(continuar);
    QTest::mouseClick(continuar, Qt::LeftButton);
    // No operator first-run step in this build: the path ends on the dashboard, alone on the stack.
    ASSERT_TRUE(waitUntil([&] { return view.router().currentPath() == QStringLiteral("/dashboard/"); }, 8000))
        << view.router().stackPaths().join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(view.router().stackPaths(), QStringList{QStringLiteral("/dashboard/")});
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT cpf_cnpj FROM dados_empresa")).toString(), QStringLiteral("52998224725"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM dados_empresa WHERE razao_social IS NULL")).toInt(), 1);
    auto global = view.injector.get<AppController>();
    ASSERT_TRUE(global->dadosEmpresa.peek());
    EXPECT_EQ(global->dadosEmpresa.peek()->nome, QStringLiteral("Fulano Lanches"));

    // Plain editing: no branches, no PULAR, the document read-only; saving closes the page.
    auto aberta = startTask(view.router().push(QStringLiteral("/dados_empresa/")));
    ASSERT_TRUE(waitUntil([&] { return pagina() && pagina()->nome()->text() == QStringLiteral("Fulano Lanches"); }, 3000));
    page = pagina();
    EXPECT_FALSE(page->ramos());
    EXPECT_FALSE(page->pularButton());
    EXPECT_FALSE(page->cpfCnpj()->edit()->isEnabled());
    EXPECT_FALSE(page->email());
    EXPECT_EQ(page->cpfCnpj()->text(), QStringLiteral("529.982.247-25"));
    digitar(page->fone()->edit(), QStringLiteral("48999990000"));
    ASSERT_TRUE(page->salvarButton());
    page->salvarButton()->click();
    ASSERT_TRUE(waitUntil([&] { return aberta->done; }, 5000));
    EXPECT_EQ(view.router().currentPath(), QStringLiteral("/dashboard/"));
    EXPECT_FALSE(db().scalar(QStringLiteral("SELECT fone FROM dados_empresa")).isNull());

    // The next start finds the company and goes to the dashboard.
    view.stop();
    RootView outra;
    outra.start(std::make_shared<AppModule>());
    EXPECT_TRUE(waitUntil([&] { return outra.router().currentPath() == QStringLiteral("/dashboard/"); }, 5000))
        << outra.router().currentPath().toStdString();
    outra.stop();
}

TEST_F(DadosEmpresaPageTest, TheCataloguePhoneRuleRefusesBeforeAnythingIsWritten)
{
    auto service = std::make_shared<DadosEmpresaService>();
    struct Caso {
        const char* nome;
        CatalogoHabilitado catalogo;
        std::optional<QString> fone;
        QString erro;
    };
    const QString regra = QStringLiteral("O telefone é obrigatório quando o Catálogo Online estiver habilitado.");
    const std::vector<Caso> casos = {
        {"enabled, blank phone", [] { return std::optional<bool>(true); }, QStringLiteral("  "), regra},
        {"disabled", [] { return std::optional<bool>(false); }, std::nullopt, QString()},
        {"no settings row", [] { return std::optional<bool>(); }, std::nullopt, QString()},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        db().execute(QStringLiteral("DELETE FROM dados_empresa"));
        DadosEmpresaController controller(service, nullptr, nullptr, nullptr, c.catalogo);
        controller.empresa.nome = QStringLiteral("Padaria");
        controller.empresa.cpfCnpj = QStringLiteral("11222333000181");
        controller.empresa.fone = c.fone;
        auto out = startTask(controller.save());
        ASSERT_TRUE(waitUntil([&] { return out->done; }, 5000));
        QString erro;
        if (out->error) {
            try {
                std::rethrow_exception(out->error);
            } catch (const AppException& e) {
                erro = e.message();
            }
        }
        EXPECT_EQ(erro, c.erro);
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM dados_empresa")).toInt(), c.erro.isEmpty() ? 1 : 0);
    }
}

TEST(DadosEmpresaLogoTest, TheLogoIsStoredAsPngAndABadFileIsRefused)
{
    const QString dir = QDir::tempPath() + QStringLiteral("/empresa_logo_test");
    QDir().mkpath(dir);
    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(dir + QStringLiteral("/logo.jpg"), "JPG"));
    const QByteArray png = DadosEmpresaPage::lerLogo(dir + QStringLiteral("/logo.jpg"));
    EXPECT_TRUE(png.startsWith("\x89PNG"));
    QImage lida;
    ASSERT_TRUE(lida.loadFromData(png));
    EXPECT_EQ(lida.size(), QSize(40, 20));

    QFile ruim(dir + QStringLiteral("/ruim.png"));
    ASSERT_TRUE(ruim.open(QIODevice::WriteOnly));
    ruim.write("não é imagem");
    ruim.close();
    EXPECT_THROW(DadosEmpresaPage::lerLogo(ruim.fileName()), AppException);
}
