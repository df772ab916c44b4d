/*
 * Takes the sales-note report from stored notes to filtered list, PDF and screen. The fixture
 * writes notes through a local repository that it shares with the controllers, so what a test
 * saves is what the next filtering reads. Work started by a controller or the page goes through
 * reports_test::concluir before its result is checked. Two tests drive the controller directly,
 * with a given date and a scripted share; the third builds the page on controllers of its own and
 * checks the body and rows it shows. List, totals and PDF follow the last filtering, so the order
 * is save, filter, check.
 */
#include <QAbstractItemModel>
#include <QListView>
#include <QUrl>

#include <gtest/gtest.h>

#include "component_test.h"
#include "db_test.h"
#include "modules/relatorios/components/relatorio_frame.h"
#include "modules/relatorios/submodules/notas_fiscais/notas_fiscais_rel_page.h"
#include "shared/components/filtros/filtro_opcoes_controllers.h"
#include "modules/administrativo/config_comprovantes/services/config_comprovantes_service.h"
#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/nota_fiscal/nota_fiscal_repository_local.h"
#include "modules/relatorios/submodules/notas_fiscais/notas_fiscais_rel_controller.h"
#include "report_test_support.h"
#include "shared/exceptions/app_exception.h"

namespace {

using S = EnumSituacaoNotaFiscal;

class NotasFiscaisRelTest : public DbTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first, and db() is called for its effect alone, before there
        // is a controller that could query anything.
        DbTest::SetUp();
        db();
        // The environment hands the controller the test's work directory and a given moment,
        // 31/03/2026 18:00, so nothing here has to depend on the day of the run.
        controller = std::make_unique<NotasFiscaisRelController>(
            notas, std::make_shared<DadosEmpresaService>(), std::make_shared<ConfigComprovantesService>(),
            share.environment(workDir(), QDateTime(QDate(2026, 3, 31), QTime(18, 0))));
    }
    // Saves one note with the fields the report filters, sorts and sums by. The emission date is
    // optional and is stored as given.
    void nota(int serie, int numero, S situacao, EnumModelo modelo, double valor, std::optional<QDateTime> emissao)
    {
        NotaFiscalDto n;
        n.modelo = modelo;
        // Twenty-two fixed digits, three for the series and nineteen for the number make the 44 of
        // an access key: series 1, number 10 ends in 001 and then 0000000000000000010. The padding
        // keeps the length constant up to series 999 and gives each series and number pair its own
        // key.
        n.chaveAcesso = QStringLiteral("3526031122233300018165%1%2").arg(serie, 3, 10, QLatin1Char('0')).arg(numero, 19, 10, QLatin1Char('0'));
        n.serie = serie;
        n.numero = numero;
        n.cnf = QStringLiteral("12345678");
        n.situacao = situacao;
        n.valorTotal = valor;
        n.dataHoraEmissao = emissao;
        n.idDispositivo = QStringLiteral("d1");
        notas->save(n);
    }
    // Reduces the controller's list to "series/number" strings in list order, so one comparison
    // checks both which notes passed and how they were sorted.
    QStringList numeros() const
    {
        QStringList out;
        for (const auto& n : controller->notasFiscais.items()) out << QStringLiteral("%1/%2").arg(n.serie).arg(n.numero);
        return out;
    }
    // Left out, the period is the whole of March 2026 up to 23:59 on the 31st; passing
    // std::nullopt for both ends asks for no period at all. The arguments reach the controller in
    // a different order, so take care when adding one.
    void filtrar(std::optional<S> situacao, std::optional<EnumModelo> modelo, EnumNotasFiscaisOrdenacao ordem, bool ascendente,
                 std::optional<QDateTime> inicio = QDateTime(QDate(2026, 3, 1), QTime(0, 0)),
                 std::optional<QDateTime> fim = QDateTime(QDate(2026, 3, 31), QTime(23, 59)))
    {
        reports_test::concluir(controller->filtrar(ascendente, inicio, fim, modelo, situacao, ordem));
    }
    static QDateTime dia(int d) { return QDateTime(QDate(2026, 3, d), QTime(10, 0)); }

    std::shared_ptr<NotaFiscalRepositoryLocal> notas = std::make_shared<NotaFiscalRepositoryLocal>();
    reports_test::ScriptedShare share;
    // Declared last, so it is destroyed first, while the share and the repository it was built
    // with still exist.
    std::unique_ptr<NotasFiscaisRelController> controller;
};

}  // namespace

// "Qualquer" restricts nothing; one situation or one model restricts to it; the orderings and the
// totals; without a period nothing is left out.
TEST_F(NotasFiscaisRelTest, FiltrosOrdenacaoETotais)
{
    nota(1, 10, S::autorizada, EnumModelo::NFCe, 10.0, dia(3));
    nota(2, 5, S::cancelada, EnumModelo::NFCe, 20.5, dia(2));
    nota(1, 11, S::indefinida, EnumModelo::NFe, 1.25, dia(5));
    nota(2, 7, S::naoEnviada, EnumModelo::NFCe, 3.0, dia(4));
    // This note and the next lie one minute outside either end of the default period: 23:59 on 28
    // February against a start at 00:00, and 00:00 on 1 April against an end at 23:59.
    nota(1, 12, S::denegada, EnumModelo::NFe, 4.0, QDateTime(QDate(2026, 2, 28), QTime(23, 59)));
    nota(1, 13, S::autorizada, EnumModelo::NFCe, 99.0, QDateTime(QDate(2026, 4, 1), QTime(0, 0)));

    struct Caso {
        const char* nome;
        std::optional<S> situacao;
        std::optional<EnumModelo> modelo;
        EnumNotasFiscaisOrdenacao ordem;
        bool ascendente;
        QStringList esperado;
    };
    // Descending by number and series sorts by series first: 2/7 and 2/5 come before 1/11 although
    // 11 is the larger number. The last case combines two filters that each match some note but
    // never the same one, so both must hold at once.
    const Caso casos[] = {
        {"qualquer, por data", std::nullopt, std::nullopt, EnumNotasFiscaisOrdenacao::porData, true, {"2/5", "1/10", "2/7", "1/11"}},
        {"indefinida", S::indefinida, std::nullopt, EnumNotasFiscaisOrdenacao::porData, true, {"1/11"}},
        {"NFC-e", std::nullopt, EnumModelo::NFCe, EnumNotasFiscaisOrdenacao::porData, false, {"2/7", "1/10", "2/5"}},
        {"núm/série descendente", std::nullopt, std::nullopt, EnumNotasFiscaisOrdenacao::porNumSerie, false, {"2/7", "2/5", "1/11", "1/10"}},
        {"cancelada NF-e", S::cancelada, EnumModelo::NFe, EnumNotasFiscaisOrdenacao::porData, true, {}},
    };
    // The cases share one controller, so each filtering has to replace the previous list, not add
    // to it. An empty result still counts as filtered.
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        filtrar(k.situacao, k.modelo, k.ordem, k.ascendente);
        EXPECT_EQ(numeros(), k.esperado);
        EXPECT_TRUE(controller->filtrado.peek());
        EXPECT_FALSE(controller->loading.peek());
    }
    // The last case left the list empty, so the totals need a fresh filtering: the four notes in
    // March add up to 34.75, of which 10.0 is authorised.
    filtrar(std::nullopt, std::nullopt, EnumNotasFiscaisOrdenacao::porData, true);
    EXPECT_EQ(controller->qtdNotasFiscais(), 4);
    // The total is the authorised notes' alone: the cancelled, undefined and unsent ones listed
    // beside them would count their sales again.
    EXPECT_DOUBLE_EQ(controller->valorTotalNotasFiscais(), 10.0);
    // Without a period every note is listed.
    filtrar(std::nullopt, std::nullopt, EnumNotasFiscaisOrdenacao::porNumSerie, true, std::nullopt, std::nullopt);
    // The two notes outside March, 1/12 and 1/13, now appear too.
    EXPECT_EQ(numeros(), (QStringList{"1/10", "1/11", "1/12", "1/13", "2/5", "2/7"}));
}

// The PDF: title, company, the filter lines of the last filtering, the rows and "Total: R$ …";
// without a company record the export fails, nothing is cached and the next one tries again.
TEST_F(NotasFiscaisRelTest, RelatorioPdfComLinhasDeFiltroETotal)
{
    nota(1, 10, S::autorizada, EnumModelo::NFCe, 1234.5, dia(3));
    nota(1, 11, S::cancelada, EnumModelo::NFCe, 10.0, dia(4));
    // These choices come back as text in the PDF, and they leave the cancelled note out of its
    // rows.
    filtrar(S::autorizada, EnumModelo::NFCe, EnumNotasFiscaisOrdenacao::porData, true);

    // No company has been saved yet, so the export has to throw; ADD_FAILURE is reached when it
    // returns normally.
    try {
        reports_test::concluir(controller->exportarParaPdf());
        ADD_FAILURE() << "no company record";
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Não foi possível carregar os dados da empresa."));
    }
    // The busy flag must drop after a failure as well, not just after a finished export.
    EXPECT_FALSE(controller->gerandoRelatorio.peek());

    DadosEmpresaDto empresa;
    empresa.nome = QStringLiteral("Padaria Pão Quente");
    empresa.cpfCnpj = QStringLiteral("11222333000181");
    // Saved through another service instance than the controller's, which has just failed to load
    // the company and must now find it.
    DadosEmpresaService().saveOrUpdate(empresa);
    share.ui.modes = {EnumSharingMode::SO};
    reports_test::concluir(controller->exportarParaPdf());
    // An assertion, because front() below needs an element. Exactly one also means that the failed
    // attempt opened nothing.
    ASSERT_EQ(share.urls.opened.size(), 1);
    const QString texto = reports_test::run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), share.urls.opened.front().toLocalFile(),
                                                                          QStringLiteral("-")});
    for (const QString& esperado : {QStringLiteral("Notas fiscais de vendas"), QStringLiteral("Padaria Pão Quente"),
                                    QStringLiteral("Período: 01/03/2026 00:00 até 31/03/2026 23:59"),
                                    QStringLiteral("Situação da venda: Autorizada"), QStringLiteral("Modelo: NFC-e"), QStringLiteral("Emissão"),
                                    QStringLiteral("Valor R$"), QStringLiteral("03/03/2026 10:00"), QStringLiteral("1.234,50"),
                                    QStringLiteral("Total: R$")})
        EXPECT_TRUE(texto.contains(esperado)) << esperado.toStdString() << "\n" << texto.toStdString();
    // Neither the filtered-out row nor a filter line may bring this word in.
    EXPECT_FALSE(texto.contains(QStringLiteral("Cancelada")));
    const QString pdf = share.urls.opened.front().toLocalFile();
    if (const QString dir = qEnvironmentVariable("QUELVO_SCREENSHOT_DIR"); !dir.isEmpty()) {
        // QFile::copy refuses to overwrite, so a copy left by an earlier run is removed first.
        QFile::remove(dir + QStringLiteral("/notas_fiscais_rel.pdf"));
        QFile::copy(pdf, dir + QStringLiteral("/notas_fiscais_rel.pdf"));
    }
}

// The screen at both sizes: not yet filtered, then every badge (none for a note in processing),
// the cancelled value in red, the totals over every situation; an empty filtering; exporting.
TEST_F(NotasFiscaisRelTest, TelaComCadaSituacaoVaziaEGerando)
{
    AppTheme::apply(CustomizacaoApp::padrao());
    // Notes are dated today, unlike in the other tests, because the page filters here with the
    // period it starts with.
    const QDateTime hoje(QDate::currentDate(), QTime(8, 30));
    const S situacoes[] = {S::autorizada, S::cancelada, S::naoEnviada, S::denegada, S::indefinida, S::loteEmProcessamento};
    int numero = 1230;
    for (S s : situacoes) {
        ++numero;
        // Adding the number as seconds puts each note one second after the one before: 1231 falls
        // at 08:50:31. Odd numbers are NFC-e and even ones NF-e, so 1232, the cancelled note, is
        // an NF-e.
        nota(1, numero, s, numero % 2 ? EnumModelo::NFCe : EnumModelo::NFe, 10.5 * numero / 100, hoje.addSecs(numero));
    }
    const QString dir = qEnvironmentVariable("QUELVO_SCREENSHOT_DIR");
    for (const QSize tamanho : {QSize(400, 480), QSize(1280, 720)}) {
        SCOPED_TRACE(tamanho.width());
        // A new controller and page for each size, so that both start unfiltered; the stored notes
        // are shared.
        auto c = std::make_shared<NotasFiscaisRelController>(notas, std::make_shared<DadosEmpresaService>(),
                                                             std::make_shared<ConfigComprovantesService>());
        NotasFiscaisRelPage page(c, std::nullopt, {});
        page.resize(tamanho);
        page.show();
        settle();
        // Modal routes open by now are dismissed, and the events settled again, before the page's
        // body is examined.
        for (ModalRoute* r : ModalRoute::openRoutes()) r->dismiss();
        settle();
        const auto foto = [&](const QString& nome) {
            page.grab().save((dir.isEmpty() ? workDir() : dir) + QStringLiteral("/notas_fiscais_%1_%2.png").arg(nome).arg(tamanho.width()));
        };
        EXPECT_EQ(page.frame()->corpoAtual(), page.frame()->semFiltragem());
        foto(QStringLiteral("sem_filtro"));

        reports_test::concluir(page.aplicarFiltros());
        settle();
        // The rows read below go up to index 5, so a shorter list has to stop the test here.
        ASSERT_EQ(page.frame()->lista()->model()->rowCount(), 6);
        const RelatorioLinha cancelada = page.frame()->linha(1);
        EXPECT_EQ(cancelada.titulo, QStringLiteral("NF-e Núm/Série: 1232/1"));
        EXPECT_EQ(cancelada.selo, QStringLiteral("Cancelada"));
        EXPECT_TRUE(cancelada.valorVermelho);
        EXPECT_FALSE(page.frame()->linha(0).valorVermelho);
        EXPECT_TRUE(page.frame()->linha(5).selo.isEmpty());  // in processing: no badge
        EXPECT_EQ(NotasFiscaisRelController::corSituacao(S::autorizada), QColor(0x43, 0xA0, 0x47));
        EXPECT_EQ(c->qtdNotasFiscais(), 6);
        foto(QStringLiteral("situacoes"));

        // The flag is set by hand to hold the page in its exporting state long enough for a
        // picture.
        c->setGerandoRelatorio(true);
        settle();
        foto(QStringLiteral("gerando"));
        c->setGerandoRelatorio(false);

        // No stored note matches this pair, so the page must show its empty body, which is
        // distinct from the not-yet-filtered one.
        page.modelo().setItemSelecionado(55);
        page.situacao().setItemSelecionado(9);
        reports_test::concluir(page.aplicarFiltros());
        settle();
        EXPECT_EQ(page.frame()->corpoAtual(), page.frame()->vazio());
        foto(QStringLiteral("vazio"));
    }
}
