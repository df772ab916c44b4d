// One fetch of 100 new online-catalogue delivery orders (one item of two with an add-on, cash on
// delivery, a customer not registered) through the intake service, beside bare libcurl asking
// the same answer, each order's JSON parsed, and a sale, item, add-on and payment written as
// prepared inserts, one transaction per order, with the pointer's write after each.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include "../raw_statement.h"
#include "fake_catalogo_online.h"
#include "modules/administrativo/catalogo_online/repositories/configuracao_catalogo_repository_local.h"
#include "modules/administrativo/catalogo_online/services/configuracao_catalogo_service.h"
#include "modules/cidade/cidade_repository_local.h"
#include "modules/conta_pagar_receber/services/conta_pagar_receber_service.h"
#include "modules/integracoes/delivery/services/entrada_pedido_delivery.h"
#include "modules/integracoes/delivery/submodules/catalogo_online/services/pedido_catalogo_online_service.h"
#include "modules/integracoes/delivery/submodules/integracoes_pedido_error/repositories/integracoes_pedido_error_repository_local.h"
#include "modules/pdv/submodules/venda/repositories/venda_repository_local.h"
#include "modules/pdv/submodules/venda/services/venda_service.h"
#include "modules/produto/repositories/produto_repository_local.h"
#include "shared/repositories/base_centralizada_context.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/utils/instalacao_settings.h"

namespace {

using ojson = nlohmann::ordered_json;
constexpr int kPedidos = 100;

struct Cenario {
    QTemporaryDir dir;
    test_support::FakeCatalogoOnline catalogo;
    std::shared_ptr<ConfiguracaoCatalogoService> configuracao;
    std::shared_ptr<PedidoCatalogoOnlineMenuDigitalService> pedidos;
    long long sequencia = 0;

    Cenario()
    {
        QDir::setCurrent(dir.path());
        InstalacaoSettings::reload();
        qputenv("CATALOGO_ONLINE_API_URL", QByteArray::fromStdString(catalogo.url()));
        InstalacaoSettings::setValue(QStringLiteral("catalogoOnlineApiKey"), QString::fromStdString(catalogo.chave()));
        auto db = SQFLiteHelper::getDb();
        ProdutoDto p = ProdutoDto::novo();
        p.base.id = QStringLiteral("hamb");
        p.descricao = QStringLiteral("X-Burguer");
        p.precoVenda = 20;
        p.prodUnidade->base.id = db->scalar(QStringLiteral("SELECT id_prod_unidade FROM prod_unidade WHERE descricao = 'UN'")).toString();
        p.prodUnidade->descricao = QStringLiteral("UN");
        const QString sub = db->scalar(QStringLiteral("SELECT id_prod_subgrupo FROM prod_subgrupo LIMIT 1")).toString();
        p.prodSubgrupo->base.id = sub;
        p.prodGrupo->base.id = db->scalar(QStringLiteral("SELECT id_prod_grupo FROM prod_subgrupo WHERE id_prod_subgrupo = ?"), {sub}).toString();
        p.origemMercadoria = OrigemMercadoriaDto::getByCodigo(0);
        ProdutoRepositoryLocal().save(p);
        db->execute(QStringLiteral("INSERT INTO prod_complemento (id_prod_complemento, nome, id_prod_subgrupo, tipo_complemento) "
                                   "VALUES ('g-adic', 'Adicionais', ?, 1)"),
                    {sub});
        auto repo = std::make_shared<ConfiguracaoCatalogoRepositoryLocal>();
        ConfiguracaoCatalogoDto c;
        c.habilitado = true;
        c.subdominio = QStringLiteral("loja");
        c.corPrimaria = QStringLiteral("ffff5252");
        c.corSecundaria = QStringLiteral("ff000000");
        c.formasPagamentoEntregaRetirada = {EnumCatalogoFormaPagamento::dinheiro};
        repo->save(c);
        ConfiguracaoCatalogoService::Dependencias dc;
        dc.repository = repo;
        configuracao = std::make_shared<ConfiguracaoCatalogoService>(std::move(dc));
        VendaService::Dependencias dv;
        dv.repository = std::make_shared<VendaRepositoryLocal>();
        dv.contas = std::make_shared<ContaPagarReceberService>();
        dv.analytics = std::make_shared<VendaAnalyticsColetaErros>();
        auto vendas = std::make_shared<VendaService>(std::move(dv));
        PedidoCatalogoOnlineMenuDigitalService::Dependencias d;
        d.configuracao = configuracao;
        d.produtos = std::make_shared<ProdutoRepositoryLocal>();
        d.cidades = std::make_shared<CidadeRepositoryLocal>();
        d.erros = std::make_shared<IntegracoesPedidoErrorRepositoryLocal>();
        d.entrada = std::make_shared<EntradaPedidoDelivery>(vendas, std::make_shared<VendaRepositoryLocal>(),
                                                            [] { return QStringLiteral("11222333000181"); });
        pedidos = std::make_shared<PedidoCatalogoOnlineMenuDigitalService>(std::move(d));
    }

    static std::string pedido(long long id)
    {
        return ojson{{"Codigo", "C" + std::to_string(id)},
                     {"DataHoraCriadoTz", "2026-12-17T10:00:00-03:00"},
                     {"Status", "Novo"},
                     {"Itens", ojson::array({ojson{{"IdCarrinhoItem", "c1"},
                                                   {"Produto", ojson{{"Id", "hamb"}, {"Nome", "X"}, {"Preco", 20}, {"TipoProdutoComposicao", 1}}},
                                                   {"Quantidade", 2},
                                                   {"Total", 42},
                                                   {"SubItens", ojson::array({ojson{{"Complemento", ojson{{"Id", "g-adic"}, {"Nome", "Adicionais"},
                                                                                                         {"QuantidadeMinima", 0}, {"QuantidadeMaxima", 3}}},
                                                                                    {"Itens", ojson::array({ojson{{"Id", "x"}, {"Nome", "Bacon"}, {"Valor", 1}}})}}})}}})},
                     {"Cliente", ojson{{"Nome", "Ana"}, {"Telefone", "48999990000"}, {"Logradouro", "Rua A"}, {"Numero", "10"},
                                       {"Bairro", "Centro"}, {"Cidade", "Lugar Nenhum"}, {"CodigoCidade", 9999999}, {"Uf", "sc"}}},
                     {"FormaEntrega", ojson{{"Codigo", 0}, {"Nome", "Entrega"}}},
                     {"FormaPagamento", ojson{{"Codigo", 1}, {"Nome", "Dinheiro"}}},
                     {"CobrancaAntecipada", false},
                     {"Total", 49},
                     {"Troco", 51},
                     {"Id", id},
                     {"TaxaDelivery", ojson{{"Nome", "Centro"}, {"Valor", 7}}}}
            .dump();
    }
    long long colocar()
    {
        const long long antes = sequencia;
        for (int i = 0; i < kPedidos; ++i) {
            ++sequencia;
            catalogo.colocarPedido("loja", sequencia, pedido(sequencia));
        }
        return antes;
    }
};

Cenario& cenario()
{
    static Cenario c;
    return c;
}

size_t guardar(char* data, size_t size, size_t n, void* body)
{
    static_cast<std::string*>(body)->append(data, size * n);
    return size * n;
}

void BM_Buscar100Pedidos_Servico(benchmark::State& state)
{
    Cenario& c = cenario();
    size_t importados = 0;
    for (auto _ : state) {
        state.PauseTiming();
        c.colocar();
        state.ResumeTiming();
        importados = c.pedidos->obterNovosPedidos().size();
    }
    if (importados != static_cast<size_t>(kPedidos)) state.SkipWithError("orders left out");
}
BENCHMARK(BM_Buscar100Pedidos_Servico)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Buscar100Pedidos_CurlESqlCru(benchmark::State& state)
{
    Cenario& c = cenario();
    const std::string chave = "key: " + c.catalogo.chave();
    sqlite3* h = SQFLiteHelper::getDb()->handle();
    Stmt venda(h, "INSERT INTO venda (id_venda, data_hora_criado, codigo_venda, codigo_dispositivo, id_dispositivo, valor_total_bruto_itens, "
                  "valor_total_complementos_itens, valor_total_desconto_reais_itens, valor_total_liquido_itens, desconto_percentual, "
                  "desconto_reais, informado_desconto_percentual_ou_reais, valor_total_liquido, valor_total_liquido_recebimentos, valor_total, "
                  "valor_pago, valor_troco, tipo_venda, delivery_catalogo_online_id) VALUES "
                  "(?, ?, (SELECT COALESCE(MAX(codigo_venda), 0) + 1 FROM venda WHERE codigo_dispositivo = 1), 1, ?, 40, 2, 0, 42, 0, 0, 0, 49, "
                  "0, 49, 0, 0, 2, ?)");
    Stmt item(h, "INSERT INTO venda_item (id_venda_item, data_hora_criado, id_venda, id_produto, descricao, unidade, casas_decimais_unidade, "
                 "valor_unitario, qtd, valor_total_bruto, valor_total_complementos, desconto_percentual, desconto_reais, "
                 "informado_desconto_percentual_ou_reais, valor_total_liquido, desconto_reais_operacao, taxa_entrega_reais_operacao, "
                 "valor_total_operacao, cancelado) VALUES (?, ?, ?, 'hamb', 'X-Burguer', 'UN', 0, 20, 2, 40, 2, 0, 0, 0, 42, 0, 0, 42, 0)");
    Stmt adicional(h, "INSERT INTO venda_item_complemento_item (id_venda_item_complemento_item, data_hora_criado, id_venda_item, descricao, "
                      "preco, descricao_complemento) VALUES (?, ?, ?, 'Bacon', 1, 'Adicionais')");
    Stmt pagamento(h, "INSERT INTO venda_forma_pagamento (id_venda_forma_pagamento, data_hora_criado, id_venda, id_dispositivo, "
                      "forma_pagamento, valor, valor_venda) VALUES (?, ?, ?, ?, 1, 49, 49)");
    Stmt ponteiro(h, "UPDATE config_catalogo SET ultimo_id_pedido_importado = ?");
    const QString dispositivo = BaseCentralizadaContext::idDispositivo();
    for (auto _ : state) {
        state.PauseTiming();
        const long long desde = c.colocar();
        state.ResumeTiming();
        CURL* curl = curl_easy_init();
        curl_slist* hs = curl_slist_append(nullptr, chave.c_str());
        std::string body;
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, hs);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, guardar);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
        const std::string url = c.catalogo.url() + "/v1/integracoes/novosPedidos/loja/ultimoPedidoImportado/" + std::to_string(desde);
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        if (curl_easy_perform(curl) != CURLE_OK) state.SkipWithError("curl failed");
        const ojson lista = ojson::parse(body);
        for (const ojson& e : lista) {
            const ojson p = ojson::parse(e["Pedido"].get<std::string>());
            const QString agora = DbTime::nowText();
            sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            const QString idVenda = UuidGenerator::v1();
            venda.t(1, idVenda).t(2, agora).t(3, dispositivo).t(4, QString::number(p["Id"].get<long long>())).run();
            const QString idItem = UuidGenerator::v1();
            item.t(1, idItem).t(2, agora).t(3, idVenda).run();
            adicional.t(1, UuidGenerator::v1()).t(2, agora).t(3, idItem).run();
            pagamento.t(1, UuidGenerator::v1()).t(2, agora).t(3, idVenda).t(4, dispositivo).run();
            sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
            ponteiro.d(1, static_cast<double>(p["Id"].get<long long>())).run();
        }
        curl_slist_free_all(hs);
        curl_easy_cleanup(curl);
        if (lista.size() != static_cast<size_t>(kPedidos)) state.SkipWithError("orders left out");
    }
}
BENCHMARK(BM_Buscar100Pedidos_CurlESqlCru)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
