/*
 * Checks store-credit receivables from the sale that creates them to their settlement. The first
 * group generates one receivable per store-credit payment, saves them in a transaction, and tests
 * what counts as open, what can be undone and what may be selected. The second group needs no
 * database: it feeds settlement stores a receivable, a configuration and a replaceable clock, then
 * compares interest, fine and totals. The last test joins both sides by writing a settlement as a
 * row, reading it back through a joined query and checking that the receivable is no longer open.
 */
#include <gtest/gtest.h>

#include "caixa_fixture.h"
#include "modules/conta_pagar_receber/services/conta_pagar_receber_service.h"
#include "modules/conta_pagar_receber/stores/recebimento_pagamento_store.h"
#include "modules/administrativo/financeiro_config/services/financeiro_config_service.h"

namespace {

// Returns the message of an AppException, or an empty string when the action succeeds. Other
// exception types pass through and fail the test.
QString falhaDe(const std::function<void()>& acao)
{
    try {
        acao();
    } catch (const AppException& e) {
        return e.message();
    }
    return {};
}

class ContaPagarReceberTest : public CaixaDbTest {
protected:
    // Builds a sale paid with 20 in cash and two store-credit instalments. The March instalment is
    // listed before the February one on purpose, so that numbering by due date gives a different
    // order from the list.
    VendaDto dados(const QString& idVenda, int codigoDispositivo = 1)
    {
        VendaDto v;
        v.base.id = idVenda;
        v.base.dataHoraCriado = caixaHora("2026-01-05T10:00:00.000");  // stored (the fixture's row)
        v.cliente = VendaClienteDto{};
        v.cliente->idCliente = QStringLiteral("cli-1");
        v.codigoDispositivo = codigoDispositivo;
        v.codigoVenda = 57;
        auto pag = [](const char* id, EnumFormaPagamento forma, double valor, std::optional<QDateTime> vencimento) {
            VendaFormaPagamentoDto p;
            p.base.id = QString::fromLatin1(id);
            p.formaPagamento = forma;
            p.valor = valor;
            p.vencimento = vencimento;
            return p;
        };
        v.pagamento.formasPagamento = {pag("p-din", EnumFormaPagamento::dinheiro, 20, std::nullopt),
                                       pag("p-mar", EnumFormaPagamento::crediario, 30, caixaHora("2026-03-10T00:00:00.000")),
                                       pag("p-fev", EnumFormaPagamento::crediario, 40, caixaHora("2026-02-10T00:00:00.000"))};
        return v;
    }
    // The sale's road: prepared, sent, then written in one transaction. The new ones written.
    std::vector<ContaPagarReceberDto> salva(const VendaDto& v)
    {
        std::vector<ContaPagarReceberRemota> remotas = service.enviarContasReceberVenda(service.prepararContasReceberVenda(v));
        auto conn = SQFLiteHelper::getDb();
        Transaction txn(*conn);
        service.salvarContasReceberVenda(remotas, txn);
        txn.commit();
        std::vector<ContaPagarReceberDto> out;
        for (const auto& r : remotas)
            if (r.novo) out.push_back(r.record);
        return out;
    }
    // Inserts a bare settlement of 1 under another sale's id. The tests rely on its mere existence
    // to close the receivable: neither the amount nor the sale has to match.
    void liquida(const QString& idConta, const char* idRecebimento = "r1")
    {
        db().execute(QStringLiteral("INSERT INTO recebimento_pagamento (id_recebimento_pagamento, data_hora_criado, id_venda, "
                                    "id_conta_pagar_receber, valor, carencia, tipo_juros, juros_percentual, juros_reais, "
                                    "multa_percentual, multa_reais, valor_liquido, data_liquidacao, valor_liquidado) "
                                    "VALUES (?, '2026-04-01T00:00:00.000', 'v-outra', ?, 1, 0, 0, 0, 0, 0, 0, 1, "
                                    "'2026-04-01T00:00:00.000', 1)"),
                     {QString::fromLatin1(idRecebimento), idConta});
    }
    // Counts rows that are not marked deleted. Settled receivables are included, so this number
    // can be higher than what service.get returns.
    int vivas() { return db().scalar(QStringLiteral("SELECT COUNT(*) FROM conta_pagar_receber WHERE data_hora_deletado IS NULL")).toInt(); }
    ContaPagarReceberService service;
};

// The cash payment gives no receivable, so three payments produce two records. A document is built
// from the device code padded to three digits, the sale code, and the position over the total:
// device 1, sale 57, first of two gives 001.57-1/2.
TEST_F(ContaPagarReceberTest, OnePerStoreCreditPaymentNumberedByDueDate)
{
    const auto contas = service.gerarContasReceberVenda(dados(QStringLiteral("v1")));
    ASSERT_EQ(contas.size(), 2u);
    EXPECT_EQ(contas[0].idVendaFormaPagamento, QStringLiteral("p-fev"));
    EXPECT_EQ(contas[0].documento, QStringLiteral("001.57-1/2"));
    EXPECT_EQ(contas[1].documento, QStringLiteral("001.57-2/2"));
    EXPECT_EQ(contas[1].valor, 30);
    EXPECT_EQ(contas[0].tipoConta, EnumTipoConta::crediario);
    EXPECT_EQ(contas[0].positivaNegativa, true);
    EXPECT_EQ(contas[0].idCliente, QStringLiteral("cli-1"));
    EXPECT_TRUE(contas[0].base.id && contas[0].base.isNew());
    // Padding sets a minimum width only, so a four-digit device code is kept whole.
    EXPECT_EQ(service.gerarContasReceberVenda(dados(QStringLiteral("v1"), 1234))[1].documento, QStringLiteral("1234.57-2/2"));
    auto semCrediario = dados(QStringLiteral("v2"));
    // Keeps just the first payment, the cash one.
    semCrediario.pagamento.formasPagamento.resize(1);
    EXPECT_TRUE(service.gerarContasReceberVenda(semCrediario).empty());
}

// Follows one sale through its states: both instalments open, then each settled, then one
// settlement withdrawn, and finally the sale undone.
TEST_F(ContaPagarReceberTest, SavedWithTheSaleNeverTwiceAndUndoneWhileOpen)
{
    venda(QStringLiteral("v1"), 57);
    EXPECT_EQ(salva(dados(QStringLiteral("v1"))).size(), 2u);
    EXPECT_EQ(vivas(), 2);
    // Filters by client, and the result comes in due-date order, so index 0 is the February
    // instalment. The settlements below depend on that order.
    const auto abertas = service.get(QStringLiteral("cli-1"));
    ASSERT_EQ(abertas.size(), 2u);
    EXPECT_EQ(abertas[0].documento, QStringLiteral("001.57-1/2"));
    EXPECT_EQ(abertas[0].vencimento, caixaHora("2026-02-10T00:00:00.000"));
    // Saved again: the payments have their receivables.
    EXPECT_TRUE(salva(dados(QStringLiteral("v1"))).empty());

    // One settled: it is no longer open; with both settled a new save still adds nothing.
    liquida(*abertas[0].base.id);
    EXPECT_EQ(service.get(std::nullopt, QStringLiteral("v1")).size(), 1u);
    liquida(*abertas[1].base.id, "r2");
    EXPECT_TRUE(service.get(std::nullopt, QStringLiteral("v1")).empty());
    // A settled receivable still occupies its payment. If only open ones were looked up, this save
    // would create both again.
    EXPECT_TRUE(salva(dados(QStringLiteral("v1"))).empty());
    EXPECT_EQ(vivas(), 2);

    // Deleting the sale takes the open receivables only.
    db().execute(QStringLiteral("UPDATE recebimento_pagamento SET data_hora_deletado = '2026-04-02T00:00:00.000' WHERE id_recebimento_pagamento = 'r2'"));
    {
        auto conn = SQFLiteHelper::getDb();
        Transaction txn(*conn);
        service.desfazerContasPagarReceberVenda(QStringLiteral("v1"), txn);
        txn.commit();
    }
    EXPECT_EQ(vivas(), 1);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT id_venda_forma_pagamento FROM conta_pagar_receber WHERE data_hora_deletado IS NULL")).toString(),
              QStringLiteral("p-fev"));

    // A second live receivable of one payment breaks the unique index.
    ContaPagarReceberDto dup = service.gerarContasReceberVenda(dados(QStringLiteral("v1")))[0];
    EXPECT_TRUE(falhaDe([&] { service.saveOrUpdate(dup); }).startsWith(QStringLiteral("Já existe um dado cadastrado")));

    std::static_pointer_cast<ContaPagarReceberRepositoryLocal>(service.repository)->deleteAllByVendas();
    // Counts without the deletion filter, so the rows must really be gone and not just marked.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM conta_pagar_receber")).toInt(), 0);
}

// The instalment with value zero is due in March and so comes after a valid one of 40. A count of
// zero shows that the valid one was not left behind.
TEST_F(ContaPagarReceberTest, InvalidReceivableRollsBackTheSaleTransaction)
{
    venda(QStringLiteral("v1"), 57);
    auto zero = dados(QStringLiteral("v1"));
    zero.pagamento.formasPagamento[1].valor = 0;
    EXPECT_EQ(falhaDe([&] { salva(zero); }), QStringLiteral("O valor da conta deve ser maior que zero"));
    EXPECT_EQ(vivas(), 0);

    ContaPagarReceberDto semSinal = service.gerarContasReceberVenda(dados(QStringLiteral("v1")))[0];
    // The sign has three states: true, false and unset. Unset is rejected on saving instead of
    // being read as false.
    semSinal.positivaNegativa.reset();
    EXPECT_EQ(falhaDe([&] { service.saveOrUpdate(semSinal); }), QStringLiteral("Sinal da conta não informado"));
}

// Sales made by the fixture count as finished, so each case changes only the columns it needs. The
// two delivery sales differ in delivery_status alone: 5 is refused and 6 is accepted.
TEST_F(ContaPagarReceberTest, SelectionRefusesUnfinishedSalesAndDeliveries)
{
    venda(QStringLiteral("fim"), 1);
    venda(QStringLiteral("aberta"), 2);
    db().execute(QStringLiteral("UPDATE venda SET data_hora_finalizada = NULL WHERE id_venda = 'aberta'"));
    venda(QStringLiteral("dlv"), 3);
    db().execute(QStringLiteral("UPDATE venda SET tipo_venda = 2, delivery_status = 5 WHERE id_venda = 'dlv'"));
    venda(QStringLiteral("dlv-ok"), 4);
    db().execute(QStringLiteral("UPDATE venda SET tipo_venda = 2, delivery_status = 6 WHERE id_venda = 'dlv-ok'"));
    auto conta = [](const char* venda, const char* doc) {
        ContaPagarReceberDto c;
        if (venda) c.idVenda = QString::fromLatin1(venda);
        c.documento = QString::fromLatin1(doc);
        return c;
    };
    // A receivable without a sale passes, since there is no sale to check.
    EXPECT_EQ(falhaDe([&] { service.validarContasPagarReceberSelecionadas({conta(nullptr, "x"), conta("fim", "a"), conta("dlv-ok", "b")}); }),
              QString());
    EXPECT_EQ(falhaDe([&] { service.validarContasPagarReceberSelecionadas({conta("fim", "a"), conta("aberta", "001.2-1/1")}); }),
              QStringLiteral("Não é possível selecionar um recebimento de uma negociação não finalizada.\nRecebimento: 001.2-1/1."));
    // Two entries are invalid here, but the message names just one, the delivery that stands first
    // in the list.
    EXPECT_EQ(falhaDe([&] { service.validarContasPagarReceberSelecionadas({conta("dlv", "001.3-1/2"), conta("aberta", "z")}); }),
              QStringLiteral("Não é possível selecionar um recebimento de um delivery não finalizado.\nRecebimento: 001.3-1/2."));
}

// The settlement arithmetic, with a clock of its own.
struct CasoLiquidacao {
    const char* nome;
    double valor;
    const char* vencimento;  // null: none
    int carencia;
    EnumTipoJuros tipo;
    double juros;
    double multa;
    const char* liquidacao;
    double jurosEsperado;
    double multaEsperada;
};

// Each store is built with a clock fixed at the settlement moment, which novo takes as the
// settlement date.
TEST(RecebimentoPagamentoStoreTest, InterestAndFineAfterGrace)
{
    using J = EnumTipoJuros;
    // Simple interest is value × rate × days / 30, so 45 days at 1% on 10 gives 0.15. Compound
    // interest over 60 days gives 100 × (1.02² − 1) = 4.04. Grace is counted in calendar days:
    // with 5 days from 10 March, the 15th is still free even after midnight. On the 16th interest
    // runs from the due date, not from the end of grace: 100 × 2% × 6 / 30 = 0.40. The fine is
    // charged once, whatever the delay. Half a cent rounds up, from 0.125 to 0.13.
    const CasoLiquidacao casos[] = {
        {"30 dias simples", 100, "2024-03-10T00:00:00.000", 0, J::simples, 2, 2, "2024-04-09T10:00:00.000", 2.00, 2.00},
        {"60 dias composto", 100, "2024-03-10T00:00:00.000", 0, J::composto, 2, 2, "2024-05-09T10:00:00.000", 4.04, 2.00},
        {"no dia do vencimento", 100, "2024-03-10T00:00:00.000", 0, J::simples, 2, 2, "2024-03-10T09:00:00.000", 0, 0},
        {"antes do vencimento", 100, "2024-03-10T00:00:00.000", 0, J::simples, 2, 2, "2024-03-09T10:00:00.000", 0, 0},
        {"ultimo dia de carencia", 100, "2024-03-10T00:00:00.000", 5, J::simples, 2, 2, "2024-03-15T00:00:01.000", 0, 0},
        {"depois da carencia", 100, "2024-03-10T00:00:00.000", 5, J::simples, 2, 2, "2024-03-16T00:00:01.000", 0.40, 2.00},
        {"45 dias", 10, "2024-03-10T00:00:00.000", 0, J::simples, 1, 0, "2024-04-24T10:00:00.000", 0.15, 0},
        {"meio centavo", 12.5, "2024-03-10T00:00:00.000", 0, J::simples, 1, 0, "2024-04-09T10:00:00.000", 0.13, 0},
        {"sem vencimento, hoje", 100, nullptr, 0, J::simples, 2, 2, "2024-06-01T10:00:00.000", 0, 0},
    };
    for (const auto& c : casos) {
        const QDateTime agora = caixaHora("2024-06-01T12:00:00.000");
        ContaPagarReceberDto conta;
        conta.valor = c.valor;
        // Left unset when the case has no due date; interest and fine are then zero.
        if (c.vencimento) conta.vencimento = caixaHora(c.vencimento);
        FinanceiroConfigDto cfg;
        cfg.carencia = c.carencia;
        cfg.tipoJuros = c.tipo;
        cfg.jurosPercentual = c.juros;
        cfg.multaPercentual = c.multa;
        const QDateTime liq = caixaHora(c.liquidacao);
        auto s = RecebimentoPagamentoStoreFactory::novo(conta, cfg, [liq] { return liq; });
        // The case name is printed on failure, since all cases share these assertions.
        EXPECT_EQ(s->dataLiquidacao, liq) << c.nome;
        EXPECT_DOUBLE_EQ(s->jurosReais(), c.jurosEsperado) << c.nome;
        EXPECT_DOUBLE_EQ(s->multaReais(), c.multaEsperada) << c.nome;
        EXPECT_DOUBLE_EQ(s->valorLiquido(), c.valor + c.jurosEsperado + c.multaEsperada) << c.nome;
        // A store made by novo already has a settlement date, so nothing of it remains active.
        EXPECT_EQ(s->valorAtivo(), 0) << c.nome;
        (void)agora;
    }
}

// Follows one receivable of 100 as time passes, then settles it and rebuilds the settlement from
// its record.
TEST(RecebimentoPagamentoStoreTest, OverdueOpenAndRefinancedAmounts)
{
    QDateTime agora = caixaHora("2024-03-10T09:00:00.000");
    ContaPagarReceberDto conta;
    conta.base.id = QStringLiteral("c1");
    conta.base.dataHoraCriado = caixaHora("2024-02-10T08:00:00.000");
    conta.valor = 100;
    conta.vencimento = caixaHora("2024-03-10T00:00:00.000");
    FinanceiroConfigDto cfg;
    cfg.jurosPercentual = 2;
    cfg.multaPercentual = 2;
    // Captures agora by reference, so assigning a new time moves the clock of every store already
    // built with it.
    auto relogio = [&agora] { return agora; };

    auto aberta = RecebimentoPagamentoStoreFactory::contaPagarReceber(conta, cfg, std::nullopt, std::nullopt, relogio);
    EXPECT_FALSE(aberta->isLiquidado());
    // Due at midnight and checked at 09:00 the same day: the due day itself is not overdue.
    EXPECT_FALSE(aberta->isVencida());
    EXPECT_EQ(aberta->valorAtivo(), 100);
    EXPECT_EQ(aberta->valorReparcelado(), 0);
    EXPECT_EQ(aberta->dataEmissao(), conta.base.dataHoraCriado);
    EXPECT_EQ(aberta->base.id, QStringLiteral("c1"));
    agora = caixaHora("2024-04-09T10:00:00.000");
    EXPECT_TRUE(aberta->isVencida());
    // 30 days late: 100 plus 2 of interest plus 2 of fine. At exactly 30 days simple and compound
    // interest give the same amount.
    EXPECT_DOUBLE_EQ(aberta->valorAtivo(), 104);
    cfg.carencia = 2;
    auto comCarencia = RecebimentoPagamentoStoreFactory::contaPagarReceber(conta, cfg, std::nullopt, std::nullopt, relogio);
    // With two days of grace after the 10th, the whole of the 12th is still in time, and the
    // receivable becomes overdue as the 13th begins.
    agora = caixaHora("2024-03-12T23:00:00.000");
    EXPECT_FALSE(comCarencia->isVencida());
    agora = caixaHora("2024-03-13T00:00:00.000");
    EXPECT_TRUE(comCarencia->isVencida());
    conta.vencimento.reset();
    EXPECT_FALSE(RecebimentoPagamentoStoreFactory::contaPagarReceber(conta, cfg, std::nullopt, std::nullopt, relogio)->isVencida());

    // Half paid in cash, half on new store credit.
    conta.vencimento = caixaHora("2024-03-10T00:00:00.000");
    cfg.carencia = 0;
    agora = caixaHora("2024-04-09T10:00:00.000");
    auto paga = RecebimentoPagamentoStoreFactory::novo(conta, cfg, relogio);
    // The net amount is 104, so paying 52 leaves 104 − 52 = 52 as the part put on new credit.
    paga->valorLiquidado = 52;
    EXPECT_DOUBLE_EQ(paga->valorReparcelado(), 52);
    paga->setSelecionado(true);
    EXPECT_TRUE(paga->selecionado.peek());
    // No value counts as not selected.
    paga->setSelecionado(std::nullopt);
    EXPECT_FALSE(paga->selecionado.peek());

    // The record keeps the amounts; the report form takes the settlement's rates.
    const RecebimentoPagamentoDto dto = paga->toDto();
    EXPECT_DOUBLE_EQ(dto.valorLiquido, 104);
    EXPECT_DOUBLE_EQ(dto.jurosReais, 2);
    // Raises the configured rate after the settlement. If the report used it, 30 days at 10% would
    // give 112 in place of 104.
    cfg.jurosPercentual = 10;
    auto relatorio = RecebimentoPagamentoStoreFactory::contaPagarReceber(conta, cfg, dto, std::nullopt, relogio);
    EXPECT_TRUE(relatorio->isLiquidado());
    EXPECT_DOUBLE_EQ(relatorio->valorLiquido(), 104);
    EXPECT_DOUBLE_EQ(relatorio->valorReparcelado(), 52);
    auto deNovo = RecebimentoPagamentoStoreFactory::fromDto(dto, relogio);
    EXPECT_DOUBLE_EQ(deNovo->valorLiquido(), 104);
    EXPECT_EQ(deNovo->base.id, dto.base.id);

    // Without an interest type the compound rule applies.
    deNovo->tipoJuros.reset();
    // 60 days are needed to tell the rules apart: compound interest gives 4.04, simple interest
    // would give 4.00.
    deNovo->dataLiquidacao = caixaHora("2024-05-09T10:00:00.000");
    EXPECT_DOUBLE_EQ(deNovo->jurosReais(), 4.04);
}

class RecebimentoPagamentoRowTest : public CaixaDbTest {};

// Takes a settlement through the whole row cycle: store to record, record to column map, insert,
// joined select, and back to a record.
TEST_F(RecebimentoPagamentoRowTest, RowOfTheSaleQueryRebuildsSettlementAndInstalment)
{
    FinanceiroConfigDto cfg = FinanceiroConfigService().get();
    EXPECT_EQ(cfg.tipoJuros, EnumTipoJuros::simples);
    EXPECT_EQ(cfg.carencia, 0);
    // The configuration is read again through a new service object afterwards, so the changed
    // values must come from the table.
    db().execute(QStringLiteral("UPDATE financeiro_config SET tipo_juros = 1, juros_percentual = 2, multa_percentual = 2, carencia = 3"));
    cfg = FinanceiroConfigService().get();
    EXPECT_EQ(cfg.tipoJuros, EnumTipoJuros::composto);
    EXPECT_EQ(cfg.carencia, 3);

    ContaPagarReceberService contas;
    ContaPagarReceberDto conta;
    conta.tipoConta = EnumTipoConta::crediario;
    conta.positivaNegativa = true;
    conta.valor = 100;
    conta.vencimento = caixaHora("2024-03-10T00:00:00.000");
    conta.documento = QStringLiteral("001.1-1/1");
    // Saved before the settlement is built, because the join further down finds the receivable by
    // its id.
    contas.saveOrUpdate(conta);

    const QDateTime liq = caixaHora("2024-05-09T10:00:00.000");
    auto store = RecebimentoPagamentoStoreFactory::novo(conta, cfg, [liq] { return liq; });
    store->idVenda = QStringLiteral("v9");
    RecebimentoPagamentoDto dto = store->toDto();
    // Fills the id and the other initial fields, which the insert and the later comparison of ids
    // depend on.
    dto.base.generateInitialFields();
    QStringList cols, marks;
    QVariantList vals;
    // Columns, marks and values grow in the same pass, so each value is bound to its own column.
    for (const auto& [c, v] : RecebimentoPagamentoRow::toMap(dto)) {
        cols << c;
        marks << QStringLiteral("?");
        vals << v;
    }
    db().execute(QStringLiteral("INSERT INTO recebimento_pagamento (%1) VALUES (%2)").arg(cols.join(','), marks.join(',')), vals);

    // Both tables have columns such as valor and data_hora_criado, so each gets its table name as
    // a prefix, and fromMap reads them by these aliases. The three ids stay without one; the
    // receivable's id is taken from the settlement's side.
    QStringList sel{QStringLiteral("r.id_recebimento_pagamento"), QStringLiteral("r.id_venda"), QStringLiteral("r.id_conta_pagar_receber")};
    for (const char* c : {"data_hora_criado", "data_hora_deletado", "data_hora_ultima_alteracao", "valor", "carencia", "tipo_juros",
                          "juros_percentual", "juros_reais", "multa_percentual", "multa_reais", "valor_liquido", "data_liquidacao",
                          "valor_liquidado"})
        sel << QStringLiteral("r.%1 AS recebimento_pagamento_%1").arg(QString::fromLatin1(c));
    for (const char* c : {"data_hora_criado", "data_hora_deletado", "data_hora_ultima_alteracao", "tipo_conta", "id_cliente", "id_venda",
                          "id_venda_forma_pagamento", "positiva_negativa", "valor", "vencimento", "documento"})
        sel << QStringLiteral("c.%1 AS conta_pagar_receber_%1").arg(QString::fromLatin1(c));
    const auto rows = db().query(QStringLiteral("SELECT %1 FROM recebimento_pagamento r JOIN conta_pagar_receber c "
                                                "USING (id_conta_pagar_receber)")
                                     .arg(sel.join(QStringLiteral(", "))));
    ASSERT_EQ(rows.size(), 1u);
    const RecebimentoPagamentoDto lido = RecebimentoPagamentoRow::fromMap(rows.front());
    EXPECT_EQ(lido.base.id, dto.base.id);
    EXPECT_EQ(lido.idVenda, QStringLiteral("v9"));
    EXPECT_EQ(lido.tipoJuros, EnumTipoJuros::composto);
    EXPECT_EQ(lido.carencia, 3);
    EXPECT_EQ(lido.dataLiquidacao, liq);
    EXPECT_DOUBLE_EQ(lido.multaReais, 2);
    // 60 days late is well past the 3 days of grace, so compound interest applies in full: 100 ×
    // (1.02² − 1) = 4.04.
    EXPECT_DOUBLE_EQ(lido.jurosReais, 4.04);
    EXPECT_EQ(lido.contaPagarReceber.base.id, conta.base.id);
    EXPECT_EQ(lido.contaPagarReceber.documento, QStringLiteral("001.1-1/1"));
    EXPECT_EQ(lido.contaPagarReceber.vencimento, conta.vencimento);
    EXPECT_EQ(lido.contaPagarReceber.positivaNegativa, true);
    EXPECT_EQ(lido.contaPagarReceber.tipoConta, EnumTipoConta::crediario);
    // No clock is passed, yet the total is stable because the settlement date comes from the
    // record: 100 + 4.04 + 2 = 106.04.
    EXPECT_DOUBLE_EQ(RecebimentoPagamentoStoreFactory::fromDto(lido)->valorLiquido(), 106.04);

    // The settlement takes the instalment out of the open ones.
    EXPECT_TRUE(contas.get().empty());

    // A settlement without a type cannot be stored.
    dto.base.id = QStringLiteral("outro");
    dto.tipoJuros.reset();
    vals.clear();
    // Reuses cols and marks from the first insert, so toMap has to give the same columns in the
    // same order even when the interest type is unset.
    for (const auto& [c, v] : RecebimentoPagamentoRow::toMap(dto)) vals << v;
    EXPECT_THROW(db().execute(QStringLiteral("INSERT INTO recebimento_pagamento (%1) VALUES (%2)").arg(cols.join(','), marks.join(',')), vals),
                 SqliteException);
}

}  // namespace
