/*
 * Exercises the controller behind the list of cash withdrawals (sangria) and deposits (suprimento)
 * over the test database, from the stored row through the search to the list items, the balance,
 * the report and the printer. The fixture creates the services first and builds the controller
 * from the same instances, so what a test saves through them is what the controller reads.
 * Controller calls that are coroutines are started with startTask and awaited by turning the event
 * loop in waitUntil. Movement values carry their sign, so the balance is a plain sum. Holding a
 * Transaction on the connection is how the tests make a worker's read wait.
 */
#include "com_fuso.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <limits>

#include <QTimer>

#include "caixa_fixture.h"
#include "component_test.h"
#include "modules/administrativo/config_comprovantes/services/config_comprovantes_service.h"
#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/administrativo/impressora_config/impressora_config_service.h"
#include "modules/pdv/pages/pdv_listagem/pdv_listagem_sangria_suprimento/pdv_listagem_sangria_suprimento_controller.h"
#include "modules/pdv/submodules/fechamento_caixa/fechamento_caixa_service.h"
#include "modules/pdv/submodules/sangria/sangria_repository_local.h"
#include "modules/pdv/submodules/suprimento/suprimento_repository_local.h"
#include "shared/comprovante/comprovante_service.h"
#include "tcp_sink.h"
#include "utilvano/exceptions/app_exception.h"
#include "utilvano/extensions/double_extension.h"

namespace {

using test_support::TcpSink;

// Gives the receipt service a company record without touching the database. The name is the one
// field filled in; the rest keep the DTO's defaults.
class EmpresaFixa : public IDadosEmpresaService {
public:
    std::optional<DadosEmpresaDto> getFirst() override
    {
        DadosEmpresaDto e;
        e.nome = QStringLiteral("Fulano Lanches");
        return e;
    }
};

// Wires the controller to services that the test also holds. The service members have
// initialisers, so they exist before SetUp copies them into the controller's dependencies.
class SangriaSuprimentoControllerTest : public CaixaDbTest {
protected:
    void SetUp() override
    {
        CaixaDbTest::SetUp();
        PdvListagemSangriaSuprimentoController::Servicos s;
        s.sangrias = sangrias;
        s.suprimentos = suprimentos;
        s.fechamentoCaixa = FechamentoCaixaService::criar();
        s.configComprovantes = config;
        // The receipt service shares impressoras and config with the controller, so a printer
        // saved by impressora() is the one both of them find.
        s.comprovantes = std::make_shared<ComprovanteService>(std::make_shared<EmpresaFixa>(), impressoras, config);
        // The controller's own device. It matches the default device of grava() and the one
        // abertura() writes, so a test has to name another device to get a foreign movement.
        s.idDispositivo = [] { return QStringLiteral("disp-1"); };
        // Read at the time of the call, not now: tests save, delete and replace the printer after
        // the controller has been built.
        s.impressoraConfig = [this] { return impressoras->getFirst(); };
        controller = std::make_unique<PdvListagemSangriaSuprimentoController>(std::move(s));
    }
    // Inserts a cash session of disp-1, using the opening time as the creation time too. Without a
    // closing time the column is stored as NULL, which is what makes the session the open one.
    void abertura(const char* id, const char* quando, const char* fechamento = nullptr)
    {
        db().execute(QStringLiteral("INSERT INTO fechamento_caixa (id_fechamento_caixa, data_hora_criado, data_abertura, data_fechamento, "
                                    "id_dispositivo) VALUES (?, ?, ?, ?, 'disp-1')"),
                     {QString::fromLatin1(id), QString::fromLatin1(quando), QString::fromLatin1(quando),
                      fechamento ? QVariant(QString::fromLatin1(fechamento)) : QVariant()});
    }
    // Saves one movement through the service's repository and returns the same DTO, ready to be
    // handed to the controller as a MovimentoCaixa. It works for both kinds because the DTOs share
    // the fields set here and both services expose a repository. The caller chooses the sign of
    // the value; nothing here adjusts it.
    template <typename Dto, typename Service>
    Dto grava(Service& service, double valor, const char* criado, const char* dispositivo = "disp-1", const char* obs = nullptr)
    {
        Dto d;
        d.valor = valor;
        d.idDispositivo = QString::fromLatin1(dispositivo);
        // One counter serves both tables, so the first withdrawal may be m-1 and the deposit after
        // it m-2; an id stays unique within a test whatever its kind.
        d.base.id = QStringLiteral("m-%1").arg(++seq_);
        d.base.dataHoraCriado = caixaHora(criado);
        if (obs) d.observacao = QString::fromLatin1(obs);
        // The transaction ends inside this helper. Left open, it would keep a later search on the
        // worker waiting for the connection.
        auto conn = SQFLiteHelper::getDb();
        Transaction txn(*conn);
        service.repository->saveInTransaction(d, txn);
        txn.commit();
        return d;
    }
    // Runs the cancellation check to its end and returns the refusal's message, or an empty string
    // when the movement may be cancelled. An exception that is not an AppException leaves the
    // helper and fails the test instead of passing for a refusal.
    QString recusa(const MovimentoCaixa& m)
    {
        auto t = startTask(controller->validarExclusao(m));
        // A timeout returns a text of its own, since an empty string would read as "allowed".
        if (!waitUntil([&] { return t->done; })) return QStringLiteral("(still checking)");
        try {
            if (t->error) std::rethrow_exception(t->error);
        } catch (const AppException& e) {
            return e.message();
        }
        return {};
    }
    // Every stored column of both tables, as text, but the stamps of now.
    QStringList gravadas()
    {
        // quote() writes NULL as a bare word and text in quotation marks, so a missing value and
        // an empty one stay distinct. The deletion stamp is reduced to set or not set because two
        // runs being compared cancel at different moments. Withdrawals come first and each table
        // is sorted by id, so two snapshots can be compared line by line.
        QStringList out;
        for (const char* tabela : {"sangria", "suprimento"})
            db().forEachCursor(QStringLiteral("SELECT id_%1, quote(data_hora_criado), quote(valor), quote(id_dispositivo), "
                                              "quote(motivo_exclusao), quote(observacao), quote(id_operador), "
                                              "data_hora_deletado IS NOT NULL FROM %1 ORDER BY 1")
                                   .arg(QString::fromLatin1(tabela)),
                               {}, [&](const RowCursor& r) {
                                   QStringList campos;
                                   // The bound is the number of columns in the SELECT above; the
                                   // two must change together.
                                   for (int i = 0; i < 8; ++i) campos << r.text(i);
                                   out << campos.join(QLatin1Char('|'));
                               });
        return out;
    }
    // Lets the UI thread's loop turn once.
    void girarLaco()
    {
        bool laco = false;
        // A zero-delay timer can fire only from the running loop, so seeing the flag set proves
        // that the loop was not blocked by a read still pending.
        QTimer::singleShot(0, [&] { laco = true; });
        ASSERT_TRUE(waitUntil([&] { return laco; }));
    }
    // Runs a search to completion with just the status and the kind chosen. The other criteria
    // stay empty and so restrict nothing.
    void filtrar(EnumStatusOperacoesFiltradas status, EnumTipoOperacoesFiltradas tipo)
    {
        auto t = startTask(controller->filtrar(std::nullopt, std::nullopt, std::nullopt, status, tipo, std::nullopt));
        ASSERT_TRUE(waitUntil([&] { return t->done; }));
        ASSERT_FALSE(t->error);
    }
    // Saves an enabled network printer at a loopback port, normally that of a TcpSink, with a cash
    // drawer attached.
    void impressora(int porta)
    {
        ImpressoraConfigDto r;
        r.impressoraHabilitada = true;
        r.tipoComunicacaoImpressora = EnumPrinterType::network;
        r.ipComunicacao = QStringLiteral("127.0.0.1:%1").arg(porta);
        r.numeroColunas = 32;
        r.tamanhoBobinaImpressora = 58;
        r.configuracao = EnumPrinterMode::desabilitado;
        r.gavetaDinheiroHabilitado = true;
        r.gavetaModeloImpressora = EnumGavetaDinheiroImpressora::personalizado;
        // The custom command is a list of decimal byte values: 27,112,0,25,250 reaches the printer
        // as the bytes 1b 70 00 19 fa in hexadecimal.
        r.gavetaComandoAbertura = QStringLiteral("27,112,0,25,250");
        impressoras->saveOrUpdate(r);
    }

    int seq_ = 0;
    std::shared_ptr<SangriaService> sangrias = std::make_shared<SangriaService>();
    std::shared_ptr<SuprimentoService> suprimentos = std::make_shared<SuprimentoService>();
    std::shared_ptr<ImpressoraConfigService> impressoras =
        std::make_shared<ImpressoraConfigService>(std::make_shared<ImpressoraConfigRepositoryLocal>());
    std::shared_ptr<ConfigComprovantesService> config = std::make_shared<ConfigComprovantesService>();
    // Declared after the services, so it is destroyed before the impressoras member that its
    // printer lambda reads through the fixture.
    std::unique_ptr<PdvListagemSangriaSuprimentoController> controller;
};

// Builds up the database step by step so that one more check passes each time: same device, a
// session for that device, a session still open, a movement created within it, and for deposits a
// balance that covers the removal. A movement that fails several checks gets the message of the
// first one.
TEST_F(SangriaSuprimentoControllerTest, CancellationChecksRunInOrder)
{
    const MovimentoCaixa outro = grava<SangriaDto>(*sangrias, -5, "2026-03-01T09:00:00.000", "disp-2");
    const MovimentoCaixa sangria = grava<SangriaDto>(*sangrias, -5, "2026-03-01T09:00:00.000");
    // Another device's movement is refused before any period is looked at.
    EXPECT_EQ(recusa(outro), QStringLiteral("Não é possível excluir uma sangria de outro dispositivo."));
    // The device is right now, but fechamento_caixa is still empty, which has a message different
    // from that of a closed session.
    EXPECT_EQ(recusa(sangria), QStringLiteral("Não foi encontrado um fechamento de caixa atual para este dispositivo."));

    // This session covers the 09:00 withdrawal but was closed at 12:00, so belonging to a session
    // is not enough.
    abertura("s1", "2026-03-01T08:00:00.000", "2026-03-01T12:00:00.000");
    EXPECT_EQ(recusa(sangria), QStringLiteral("Não é possível excluir uma sangria de um caixa já fechado"));
    abertura("s2", "2026-03-01T13:00:00.000");
    // Created before the current opening.
    EXPECT_EQ(recusa(sangria), QStringLiteral("Não é possível excluir uma sangria de um caixa já fechado"));

    // In the open period: a withdrawal always passes; a deposit only while the totals over all
    // forms cover it.
    const MovimentoCaixa nova = grava<SangriaDto>(*sangrias, -0.01, "2026-03-01T13:10:00.000");
    // The balance counts the open session alone: 100 deposited less 0.01 withdrawn is 99.99. The
    // two withdrawals of 5 play no part, one being from before the 13:00 opening and the other
    // from another device.
    const MovimentoCaixa deposito = grava<SuprimentoDto>(*suprimentos, 100, "2026-03-01T13:05:00.000");
    EXPECT_EQ(recusa(nova), QString());
    // Taking 100 out of 99.99 would leave the till negative, so the deposit is refused and the
    // message quotes both amounts.
    EXPECT_EQ(recusa(deposito), QStringLiteral("Não é possível excluir este suprimento pois o valor do caixa ficará negativo.\n"
                                               "Valor do suprimento: ") +
                                    DoubleExtension::money(100) + QStringLiteral("\nValor em caixa: ") + DoubleExtension::money(99.99));
    venda(QStringLiteral("v1"), 1, 0, QStringLiteral("disp-1"), 1, "2026-03-01T13:20:00.000");
    // One cent received by pix brings the total to exactly 100. An equal amount is enough, and
    // forms of payment other than cash count towards it.
    pagamento(QStringLiteral("p1"), QStringLiteral("v1"), EnumFormaPagamento::pix, 0.01, "2026-03-01T13:20:00.000");
    EXPECT_EQ(recusa(deposito), QString());

    // The session is read on the worker: the screen's loop goes on meanwhile.
    std::optional<Transaction> conexaoPresa(std::in_place, db());
    auto lendo = startTask(controller->validarExclusao(deposito));
    girarLaco();
    EXPECT_FALSE(lendo->done);
    // Ending the transaction frees the connection, and the check that was waiting can finish.
    conexaoPresa.reset();
    ASSERT_TRUE(waitUntil([&] { return lendo->done; }));
    EXPECT_FALSE(lendo->error);
}

// Follows three movements, one of them cancelled, through the list, the report line, the report
// header and the filters.
TEST_F(SangriaSuprimentoControllerTest, ListNewestFirstWithBalanceByKindAndTheCancelledInTheReport)
{
    abertura("s1", "2026-03-01T08:00:00.000");
    grava<SangriaDto>(*sangrias, -30, "2026-03-01T09:00:00.000");
    MovimentoCaixa cancelada = grava<SangriaDto>(*sangrias, -7, "2026-03-01T11:00:00.000", "disp-1", "troco errado");
    grava<SuprimentoDto>(*suprimentos, 50, "2026-03-01T10:00:00.000");
    // The reason travels inside the movement, so it has to be set before excluir is called.
    MovimentoCaixaDisplay::dados(cancelada).motivoExclusao = QStringLiteral("engano");
    controller->excluir(cancelada);

    using S = EnumStatusOperacoesFiltradas;
    using T = EnumTipoOperacoesFiltradas;
    filtrar(S::qualquer, T::qualquer);
    ASSERT_EQ(controller->operacoes.items().size(), 3u);
    const auto& ops = controller->operacoes.items();
    EXPECT_EQ(MovimentoCaixaDisplay::dados(ops[0]).valor, -7);
    EXPECT_EQ(MovimentoCaixaDisplay::dados(ops[1]).valor, 50);
    EXPECT_EQ(MovimentoCaixaDisplay::dados(ops[2]).valor, -30);
    // 50 - 30 - 7 = 13: with the status left at qualquer the cancelled withdrawal is listed and
    // counts in the balance.
    EXPECT_DOUBLE_EQ(controller->valorTotalOperacoes(), 13);

    const auto linha = PdvListagemSangriaSuprimentoController::linhaRelatorio(ops[0]);
    // The description gathers the kind, the cancellation mark, the reason and the note, one per
    // line; the column before it holds the creation time.
    EXPECT_EQ(linha[1].toString(), QStringLiteral("Sangria (cancelada)\nMotivo: engano\nObservação: troco errado"));
    EXPECT_EQ(linha[0].toString(), QStringLiteral("01/03/2026 11:00"));
    auto report = controller->gerarReport();
    EXPECT_EQ(report->title, QStringLiteral("Sangrias e Suprimentos"));
    EXPECT_EQ(report->columns[0].customTotalizador, QStringLiteral("Qtd.: 3"));
    // The status is the single filter reported here. The kind shows up in the title instead, and
    // criteria left empty are not listed.
    ASSERT_EQ(report->filters.size(), 1u);
    EXPECT_EQ(report->filters[0].label + report->filters[0].value, QStringLiteral("Situação das operações: Qualquer"));

    // Expected rows, balance and title for each filter. Withdrawals of any status give -30 - 7 =
    // -37; restricted to completed ones, -30 remains.
    const struct {
        S status;
        T tipo;
        size_t linhas;
        double saldo;
        QString titulo;
    } casos[] = {
        {S::qualquer, T::sangrias, 2, -37, QStringLiteral("Sangrias")},
        {S::concluidas, T::sangrias, 1, -30, QStringLiteral("Sangrias")},
        {S::canceladas, T::qualquer, 1, -7, QStringLiteral("Sangrias e Suprimentos")},
        {S::concluidas, T::suprimentos, 1, 50, QStringLiteral("Suprimentos")},
    };
    for (const auto& c : casos) {
        filtrar(c.status, c.tipo);
        EXPECT_EQ(controller->operacoes.items().size(), c.linhas);
        EXPECT_DOUBLE_EQ(controller->valorTotalOperacoes(), c.saldo);
        EXPECT_EQ(controller->gerarReport()->title, c.titulo);
    }
    // The reason went with the cancellation.
    const auto canceladas = sangrias->getSangriasByDate(std::nullopt, std::nullopt, std::nullopt, std::nullopt, S::canceladas);
    ASSERT_EQ(canceladas.size(), 1u);
    EXPECT_EQ(canceladas[0].motivoExclusao, QStringLiteral("engano"));
}

// Whatever order the tables hold their rows in: newest first, equal times in table order with the
// withdrawals before the deposits, undated rows last.
TEST_F(SangriaSuprimentoControllerTest, ListOrderDoesNotDependOnTheOrderOfTheTables)
{
    struct Linha {
        const char* tabela;
        const char* id;
        const char* criado;  // nullptr: no creation time
    };
    // Ids are s for withdrawals and p for deposits. In the case of equal times, s2, s3 and p1
    // share 10:00 and come out in that order, followed by s1 and p2, which share 09:00.
    const struct {
        const char* nome;
        std::vector<Linha> linhas;  // in the order they are written
        QStringList esperado;
    } casos[] = {
        {"both in order of creation",
         {{"sangria", "s1", "2026-03-01T09:00:00.000"}, {"sangria", "s2", "2026-03-01T11:00:00.000"},
          {"suprimento", "p1", "2026-03-01T08:00:00.000"}, {"suprimento", "p2", "2026-03-01T10:00:00.000"},
          {"suprimento", "p3", "2026-03-01T12:00:00.000"}},
         {"p3", "s2", "p2", "s1", "p1"}},
        {"newest written first, and shuffled",
         {{"sangria", "s1", "2026-03-01T11:00:00.000"}, {"sangria", "s2", "2026-03-01T09:00:00.000"},
          {"suprimento", "p1", "2026-03-01T10:00:00.000"}, {"suprimento", "p2", "2026-03-01T12:00:00.000"},
          {"suprimento", "p3", "2026-03-01T08:00:00.000"}},
         {"p2", "s1", "p1", "s2", "p3"}},
        {"equal times keep table order, withdrawals first",
         {{"sangria", "s1", "2026-03-01T09:00:00.000"}, {"sangria", "s2", "2026-03-01T10:00:00.000"},
          {"sangria", "s3", "2026-03-01T10:00:00.000"}, {"suprimento", "p1", "2026-03-01T10:00:00.000"},
          {"suprimento", "p2", "2026-03-01T09:00:00.000"}},
         {"s2", "s3", "p1", "s1", "p2"}},
        {"undated rows last, in table order",
         {{"sangria", "s1", nullptr}, {"sangria", "s2", "2026-03-01T09:00:00.000"}, {"suprimento", "p1", nullptr},
          {"suprimento", "p2", "2026-03-01T10:00:00.000"}, {"sangria", "s3", nullptr}},
         {"p2", "s2", "s1", "s3", "p1"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // The cases reuse the same ids, so both tables are emptied before the next one is written.
        db().execute(QStringLiteral("DELETE FROM sangria"));
        db().execute(QStringLiteral("DELETE FROM suprimento"));
        // Plain SQL, because the creation time must be stored exactly as given, NULL included, and
        // the rows of the two tables interleaved at will.
        for (const Linha& l : c.linhas)
            db().execute(QStringLiteral("INSERT INTO %1 (id_%1, data_hora_criado, valor, id_dispositivo) VALUES (?, ?, 1, 'disp-1')")
                             .arg(QString::fromLatin1(l.tabela)),
                         {QString::fromLatin1(l.id), l.criado ? QVariant(QString::fromLatin1(l.criado)) : QVariant()});
        filtrar(EnumStatusOperacoesFiltradas::qualquer, EnumTipoOperacoesFiltradas::qualquer);
        QStringList ids;
        for (const MovimentoCaixa& m : controller->operacoes.items()) ids << MovimentoCaixaDisplay::dados(m).base.id.value_or(QString());
        EXPECT_EQ(ids, c.esperado);
    }
}

// The list keeps the creation times it reads in the stored form as the wall clock shows them. Around
// both daylight-saving changes, and for the other forms a row may hold, each row still shows,
// sorts and is cancelled exactly as the record's full read (the zoned time) makes it.
TEST_F(SangriaSuprimentoControllerTest, WallClockTimesShowSortAndCancelAsTheZonedTimes)
{
    // In place before the rows are read, because a stored time without an offset is taken in the
    // local zone, and the cases below depend on this zone's clock changes.
    ComFuso fuso("America/Sao_Paulo");
    struct Linha {
        const char* tabela;
        const char* id;
        const char* criado;  // nullptr: NULL
    };
    // Wall clock and instant disagree here. 02:30Z is 23:30 at -03:00, in the second pass of the
    // repeated hour, while 23:45-02:00 is 01:45Z, in the first. So p1 is the later instant
    // although its clock reads earlier than p2's.
    const Linha linhas[] = {
        {"sangria", "s1", "2019-02-16T23:30:00.000"},  // the hour the clocks went back over
        {"sangria", "s2", "2019-02-16T23:10:00.000"},
        {"suprimento", "p1", "2019-02-17T02:30:00Z"},  // that hour's second pass, by its offset
        {"suprimento", "p2", "2019-02-16T23:45:00-02:00"},
        {"suprimento", "p3", "2019-02-16T23:20:00.000"},
        {"sangria", "s3", "2018-11-04T00:30:00.000"},  // in the gap the clocks skipped
        {"suprimento", "p4", nullptr},
        {"sangria", "s4", "2019-02-16 22:50:00"},
        {"suprimento", "p5", "2026-02-30T10:00:00.000"},  // no such day
        {"sangria", "s5", "2026-03-01T09:00:00.000"},
        {"suprimento", "p6", "2026-03-01T09:00:00.000"},
    };
    // Writes the same rows afresh, since the test cancels them twice, once from the list and once
    // from the full records, and both runs must begin alike.
    auto gravar = [&] {
        db().execute(QStringLiteral("DELETE FROM sangria"));
        db().execute(QStringLiteral("DELETE FROM suprimento"));
        for (const Linha& l : linhas)
            db().execute(QStringLiteral("INSERT INTO %1 (id_%1, data_hora_criado, valor, id_dispositivo, observacao) "
                                        "VALUES (?, ?, 1, 'disp-1', 'nota')")
                             .arg(QString::fromLatin1(l.tabela)),
                         {QString::fromLatin1(l.id), l.criado ? QVariant(QString::fromLatin1(l.criado)) : QVariant()});
    };
    gravar();

    // The full records, in the order the list gave them when it built every zoned time: newest
    // instant first, ties and undated rows in reading order, withdrawals read first.
    using S = EnumStatusOperacoesFiltradas;
    std::vector<MovimentoCaixa> completos;
    for (SangriaDto& d : sangrias->getSangriasByDate(std::nullopt, std::nullopt, std::nullopt, std::nullopt, S::qualquer))
        completos.emplace_back(std::move(d));
    for (SuprimentoDto& d : suprimentos->getSuprimentosByDate(std::nullopt, std::nullopt, std::nullopt, std::nullopt, S::qualquer))
        completos.emplace_back(std::move(d));
    std::vector<std::pair<qint64, size_t>> chaves;
    for (size_t i = 0; i < completos.size(); ++i) {
        const auto& quando = MovimentoCaixaDisplay::dados(completos[i]).base.dataHoraCriado;
        // Negating the instant makes an ascending sort put the newest first, the largest qint64
        // sends undated rows to the end, and the index settles ties in reading order.
        chaves.emplace_back(quando ? -quando->toMSecsSinceEpoch() : std::numeric_limits<qint64>::max(), i);
    }
    std::sort(chaves.begin(), chaves.end());

    filtrar(S::qualquer, EnumTipoOperacoesFiltradas::qualquer);
    const auto& lista = controller->operacoes.items();
    ASSERT_EQ(lista.size(), completos.size());
    for (size_t k = 0; k < lista.size(); ++k) {
        const MovimentoCaixaDto& listado = MovimentoCaixaDisplay::dados(lista[k]);
        const MovimentoCaixaDto& completo = MovimentoCaixaDisplay::dados(completos[chaves[k].second]);
        SCOPED_TRACE(completo.base.id.value_or(QString()).toStdString());
        EXPECT_EQ(listado.base.id, completo.base.id);
        // The listed record builds its time on demand through dataHoraCriado(), while the full
        // record holds it in the base field. The two must agree on presence, validity and value.
        const std::optional<QDateTime> criado = listado.dataHoraCriado();
        ASSERT_EQ(criado.has_value(), completo.base.dataHoraCriado.has_value());
        if (criado) {
            // A day such as 30 February yields a time that is present but invalid. Values are
            // compared just for valid ones.
            EXPECT_EQ(criado->isValid(), completo.base.dataHoraCriado->isValid());
            if (criado->isValid()) EXPECT_EQ(*criado, *completo.base.dataHoraCriado);
        }
        EXPECT_EQ(PdvListagemSangriaSuprimentoController::linhaRelatorio(lista[k])[0].toString(),
                  PdvListagemSangriaSuprimentoController::linhaRelatorio(completos[chaves[k].second])[0].toString());
    }
    // The stored form was taken as a wall clock, not zoned.
    const auto s1 = std::find_if(lista.begin(), lista.end(), [](const MovimentoCaixa& m) {
        return MovimentoCaixaDisplay::dados(m).base.id == QStringLiteral("s1");
    });
    ASSERT_NE(s1, lista.end());
    EXPECT_FALSE(MovimentoCaixaDisplay::dados(*s1).base.dataHoraCriado);

    // Cancelling a listed row writes what cancelling its full record writes.
    std::vector<MovimentoCaixa> listados = lista;
    for (MovimentoCaixa& m : listados) {
        MovimentoCaixaDisplay::dados(m).motivoExclusao = QStringLiteral("engano");
        controller->excluir(m);
    }
    // Taken before gravar() wipes the tables for the second run.
    const QStringList pelaLista = gravadas();
    gravar();
    for (MovimentoCaixa& m : completos) {
        MovimentoCaixaDisplay::dados(m).motivoExclusao = QStringLiteral("engano");
        controller->excluir(m);
    }
    EXPECT_EQ(pelaLista, gravadas());
    // Guards the comparison above: two empty snapshots would be equal as well.
    EXPECT_EQ(pelaLista.size(), qsizetype(std::size(linhas)));
}

// The search reads on the worker: the screen's loop goes on meanwhile, with the rows it showed.
// A search superseded by a later one changes nothing, and a failed one leaves the list empty.
TEST_F(SangriaSuprimentoControllerTest, SearchReadsOnTheWorkerTheLastOneWinsAndAFailureEmptiesTheList)
{
    using S = EnumStatusOperacoesFiltradas;
    using T = EnumTipoOperacoesFiltradas;
    grava<SangriaDto>(*sangrias, -30, "2026-03-01T09:00:00.000");
    filtrar(S::qualquer, T::qualquer);
    // Saved after the search, so the list still shows one row until another search runs. That gap
    // is what the counts below rely on.
    grava<SuprimentoDto>(*suprimentos, 50, "2026-03-01T10:00:00.000");

    auto buscar = [&](T tipo) {
        return startTask(controller->filtrar(std::nullopt, std::nullopt, std::nullopt, S::qualquer, tipo, std::nullopt));
    };
    std::optional<Transaction> conexaoPresa(std::in_place, db());  // the worker's read waits for the connection
    // The superseded search asks for withdrawals alone. Had its result been applied last, the list
    // would hold one row, a balance of -30 and the title "Sangrias".
    auto primeira = buscar(T::sangrias);
    auto ultima = buscar(T::qualquer);
    girarLaco();
    EXPECT_FALSE(primeira->done);
    EXPECT_FALSE(ultima->done);
    EXPECT_TRUE(controller->filtrando.peek());
    EXPECT_EQ(controller->operacoes.items().size(), 1u);
    conexaoPresa.reset();
    ASSERT_TRUE(waitUntil([&] { return primeira->done && ultima->done; }));
    EXPECT_FALSE(primeira->error);
    EXPECT_FALSE(ultima->error);
    EXPECT_FALSE(controller->filtrando.peek());
    EXPECT_EQ(controller->operacoes.items().size(), 2u);
    // -30 + 50 = 20, the result of the later search.
    EXPECT_DOUBLE_EQ(controller->valorTotalOperacoes(), 20);
    EXPECT_EQ(controller->gerarReport()->title, QStringLiteral("Sangrias e Suprimentos"));

    // Without the table the deposits' read fails, and the error has to reach the caller through
    // the task.
    db().execute(QStringLiteral("DROP TABLE suprimento"));
    auto falha = buscar(T::qualquer);
    ASSERT_TRUE(waitUntil([&] { return falha->done; }));
    EXPECT_TRUE(falha->error);
    EXPECT_FALSE(controller->filtrando.peek());
    EXPECT_TRUE(controller->operacoes.items().empty());
    EXPECT_DOUBLE_EQ(controller->valorTotalOperacoes(), 0);
}

// The chosen device has two different ids: linha-7 as a row key and disp-2 as the device's own.
// Movements store the latter, so filtering by the row key would find nothing.
TEST_F(SangriaSuprimentoControllerTest, TheDeviceFilterMatchesTheDevicesOwnIdNotItsLocalRowKey)
{
    grava<SangriaDto>(*sangrias, 30, "2026-03-01T10:00:00.000");
    grava<SuprimentoDto>(*suprimentos, 50, "2026-03-01T11:00:00.000", "disp-2");
    DispositivoClienteDto caixa2;
    caixa2.base.id = QStringLiteral("linha-7");
    caixa2.idDispositivo = QStringLiteral("disp-2");
    auto t = startTask(controller->filtrar(std::nullopt, std::nullopt, std::nullopt, EnumStatusOperacoesFiltradas::qualquer,
                                           EnumTipoOperacoesFiltradas::qualquer, caixa2));
    ASSERT_TRUE(waitUntil([&] { return t->done; }));
    ASSERT_FALSE(t->error);
    ASSERT_EQ(controller->operacoes.items().size(), 1u);
    EXPECT_EQ(MovimentoCaixaDisplay::dados(controller->operacoes.items()[0]).valor, 50);
}

TEST_F(SangriaSuprimentoControllerTest, ReceiptAndDrawerGoToThePrinterAndADrawerFailureStaysInTheLog)
{
    // No printer has been saved yet, and that counts as disabled.
    EXPECT_FALSE(controller->verificaImpressoraHabilitada());
    TcpSink sink;
    impressora(sink.port());
    EXPECT_TRUE(controller->verificaImpressoraHabilitada());

    auto gaveta = startTask(controller->abrirGavetaSemExibirErro());
    ASSERT_TRUE(waitUntil([&] { return gaveta->done; }, 5000));
    // The sink has the complete command once the connection has closed; comparing earlier could
    // catch part of it.
    ASSERT_TRUE(sink.waitForCloses(1));
    // The length is given because the third byte is zero and would otherwise end the string after
    // two.
    EXPECT_EQ(sink.connections().front(), std::string("\x1b\x70\x00\x19\xfa", 5));

    ConfigComprovantesDto cfg = controller->getConfigComprovantes();
    // Changed in this copy alone and passed along with the call, so the switch takes effect
    // without being saved.
    cfg.habilitadoCancelamento = true;
    auto recibo = startTask(controller->imprimirCancelamentoSangriaSuprimento(-12.5, QStringLiteral("engano"), cfg));
    ASSERT_TRUE(waitUntil([&] { return recibo->done; }, 5000));
    ASSERT_FALSE(recibo->error);
    ASSERT_TRUE(sink.waitForCloses(2));
    // The receipt is searched for its texts rather than compared whole, as the stream carries more
    // than these two lines.
    const std::string bytes = sink.connections().back();
    EXPECT_NE(bytes.find("CANCELAMENTO DE SANGRIA"), std::string::npos);
    EXPECT_NE(bytes.find("Motivo: engano"), std::string::npos);
    // Switched off in the settings: nothing printed.
    cfg.habilitadoCancelamento = false;
    auto nada = startTask(controller->imprimirCancelamentoSangriaSuprimento(-12.5, std::nullopt, cfg));
    ASSERT_TRUE(waitUntil([&] { return nada->done; }));
    // Still the two connections from before, the drawer's and the first receipt's.
    EXPECT_EQ(sink.connectionCount(), 2);

    // A printer nobody answers: the drawer reports nothing.
    db().execute(QStringLiteral("DELETE FROM impressora_config"));
    impressora(TcpSink::closedPort());
    auto falha = startTask(controller->abrirGavetaSemExibirErro());
    ASSERT_TRUE(waitUntil([&] { return falha->done; }, 10000));
    EXPECT_FALSE(falha->error);
}

}  // namespace
