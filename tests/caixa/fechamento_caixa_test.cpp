/*
 * Exercises the cash register session of a point of sale, from its payment forms and summary lines
 * to the service and repositories that open, total, close and list sessions. The service runs over
 * real local repositories and reads its time from the fixture member agora, which a test moves
 * before a call. Stored sales, deposits and withdrawals become signed operations, so change and
 * withdrawals are negative and a total is a plain sum. Totals are computed while a session is open
 * and stored when it closes. Some tests insert session rows directly, to reach states the service
 * refuses to create.
 */
#include <cmath>

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "coleta_gravada.h"
#include "caixa_fixture.h"
#include "modules/pdv/submodules/fechamento_caixa/fechamento_caixa_service.h"
#include "modules/pdv/submodules/venda/repositories/venda_repository_local.h"
#include "modules/pdv/submodules/sangria/sangria_repository_local.h"
#include "modules/pdv/submodules/suprimento/suprimento_repository_local.h"
#include "shared/services/logger.h"
#include "shared/utils/uuid_generator.h"

namespace {

using F = EnumFormaPagamento;

// Pins two independent orders: the position of a form in kTodas, which fixes the order of the
// totals, and the integer stored in the database. They differ from the third form on: cartaoDebito
// is at position 2 but is stored as 4. Changing a stored integer would make existing rows read as
// another form.
TEST(FormaPagamentoTest, DeclaredOrderStoredIntegersAndTexts)
{
    struct Caso {
        F forma;
        int valor;
        const char* descricao;
        bool cartao;
        bool flutuante;
        const char* nome;
    };
    // Rows follow the order of kTodas, because the loop below compares the two by index. The valor
    // column is deliberately out of sequence.
    const Caso casos[] = {
        {F::dinheiro, 0, "Dinheiro", false, false, "dinheiro"},
        {F::cartaoCredito, 1, "Cartão de crédito", true, false, "cartaoCredito"},
        {F::cartaoDebito, 4, "Cartão de débito", true, false, "cartaoDebito"},
        {F::crediario, 2, "Crediário", false, true, "crediario"},
        {F::valeAlimentacao, 5, "Vale Alimentação", true, false, "valeAlimentacao"},
        {F::valeRefeicao, 6, "Vale Refeição", true, false, "valeRefeicao"},
        {F::pix, 3, "Pix", false, false, "pix"},
        {F::outros, 7, "Outros", false, false, "outros"},
    };
    // Fatal on mismatch, since the loop indexes kTodas with the length of this table.
    ASSERT_EQ(FormaPagamento::kTodas.size(), std::size(casos));
    for (size_t i = 0; i < std::size(casos); ++i) {
        const Caso& c = casos[i];
        EXPECT_EQ(FormaPagamento::kTodas[i], c.forma) << i;
        EXPECT_EQ(FormaPagamento::value(c.forma), c.valor) << c.nome;
        EXPECT_EQ(FormaPagamento::descricao(c.forma), QString::fromUtf8(c.descricao));
        EXPECT_EQ(FormaPagamento::isCartao(c.forma), c.cartao) << c.nome;
        EXPECT_EQ(FormaPagamento::isFlutuante(c.forma), c.flutuante) << c.nome;
        EXPECT_EQ(FormaPagamento::toString(c.forma), QStringLiteral("EnumFormaPagamento.") + QString::fromLatin1(c.nome));
        // Both lookups must undo their forward functions, so integers and descriptions have to be
        // unique among the forms.
        EXPECT_EQ(FormaPagamento::getByValue(c.valor), c.forma);
        EXPECT_EQ(FormaPagamento::getByDescription(QString::fromUtf8(c.descricao)), c.forma);
    }
    // A lookup by position would fail here: position 2 of kTodas is cartaoDebito, while the stored
    // integer 2 means crediario. Integers outside 0 to 7 give no form instead of a default one.
    EXPECT_EQ(FormaPagamento::getByValue(2), F::crediario);
    EXPECT_EQ(FormaPagamento::getByValue(4), F::cartaoDebito);
    EXPECT_FALSE(FormaPagamento::getByValue(8));
    EXPECT_FALSE(FormaPagamento::getByValue(-1));
    // The description has to match exactly, including case: "Cartão de Crédito" differs from the
    // accepted text by a single capital letter. An empty text gives no form.
    for (const char* t : {"PIX", "pix", "Cartão de Crédito", ""}) EXPECT_FALSE(FormaPagamento::getByDescription(QString::fromUtf8(t))) << t;

    using C = EnumFormaPagamentoCartaoCredito;
    // An absent instalment count is kept apart from a count of one: no value gives indefinido, 0
    // and 1 both give aVista, and 2 gives parcelado.
    EXPECT_EQ(FormaPagamentoCartaoCredito::fromParcelas(std::nullopt), C::indefinido);
    EXPECT_EQ(FormaPagamentoCartaoCredito::fromParcelas(1), C::aVista);
    EXPECT_EQ(FormaPagamentoCartaoCredito::fromParcelas(0), C::aVista);
    EXPECT_EQ(FormaPagamentoCartaoCredito::fromParcelas(2), C::parcelado);
    EXPECT_EQ(FormaPagamentoCartaoCredito::descricao(C::aVista), QStringLiteral("À vista"));
    EXPECT_EQ(FormaPagamentoCartaoCredito::toString(C::indefinido), QStringLiteral("EnumFormaPagamentoCartaoCredito.indefinido"));
}

// Builds an operation from just the fields the summaries look at. The sale identifier and the
// instalment count keep their defaults, and the tests set them where a description needs them.
FechamentoCaixaOperacaoItem op(TipoOperacaoFechamentoCaixaEnum tipo, F forma, double valor,
                               std::optional<EnumFormaPagamentoCartaoCredito> parc = std::nullopt)
{
    FechamentoCaixaOperacaoItem i;
    i.tipoOperacao = tipo;
    i.formaPagamento = forma;
    i.valor = valor;
    i.tipoParcelamento = parc;
    return i;
}

TEST(FechamentoCaixaOperacaoTest, SummariesAlwaysHaveThreeLinesInTheirOrder)
{
    using T = TipoOperacaoFechamentoCaixaEnum;
    using C = EnumFormaPagamentoCartaoCredito;
    // Reduces a summary to its sequence of operation types, so order and length are checked in one
    // comparison.
    auto tipos = [](const std::vector<FechamentoCaixaOperacaoItem>& l) {
        std::vector<T> t;
        for (const auto& i : l) t.push_back(i.tipoOperacao);
        return t;
    };
    // With no operations the three lines still exist, at zero, in the default order of sale,
    // deposit, withdrawal.
    const auto vazio = FechamentoCaixaOperacaoFactory::operacoesEmDinheiroSomadas({});
    EXPECT_EQ(tipos(vazio), (std::vector<T>{T::venda, T::suprimento, T::sangria}));
    for (const auto& l : vazio) EXPECT_EQ(l.valor, 0);

    // The deposit is placed before the sales on purpose, to make the resulting order differ from
    // the default one. The negative sale is change handed back.
    const std::vector<FechamentoCaixaOperacaoItem> ops{
        op(T::suprimento, F::dinheiro, 100), op(T::venda, F::dinheiro, 50), op(T::venda, F::dinheiro, -7.7),
        op(T::venda, F::cartaoCredito, 10, C::aVista), op(T::venda, F::cartaoCredito, 30, C::parcelado),
        op(T::venda, F::cartaoCredito, 5, C::indefinido), op(T::venda, F::cartaoCredito, 6, C::parcelado)};
    // Types found in the input come first, in order of appearance, and the missing ones follow
    // with zero. Here that gives deposit, sale, then withdrawal. The sale line is 50 - 7.7 = 42.3,
    // with the card sales left out.
    const auto dinheiro = FechamentoCaixaOperacaoFactory::operacoesEmDinheiroSomadas(ops);
    EXPECT_EQ(tipos(dinheiro), (std::vector<T>{T::suprimento, T::venda, T::sangria}));
    EXPECT_DOUBLE_EQ(dinheiro[0].valor, 100);
    EXPECT_NEAR(dinheiro[1].valor, 42.3, 1e-9);
    EXPECT_EQ(dinheiro[2].valor, 0);
    EXPECT_EQ(ops.size(), 7u);

    // Credit card sales are grouped by instalment type, not by operation type: aVista is 10,
    // parcelado is 30 + 6 = 36 and indefinido is 5. Cash operations in the same input add nothing.
    const auto cartao = FechamentoCaixaOperacaoFactory::operacoesCartaoCreditoSomadas(ops);
    ASSERT_EQ(cartao.size(), 3u);
    EXPECT_EQ(cartao[0].tipoParcelamento, C::aVista);
    EXPECT_EQ(cartao[1].tipoParcelamento, C::parcelado);
    EXPECT_EQ(cartao[2].tipoParcelamento, C::indefinido);
    EXPECT_EQ(cartao[0].valor, 10);
    EXPECT_EQ(cartao[1].valor, 36);
    EXPECT_EQ(cartao[2].valor, 5);
    for (const auto& l : FechamentoCaixaOperacaoFactory::operacoesCartaoCreditoSomadas({})) EXPECT_EQ(l.valor, 0);

    // A sale in cash with a negative value is described as change, followed by the identifier of
    // its sale.
    FechamentoCaixaOperacaoItem troco = op(T::venda, F::dinheiro, -7.7);
    troco.identificadorVenda = QStringLiteral("1.25");
    EXPECT_EQ(troco.getDescricao(), QStringLiteral("Troco da Negociação: 1.25"));
    FechamentoCaixaOperacaoItem sangria = op(T::sangria, F::dinheiro, -30);
    // The identifier is set but holds a null string, which is different from an unset optional.
    // The description must still be the bare word, with no separator or identifier after it.
    sangria.identificadorVenda = QString();
    EXPECT_EQ(sangria.getDescricao(), QStringLiteral("Sangria"));
    // Instalments are shown from two upwards as far as these cases go: an unset count and a count
    // of 1 both give an empty text, and 3 gives "em 3X".
    FechamentoCaixaOperacaoItem parcelado = op(T::venda, F::cartaoCredito, 9);
    EXPECT_EQ(parcelado.getParcelasToDisplay(), QString());
    parcelado.parcela = 1;
    EXPECT_EQ(parcelado.getParcelasToDisplay(), QString());
    parcelado.parcela = 3;
    EXPECT_EQ(parcelado.getParcelasToDisplay(), QStringLiteral("em 3X"));
}

// A service over the real repositories with a clock the test moves.
class FechamentoCaixaServiceTest : public CaixaDbTest {
protected:
    // The base SetUp has to run first, as the rest builds on its database. The service keeps a
    // lambda that reads agora through this, so assigning agora changes the time of the next call
    // without rebuilding the service. The source order matters too: operations are expected as
    // deposits, withdrawals, then sales. The last argument replaces the reporting of a stale open
    // session with a record in relatados.
    void SetUp() override
    {
        CaixaDbTest::SetUp();
        agora = caixaHora("2026-03-01T08:00:00.000");
        service = std::make_shared<FechamentoCaixaService>(
            std::make_shared<FechamentoCaixaRepositoryLocal>(),
            std::vector<std::shared_ptr<IFechamentoCaixaOperacao>>{suprimentos, sangrias,
                                                                   std::make_shared<VendaRepositoryLocal>()},
            [this] { return agora; },
            [this](const FechamentoCaixaDto& aberto, const FechamentoCaixaDto& novo) {
                relatados.push_back({aberto.base.id.value_or(QString()), novo.base.id.value_or(QString())});
            });
    }

    // A withdrawal stored at the given time.
    void sangria(double valor, const char* criado)
    {
        SangriaDto s;
        s.valor = valor;
        s.idDispositivo = QStringLiteral("disp-1");
        s.base.id = UuidGenerator::v1();
        s.base.dataHoraCriado = caixaHora(criado);
        auto conn = SQFLiteHelper::getDb();
        // The repository writes inside a transaction owned by the caller, so the row is kept only
        // because of the commit below.
        Transaction txn(*conn);
        sangrias->saveInTransaction(s, txn);
        txn.commit();
    }

    // Gives -1 when the form has no row, so a missing form is not mistaken for a form with a total
    // of zero.
    double total(const FechamentoCaixaDto& s, F forma) { return s.valorDe(forma).value_or(-1); }

    QDateTime agora;
    // Shared with the service, so a test can store or read movements through the same repository
    // objects the service uses. They are created with the fixture object, before SetUp runs, and
    // SetUp depends on that.
    std::shared_ptr<SuprimentoRepositoryLocal> suprimentos = std::make_shared<SuprimentoRepositoryLocal>();
    std::shared_ptr<SangriaRepositoryLocal> sangrias = std::make_shared<SangriaRepositoryLocal>();
    std::shared_ptr<FechamentoCaixaService> service;
    // One pair per report: the id of the session left open, then the id of the session just
    // opened.
    std::vector<std::pair<QString, QString>> relatados;
    const QString disp = QStringLiteral("disp-1");
};

// Follows one session through its life: nothing yet, open with computed totals, closed with stored
// totals, and a refused second closing. The cash figure is 100 deposited + 50 paid - 7.70 change -
// 30 withdrawn = 112.30.
TEST_F(FechamentoCaixaServiceTest, OpenSessionTotalsFromItsOperationsThenClosingStoresThem)
{
    EXPECT_FALSE(service->getCurrent(disp));
    EXPECT_FALSE(service->temCaixaAberto(disp));
    // The failure line is reached when nothing is thrown. Catching by hand, rather than with
    // EXPECT_THROW, lets the message shown to the user be checked as well.
    try {
        service->validarCaixaAberto();
        ADD_FAILURE();
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Não é possível realizar esta operação com o caixa fechado."));
    }

    const auto aberto = service->abrirCaixa(disp, 100, agora);
    EXPECT_TRUE(service->temCaixaAberto(disp));
    EXPECT_NO_THROW(service->validarCaixaAberto());
    // The float is a deposit written with the session.
    const auto depositos = suprimentos->getBetweenDate(std::nullopt, std::nullopt, disp);
    // Fatal, because the next line indexes the list.
    ASSERT_EQ(depositos.size(), 1u);
    EXPECT_EQ(depositos[0].valor, 100);

    // The identifier seen later, "1.25", joins the default first part, 1, with the sale number 25.
    // The last argument is the change, which becomes an operation of its own instead of reducing
    // the payment.
    venda(QStringLiteral("v1"), 25, 7.70);
    pagamento(QStringLiteral("p1"), QStringLiteral("v1"), F::dinheiro, 50, "2026-03-01T09:00:00.000");
    venda(QStringLiteral("v2"), 26);
    pagamento(QStringLiteral("p2"), QStringLiteral("v2"), F::cartaoDebito, 20, "2026-03-01T09:30:00.000");
    sangria(-30, "2026-03-01T10:00:00.000");
    // Another device's sale does not count here.
    venda(QStringLiteral("v3"), 1, 0, QStringLiteral("disp-2"), 2);
    pagamento(QStringLiteral("p3"), QStringLiteral("v3"), F::dinheiro, 999, "2026-03-01T09:00:00.000", QStringLiteral("disp-2"));

    // Moves the clock past the operations above before the session is read.
    agora = caixaHora("2026-03-01T12:00:00.000");
    auto atual = service->getCurrent(disp);
    ASSERT_TRUE(atual);
    // There is one line for each form, including forms without operations, in the order of kTodas.
    // Code that displays the totals can rely on both.
    ASSERT_EQ(atual->fechamentoCaixaFormaPagamentos.size(), 8u);
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(atual->fechamentoCaixaFormaPagamentos[i].formaPagamento, FormaPagamento::kTodas[i]);
    EXPECT_NEAR(total(*atual, F::dinheiro), 112.30, 1e-9);
    EXPECT_NEAR(total(*atual, F::cartaoDebito), 20, 1e-9);
    for (F f : {F::cartaoCredito, F::crediario, F::valeAlimentacao, F::valeRefeicao, F::pix, F::outros}) EXPECT_EQ(total(*atual, f), 0);
    // Deposit, withdrawal, then the sales with their change.
    ASSERT_EQ(atual->operacoes.size(), 5u);
    EXPECT_EQ(atual->operacoes[0].tipoOperacao, TipoOperacaoFechamentoCaixaEnum::suprimento);
    EXPECT_EQ(atual->operacoes[1].tipoOperacao, TipoOperacaoFechamentoCaixaEnum::sangria);
    EXPECT_EQ(atual->operacoes[4].getDescricao(), QStringLiteral("Troco da Negociação: 1.25"));
    // While the session is open this figure covers sales alone: 50 + 20 - 7.70 = 62.30. The
    // deposit of 100 and the withdrawal of 30 are left out, although getCurrent includes them in
    // the cash line.
    EXPECT_EQ(service->getTotaisCaixaAtual().valorTotal, 62.30);

    // Loading again, with a browse in between, gives the same totals.
    service->getPrevious(*aberto.base.id, disp);
    atual = service->getCurrent(disp);
    EXPECT_NEAR(total(*atual, F::dinheiro), 112.30, 1e-9);
    EXPECT_EQ(atual->operacoes.size(), 5u);

    // The closing time comes from the clock, not from an argument, so it has to be moved before
    // the call.
    agora = caixaHora("2026-03-01T18:00:00.000");
    const auto fechado = service->fecharCaixa(disp);
    EXPECT_EQ(fechado.dataFechamento, agora);
    EXPECT_FALSE(service->temCaixaAberto(disp));
    // getCurrent returns the latest session whether open or closed. Callers that need an open one
    // must ask temCaixaAberto or look at dataFechamento.
    const auto lido = service->getCurrent(disp);
    ASSERT_TRUE(lido && lido->dataFechamento);
    ASSERT_EQ(lido->fechamentoCaixaFormaPagamentos.size(), 8u);
    EXPECT_NEAR(total(*lido, F::dinheiro), 112.30, 1e-9);
    // Cash 112.30 plus debit card 20.
    EXPECT_NEAR(lido->valorTotal(), 132.30, 1e-9);
    // Once closed the figure is the stored total, float and movements included.
    EXPECT_NEAR(service->getTotaisCaixaAtual().valorTotal, 132.30, 1e-9);
    // Its per-form rows all deleted, it is still the latest session, not hidden by them.
    db().execute(QStringLiteral("UPDATE fechamento_caixa_forma_pagamento SET data_hora_deletado = '2026-03-01T18:30:00.000'"));
    // The total drops to 0 because no stored row is left to add up, while the closing time still
    // identifies the session. Reading an older session here would give a different closing time.
    const TotaisCaixaAtual semFormas = service->getTotaisCaixaAtual();
    EXPECT_EQ(semFormas.dataFechamento, fechado.dataFechamento);
    EXPECT_EQ(semFormas.valorTotal, 0);
    // Restores the rows, so the checks below start again from a normal closed session.
    db().execute(QStringLiteral("UPDATE fechamento_caixa_forma_pagamento SET data_hora_deletado = NULL"));

    // Closing a closed session would move its closing time and store its totals twice.
    agora = caixaHora("2026-03-01T19:00:00.000");
    try {
        service->fecharCaixa(disp);
        ADD_FAILURE();
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("O caixa já está fechado."));
    }
    // The clock reads 19:00, so a closing time of 18:00 shows that the refused call wrote nothing
    // to the session.
    EXPECT_EQ(service->getCurrent(disp)->dataFechamento, caixaHora("2026-03-01T18:00:00.000"));
    // One row per form from the single closing. A second set would make 16.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM fechamento_caixa_forma_pagamento")).toInt(), 8);
}

// Gathers the refusals of opening and closing. After several of them the tables are counted,
// because a refusal must also leave no partial write behind.
TEST_F(FechamentoCaixaServiceTest, OpeningRulesAndRefusals)
{
    // An opening amount of zero creates the session without a deposit row.
    const auto primeiro = service->abrirCaixa(disp, 0, agora);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM suprimento")).toInt(), 0);
    // Runs an action that must throw an AppException with exactly this message. The message is
    // added to the failure when nothing is thrown, to tell which of the calls went wrong.
    auto refusa = [&](auto acao, const QString& mensagem) {
        try {
            acao();
            ADD_FAILURE() << mensagem.toStdString();
        } catch (const AppException& e) {
            EXPECT_EQ(e.message(), mensagem);
        }
    };
    refusa([&] { service->abrirCaixa(disp, 50, agora); }, QStringLiteral("Já existe um caixa aberto."));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM fechamento_caixa")).toInt(), 1);

    // A session of another device, and one opened in the future.
    db().execute(QStringLiteral("UPDATE fechamento_caixa SET id_dispositivo = 'disp-9'"));
    // Passing the id of the device that owns the session is not enough: the service still refuses
    // it as belonging to another device.
    refusa([&] { service->fecharCaixa(QStringLiteral("disp-9")); }, QStringLiteral("Não é possível fechar o caixa de outro dispositivo."));
    // The session returns to disp-1 but now opens on 2 March, while the clock is still at 1 March
    // 08:00, so closing it would give it an end before its start.
    db().execute(QStringLiteral("UPDATE fechamento_caixa SET id_dispositivo = 'disp-1', data_abertura = '2026-03-02T08:00:00.000'"));
    refusa([&] { service->fecharCaixa(disp); }, QStringLiteral("A data de fechamento é anterior a de abertura."));
    // No session exists for this device, which is a different refusal from closing one that is
    // already closed.
    refusa([&] { service->fecharCaixa(QStringLiteral("disp-7")); }, QStringLiteral("Não foi possível busca informações do caixa."));

    // Without a deposit source nothing is written.
    FechamentoCaixaService semSuprimento(std::make_shared<FechamentoCaixaRepositoryLocal>(), {sangrias}, [this] { return agora; },
                                         [](const auto&, const auto&) {});
    refusa([&] { semSuprimento.abrirCaixa(QStringLiteral("disp-5"), 10, agora); },
           QStringLiteral("Não foi possível abrir o caixa.\nErro: Suprimento repository não encontrado."));
    // The session and its deposit stand or fall together: when the deposit cannot be written, no
    // session row remains.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM fechamento_caixa WHERE id_dispositivo = 'disp-5'")).toInt(), 0);
    // None of the refused openings reached the report of a stale session.
    EXPECT_TRUE(relatados.empty());
    (void)primeiro;
}

// An open session has no upper time limit. The clock stays at 08:00 throughout, so the four
// payments all lie ahead of it, one of them by two months, and they still count in the totals.
TEST_F(FechamentoCaixaServiceTest, FutureOperationsCountWhileOpenAndArePostDated)
{
    service->abrirCaixa(disp, 0, agora);
    EXPECT_FALSE(service->getPostDated(disp));
    venda(QStringLiteral("v1"), 1);
    pagamento(QStringLiteral("p1"), QStringLiteral("v1"), F::pix, 15, "2026-05-01T09:00:00.000");
    // The last argument is the number of instalments: 3 puts 40 under parcelado, 1 puts 10 under
    // aVista, and leaving it out puts 5 under indefinido.
    pagamento(QStringLiteral("p2"), QStringLiteral("v1"), F::cartaoCredito, 40, "2026-03-01T09:00:00.000", disp, 3);
    pagamento(QStringLiteral("p3"), QStringLiteral("v1"), F::cartaoCredito, 10, "2026-03-01T09:00:00.000", disp, 1);
    pagamento(QStringLiteral("p4"), QStringLiteral("v1"), F::cartaoCredito, 5, "2026-03-01T09:00:00.000");
    EXPECT_TRUE(service->getPostDated(disp));
    const auto atual = service->getCurrent(disp);
    EXPECT_EQ(total(*atual, F::pix), 15);
    // Indexes follow the fixed meaning of the lines: aVista, parcelado, indefinido. The payments
    // were stored in another order, with the instalment sale first.
    const auto cartao = atual->operacoesCartaoCreditoSomadas();
    EXPECT_EQ(cartao[0].valor, 10);
    EXPECT_EQ(cartao[1].valor, 40);
    EXPECT_EQ(cartao[2].valor, 5);
}

// A cash payment stored as infinity by an earlier release (with its change): the open totals
// read it as 0, the session closes with numbers, and the closing notes it in the log.
TEST_F(FechamentoCaixaServiceTest, ASessionHoldingAnInfiniteAmountReadsItAsZeroAndCloses)
{
    // Has the log location loaded before anything is written, since the end of the test reads the
    // files back from logsPath.
    Logger::loadLogsPath();
    service->abrirCaixa(disp, 0, agora);
    // Payment and change are both infinite. Added as they are, infinity and minus infinity would
    // give NaN, which would then spread to the session total.
    venda(QStringLiteral("v1"), 1, HUGE_VAL);
    pagamento(QStringLiteral("p1"), QStringLiteral("v1"), F::dinheiro, HUGE_VAL, "2026-03-01T09:00:00.000");
    venda(QStringLiteral("v2"), 2);
    pagamento(QStringLiteral("p2"), QStringLiteral("v2"), F::pix, 15, "2026-03-01T09:10:00.000");
    // Confirms that the database really holds infinity. If it had been stored as null or as a
    // number, the checks below would pass without exercising the case.
    ASSERT_TRUE(std::isinf(db().scalar(QStringLiteral("SELECT valor FROM venda_forma_pagamento WHERE id_venda_forma_pagamento = 'p1'")).toDouble()));

    agora = caixaHora("2026-03-01T12:00:00.000");
    const auto atual = service->getCurrent(disp);
    ASSERT_TRUE(atual);
    EXPECT_EQ(total(*atual, F::dinheiro), 0);
    EXPECT_EQ(total(*atual, F::pix), 15);
    // Only the valid Pix payment of 15 remains, so one bad amount does not spoil the figures of
    // the other forms.
    EXPECT_EQ(service->getTotaisCaixaAtual().valorTotal, 15);

    service->fecharCaixa(disp);
    EXPECT_FALSE(service->temCaixaAberto(disp));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT SUM(valor) FROM fechamento_caixa_forma_pagamento")).toDouble(), 15);
    QString log;
    // Collects the text of the matching files, because the name of the one written by this run is
    // not assumed.
    for (const QString& f : QDir(Logger::logsPath()).entryList({QStringLiteral("*-message.txt")})) {
        QFile file(QDir(Logger::logsPath()).filePath(f));
        if (file.open(QIODevice::ReadOnly)) log += QString::fromUtf8(file.readAll());
    }
    // The count is 2 because the infinite payment and its infinite change are separate operations.
    EXPECT_TRUE(log.contains(QStringLiteral("Caixa fechado com 2 operação(ões) de valor inválido, contadas como zero."))) << log.toStdString();
}

// A session closed at the very millisecond the next one opens: what is stamped with that
// instant belongs to the next one only, in the stored totals and in the listings alike.
TEST_F(FechamentoCaixaServiceTest, AnOperationAtTheClosingMillisecondCountsInTheNextSessionOnly)
{
    const auto primeiro = service->abrirCaixa(disp, 0, agora);
    venda(QStringLiteral("v1"), 1);
    pagamento(QStringLiteral("p1"), QStringLiteral("v1"), F::pix, 10, "2026-03-01T09:00:00.000");
    venda(QStringLiteral("v2"), 2);
    // Stored before the session is closed, so it is already there when the closing reads its
    // operations. Its time alone keeps it out.
    pagamento(QStringLiteral("p2"), QStringLiteral("v2"), F::pix, 7, "2026-03-01T12:00:00.000");
    sangria(-3, "2026-03-01T12:00:00.000");

    // Closing and opening both use this same value, which makes the end of one session equal to
    // the start of the next.
    agora = caixaHora("2026-03-01T12:00:00.000");
    const auto fechado = service->fecharCaixa(disp);
    const auto segundo = service->abrirCaixa(disp, 0, agora);
    EXPECT_EQ(segundo.dataAbertura, *fechado.dataFechamento);

    // The sum is not limited to one session, but at this point just the first has stored rows, so
    // it is the Pix total of that session.
    const double guardado = db().scalar(QStringLiteral("SELECT SUM(valor) FROM fechamento_caixa_forma_pagamento WHERE "
                                                       "forma_pagamento = ?"),
                                        {FormaPagamento::value(F::pix)})
                                .toDouble();
    EXPECT_EQ(guardado, 10) << "the payment of the closing instant is not in the closed session's totals";
    const auto anterior = service->getPrevious(*segundo.base.id, disp);
    ASSERT_TRUE(anterior);
    EXPECT_EQ(anterior->base.id, primeiro.base.id);
    EXPECT_EQ(anterior->operacoes.size(), 1u) << "its listing agrees with its totals";
    const auto atual = service->getCurrent(disp);
    // The second session opened with zero and has no deposit, so its content is the Pix payment of
    // 7 and the withdrawal of 3, which leaves cash negative.
    EXPECT_EQ(total(*atual, F::pix), 7);
    EXPECT_EQ(total(*atual, F::dinheiro), -3);
    EXPECT_EQ(atual->operacoes.size(), 2u);
}

// Two payments of 1.7e308 (stored before amounts were bounded) would sum to infinity: they
// count as zero and the closing rows hold numbers.
TEST_F(FechamentoCaixaServiceTest, AmountsPastTheCeilingCountAsZeroAndTheClosingStoresNumbers)
{
    service->abrirCaixa(disp, 0, agora);
    venda(QStringLiteral("v1"), 1);
    pagamento(QStringLiteral("p1"), QStringLiteral("v1"), F::dinheiro, 1.7e308, "2026-03-01T09:00:00.000");
    venda(QStringLiteral("v2"), 2);
    pagamento(QStringLiteral("p2"), QStringLiteral("v2"), F::dinheiro, 1.7e308, "2026-03-01T09:01:00.000");
    // A very large amount that must still count in full, so the ceiling may not be lowered below
    // it.
    pagamento(QStringLiteral("p3"), QStringLiteral("v2"), F::dinheiro, 9'999'999'999.99, "2026-03-01T09:02:00.000");
    agora = caixaHora("2026-03-01T12:00:00.000");
    // Exact comparison works because the other two amounts add plain zeros.
    EXPECT_EQ(total(*service->getCurrent(disp), F::dinheiro), 9'999'999'999.99);
    service->fecharCaixa(disp);
    // Checked row by row, since a sum alone would not show which row holds a value that is not
    // finite.
    for (const Row& r : db().query(QStringLiteral("SELECT valor FROM fechamento_caixa_forma_pagamento")))
        EXPECT_TRUE(std::isfinite(r.real(u"valor")));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT SUM(valor) FROM fechamento_caixa_forma_pagamento")).toDouble(), 9'999'999'999.99);
}

// Fixes what the sale source leaves out and how it orders the rest. Deleted sales, deleted
// payments and payments outside the period are dropped, and an unfinished sale is kept and listed
// first.
TEST_F(FechamentoCaixaServiceTest, SaleSourceListsPaymentsInSaleOrderThenTheChange)
{
    // Sales are created out of number order, and the last argument is the finishing time, the key
    // by which sales are sorted. Sale vb, finished at 09:00, therefore precedes va, finished at
    // 10:00, although its number is higher.
    venda(QStringLiteral("vb"), 2, 0, disp, 1, "2026-03-01T09:00:00.000");
    venda(QStringLiteral("va"), 1, 3, disp, 1, "2026-03-01T10:00:00.000");
    venda(QStringLiteral("vc"), 3, 0, disp, 1, "2026-03-01T11:00:00.000");
    db().execute(QStringLiteral("UPDATE venda SET data_hora_finalizada = NULL WHERE id_venda = 'vc'"));
    venda(QStringLiteral("vd"), 4, 9, disp, 1, "2026-03-01T09:30:00.000");
    // The payment and the change of a deleted sale both disappear, so neither 50 nor -9 may show
    // up in the result.
    db().execute(QStringLiteral("UPDATE venda SET data_hora_deletado = '2026-03-01T12:00:00.000' WHERE id_venda = 'vd'"));
    // Stored before a1 but created four minutes after it. The expected order is 20 then 5, by
    // creation time and not by insertion.
    pagamento(QStringLiteral("a2"), QStringLiteral("va"), F::dinheiro, 5, "2026-03-01T10:05:00.000");
    pagamento(QStringLiteral("a1"), QStringLiteral("va"), F::cartaoCredito, 20, "2026-03-01T10:01:00.000", disp, 2);
    pagamento(QStringLiteral("b1"), QStringLiteral("vb"), F::pix, 7, "2026-03-01T09:00:00.000");
    pagamento(QStringLiteral("c1"), QStringLiteral("vc"), F::outros, 1, "2026-03-01T11:00:00.000");
    pagamento(QStringLiteral("d1"), QStringLiteral("vd"), F::dinheiro, 50, "2026-03-01T09:30:00.000");
    // One day after the end of the period, so it is excluded although its sale lies inside it. The
    // payment's own time is what counts.
    pagamento(QStringLiteral("x1"), QStringLiteral("vb"), F::dinheiro, 70, "2026-03-02T09:00:00.000");
    pagamento(QStringLiteral("y1"), QStringLiteral("vb"), F::dinheiro, 80, "2026-03-01T09:10:00.000");
    db().execute(QStringLiteral("UPDATE venda_forma_pagamento SET data_hora_deletado = '2026-03-01T12:00:00.000' WHERE id_venda_forma_pagamento = 'y1'"));

    // The end of the period is passed first and the start second.
    const auto ops = VendaRepositoryLocal().getOperacoesByPeriod(caixaHora("2026-03-01T23:59:59.000"),
                                                                               caixaHora("2026-03-01T08:00:00.000"), disp);
    ASSERT_EQ(ops.size(), 5u);
    // Unfinished sale 1.3 first, then 1.2, then 1.1 with its payments in order of creation, and
    // last the change of 1.1. Sales with zero change get no change line.
    const std::pair<const char*, double> esperado[] = {{"1.3", 1}, {"1.2", 7}, {"1.1", 20}, {"1.1", 5}, {"1.1", -3}};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(ops[i].identificadorVenda, QString::fromLatin1(esperado[i].first)) << i;
        EXPECT_EQ(ops[i].valor, esperado[i].second) << i;
    }
    EXPECT_EQ(ops[2].tipoParcelamento, EnumFormaPagamentoCartaoCredito::parcelado);
    EXPECT_EQ(ops[2].getParcelasToDisplay(), QStringLiteral("em 2X"));
    // A Pix payment without an instalment count still carries a type, indefinido, rather than an
    // empty optional.
    EXPECT_EQ(ops[1].tipoParcelamento, EnumFormaPagamentoCartaoCredito::indefinido);
    EXPECT_EQ(ops[4].formaPagamento, F::dinheiro);
    // Change has no creation time of its own and takes that of the first payment of its sale,
    // 10:01 here, not the 10:00 at which the sale was finished. That time places it among the
    // operations.
    EXPECT_EQ(ops[4].dataHoraCriado(), caixaHora("2026-03-01T10:01:00.000"));
    EXPECT_EQ(ops[4].getDescricao(), QStringLiteral("Troco da Negociação: 1.1"));
    // Another device's payments are left out when a device is given, counted when none is.
    EXPECT_TRUE(VendaRepositoryLocal()
                    .getOperacoesByPeriod(caixaHora("2026-03-01T23:59:59.000"), caixaHora("2026-03-01T08:00:00.000"),
                                          QStringLiteral("disp-2"))
                    .empty());
    EXPECT_EQ(VendaRepositoryLocal()
                  .getOperacoesByPeriod(caixaHora("2026-03-01T23:59:59.000"), caixaHora("2026-03-01T08:00:00.000"), std::nullopt)
                  .size(),
              5u);
}

// Ordered by creation, the payments alternate: va, vb, vb, va. Grouping just neighbouring rows
// would split va into two groups and could emit its change twice.
TEST_F(FechamentoCaixaServiceTest, ASaleReadInTwoRunsKeepsItsPaymentsTogetherAndItsChangeOnce)
{
    // va's payments are created before and after vb's, two of vb's at one moment.
    venda(QStringLiteral("va"), 1, 2.5, disp, 1, "2026-03-01T10:00:00.000");
    venda(QStringLiteral("vb"), 2, 1, disp, 1, "2026-03-01T09:00:00.000");
    pagamento(QStringLiteral("a1"), QStringLiteral("va"), F::dinheiro, 10, "2026-03-01T09:01:00.000");
    pagamento(QStringLiteral("b1"), QStringLiteral("vb"), F::pix, 20, "2026-03-01T09:02:00.000");
    pagamento(QStringLiteral("b2"), QStringLiteral("vb"), F::dinheiro, 30, "2026-03-01T09:02:00.000");
    pagamento(QStringLiteral("a2"), QStringLiteral("va"), F::pix, 40, "2026-03-01T09:03:00.000");
    const auto ops = VendaRepositoryLocal().getOperacoesByPeriod(caixaHora("2026-03-01T23:59:59.000"),
                                                                 caixaHora("2026-03-01T08:00:00.000"), disp);
    // Compares the three fields together, including the creation time as text, so a change line
    // dated from the wrong payment is caught too.
    struct Linha {
        QString identificador;
        double valor;
        QString criado;
        bool operator==(const Linha&) const = default;
    };
    std::vector<Linha> lidas;
    for (const auto& op : ops) lidas.push_back({op.identificadorVenda.value_or(QString()), op.valor, op.dataHoraCriadoTexto});
    // Sale vb finished first, so both its payments precede those of va. The changes come after the
    // payments of both sales, in the same sale order, each dated by the first payment of its sale:
    // 09:02 for vb and 09:01 for va.
    const std::vector<Linha> esperadas = {
        {QStringLiteral("1.2"), 20, QStringLiteral("2026-03-01T09:02:00.000")},
        {QStringLiteral("1.2"), 30, QStringLiteral("2026-03-01T09:02:00.000")},
        {QStringLiteral("1.1"), 10, QStringLiteral("2026-03-01T09:01:00.000")},
        {QStringLiteral("1.1"), 40, QStringLiteral("2026-03-01T09:03:00.000")},
        {QStringLiteral("1.2"), -1, QStringLiteral("2026-03-01T09:02:00.000")},
        {QStringLiteral("1.1"), -2.5, QStringLiteral("2026-03-01T09:01:00.000")},
    };
    ASSERT_EQ(lidas.size(), esperadas.size());
    for (size_t i = 0; i < lidas.size(); ++i)
        EXPECT_TRUE(lidas[i] == esperadas[i]) << i << ": " << lidas[i].identificador.toStdString() << " " << lidas[i].valor << " "
                                               << lidas[i].criado.toStdString();
}

// Runs the same listing twice, with va's finishing time first in a form with a space and no
// milliseconds, then in the form with a T. Both name 08:30, so the order must not change.
TEST_F(FechamentoCaixaServiceTest, ASaleTimeInSQLitesOwnFormKeepsTheSameListingOrder)
{
    // Finishing times in both stored forms, and one sale not finished: the unfinished first, then
    // by finishing time, each sale's payments together by creation (a tie in the order read).
    venda(QStringLiteral("vb"), 2, 0, disp, 1, "2026-03-01T09:00:00.000");
    venda(QStringLiteral("va"), 1, 0, disp, 1, "2026-03-01 08:30:00");
    venda(QStringLiteral("vc"), 3, 0, disp, 1, "2026-03-01T11:00:00.000");
    db().execute(QStringLiteral("UPDATE venda SET data_hora_finalizada = NULL WHERE id_venda = 'vc'"));
    pagamento(QStringLiteral("b1"), QStringLiteral("vb"), F::pix, 1, "2026-03-01T09:00:00.000");
    pagamento(QStringLiteral("a2"), QStringLiteral("va"), F::dinheiro, 2, "2026-03-01T08:40:00.000");
    pagamento(QStringLiteral("c1"), QStringLiteral("vc"), F::outros, 3, "2026-03-01T11:00:00.000");
    pagamento(QStringLiteral("a1"), QStringLiteral("va"), F::pix, 4, "2026-03-01T08:35:00.000");
    pagamento(QStringLiteral("a3"), QStringLiteral("va"), F::pix, 5, "2026-03-01T08:40:00.000");
    for (const bool mista : {true, false}) {
        // The second pass rewrites the time of va to the same moment in the usual form and leaves
        // the payments alone.
        if (!mista) db().execute(QStringLiteral("UPDATE venda SET data_hora_finalizada = '2026-03-01T08:30:00.000' WHERE id_venda = 'va'"));
        const auto ops = VendaRepositoryLocal().getOperacoesByPeriod(caixaHora("2026-03-01T23:59:59.000"),
                                                                     caixaHora("2026-03-01T08:00:00.000"), disp);
        std::vector<double> valores;
        for (const auto& op : ops) valores.push_back(op.valor);
        // 3 is the unfinished sale. Then va gives 4 at 08:35, followed by 2 and 5, which share
        // 08:40 and keep their insertion order. Sale vb, finished at 09:00, gives 1.
        EXPECT_EQ(valores, (std::vector<double>{3, 4, 2, 5, 1})) << (mista ? "mixed forms" : "stored form only");
    }
}

// Sessions written directly, created in an order their ids do not follow.
class FechamentoCaixaRepositoryTest : public CaixaDbTest {
protected:
    // A null pointer becomes an empty QVariant, stored as SQL NULL: without fechamento the session
    // is open, and without deletado it is not deleted. Writing the row directly skips the
    // service's rules, so several sessions can be open at once.
    void sessao(const char* id, const char* criado, const char* abertura, const char* fechamento = nullptr,
                const char* dispositivo = "disp-1", const char* deletado = nullptr)
    {
        db().execute(QStringLiteral("INSERT INTO fechamento_caixa (id_fechamento_caixa, data_hora_criado, data_abertura, "
                                    "data_fechamento, id_dispositivo, data_hora_deletado) VALUES (?, ?, ?, ?, ?, ?)"),
                     {QString::fromLatin1(id), QString::fromLatin1(criado), QString::fromLatin1(abertura),
                      fechamento ? QVariant(QString::fromLatin1(fechamento)) : QVariant(), QString::fromLatin1(dispositivo),
                      deletado ? QVariant(QString::fromLatin1(deletado)) : QVariant()});
    }
    // The device and the creation time are fixed, so these rows suit sessions of disp-1. The link
    // to the session is by id.
    void forma(const char* id, const char* sessao, F f, double valor, const char* deletado = nullptr)
    {
        db().execute(QStringLiteral("INSERT INTO fechamento_caixa_forma_pagamento (id_fechamento_caixa_forma_pagamento, "
                                    "data_hora_criado, id_fechamento_caixa, forma_pagamento, valor, id_dispositivo, "
                                    "data_hora_deletado) VALUES (?, '2026-01-01T00:00:00.000', ?, ?, ?, 'disp-1', ?)"),
                     {QString::fromLatin1(id), QString::fromLatin1(sessao), FormaPagamento::value(f), valor,
                      deletado ? QVariant(QString::fromLatin1(deletado)) : QVariant()});
    }
    // Requires the id to be present in each session, as it dereferences the optional without a
    // check.
    static QStringList ids(const std::vector<FechamentoCaixaDto>& l)
    {
        QStringList out;
        for (const auto& s : l) out << *s.base.id;
        return out;
    }
    FechamentoCaixaRepositoryLocal repo;
};

// By creation the order on disp-1 is c, a, b, which is neither ascending nor descending by id, so
// sorting by id would give wrong neighbours.
TEST_F(FechamentoCaixaRepositoryTest, NeighboursAndPagesFollowCreationTimeNotIdText)
{
    sessao("c", "2026-03-01T08:00:00.000", "2026-03-01T08:00:00.000", "2026-03-01T18:00:00.000");
    sessao("a", "2026-03-02T08:00:00.000", "2026-03-02T08:00:00.000", "2026-03-02T18:00:00.000");
    sessao("b", "2026-03-03T08:00:00.000", "2026-03-03T08:00:00.000");
    sessao("z", "2026-03-04T08:00:00.000", "2026-03-04T08:00:00.000", nullptr, "disp-2");
    forma("fa1", "a", F::pix, 3);
    forma("fa2", "a", F::dinheiro, 7);

    // Leaving the device out, or passing an empty one, does not mean all devices: z of disp-2 is
    // the newest row, yet b of disp-1 is returned.
    EXPECT_EQ(repo.getCurrent(std::nullopt)->base.id, QStringLiteral("b"));
    EXPECT_EQ(repo.getCurrent(QString())->base.id, QStringLiteral("b"));
    EXPECT_EQ(repo.getCurrent(QStringLiteral("disp-2"))->base.id, QStringLiteral("z"));
    EXPECT_EQ(repo.getPrevious(QStringLiteral("b"), QStringLiteral("disp-1"))->base.id, QStringLiteral("a"));
    // By id text nothing would come before a. By creation time c does.
    EXPECT_EQ(repo.getPrevious(QStringLiteral("a"), QString())->base.id, QStringLiteral("c"));
    // Both ends of the list give no session, and so does an id that does not exist. Moving past an
    // end does not wrap around.
    EXPECT_FALSE(repo.getPrevious(QStringLiteral("c"), QStringLiteral("disp-1")));
    EXPECT_EQ(repo.getNext(QStringLiteral("c"), QStringLiteral("disp-1"))->base.id, QStringLiteral("a"));
    EXPECT_FALSE(repo.getNext(QStringLiteral("b"), QStringLiteral("disp-1")));
    EXPECT_FALSE(repo.getNext(QStringLiteral("nenhum"), QStringLiteral("disp-1")));

    const auto a = repo.getById(QStringLiteral("a"));
    ASSERT_EQ(a->fechamentoCaixaFormaPagamentos.size(), 2u);
    EXPECT_EQ(a->valorTotal(), 10);
    EXPECT_EQ(a->fechamentoCaixaFormaPagamentos[0].idFechamentoCaixa, QStringLiteral("a"));

    // Without paging the newest session comes first.
    EXPECT_EQ(ids(repo.getFull({}, QStringLiteral("disp-1"))), (QStringList{"b", "a", "c"}));
    QueryOptions pagina;
    pagina.limit = 2;
    pagina.offset = 1;
    // With a limit the order turns to oldest first. From c, a, b, offset 1 and limit 2 give a and
    // b, and offset 0 gives c and a. A caller that pages must not expect the order of the unpaged
    // list.
    EXPECT_EQ(ids(repo.getFull(pagina, QStringLiteral("disp-1"))), (QStringList{"a", "b"}));
    pagina.offset = 0;
    EXPECT_EQ(ids(repo.getFull(pagina, QStringLiteral("disp-1"))), (QStringList{"c", "a"}));

    // The newest row deleted: no current session, even with older ones.
    db().execute(QStringLiteral("UPDATE fechamento_caixa SET data_hora_deletado = '2026-03-05T00:00:00.000' WHERE id_fechamento_caixa = 'b'"));
    // The newest row is chosen before its deletion is considered, so there is no falling back to
    // session a.
    EXPECT_FALSE(repo.getCurrent(QStringLiteral("disp-1")));
}

// Covers two rules of the repository: a session whose totals were deleted is not returned by id,
// and open sessions followed by a later one are closed at the moment that next one opened.
TEST_F(FechamentoCaixaRepositoryTest, DeletedTotalsHideTheSessionAndStaleSessionsAreClosed)
{
    sessao("s1", "2026-03-01T08:00:00.000", "2026-03-01T08:00:00.000");
    sessao("s2", "2026-03-01T12:00:00.000", "2026-03-01T12:00:00.000");
    sessao("s3", "2026-03-01T18:00:00.000", "2026-03-01T18:00:00.000");
    sessao("x", "2026-03-01T07:00:00.000", "2026-03-01T07:00:00.000", nullptr, "disp-2");
    forma("f1", "s1", F::dinheiro, 1, "2026-03-02T00:00:00.000");
    // The one total of s1 is deleted, which hides it. Session s2 has no totals at all and is still
    // found, so having none is not the same as having them deleted.
    EXPECT_FALSE(repo.getById(QStringLiteral("s1")));
    EXPECT_TRUE(repo.getById(QStringLiteral("s2")));

    EXPECT_EQ(repo.getCaixaAberto(QStringLiteral("disp-1")).has_value(), true);
    // Each stale session ends where the next begins: s1 at 12:00, the opening of s2, and s2 at
    // 18:00, the opening of s3. The latest, s3, stays open, and x is untouched because it belongs
    // to another device.
    repo.verificarCaixasAbertos(QStringLiteral("disp-1"));
    auto fechamento = [&](const char* id) {
        return db().scalar(QStringLiteral("SELECT data_fechamento FROM fechamento_caixa WHERE id_fechamento_caixa = ?"),
                           {QString::fromLatin1(id)});
    };
    EXPECT_EQ(fechamento("s1").toString(), QStringLiteral("2026-03-01T12:00:00.000"));
    EXPECT_EQ(fechamento("s2").toString(), QStringLiteral("2026-03-01T18:00:00.000"));
    EXPECT_TRUE(fechamento("s3").isNull());
    EXPECT_TRUE(fechamento("x").isNull());
    // Session s3 is still open, yet nothing is returned. An open session that is also the latest
    // is therefore not what this method reports; temCaixaAberto answers that question.
    EXPECT_FALSE(repo.getCaixaAberto(QStringLiteral("disp-1")));
}

// An older session left open behind a closed one does not block a new opening. It is handed to the
// report callback, and the opening completes.
TEST_F(FechamentoCaixaServiceTest, StaleOpenSessionIsReportedAndOpeningGoesOn)
{
    db().execute(QStringLiteral("INSERT INTO fechamento_caixa (id_fechamento_caixa, data_hora_criado, data_abertura, id_dispositivo) "
                                "VALUES ('velho', '2026-02-01T08:00:00.000', '2026-02-01T08:00:00.000', 'disp-1'), "
                                "('novo', '2026-02-02T08:00:00.000', '2026-02-02T08:00:00.000', 'disp-1')"));
    // The latest session must be closed, otherwise abrirCaixa would refuse with "Já existe um
    // caixa aberto." and never get to the report.
    db().execute(QStringLiteral("UPDATE fechamento_caixa SET data_fechamento = '2026-02-02T18:00:00.000' WHERE id_fechamento_caixa = 'novo'"));
    const auto aberto = service->abrirCaixa(disp, 10, agora);
    ASSERT_EQ(relatados.size(), 1u);
    EXPECT_EQ(relatados[0].first, QStringLiteral("velho"));
    EXPECT_EQ(relatados[0].second, *aberto.base.id);
    EXPECT_TRUE(service->temCaixaAberto(disp));

    // A failing report is logged, never in the way.
    FechamentoCaixaService falho(std::make_shared<FechamentoCaixaRepositoryLocal>(), {suprimentos}, [this] { return agora; },
                                 [](const auto&, const auto&) { throw AppException(QStringLiteral("sem rede")); });
    // Sets up the same situation on disp-3, an open session followed by a closed one, so that the
    // throwing callback is reached.
    db().execute(QStringLiteral("INSERT INTO fechamento_caixa (id_fechamento_caixa, data_hora_criado, data_abertura, data_fechamento, "
                                "id_dispositivo) VALUES ('v2', '2026-02-01T08:00:00.000', '2026-02-01T08:00:00.000', NULL, 'disp-3'), "
                                "('n2', '2026-02-02T08:00:00.000', '2026-02-02T08:00:00.000', '2026-02-02T09:00:00.000', 'disp-3')"));
    EXPECT_NO_THROW(falho.abrirCaixa(QStringLiteral("disp-3"), 0, agora));
}

TEST_F(FechamentoCaixaServiceTest, TheStaleOpenSessionEventCarriesTheOpenRegistersTotal)
{
    // Created before the opening, so that the event sent during it is recorded.
    test_support::ColetaGravada coleta;
    // An empty callback makes the service use its own reporting, which is what this test looks at.
    // The fixture's service would put the pair in relatados instead.
    FechamentoCaixaService real(std::make_shared<FechamentoCaixaRepositoryLocal>(), {suprimentos}, [this] { return agora; }, {});
    db().execute(QStringLiteral("INSERT INTO fechamento_caixa (id_fechamento_caixa, data_hora_criado, data_abertura, id_dispositivo) "
                                "VALUES ('velho', '2026-02-01T08:00:00.000', '2026-02-01T08:00:00.000', 'disp-9'), "
                                "('novo', '2026-02-02T08:00:00.000', '2026-02-02T08:00:00.000', 'disp-9')"));
    db().execute(QStringLiteral("UPDATE fechamento_caixa SET data_fechamento = '2026-02-02T18:00:00.000' WHERE id_fechamento_caixa = 'novo'"));
    const auto aberto = real.abrirCaixa(QStringLiteral("disp-9"), 10, agora);
    const auto recebidos = coleta.recebidos();
    ASSERT_EQ(recebidos.size(), 1u);
    const auto& corpo = recebidos[0].corpo;
    EXPECT_EQ(corpo["evento"], "Fechamento de Caixa");
    EXPECT_EQ(corpo["erro"], "Já existe um caixa aberto para este dispositivo.");
    EXPECT_EQ(corpo["notificar"], false);
    // Keys are compared as a sequence, so adding, renaming or moving one fails the test, not just
    // losing one.
    std::vector<std::string> chaves;
    for (auto it = corpo["detalhe"].begin(); it != corpo["detalhe"].end(); ++it) chaves.push_back(it.key());
    EXPECT_EQ(chaves, (std::vector<std::string>{"nome", "baseCentralizadaAtivada", "ambienteServidor", "usuario", "funcaoUsuario",
                                                "idFechamentoCaixa", "dataAbertura", "dataFechamento", "valorTotal", "idCaixaAberto",
                                                "dataAberturaCaixaAberto"}));
    // The main fields describe the session just opened, while idCaixaAberto and
    // dataAberturaCaixaAberto describe the older one found open.
    EXPECT_EQ(corpo["detalhe"]["idFechamentoCaixa"], aberto.base.id->toStdString());
    EXPECT_TRUE(corpo["detalhe"]["dataFechamento"].is_null());
    // The opening deposit of 10 is not part of this figure, in line with the open totals, which
    // cover sales alone.
    EXPECT_EQ(corpo["detalhe"]["valorTotal"], 0.0);  // the open register holds no payment
    EXPECT_EQ(corpo["detalhe"]["idCaixaAberto"], "velho");
    EXPECT_EQ(corpo["detalhe"]["dataAberturaCaixaAberto"], "2026-02-01T08:00:00.000");
}

}  // namespace
