/*
 * Tests five independent helpers: EAN-13 codes and the tab numbers in them, the product text
 * filter, the drawing of unused numbers, the operator permission checks, and the guard that drops
 * actions started too soon after another. Most are plain calls checked against tables of input and
 * expected result. The permission checks get their data through callables, so the tests can count
 * loads or make one fail. The guard keeps state for the whole process, so its fixture puts in a
 * clock the test moves by hand and takes it out afterwards.
 */
#include "shared/exceptions/shared_exceptions.h"
#include "modules/operador/utils/permissoes_operador_utils.h"
#include "modules/produto/utils/filter_produto_by_text.h"
#include "shared/utils/barcode_utils.h"
#include "shared/utils/number_generate.h"
#include "shared/utils/perform_action.h"

#include <set>
#include <stdexcept>

#include <gtest/gtest.h>

#include "qt_printers.h"
#include "task_helpers.h"

using namespace std::chrono_literals;

namespace {

TEST(BarcodeUtils, EAN13ValidationAndTabNumbers)
{
    // A valid code starting with 2 or 3 loses that digit, its zeros and the check digit:
    // 2000000000077 becomes 7. Other valid codes lose just their leading zeros, with one kept when
    // nothing else is left. An invalid code comes back as it was, as 2000000012345 does, whose
    // check digit would have to be 6.
    struct {
        const char* codigo;
        bool valido;
        const char* semPrefixo;
    } const cases[] = {
        {"7891000315507", true, "7891000315507"},
        {"0000000000000", true, "0"},
        {"2000000000077", true, "7"},
        {"3000000000076", true, "7"},
        {"2000000012345", false, "2000000012345"},
        {"0012345678905", true, "12345678905"},  // no tab prefix: the check digit stays
        {"7891000315508", false, "7891000315508"},
        {"789100031550", false, "789100031550"},
        {"78910003155070", false, "78910003155070"},
        {"789100031550A", false, "789100031550A"},
        {"7891000 15507", false, "7891000 15507"},
        {"", false, ""},
    };
    for (const auto& c : cases) {
        const QString codigo = QString::fromLatin1(c.codigo);
        EXPECT_EQ(BarcodeUtils::isValidEAN13(codigo), c.valido) << c.codigo;
        EXPECT_EQ(BarcodeUtils::converterEAN13ToNumeroComanda(codigo, false), QString::fromLatin1(c.semPrefixo)) << c.codigo;
        // The '#' is added whether or not the code is valid, so even an empty code gives "#".
        EXPECT_EQ(BarcodeUtils::converterEAN13ToNumeroComanda(codigo, true), u'#' + QString::fromLatin1(c.semPrefixo))
            << c.codigo;
    }
    // The sum is 3 + 5 + 3 × 7 = 29, so the check digit 1 is right. Without it and the prefix, 57
    // remains.
    EXPECT_EQ(BarcodeUtils::converterEAN13ToNumeroComanda(QStringLiteral("3000000000571"), true), QStringLiteral("#57"));
}

ProdutoDto produto(const QString& descricao, QStringList codigos = {})
{
    ProdutoDto p;
    p.descricao = descricao;
    for (const auto& c : codigos) p.codigosBarras.append(ProdCodBarrasDto{c});
    return p;
}

QStringList descricoes(const QList<ProdutoDto>& produtos)
{
    QStringList out;
    // A product without description gets a visible mark, so it cannot pass for one with an empty
    // text if the filter lets it through.
    for (const auto& p : produtos) out << p.descricao.value_or(QStringLiteral("<none>"));
    return out;
}

TEST(FilterProdutoByText, WordsAccentsCaseAndBarcodes)
{
    const QList<ProdutoDto> produtos{
        produto(QStringLiteral("Pão de queijo com café"), {QStringLiteral("789")}),
        produto(QStringLiteral("Café"), {QStringLiteral("111"), QStringLiteral("222")}),
        produto(QStringLiteral("Cafe")),
        produto(QStringLiteral("cafézinho"), {QStringLiteral("222")}),
        produto(QStringLiteral("Refrigerante 2L"), {QStringLiteral("cafe")}),
    };
    auto comSemDescricao = produtos;
    // No description and no barcodes: the filter has to pass over it without failing.
    comSemDescricao.append(ProdutoDto{});
    comSemDescricao.append(produto(QStringLiteral("AÇAÍ NA TIGELA")));
    comSemDescricao.append(produto(QStringLiteral("Phở bò")));
    comSemDescricao.append(produto(QStringLiteral("Cafe\u0301 gelado")));

    // A text equal to the barcode of exactly one product gives that product alone. Otherwise the
    // words must all occur in the description, in any order and also inside a longer word: "cafe
    // zinho" finds "cafézinho". Results keep the order of the input list.
    struct {
        const char* texto;
        QStringList esperado;
    } const cases[] = {
        {"", {}},
        {"cafe pao", {"Pão de queijo com café"}},
        {"pao cafe", {"Pão de queijo com café"}},
        {"CAFÉ", {"Pão de queijo com café", "Café", "Cafe", "cafézinho", "Cafe\u0301 gelado"}},
        {"  cafe   zinho ", {"cafézinho"}},
        {"789", {"Pão de queijo com café"}},          // barcode, though not in the description
        {"111", {"Café"}},
        {"222", {}},                                  // two products share it: the words decide
        {"cafe", {"Refrigerante 2L"}},                // exactly one product has this barcode
        {"2l refri", {"Refrigerante 2L"}},
        {"cha", {}},
        {"acai", {"AÇAÍ NA TIGELA"}},
        {"pho bo", {"Phở bò"}},                       // outside Latin-1: the full Unicode path
        {"cafe gelado", {"Cafe\u0301 gelado"}},      // an accent typed as a combining mark
        {" ", {}},                                    // blanks are no words: nothing, like an empty text
        {"  \t ", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(descricoes(FilterProdutoByText::filter(QString::fromUtf8(c.texto), comSemDescricao)), c.esperado)
            << c.texto;
}

TEST(NumberGenerate, DrawsOutsideTheListOrGivesUp)
{
    // The arguments are the numbers taken, the size of the range and its first number. A range of
    // one leaves 1000 as the sole choice.
    EXPECT_EQ(numberGenerate({}, 1, 1000), 1000);
    std::set<qint64> seen;
    for (int i = 0; i < 200; ++i) {
        // The range is 1000 to 1004 and three of those are taken, which leaves 1002 and 1004. Over
        // 200 draws both should turn up, so a draw stuck on one of them is noticed by the count
        // below.
        const qint64 n = numberGenerate({1000, 1001, 1003}, 5, 1000);
        EXPECT_TRUE(n == 1002 || n == 1004) << n;
        seen.insert(n);
    }
    EXPECT_EQ(seen.size(), 2u);
    // Caught by hand because the message is checked too. The range 5 to 6 is fully taken.
    try {
        numberGenerate({5, 6}, 2, 5);
        FAIL() << "no number is left";
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Não foi possível gerar um número."));
    }
    // The size must lie between 1 and 2^32: zero and 2^32 + 1 are refused, while 2^32 itself is
    // accepted below, with a negative first number. The end of the range is not included.
    EXPECT_THROW(numberGenerate({}, 0, 0), std::out_of_range);
    EXPECT_THROW(numberGenerate({}, (qint64{1} << 32) + 1, 0), std::out_of_range);
    const qint64 wide = numberGenerate({}, qint64{1} << 32, -5);
    EXPECT_GE(wide, -5);
    EXPECT_LT(wide, (qint64{1} << 32) - 5);
}

using Check = void (*)(const PermissoesOperadorFonte&);

// True when the check throws E, false when it returns. Any other exception passes through and
// fails the test, so a refusal of the wrong kind is not taken for the right one.
template <typename E>
bool refuses(Check check, const PermissoesOperadorFonte& fonte)
{
    try {
        check(fonte);
    } catch (const E&) {
        return true;
    }
    return false;
}

TEST(PermissoesOperador, OnlyAFlaggedActionOfANonAdministratorIsRefused)
{
    struct Row {
        std::optional<PermissoesDto> permissoes;
        bool admin;
        bool cancelar, complemento, transferir;  // refused?
    };
    // A true flag forbids its action. The leading braces leave the record's first member at its
    // default.
    auto flags = [](bool a, bool b, bool c) { return PermissoesDto{{}, a, b, c}; };
    // Without a permission record nothing is refused, and an administrator is let through even
    // with the three flags set. The last three rows set one flag each, to show that a check reads
    // its own flag.
    const Row rows[] = {
        {std::nullopt, false, false, false, false},
        {flags(true, true, true), true, false, false, false},
        {flags(false, false, false), false, false, false, false},
        {flags(true, false, false), false, true, false, false},
        {flags(false, true, false), false, false, true, false},
        {flags(false, false, true), false, false, false, true},
    };
    for (const auto& r : rows) {
        int loads = 0;
        const PermissoesOperadorFonte fonte{[&] { ++loads; return r.permissoes; }, [&] { return r.admin; }};
        EXPECT_EQ(refuses<OperadorNaoPodeCancelarException>(verificaOperadorPodeCancelar, fonte), r.cancelar);
        EXPECT_EQ(refuses<OperadorNaoPodeCadastrarItemComplementoException>(verificaOperadorPodeCadastrarItemComplemento, fonte),
                  r.complemento);
        EXPECT_EQ(refuses<OperadorNaoPodeTransferirItensNoAtendimentoException>(
                      verificaOperadorPodeTransferirItensNoAtendimento, fonte),
                  r.transferir);
        // The administrator's row counts three loads as well, so the record is read even when the
        // answer does not depend on it.
        EXPECT_EQ(loads, 3);  // reloaded at every check
    }
    // The return type is spelled out because a body that just throws would be deduced as void. A
    // failed load must reach the caller as it is, neither read as "no restrictions" nor turned
    // into a refusal.
    const PermissoesOperadorFonte falha{[]() -> std::optional<PermissoesDto> { throw std::runtime_error("disk I/O error"); },
                                        [] { return false; }};
    EXPECT_THROW(verificaOperadorPodeCancelar(falha), std::runtime_error);
    EXPECT_EQ(OperadorNaoPodeCancelarException().message(), QStringLiteral("Usuário sem permissão para efetuar o cancelamento."));
}

class PerformActionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The clock captures this fixture while the guard outlives it, so TearDown must replace it
        // before the object is gone.
        PerformAction::setClock([this] { return now; });
    }
    void TearDown() override { PerformAction::setClock({}); }
    // Offers one action to the guard and returns its error, or null. A tap that is turned away
    // also gives null, so the counter is what tells whether the action ran. The task is finished
    // within the same expression, while the lambda holding the captured reference still exists.
    std::exception_ptr tap(int& runs)
    {
        return values_test::runToEnd(performAction([&]() -> QCoro::Task<void> {
            ++runs;
            co_return;
        }));
    }
    std::chrono::steady_clock::time_point now{std::chrono::hours(1)};
};

TEST_F(PerformActionTest, OneActionPer400MsFromItsStart)
{
    // The tap at 399 ms is dropped and the one at 400 ms runs, so dropped taps do not restart the
    // wait. After 400 the next allowed start is 800, which lets 900 through.
    struct {
        std::chrono::milliseconds at;
        bool runs;
    } const taps[] = {{0ms, true}, {100ms, false}, {399ms, false}, {400ms, true}, {500ms, false}, {900ms, true}, {1400ms, true}};
    const auto t0 = now;
    int runs = 0;
    int expected = 0;
    for (const auto& t : taps) {
        now = t0 + t.at;
        ASSERT_FALSE(tap(runs));
        expected += t.runs ? 1 : 0;
        EXPECT_EQ(runs, expected) << t.at.count();
    }
}

TEST_F(PerformActionTest, TheGuardIsProcessWideAndAnErrorReachesTheCaller)
{
    int dashboard = 0;
    const auto error = values_test::runToEnd(performAction([&]() -> QCoro::Task<void> {
        ++dashboard;
        throw std::runtime_error("rota inexistente");
        // Never reached, but it makes the lambda a coroutine. Without it the throw would happen in
        // the call itself, and not inside the task.
        co_return;
    }));
    EXPECT_EQ(values_test::messageOf(error), QStringLiteral("rota inexistente"));
    int pagamento = 0;
    // Now 200 ms after the failed action began, still inside its 400 ms. The second step reaches
    // exactly 400.
    now += 200ms;
    EXPECT_FALSE(tap(pagamento));  // another control, same guard
    EXPECT_EQ(pagamento, 0);
    now += 200ms;
    EXPECT_FALSE(tap(pagamento));  // free again after a failed action too
    EXPECT_EQ(pagamento, 1);
}

}  // namespace
