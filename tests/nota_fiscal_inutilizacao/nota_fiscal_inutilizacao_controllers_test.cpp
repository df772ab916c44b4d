/*
 * Drives two controllers of the number-void feature with neither database nor network: the form
 * that registers a void, and the search for unused numbers. Fakes stand in for the service and the
 * settings; the service fake records what reaches it, so a test can tell a request stopped by a
 * check from one that was sent. Each controller call is a coroutine, run to its end by a helper
 * that turns the outcome into text, where an empty string means success.
 */
#include <gtest/gtest.h>

#include "component_test.h"
#include "modules/administrativo/nfe_config/nfe_config_service.h"
#include "modules/nota_fiscal_inutilizacao/controllers/nota_fiscal_inutilizacao_cadastro_controller.h"
#include "modules/nota_fiscal_inutilizacao/controllers/nota_fiscal_inutilizacao_numeracoes_nao_utilizadas_controller.h"
#include "modules/nota_fiscal_inutilizacao/nota_fiscal_inutilizacao_service.h"

namespace {

// Counts sends and keeps the arguments of each search, so the tests can check what was asked and
// not just what came back.
struct ServicoInutilizacaoFalso : INotaFiscalInutilizacaoService {
    int envios = 0;
    std::vector<std::tuple<EnumModelo, int, int, int>> buscas;
    NotaFiscalInutilizacaoDto inutilizar(NotaFiscalInutilizacaoDto r) override
    {
        ++envios;
        return r;
    }
    std::vector<int> numeracoesNaoUtilizadas(EnumModelo m, int s, int i, int f) override
    {
        buscas.emplace_back(m, s, i, f);
        // Echoes the lower bound, which lets the result list show which search filled it.
        return {i};
    }
    std::vector<NotaFiscalSerieDto> getSeriesComNotasEmitidas() override
    {
        // An NF-e row sits between two NFC-e rows, so filtering by model has to drop the middle
        // one and keep the order of the others.
        return {{EnumModelo::NFCe, 2, 10, 100, 140}, {EnumModelo::NFe, 1, 3, 1, 3}, {EnumModelo::NFCe, 4, 1, 7, 7}};
    }
    std::vector<NotaFiscalInutilizacaoDto> getAll() override { return {}; }
    NotaFiscalInutilizacaoDto saveOrUpdate(NotaFiscalInutilizacaoDto r) override { return r; }
};

struct ConfigNfeFalsa : INfeConfigService {
    std::optional<NfeConfigDto> config;
    std::optional<NfeConfigDto> getFirst() override { return config; }
};

template <typename T>
QString falhaDe(QCoro::Task<T> task)
{
    auto o = startTask(std::move(task));
    waitUntil([&] { return o->done; });
    // No error means success, given as a null string, which Qt compares equal to an empty one.
    if (!o->error) return QString();
    try {
        std::rethrow_exception(o->error);
    } catch (const AppException& e) {
        // An exception of another type is not caught here and ends the test as a failure.
        return e.message();
    }
}

}  // namespace

// The form's own checks, in order, stop the void before anything is sent.
TEST(InutilizacaoCadastroControllerTest, ChecagensAntesDoEnvio)
{
    auto servico = std::make_shared<ServicoInutilizacaoFalso>();
    auto config = std::make_shared<ConfigNfeFalsa>();
    NotaFiscalInutilizacaoCadastroController c(servico, nullptr, config);
    EXPECT_EQ(falhaDe(c.load()), QString());
    EXPECT_EQ(c.notaInutilizada().serie.peek(), 0);  // no settings: series 0
    EXPECT_EQ(falhaDe(c.numeracaoNaoUtilizada()), QStringLiteral("NFC-e não configurada"));

    NotaFiscalInutilizacaoStore& s = c.notaInutilizada();
    struct Caso {
        std::optional<EnumModelo> modelo;
        int ini, fim;
        QString justificativa, esperado;
    };
    const QString ok = QStringLiteral("Falha no sistema de vendas");
    // Each row breaks one rule only: no model, then 5 above 4, then 14 characters where 15 are
    // needed.
    for (const Caso& k : std::vector<Caso>{
             {std::nullopt, 1, 1, ok, QStringLiteral("É necessário selecionar um modelo.")},
             {EnumModelo::NFCe, 5, 4, ok, QStringLiteral("A numeração inicial deve ser menor ou igual a numeração final.")},
             {EnumModelo::NFCe, 4, 4, QStringLiteral("12345678901234"), QStringLiteral("A justificativa deve conter no mínimo 15 caracteres.")},
         }) {
        s.setModelo(k.modelo);
        s.setNumeracaoInicial(k.ini);
        s.setNumeracaoFinal(k.fim);
        s.setJustificativa(k.justificativa);
        EXPECT_EQ(falhaDe(c.save()), k.esperado);
        // A refused save must lower the loading flag again on its way out.
        EXPECT_FALSE(c.isLoading.peek());
    }
    EXPECT_EQ(servico->envios, 0);
    // Exactly 15 characters, the smallest accepted length. The model and the range 4 to 4 are left
    // over from the last case, so the send count goes from 0 to 1.
    s.setJustificativa(QStringLiteral("123456789012345"));
    EXPECT_EQ(falhaDe(c.save()), QString());
    EXPECT_EQ(servico->envios, 1);
}

// The series of the chosen model only; the bounds follow the switch; a model without notes
// cannot be searched.
TEST(InutilizacaoNumeracoesControllerTest, SeriesELimites)
{
    auto servico = std::make_shared<ServicoInutilizacaoFalso>();
    NotaFiscalInutilizacaoNumeracoesNaoUtilizadasController c(servico);
    EXPECT_EQ(falhaDe(c.carregarSeries()), QStringLiteral("Modelo não selecionado."));
    EXPECT_FALSE(c.loading.peek());
    // With no series loaded there is nothing to take bounds from, so the search refuses before it
    // calls the service.
    EXPECT_EQ(falhaDe(c.filtrar()), QStringLiteral("Nenhuma nota emitida."));

    c.setModelo(EnumModelo::NFCe);
    EXPECT_EQ(falhaDe(c.carregarSeries()), QString());
    ASSERT_EQ(c.seriesUtilizadas.size(), 2u);
    EXPECT_EQ(c.seriesUtilizadas.items()[1].serie, 4);
    // No series was picked by the test: the search uses series 2, the first one loaded.
    EXPECT_EQ(falhaDe(c.filtrar()), QString());
    // With the switch off the lower bound drops from 100, the first issued note, to 1; the upper
    // bound stays at 140.
    c.setConsiderarNotasEmitidas(false);
    EXPECT_EQ(falhaDe(c.filtrar()), QString());
    ASSERT_EQ(servico->buscas.size(), 2u);
    EXPECT_EQ(servico->buscas[0], std::make_tuple(EnumModelo::NFCe, 2, 100, 140));
    EXPECT_EQ(servico->buscas[1], std::make_tuple(EnumModelo::NFCe, 2, 1, 140));
    // The first search gave 100 and the second 1, so a new search replaces the old result and does
    // not add to it.
    EXPECT_EQ(c.numeracoes.items(), std::vector<int>{1});
    EXPECT_FALSE(c.filtrando.peek());
}
