// One fetch of 100 new online-catalogue and digital-menu orders (60 delivery orders of one item
// with an add-on, 30 table orders, three to each of ten tables, and 10 delivery orders of a
// two-flavour pizza) through the intake service with the centralised base on, at 0 and 20 ms of
// latency on every answer of both fakes; beside bare libcurl asking the same answer, posting
// each order's sale as the intake posted it, and writing the same rows as prepared inserts, one
// transaction per order, with the pointer's local write after each.
#include <benchmark/benchmark.h>

#include <chrono>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include "../raw_statement.h"
#include "fake_base_centralizada.h"
#include "fake_catalogo_online.h"
#include "modules/administrativo/catalogo_online/repositories/configuracao_catalogo_repository_local.h"
#include "modules/administrativo/catalogo_online/services/configuracao_catalogo_service.h"
#include "modules/administrativo/catalogo_online/services/i_catalogo_online_sinc_service.h"
#include "modules/administrativo/config_mesas_comandas/repositories/config_mesas_comandas_repository_local.h"
#include "modules/administrativo/config_mesas_comandas/services/config_mesas_comandas_service.h"
#include "modules/administrativo/config_mesas_comandas/submodules/comanda_config/repositories/comanda_config_repository_local.h"
#include "modules/administrativo/config_mesas_comandas/submodules/mesa_config/repositories/mesa_config_repository_local.h"
#include "modules/administrativo/config_mesas_comandas/submodules/mesa_config/services/mesa_config_service.h"
#include "modules/administrativo/config_taxa_servico/repositories/taxa_servico_repository_local.h"
#include "modules/administrativo/sincronizacao/submodules/entidades/servicos_entidades.h"
#include "modules/cidade/cidade_repository_local.h"
#include "modules/conta_pagar_receber/services/conta_pagar_receber_service.h"
#include "modules/integracoes/delivery/services/entrada_pedido_delivery.h"
#include "modules/integracoes/delivery/submodules/catalogo_online/services/pedido_catalogo_online_service.h"
#include "modules/integracoes/delivery/submodules/integracoes_pedido_error/repositories/integracoes_pedido_error_repository_local.h"
#include "modules/mesas_comandas/services/i_mesa_comanda_sinc.h"
#include "modules/mesas_comandas/services/mesa_comanda_service.h"
#include "modules/pdv/submodules/venda/repositories/venda_repository_local.h"
#include "modules/pdv/submodules/venda/services/venda_service.h"
#include "modules/pdv/submodules/venda/submodules/atendimento/repositories/venda_atendimento_repository.h"
#include "modules/pdv/submodules/venda/submodules/atendimento/services/venda_atendimento_service.h"
#include "modules/produto/repositories/produto_repository_local.h"
#include "shared/api/api_context.h"
#include "shared/api/base_centralizada_api.h"
#include "shared/module/injector.h"
#include "shared/repositories/base_centralizada_context.h"
#include "shared/sqflite/creation_batch.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/utils/instalacao_settings.h"
#include "test_pki.h"
#include "utilvano/utils/encrypt.h"

namespace {

using ojson = nlohmann::ordered_json;
constexpr int kPedidos = 100;
// Each fetch uses ten tables, so 300 tables last for 30 fetches before numbers repeat. Two
// benchmarks with two latencies and five repetitions make 20 fetches, plus one more when the raw
// benchmark has to record its own sales. More repetitions need more tables.
constexpr int kMesas = 300;
// One id is used for the device context, the API context, the polling device in the catalogue
// configuration and the base_centralizada row, so that all four name the same device.
const QString kEste = QStringLiteral("11111111-aaaa-4aaa-8aaa-111111111111");
const QString kCnpj = QStringLiteral("11222333000181");
const QString kChave = QStringLiteral("chave-base-bench-7c6b5a4938271605");

// Installed only after the shop is seeded; from then on code asking the context sees the base as
// on.
class Dispositivo : public IBaseCentralizadaContext {
public:
    bool ativada() const override { return true; }
    QString idDispositivo() const override { return kEste; }
};

// Gives the API layer the company and device it speaks for. The tax number is the one the fake
// base is configured with, so both sides agree on who signs in.
class Contexto : public IApiContext {
public:
    std::optional<DadosEmpresaApi> dadosEmpresa() override { return DadosEmpresaApi{QStringLiteral("Cantina"), kCnpj}; }
    BaseCentralizadaApiInfo baseCentralizada() override
    {
        BaseCentralizadaApiInfo i;
        i.idDispositivo = kEste;
        return i;
    }
    HttpHeaders deviceInfo() override { return {{QStringLiteral("cnpj"), kCnpj}}; }
};

// The kind of the n-th order (1-based) of a fetch: of each ten, three at a table, one pizza.
enum class Tipo { delivery, mesa, pizza };
Tipo tipoDe(long long n)
{
    // The position is made zero-based before the remainder: orders 1 to 3 give 0 to 2 and go to a
    // table, order 4 gives 3 and is a pizza, orders 5 to 10 are deliveries. Over 100 orders that
    // makes 30, 10 and 60.
    const long long r = (n - 1) % 10;
    return r < 3 ? Tipo::mesa : r == 3 ? Tipo::pizza : Tipo::delivery;
}

// Holds the whole shop: both fakes, the seeded database's directory and the services wired to
// them. Members are destroyed in reverse order, so the services go before the fakes they call and
// the directory, declared first, goes last.
struct Cenario {
    QTemporaryDir dir;
    std::unique_ptr<test_support::FakeBaseCentralizada> base;
    test_support::FakeCatalogoOnline catalogo;
    Injector injector;
    std::shared_ptr<ConfiguracaoCatalogoService> configuracao;
    std::shared_ptr<PedidoCatalogoOnlineMenuDigitalService> pedidos;
    QString caPath;
    // The id of the last order placed, shared by both benchmarks. It only grows, so an id is never
    // reused and its value before a fetch is the pointer to ask from.
    long long sequencia = 0;
    // The sale writes of the intake's last fetch, as the base received them: what the baseline posts.
    std::vector<test_support::RecordedRequest> vendasPostadas;

    // The order of the steps matters: directory and settings, then the fakes and their addresses,
    // then the shop rows with the base off, then the contexts and the token, and last the
    // services, which take their synchronisation parts from the injector.
    Cenario()
    {
        // Everything after this resolves relative paths inside the temporary directory, so the
        // folders are made and the settings reloaded only once it is current.
        QDir::setCurrent(dir.path());
        for (const char* sub : {"databases", "logs", "temp"}) QDir().mkpath(QString::fromLatin1(sub));
        InstalacaoSettings::reload();
        caPath = dir.filePath(QStringLiteral("ca.pem"));
        // The certificate goes to a file because both the setting and, later, libcurl's CAINFO
        // option take a path. Closing the file flushes it before anyone reads it.
        QFile ca(caPath);
        ca.open(QIODevice::WriteOnly);
        ca.write(QByteArray::fromStdString(test_support::sharedCa().certPem()));
        ca.close();
        InstalacaoSettings::setValue(QStringLiteral("certificadosConfiaveisExtras"), caPath);
        InstalacaoSettings::setValue(QStringLiteral("chaveCriptografia"), QStringLiteral("0f1e2d3c4b5a69788796a5b4c3d2e1f0"));
        InstalacaoSettings::setValue(QStringLiteral("baseCentralizadaApiKey"), kChave);
        // The fake is given the same tax number, password and key that the product side will
        // present, so the sign-in further down and the later requests match what it expects.
        test_support::FakeBaseCentralizada::Opcoes o;
        o.cpfCnpj = kCnpj.toStdString();
        o.senhaEsperada = Encrypt::encrypt(kCnpj).toStdString();
        o.chave = kChave.toStdString();
        base = std::make_unique<test_support::FakeBaseCentralizada>(o);
        // The addresses are known only once the fakes exist, so the variables are set here, before
        // any service is built or any request is made.
        qputenv("BASE_CENTRALIZADA_API_URL", QByteArray::fromStdString(base->urlNuvem()));
        qputenv("CATALOGO_ONLINE_API_URL", QByteArray::fromStdString(catalogo.url()));
        InstalacaoSettings::setValue(QStringLiteral("catalogoOnlineApiKey"), QString::fromStdString(catalogo.chave()));
        CreationBatch::setCityRowsSource({});

        // The shop, written while the base is still off.
        auto db = SQFLiteHelper::getDb();
        const QString un = db->scalar(QStringLiteral("SELECT id_prod_unidade FROM prod_unidade WHERE descricao = 'UN'")).toString();
        const QString sub = db->scalar(QStringLiteral("SELECT id_prod_subgrupo FROM prod_subgrupo LIMIT 1")).toString();
        // The group is read from the very subgroup chosen above, so the products get a matching
        // pair.
        const QString grupo = db->scalar(QStringLiteral("SELECT id_prod_grupo FROM prod_subgrupo WHERE id_prod_subgrupo = ?"), {sub}).toString();
        // Saves one product straight through the local repository. It captures by reference the
        // ids looked up above, so it is usable only inside this constructor.
        const auto produto = [&](const QString& id, const QString& nome, double preco, EnumTipoProdutoComposicao tipo) {
            ProdutoDto p = ProdutoDto::novo();
            p.base.id = id;
            p.descricao = nome;
            p.precoVenda = preco;
            p.prodUnidade->base.id = un;
            p.prodUnidade->descricao = QStringLiteral("UN");
            p.prodSubgrupo->base.id = sub;
            p.prodGrupo->base.id = grupo;
            p.origemMercadoria = OrigemMercadoriaDto::getByCodigo(0);
            p.tipoProdutoComposicao = tipo;
            // Only the product of several flavours gets this part; the others keep what novo()
            // gave them.
            if (tipo == EnumTipoProdutoComposicao::multissabor) p.prodMultissabor = std::make_shared<ProdMultissaborDto>();
            ProdutoRepositoryLocal().save(p);
        };
        produto(QStringLiteral("hamb"), QStringLiteral("X-Burguer"), 20, EnumTipoProdutoComposicao::normal);
        // The pizza itself costs 0 and the flavours carry the prices, 30 and 28. The ids here are
        // the ones the order JSON refers to, so a renamed product must be renamed there too.
        produto(QStringLiteral("pizza"), QStringLiteral("Pizza"), 0, EnumTipoProdutoComposicao::multissabor);
        produto(QStringLiteral("cal"), QStringLiteral("Calabresa"), 30, EnumTipoProdutoComposicao::normal);
        produto(QStringLiteral("mus"), QStringLiteral("Mussarela"), 28, EnumTipoProdutoComposicao::normal);
        // The add-on group hangs on the subgroup that all these products share, and its id is the
        // one the orders send under Complemento.
        db->execute(QStringLiteral("INSERT INTO prod_complemento (id_prod_complemento, nome, id_prod_subgrupo, tipo_complemento) "
                                   "VALUES ('g-adic', 'Adicionais', ?, 1)"),
                    {sub});
        {
            auto linhas = ConfigMesasComandasRepositoryLocal().getAll();
            // An existing configuration row is changed in place rather than joined by a second
            // one; a default object is used only when the table is empty.
            ConfigMesasComandasDto c = linhas.empty() ? ConfigMesasComandasDto{} : linhas.front();
            c.habilitado = true;
            c.tipoAtendimento = EnumTipoAtendimentoConfig::mesas;
            ConfigMesasComandasService(std::make_shared<ConfigMesasComandasRepositoryLocal>(), nullptr).saveOrUpdate(c);
            MesaConfigService mesas(std::make_shared<MesaConfigRepositoryLocal>(), nullptr);
            // Tables are numbered from 1 without gaps, which is the range colocar() draws from.
            for (int n = 1; n <= kMesas; ++n) {
                MesaConfigDto m;
                m.numero = n;
                mesas.saveOrUpdate(m);
            }
        }
        auto repo = std::make_shared<ConfiguracaoCatalogoRepositoryLocal>();
        ConfiguracaoCatalogoDto c;
        c.habilitado = true;
        // The same subdomain is used when orders are placed in the fake and in the address the raw
        // benchmark asks.
        c.subdominio = QStringLiteral("loja");
        c.corPrimaria = QStringLiteral("ffff5252");
        c.corSecundaria = QStringLiteral("ff000000");
        c.formasPagamentoEntregaRetirada = {EnumCatalogoFormaPagamento::dinheiro};
        c.idDispositivoPolling = kEste;
        repo->save(c);

        // The base on: this device signed in, the entity services bound.
        ApiContext::install(std::make_shared<Contexto>());
        BaseCentralizadaContext::install(std::make_shared<Dispositivo>());
        db->execute(QStringLiteral("UPDATE base_centralizada SET ativada = 1, carga_inicial = 1, id_dispositivo = ?"), {kEste});
        BaseCentralizadaApi().gerarToken();
        // Binds the entity services in the injector; the get calls below depend on it, so it
        // cannot move after them.
        ServicosEntidades::ligar(injector, ServicosEntidades::criar(nullptr, nullptr));

        ConfiguracaoCatalogoService::Dependencias dc;
        dc.repository = repo;
        dc.sinc = injector.get<ICatalogoOnlineSincService>();
        configuracao = std::make_shared<ConfiguracaoCatalogoService>(std::move(dc));
        VendaService::Dependencias dv;
        dv.repository = std::make_shared<VendaRepositoryLocal>();
        dv.contas = std::make_shared<ContaPagarReceberService>();
        dv.analytics = std::make_shared<VendaAnalyticsColetaErros>();
        dv.sinc = injector.get<IVendaSincService>();
        // A single sale service is shared by the delivery intake and the order service, so both
        // save through the same dependencies.
        auto vendas = std::make_shared<VendaService>(std::move(dv));
        MesaComandaService::Dependencias dm;
        dm.vendaRepository = std::make_shared<VendaRepositoryLocal>();
        dm.mesaConfigRepository = std::make_shared<MesaConfigRepositoryLocal>();
        dm.vendaSinc = injector.get<IVendaSincConsulta>();
        auto mesas = std::make_shared<MesaComandaService>(std::move(dm));

        PedidoCatalogoOnlineMenuDigitalService::Dependencias d;
        d.configuracao = configuracao;
        d.produtos = std::make_shared<ProdutoRepositoryLocal>();
        d.cidades = std::make_shared<CidadeRepositoryLocal>();
        d.erros = std::make_shared<IntegracoesPedidoErrorRepositoryLocal>();
        d.entrada = std::make_shared<EntradaPedidoDelivery>(vendas, std::make_shared<VendaRepositoryLocal>(), [] { return kCnpj; });
        // Reads the table on each call rather than keeping a copy, and answers no value when there
        // is no row.
        d.configMesasComandas = [] {
            auto linhas = ConfigMesasComandasRepositoryLocal().getAll();
            return linhas.empty() ? std::optional<ConfigMesasComandasDto>() : std::optional<ConfigMesasComandasDto>(linhas.front());
        };
        d.mesas = std::make_shared<MesaConfigRepositoryLocal>();
        d.comandas = std::make_shared<ComandaConfigRepositoryLocal>();
        d.atendimentos = std::make_shared<VendaAtendimentoService>(std::make_shared<VendaAtendimentoRepository>(), nullptr,
                                                                   std::make_shared<TaxaServicoRepositoryLocal>());
        d.vendasLocais = std::make_shared<VendaRepositoryLocal>();
        d.vendas = vendas;
        d.cpfCnpjEmpresa = [] { return kCnpj; };
        // Asks first whether the local copy of the open sale is still current and fetches the
        // newer one only when it is not. No value means the local sale stands. The lambda holds
        // its own share of the table service, which outlives this constructor.
        d.versaoMaisNova = [mesas](const VendaDto& aberta) -> std::optional<VendaDto> {
            if (mesas->validarVersoesCloud(aberta.atendimento, std::nullopt, aberta)) return std::nullopt;
            return mesas->buscarVersoesAtualizadasCloud(aberta.atendimento, std::nullopt, aberta).venda;
        };
        pedidos = std::make_shared<PedidoCatalogoOnlineMenuDigitalService>(std::move(d));
    }

    // Delays the base's answers and the catalogue's order requests alike. Both benchmarks set it
    // back to zero when they end, so work done between measurements does not wait.
    void latencia(std::chrono::milliseconds atraso)
    {
        base->atrasarRespostas(atraso);
        catalogo.segurar("GET", "integracoes", atraso);
    }

    // The base order that the other kinds are cut from. Its sums agree: two burgers at 20 make 40,
    // two portions of bacon at 1 bring the item to 42, and the delivery fee of 7 gives 49. Total
    // and Troco add up to 100.
    static ojson delivery(long long id)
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
                     {"TaxaDelivery", ojson{{"Nome", "Centro"}, {"Valor", 7}}}};
    }
    // Builds the text of one order: id is its number in the catalogue, n its position within the
    // fetch, which decides the kind, and mesa the table, used only for table orders.
    static std::string pedido(long long id, long long n, long long mesa)
    {
        ojson p = delivery(id);
        if (tipoDe(n) == Tipo::pizza) {
            ojson& item = p["Itens"][0];
            item["Produto"] = ojson{{"Id", "pizza"}, {"Nome", "Pizza"}, {"Preco", 0}, {"TipoProdutoComposicao", 2}};
            item["Quantidade"] = 1;
            // The item costs 30, the price of the dearer flavour, and not the 29 that half of 30
            // and half of 28 would give. With the fee of 7 the order comes to 37, and the change
            // again completes 100.
            item["Total"] = 30;
            item["Composicoes"] = ojson::array({ojson{{"IdProduto", "cal"}, {"Nome", "Calabresa"}, {"Preco", 30}, {"Quantidade", 0.5}},
                                                ojson{{"IdProduto", "mus"}, {"Nome", "Mussarela"}, {"Preco", 28}, {"Quantidade", 0.5}}});
            p["Total"] = 37;
            p["Troco"] = 63;
        } else if (tipoDe(n) == Tipo::mesa) {
            // A table order is told apart by having no customer, delivery form or fee, and a
            // MesaComanda block instead.
            for (const char* k : {"Cliente", "FormaEntrega", "TaxaDelivery"}) p.erase(k);
            p["MesaComanda"] = ojson{{"Id", "mc-x"}, {"Numero", mesa}, {"IsMesa", true}};
        }
        // The order is returned as text because the catalogue's answer carries each one as a
        // string under Pedido, which the reader has to parse a second time.
        return p.dump();
    }
    // The next hundred orders placed, the table orders at ten tables no earlier fetch used, so
    // each fetch opens ten attendances and appends to them. Answers the pointer before them.
    long long colocar()
    {
        const long long antes = sequencia;
        for (int i = 1; i <= kPedidos; ++i) {
            ++sequencia;
            // Ten consecutive ids share a table number: 1 to 10 give table 1, 11 to 20 table 2,
            // and the second fetch begins with 101 at table 11. Since three of every ten are table
            // orders, each table receives exactly three.
            catalogo.colocarPedido("loja", sequencia, pedido(sequencia, i, (sequencia - 1) / 10 % kMesas + 1));
        }
        return antes;
    }
};

// Built on first use, inside the first benchmark that runs, so the application object from main
// already exists. Both benchmarks then share one database, one order sequence and the recorded
// sales.
Cenario& cenario()
{
    static Cenario c;
    return c;
}

// Tells sale writes from the other traffic by method and path, so that reads of sales are not
// counted or replayed.
bool ehEscritaDeVenda(const test_support::RecordedRequest& r)
{
    return (r.method == "POST" || r.method == "PUT") && r.path.find("/vendas") != std::string::npos;
}

// Times only the call that fetches and imports the orders. The fakes' request logs supply the
// counters and leave the sale bodies for the raw benchmark to post.
void BM_Buscar100Pedidos_Servico(benchmark::State& state)
{
    Cenario& c = cenario();
    c.latencia(std::chrono::milliseconds(state.range(0)));
    size_t importados = 0;
    std::vector<test_support::RecordedRequest> feitas;
    size_t catalogo = 0;
    for (auto _ : state) {
        state.PauseTiming();
        c.colocar();
        // The logs keep growing for the whole run, so their sizes are noted before the call and
        // only what was added after it is examined.
        const size_t antesBase = c.base->requests().size();
        const size_t antesCatalogo = c.catalogo.requests().size();
        state.ResumeTiming();
        importados = c.pedidos->obterNovosPedidos().size();
        state.PauseTiming();
        const auto todas = c.base->requests();
        feitas.assign(todas.begin() + static_cast<std::ptrdiff_t>(antesBase), todas.end());
        catalogo = c.catalogo.requests().size() - antesCatalogo;
        // The timer has to be running again when the loop ends or pauses anew, as the library
        // expects a running timer at both points.
        state.ResumeTiming();
    }
    c.latencia(std::chrono::milliseconds(0));
    if (importados != static_cast<size_t>(kPedidos)) state.SkipWithError("orders left out");
    size_t vendas = 0, ponteiro = 0;
    // The recorded sales are replaced, not extended, so the raw benchmark posts those of one fetch
    // only.
    c.vendasPostadas.clear();
    for (const auto& r : feitas) {
        if (ehEscritaDeVenda(r)) {
            ++vendas;
            c.vendasPostadas.push_back(r);
        }
        // The comparison adds 1 for each write of the catalogue configuration, which is where the
        // import pointer travels.
        ponteiro += r.method == "PUT" && r.path.find("/ConfiguracoesCatalogo") != std::string::npos;
    }
    // Requests to both fakes are summed and divided by the 100 orders, so one catalogue fetch
    // alone contributes 0.01.
    state.counters["requisicoes_por_pedido"] = static_cast<double>(feitas.size() + catalogo) / kPedidos;
    state.counters["vendas_por_pedido"] = static_cast<double>(vendas) / kPedidos;
    state.counters["ponteiro_por_pedido"] = static_cast<double>(ponteiro) / kPedidos;
}
// Real time is reported because waiting for a delayed answer uses almost no processor time. One
// iteration is one whole fetch, repeated five times for each latency.
BENCHMARK(BM_Buscar100Pedidos_Servico)->Arg(0)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5);

// Write callback for libcurl. An answer may arrive in several pieces, so each is appended, and the
// full size must be returned or libcurl treats the transfer as failed.
size_t guardar(char* data, size_t size, size_t n, void* body)
{
    static_cast<std::string*>(body)->append(data, size * n);
    return size * n;
}

// The floor to compare the service with: one request for the list, one post per order and plain
// prepared inserts, with none of the service's own checks or conversions.
void BM_Buscar100Pedidos_CurlESqlCru(benchmark::State& state)
{
    Cenario& c = cenario();
    // When the service benchmark was filtered out there is nothing recorded to post, so one
    // untimed import runs here, before the latency is set, and its sale writes are kept.
    if (c.vendasPostadas.empty()) {
        c.colocar();
        const size_t antes = c.base->requests().size();
        c.pedidos->obterNovosPedidos();
        const auto todas = c.base->requests();
        for (size_t i = antes; i < todas.size(); ++i)
            if (ehEscritaDeVenda(todas[i])) c.vendasPostadas.push_back(todas[i]);
    }
    c.latencia(std::chrono::milliseconds(state.range(0)));
    const std::string chave = "key: " + c.catalogo.chave();
    const std::string chaveBase = "Chave: " + kChave.toStdString();
    const std::string bearer = "Authorization: Bearer " + BaseCentralizadaApi::bearerToken().toStdString();
    const QByteArray ca = c.caPath.toUtf8();
    const std::string urlBase = "https://127.0.0.1:" + std::to_string(c.base->portaNuvem());
    sqlite3* h = SQFLiteHelper::getDb()->handle();
    // The statements are prepared once, outside the timing. The sale number continues from the
    // highest one stored for device 1, and the amounts are those of the burger order, 40 plus 2
    // plus the fee of 7, whatever the kind of order; only ids, times and the device vary.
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
    // Has no WHERE clause, so it writes the pointer to whatever rows the configuration table
    // holds.
    Stmt ponteiro(h, "UPDATE config_catalogo SET ultimo_id_pedido_importado = ?");
    const QString dispositivo = BaseCentralizadaContext::idDispositivo();
    for (auto _ : state) {
        state.PauseTiming();
        // Placing the orders is not timed. The returned pointer goes into the address, so the
        // answer holds only this fetch's hundred: after one fetch it is 100 and orders 101 to 200
        // come back.
        const long long desde = c.colocar();
        state.ResumeTiming();
        // The handles are created within the timing, so opening the connections is paid once per
        // fetch.
        CURL* curl = curl_easy_init();
        curl_slist* hs = curl_slist_append(nullptr, chave.c_str());
        std::string body;
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, hs);
        // The encodings the product's client accepts: the fakes then compress the same answers
        // for both sides (their compression is no cost of the product's).
        curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, guardar);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
        const std::string url = c.catalogo.url() + "/v1/integracoes/novosPedidos/loja/ultimoPedidoImportado/" + std::to_string(desde);
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        if (curl_easy_perform(curl) != CURLE_OK) state.SkipWithError("curl failed");
        const ojson lista = ojson::parse(body);

        // One handle serves all the posts, which lets libcurl keep the connection open; a handle
        // per order would add a new TLS handshake each time.
        CURL* post = curl_easy_init();
        curl_slist* hp = curl_slist_append(nullptr, chaveBase.c_str());
        hp = curl_slist_append(hp, bearer.c_str());
        hp = curl_slist_append(hp, "Content-Type: application/json");
        std::string resposta;
        curl_easy_setopt(post, CURLOPT_HTTPHEADER, hp);
        // The fake base presents a certificate from the test authority, so libcurl needs that file
        // to verify it.
        curl_easy_setopt(post, CURLOPT_CAINFO, ca.constData());
        curl_easy_setopt(post, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(post, CURLOPT_WRITEFUNCTION, guardar);
        curl_easy_setopt(post, CURLOPT_WRITEDATA, &resposta);
        size_t k = 0;
        for (const ojson& e : lista) {
            // Second parse: the list element holds the order as a string, not as nested JSON.
            const ojson p = ojson::parse(e["Pedido"].get<std::string>());
            // The sale as the intake posted it.
            const test_support::RecordedRequest& r = c.vendasPostadas[k++ % c.vendasPostadas.size()];
            // The callback only appends, so without this the answers of all the posts would pile
            // up in one string.
            resposta.clear();
            const std::string alvo = urlBase + r.path;
            curl_easy_setopt(post, CURLOPT_URL, alvo.c_str());
            // libcurl does not copy this buffer. The body belongs to the scenario's vector, which
            // stays unchanged during the loop, and the explicit size spares libcurl from measuring
            // it as a C string.
            curl_easy_setopt(post, CURLOPT_POSTFIELDS, r.body.c_str());
            curl_easy_setopt(post, CURLOPT_POSTFIELDSIZE, static_cast<long>(r.body.size()));
            if (curl_easy_perform(post) != CURLE_OK) state.SkipWithError("curl failed");
            const QString agora = DbTime::nowText();
            // Takes the write lock at the start, and each order gets its own transaction, so 100
            // orders cost 100 commits here.
            sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            const QString idVenda = UuidGenerator::v1();
            venda.t(1, idVenda).t(2, agora).t(3, dispositivo).t(4, QString::number(p["Id"].get<long long>())).run();
            const QString idItem = UuidGenerator::v1();
            item.t(1, idItem).t(2, agora).t(3, idVenda).run();
            adicional.t(1, UuidGenerator::v1()).t(2, agora).t(3, idItem).run();
            // Only pizza orders have Composicoes. They write two item rows with an add-on each,
            // six inserts in all with the sale and the payment, against four for the other orders.
            if (p.contains("Itens") && p["Itens"][0].contains("Composicoes")) {
                // The second flavour and its add-on.
                const QString idSabor = UuidGenerator::v1();
                item.t(1, idSabor).t(2, agora).t(3, idVenda).run();
                adicional.t(1, UuidGenerator::v1()).t(2, agora).t(3, idSabor).run();
            }
            pagamento.t(1, UuidGenerator::v1()).t(2, agora).t(3, idVenda).t(4, dispositivo).run();
            sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
            // Runs after the commit, so it is a separate write of its own for each order. The id
            // is bound as a double, which holds numbers of this size exactly.
            ponteiro.d(1, static_cast<double>(p["Id"].get<long long>())).run();
        }
        // The header lists are freed only now because libcurl reads them during each transfer and
        // does not copy them.
        curl_slist_free_all(hp);
        curl_easy_cleanup(post);
        curl_slist_free_all(hs);
        curl_easy_cleanup(curl);
        if (lista.size() != static_cast<size_t>(kPedidos)) state.SkipWithError("orders left out");
    }
    c.latencia(std::chrono::milliseconds(0));
    // One fetch and 100 posts make 101 requests, or 1.01 per order, to set beside the service's
    // counter.
    state.counters["requisicoes_por_pedido"] = static_cast<double>(1 + kPedidos) / kPedidos;
}
// Same latencies, unit, iterations and repetitions as the service benchmark, so the two sets of
// figures can be read side by side.
BENCHMARK(BM_Buscar100Pedidos_CurlESqlCru)->Arg(0)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5);

}  // namespace

int main(int argc, char** argv)
{
    // Has to exist before the benchmarks run, since the first of them builds the scenario with its
    // Qt settings, database and services.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
