/*
 * Checks the checklist of settings that NFC-e needs: company data, state registration, tax row and
 * NF-e settings. An Estado describes a database situation, preparar() writes it, and the
 * controller or page is then run over it. marcas() condenses the outcome into four characters in
 * checklist order, V for done and a dash for pending, so a whole state compares as one string. The
 * tests cover the controller alone, the shortcuts with the re-read that follows, and the page at
 * two sizes.
 */
#include <QListWidget>

#include "fiscal_fixture.h"
#include "modules/administrativo/configuracoes_pendentes_nfe/configuracoes_pendentes_nfe_controller.h"
#include "modules/administrativo/configuracoes_pendentes_nfe/configuracoes_pendentes_nfe_page.h"
#include "modules/administrativo/fiscal/repositories/configuracao_fiscal_repository_local.h"

namespace {

// One database situation to build. The nfc field has three settings: no row, a row with NFC-e off
// (0) and a row with it on (1).
struct Estado {
    const char* caso;
    const char* logradouro;  // null: no company
    const char* ie;
    bool configFiscal;
    int nfc;  // -1: no NF-e settings row
};

class ConfiguracoesPendentesNFeTest : public FiscalFixture {
protected:
    // Rebuilds the three tables from whatever the previous round left, so cases can run one after
    // another on the same database.
    void preparar(const Estado& e)
    {
        db().execute(QStringLiteral("DELETE FROM dados_empresa"));
        db().execute(QStringLiteral("DELETE FROM config_nfe"));
        // The tax row comes with a new database, so it is removed when unwanted and inserted only
        // if an earlier round deleted it. An existing row is kept as it is.
        if (!e.configFiscal) db().execute(QStringLiteral("DELETE FROM config_fiscal"));
        else
            db().execute(QStringLiteral("INSERT INTO config_fiscal (id_config_fiscal, data_hora_criado, cst_icms, cst_pis_cofins) "
                                        "SELECT 'f1', '2026-01-01T10:00:00.000', '500', '99' WHERE NOT EXISTS (SELECT 1 FROM config_fiscal)"));
        // A null street skips the company altogether, while a null ie still inserts it with a null
        // registration. A street of spaces is stored unchanged, which the blank-street case
        // depends on.
        if (e.logradouro)
            db().execute(QStringLiteral("INSERT INTO dados_empresa (id_dados_empresa, data_hora_criado, razao_social, cpf_cnpj, "
                                        "inscricao_estadual, logradouro) VALUES ('e1', '2026-01-01T10:00:00.000', 'Loja', "
                                        "'11222333000181', ?, ?)"),
                         {e.ie ? QVariant(QString::fromUtf8(e.ie)) : QVariant(), QString::fromUtf8(e.logradouro)});
        if (e.nfc >= 0) nfe(e.nfc == 1);
    }
    // Replaces the settings row instead of adding a second one, so it can also be called midway
    // through a test to switch NFC-e on.
    void nfe(bool nfc)
    {
        db().execute(QStringLiteral("DELETE FROM config_nfe"));
        db().execute(QStringLiteral("INSERT INTO config_nfe (id_config_nfe, data_hora_criado, senha, certificado_digital_arquivo, id_csc, "
                                    "csc, motivo_cancelamento_nfce, tipo_emissao_nfce, justificativa_contingencia_nfce, serie_nfce, "
                                    "ultimo_numero_nfce, nfc_habilitada, serie_nfe, ultimo_numero_nfe) VALUES ('n1', "
                                    "'2026-01-01T10:00:00.000', 's', X'0102', 1, 'CSC', 'x', 1, '', 1, 0, ?, 1, 0)"),
                     {nfc ? 1 : 0});
    }
    static QString marcas(const ConfiguracoesPendentesNFeController& c)
    {
        QString s;
        for (const auto* d : ConfiguracoesPendentesNFeDescription::todas()) {
            // An item the controller has no store for counts as pending, the same as one that is
            // not completed.
            const auto store = c.store(d);
            s += store && store->completed.peek() ? QLatin1Char('V') : QLatin1Char('-');
        }
        return s;
    }
    // Runs a task to its end and rethrows its exception, so a failure inside it fails the test
    // instead of passing unnoticed. It returns void because ASSERT_TRUE requires that.
    template <typename T>
    static void esperar(QCoro::Task<T> t)
    {
        auto out = startTask(std::move(t));
        ASSERT_TRUE(waitUntil([&] { return out->done; }, 5000));
        if (out->error) std::rethrow_exception(out->error);
    }
};

const Estado kNenhuma{"nothing done", nullptr, nullptr, false, -1};
const Estado kAlgumas{"street only and the tax row", "Rua A", nullptr, true, -1};
const Estado kTodas{"everything done", "Rua A", "123", true, 1};

}  // namespace

// The four items are judged independently: a blank street fails the first mark while the
// registration 123 still earns the second, giving -VV- when NFC-e is off. The heading has separate
// wordings for several, one and none.
TEST_F(ConfiguracoesPendentesNFeTest, EachDatabaseStateGivesItsFourMarksAndHeading)
{
    const struct {
        Estado estado;
        const char* marcas;
        const char* titulo;
    } casos[] = {
        {kNenhuma, "----", "4 configurações pendentes"},
        {{"seeded database", nullptr, nullptr, true, -1}, "--V-", "3 configurações pendentes"},
        {kAlgumas, "V-V-", "2 configurações pendentes"},
        {{"blank street, NFC-e off", "   ", "123", true, 0}, "-VV-", "2 configurações pendentes"},
        {{"no tax row", "Rua A", "123", false, 1}, "VV-V", "Uma configuração pendente"},
        {kTodas, "VVVV", "Nenhuma configuração pendente"},
    };
    auto service = std::make_shared<ConfiguracoesPendentesNFeService>();
    for (const auto& c : casos) {
        preparar(c.estado);
        // A fresh controller per case, so marks from the previous state cannot linger.
        ConfiguracoesPendentesNFeController controller(service);
        esperar(controller.analyse());
        EXPECT_EQ(marcas(controller), QString::fromLatin1(c.marcas)) << c.estado.caso;
        EXPECT_EQ(controller.totalDisplay.peek(), QString::fromUtf8(c.titulo)) << c.estado.caso;
        EXPECT_FALSE(controller.isLoading.peek());
    }
    // The map's values are the records that prove each item, in the checklist's order.
    const auto itens = service->get();
    ASSERT_EQ(itens.size(), 4u);
    QStringList chaves;
    for (const auto& i : itens) chaves << i.descricao->key;
    EXPECT_EQ(chaves.join(','), QStringLiteral("dados_empresa,ie_dados_empresa,configuracao_fiscal_saida,configuracao_nfe"));
    // std::get throws if the variant holds another type, so these lines also check which kind of
    // record backs each item.
    EXPECT_EQ(std::get<DadosEmpresaDto>(*itens[1].registro).inscricaoEstadual, QStringLiteral("123"));
    EXPECT_TRUE(std::get<ConfiguracaoFiscalDto>(*itens[2].registro).sitTribIcms);
    EXPECT_TRUE(std::get<NfeConfigDto>(*itens[3].registro).habilitada());
}

TEST_F(ConfiguracoesPendentesNFeTest, EachShortcutOpensItsScreenAndTheChecklistIsReadAgainOnReturn)
{
    // Everything is done except NFC-e, so the last row is the one pending item.
    preparar({"NFC-e off", "Rua A", "123", true, 0});
    QStringList abertas;
    auto controller = std::make_shared<ConfiguracoesPendentesNFeController>(
        std::make_shared<ConfiguracoesPendentesNFeService>(), [&](const QString& p) -> QCoro::Task<void> {
            abertas << p;
            // The NF-e settings switched NFC-e on before coming back.
            if (p == QLatin1String("/nfe_config/")) nfe(true);
            co_return;
        });
    auto* page = new ConfiguracoesPendentesNFePage(controller, &host);
    page->resize(host.size());
    page->show();
    ASSERT_TRUE(waitUntil([&] { return controller->configuracoesPendentes.size() == 4 && !controller->isLoading.peek(); }));
    settle();
    EXPECT_EQ(page->titulo()->text(), QStringLiteral("Uma configuração pendente"));
    page->lista()->setFocus();
    page->lista()->setCurrentRow(0);
    // Three steps down from row 0 reach row 3, the NF-e settings.
    for (int i = 0; i < 3; ++i) QTest::keyClick(page->lista(), Qt::Key_Down);
    QTest::keyClick(page->lista(), Qt::Key_Return);
    // The marks were VVV- before, so this wait ends only once the second read has taken effect.
    ASSERT_TRUE(waitUntil([&] { return marcas(*controller) == QLatin1String("VVVV"); }));
    settle();
    EXPECT_EQ(page->titulo()->text(), QStringLiteral("Nenhuma configuração pendente"));
    // These two shortcuts are called on the controller directly, after the one opened from the
    // list, which fixes the order of the paths expected below.
    esperar(controller->dadosEmpresa());
    esperar(controller->configuracoesFiscais());
    EXPECT_EQ(abertas, (QStringList{QStringLiteral("/nfe_config/"), QStringLiteral("/dados_empresa/"),
                                    QStringLiteral("/configuracoes/fiscal/fiscal_saida")}));
}

TEST_F(ConfiguracoesPendentesNFeTest, ThePageAlwaysShowsTheFourRowsInOrder)
{
    for (const Estado* e : {&kNenhuma, &kAlgumas, &kTodas}) {
        preparar(*e);
        auto controller = std::make_shared<ConfiguracoesPendentesNFeController>(std::make_shared<ConfiguracoesPendentesNFeService>());
        auto* page = new ConfiguracoesPendentesNFePage(controller, &host);
        for (const QSize tamanho : {QSize(400, 480), QSize(1280, 720)}) {
            host.resize(tamanho);
            page->resize(tamanho);
            page->show();
            ASSERT_TRUE(waitUntil([&] { return controller->configuracoesPendentes.size() == 4 && !controller->isLoading.peek(); }));
            settle();
            // Spaces in the case name become underscores, giving names such as
            // pendencias_nothing_done_400.
            shot(QStringLiteral("pendencias_%1_%2").arg(QString::fromLatin1(e->caso).replace(QLatin1Char(' '), QLatin1Char('_'))).arg(tamanho.width()));
        }
        ASSERT_EQ(page->lista()->count(), 4);
        QStringList textos;
        // Each row's first line; the fiscal row adds what the default taxes ask of every product.
        for (int i = 0; i < 4; ++i) textos << page->lista()->item(i)->text().section(QLatin1Char('\n'), 0, 0);
        EXPECT_EQ(textos.join(','), QStringLiteral("Dados da empresa,IE da empresa,Configuração fiscal,Configurações NFC-e"));
        const std::optional<ConfiguracaoFiscalDto> fiscal = ConfiguracaoFiscalRepositoryLocal().getFirst();
        // Without a tax row this is false, so the CEST hint must then be absent from the fiscal
        // row.
        const bool quinhentos = fiscal && fiscal->sitTribIcms && fiscal->sitTribIcms->codigo == QStringLiteral("500");
        EXPECT_EQ(page->lista()->item(2)->text().contains(QStringLiteral("CSOSN 500: informe o código CEST em cada produto.")), quinhentos);
        QString verdes;
        // The row's UserRole data holds its done flag, which must agree with the controller's
        // marks.
        for (int i = 0; i < 4; ++i) verdes += page->lista()->item(i)->data(Qt::UserRole).toBool() ? QLatin1Char('V') : QLatin1Char('-');
        EXPECT_EQ(verdes, marcas(*controller)) << e->caso;
        // Removes this page from the host before the next state builds its own there.
        delete page;
    }
}
