/*
 * Prepares a database with a small catalogue, a registered city and an open cash register, then
 * builds an order service on local repositories, so that a test can turn an order's JSON into a
 * stored sale. SetUp runs the base fixture first, then saves settings and products, then the rows
 * that refer to them, and last the services. A test takes the JSON from pedidoBase, changes what
 * it needs and gives it to importar, which passes it through the marketplace fake and the order
 * service. The service copies most of its collaborators when it is built, so they have to be set
 * before novoServico is called.
 */
#pragma once

#include <nlohmann/json.hpp>

#include "ifood_fixture.h"
#include "modules/administrativo/config_taxa_servico/services/taxa_servico_service.h"
#include "modules/cidade/cidade_repository_local.h"
#include "modules/cliente/services/cliente_service.h"
#include "modules/conta_pagar_receber/services/conta_pagar_receber_service.h"
#include "modules/integracoes/delivery/submodules/ifood/order/order_ifood_service.h"
#include "modules/integracoes/delivery/submodules/ifood/repositories/event_ifood_repository_local.h"
#include "modules/integracoes/delivery/submodules/integracoes_pedido_error/repositories/integracoes_pedido_error_repository_local.h"
#include "modules/pdv/submodules/fechamento_caixa/fechamento_caixa_repository_local.h"
#include "modules/pdv/submodules/venda/services/venda_service.h"
#include "modules/produto/dtos/produto_dto.h"
#include "modules/produto/repositories/prod_complemento_repository_local.h"
#include "modules/produto/repositories/prod_composicao_item_repository_local.h"
#include "modules/produto/repositories/produto_repository_local.h"

using ojson = nlohmann::ordered_json;

// The marketplace fake with a signed-in settings row, a small catalogue whose ids the orders'
// external codes name, and the order service built as the root module builds it.
//   products: "hamb" (X-Burguer 20,00), "refri" (Refrigerante 6,00), "pizza" (multi-flavour)
//   with the flavours "f-cal" (Calabresa), "f-mus" (Mussarela), "f-por" (Portuguesa);
//   add-ons: "ci-bacon" (Bacon, group "g-adic", limits 0..3), "ci-borda" (Borda catupiry, "g-borda").
class PedidosIFoodFixture : public IFoodFixture {
public:
    // An order delivered by the marketplace: two X-Burguer with three bacon each, fee 7,00 kept by
    // the marketplace, paid 53,00 online by credit card.
    static ojson pedidoBase(const std::string& id = "o-1");
    // Dumps the JSON and parses it again from its bytes, which gives a test the typed order
    // without going through the fake or the order service.
    static ifood::Order ler(const ojson& j) { return ifood::Order::fromJson(QByteArray::fromStdString(j.dump())); }

protected:
    void SetUp() override
    {
        IFoodFixture::SetUp();
        // Kept as a member because tests edit this copy and save it again as the settings row.
        config = linhaConectada();
        produto(QStringLiteral("hamb"), QStringLiteral("X-Burguer"), 20);
        produto(QStringLiteral("refri"), QStringLiteral("Refrigerante"), 6);
        // The pizza itself costs 0; the prices are on the three flavour products saved next (30,
        // 28 and 32).
        produto(QStringLiteral("pizza"), QStringLiteral("Pizza grande"), 0, EnumTipoProdutoComposicao::multissabor);
        produto(QStringLiteral("calabresa"), QStringLiteral("Calabresa"), 30);
        produto(QStringLiteral("mussarela"), QStringLiteral("Mussarela"), 28);
        produto(QStringLiteral("portuguesa"), QStringLiteral("Portuguesa"), 32);
        // One timestamp serves all the rows inserted below, so they share the same creation time.
        const QString agora = DbTime::nowText();
        // Links each flavour product to the pizza, so the products must be saved before this. The
        // link row has its own id: "f-cal" is the composition row, "calabresa" the product it
        // points to. Naming std::pair in the first entry fixes the element type for the two braced
        // entries after it.
        for (const auto& [id, item] : {std::pair{"f-cal", "calabresa"}, {"f-mus", "mussarela"}, {"f-por", "portuguesa"}})
            db().execute(QStringLiteral("INSERT INTO prod_composicao_item (id_prod_composicao_item, data_hora_criado, id_produto_composto, "
                                        "id_produto_item, qtd) VALUES (?, ?, 'pizza', ?, 1)"),
                         {QString::fromLatin1(id), agora, QString::fromLatin1(item)});
        // Takes a subgroup that is already in the database; which one does not matter here, as
        // long as the add-on groups can refer to it.
        const QString sub = db().scalar(QStringLiteral("SELECT id_prod_subgrupo FROM prod_subgrupo LIMIT 1")).toString();
        // The groups go in before the items that name them. The base order's three bacons per
        // burger sit exactly on the upper limit of 3 for 'g-adic', so a fourth would go past it.
        db().execute(QStringLiteral("INSERT INTO prod_complemento (id_prod_complemento, data_hora_criado, nome, limite_minimo, limite_maximo, "
                                    "id_prod_subgrupo) VALUES ('g-adic', ?, 'Adicionais', 0, 3, ?), ('g-borda', ?, 'Bordas', 0, 1, ?)"),
                     {agora, sub, agora, sub});
        // Bacon costs 1 here and in the base order's option, so catalogue and order agree on that
        // price.
        db().execute(QStringLiteral("INSERT INTO prod_complemento_item (id_prod_complemento_item, data_hora_criado, descricao, preco, "
                                    "id_prod_complemento) VALUES ('ci-bacon', ?, 'Bacon', 1, 'g-adic'), ('ci-borda', ?, 'Borda catupiry', 5, 'g-borda')"),
                     {agora, agora});
        // The order's city is registered, as the IBGE table has it.
        db().execute(QStringLiteral("INSERT INTO cidade (id_cidade, data_hora_criado, codigo_cidade, descricao, sigla_estado) "
                                    "VALUES ('cid-campinas', ?, 3509502, 'Campinas', 'SP')"),
                     {agora});
        // An open cash register: a sale paid in full is stored finished.
        db().execute(QStringLiteral("INSERT INTO fechamento_caixa (id_fechamento_caixa, data_hora_criado, data_abertura, id_dispositivo) "
                                    "VALUES ('cx-1', ?, '2026-12-17T06:00:00.000', ?)"),
                     {agora, BaseCentralizadaContext::idDispositivo()});
        // These three come before novoServico, which is handed the sale service and copies erros
        // and eventos from the members. Built after it, the order service would hold null
        // pointers.
        vendas = novoVendaService();
        erros = std::make_shared<IntegracoesPedidoErrorRepositoryLocal>();
        eventos = std::make_shared<EventIFoodRepositoryLocal>();
        pedidos = novoServico(vendas);
    }

    // Static because it uses no member of the fixture. Each call gives a new sale service over the
    // local repository, so a test can build a second one that works on the same stored sales.
    static std::shared_ptr<VendaService> novoVendaService()
    {
        VendaService::Dependencias d;
        d.repository = std::make_shared<VendaRepositoryLocal>();
        d.contas = std::make_shared<ContaPagarReceberService>();
        d.analytics = std::make_shared<VendaAnalyticsColetaErros>();
        return std::make_shared<VendaService>(std::move(d));
    }

    // Takes the sale service through its interface, so a test can pass its own implementation and
    // keep the rest of the wiring. The other collaborators are read from the members at the time
    // of the call: changing erros or eventos later does not reach a service already built.
    std::shared_ptr<OrderIFoodService> novoServico(std::shared_ptr<IVendaService> servicoVendas)
    {
        OrderIFoodService::Dependencias d;
        d.configuracao = service;
        // The same product repository goes to the order service and to the composition repository
        // below, hence the local variable.
        auto produtos = std::make_shared<ProdutoRepositoryLocal>();
        d.produtos = produtos;
        d.complementos = std::make_shared<ProdComplementoRepositoryLocal>();
        d.composicoes = std::make_shared<ProdComposicaoItemRepositoryLocal>(produtos);
        d.erros = erros;
        d.cidades = std::make_shared<CidadeRepositoryLocal>();
        d.clientes = std::make_shared<ClienteService>();
        d.taxas = std::make_shared<TaxaServicoService>(std::make_shared<TaxaServicoRepositoryLocal>(), nullptr);
        d.eventos = eventos;
        d.vendas = std::move(servicoVendas);
        d.caixas = std::make_shared<FechamentoCaixaRepositoryLocal>();
        // Both receipt pointers are copied here and are null by default. A test that wants them
        // assigns the members first and then calls novoServico again.
        d.comprovantes = comprovantes;
        d.configComprovantes = configComprovantes;
        d.nomeAplicativo = [] { return QStringLiteral("Tarmelo"); };
        // Unlike the copied pointers, the desk is looked up at each call, so a test may set or
        // clear it after SetUp. The lambda holds this, so the service must not ask for the desk
        // once the fixture is gone.
        d.desk = [this] { return desk; };
        return std::make_shared<OrderIFoodService>(std::move(d));
    }

    // Saves a product through the real repository instead of raw SQL, filling in the unit,
    // subgroup and group from rows that already exist. The default type is a plain product.
    void produto(const QString& id, const QString& descricao, double preco,
                 EnumTipoProdutoComposicao tipo = EnumTipoProdutoComposicao::normal)
    {
        ProdutoDto p = ProdutoDto::novo();
        // A fixed id replaces the one from novo, so that orders can name the product: external
        // code "Phamb" refers to id "hamb", as "Cci-bacon" refers to add-on "ci-bacon".
        p.base.id = id;
        p.descricao = descricao;
        p.precoVenda = preco;
        p.prodUnidade->base.id = db().scalar(QStringLiteral("SELECT id_prod_unidade FROM prod_unidade WHERE descricao = 'UN'")).toString();
        p.prodUnidade->descricao = QStringLiteral("UN");
        p.prodUnidade->numeroCasasDecimais = 0;
        // The group is then read from this same subgroup, so the two ids on the product cannot
        // disagree.
        const QString sub = db().scalar(QStringLiteral("SELECT id_prod_subgrupo FROM prod_subgrupo LIMIT 1")).toString();
        p.prodSubgrupo->base.id = sub;
        p.prodGrupo->base.id =
            db().scalar(QStringLiteral("SELECT id_prod_grupo FROM prod_subgrupo WHERE id_prod_subgrupo = ?"), {sub}).toString();
        p.origemMercadoria = OrigemMercadoriaDto::getByCodigo(0);
        p.tipoProdutoComposicao = tipo;
        // The flavour settings are created just for a multi-flavour product, which in SetUp is the
        // pizza; other types keep what novo gave them.
        if (tipo == EnumTipoProdutoComposicao::multissabor) {
            p.prodMultissabor = std::make_shared<ProdMultissaborDto>();
            p.prodMultissabor->formaCalculoMultissabor = EnumFormaCalculoMultissabor::proporcional;
        }
        ProdutoRepositoryLocal().save(p);
    }

    // The amounts fit together and should be changed together: 2 x 20 = 40 for the burgers, 3
    // bacons x 1 = 3 per burger and so 6 for two, 46 in items, plus the fee of 7 makes 53, all
    // prepaid with 0 pending. The state is in lower case and the item's note has spaces around it,
    // so the text is not in a tidy form. ojson::array is spelled out to make a list of one element
    // a JSON array beyond doubt.
    static ojson pedidoBaseJson(const std::string& id)
    {
        return ojson{
            {"id", id},
            {"displayId", "1234"},
            {"orderType", "DELIVERY"},
            {"salesChannel", "IFOOD"},
            {"orderTiming", "IMMEDIATE"},
            {"isTest", true},
            {"createdAt", "2026-12-17T10:00:00.000Z"},
            {"customer",
             {{"id", "c-1"},
              {"name", "Maria Souza"},
              {"phone", {{"number", "0800 700 1234"}, {"localizer", "11223344"}, {"localizerExpiration", "2026-12-17T13:00:00Z"}}},
              {"ordersCountOnMerchant", 3},
              {"documentNumber", "12345678909"}}},
            {"delivery",
             {{"mode", "DEFAULT"},
              {"deliveredBy", "IFOOD"},
              {"deliveryDateTime", "2026-12-17T10:45:00.000Z"},
              {"observations", "Portão azul"},
              {"deliveryAddress",
               {{"formattedAddress", "Rua das Flores, 10"},
                {"country", "BR"},
                {"state", "sp"},
                {"city", "Campinas"},
                {"coordinates", {{"latitude", -22.9}, {"longitude", -47.06}}},
                {"neighborhood", "Centro"},
                {"streetName", "Rua das Flores"},
                {"streetNumber", "10"},
                {"postalCode", "13010000"},
                {"complement", "Ap 3"},
                {"reference", "Perto da praça"}}}}},
            {"merchant", {{"id", "m-1"}, {"name", "Loja"}}},
            {"items", ojson::array({ojson{{"id", "i-1"},
                                          {"name", "X-Burguer"},
                                          {"quantity", 2},
                                          {"unit", "UN"},
                                          {"unitPrice", 20.0},
                                          {"price", 40.0},
                                          {"optionsPrice", 6.0},
                                          {"totalPrice", 46.0},
                                          {"externalCode", "Phamb"},
                                          {"options", ojson::array({ojson{{"index", 0},
                                                                          {"id", "op-1"},
                                                                          {"name", "Bacon extra"},
                                                                          {"externalCode", "Cci-bacon"},
                                                                          {"quantity", 3},
                                                                          {"unit", "UN"},
                                                                          {"unitPrice", 1.0},
                                                                          {"addition", 0.0},
                                                                          {"price", 3.0}}})},
                                          {"observations", "  sem cebola  "}}})},
            {"total", {{"subTotal", 46.0}, {"deliveryFee", 7.0}, {"benefits", 0.0}, {"additionalFees", 0.0}, {"orderAmount", 53.0}}},
            {"payments",
             {{"prepaid", 53.0},
              {"pending", 0.0},
              {"methods", ojson::array({ojson{{"value", 53.0}, {"currency", "BRL"}, {"type", "ONLINE"}, {"method", "CREDIT"},
                                              {"card", {{"brand", "VISA"}}}}})}}},
        };
    }

    // What the poller does for a new order: fetch, convert, and on failure keep the error row.
    QString importar(const ojson& j)
    {
        // Without an "id" the order is registered under an empty one. The fake must know the order
        // before get asks for it.
        const std::string id = j.value("id", std::string());
        fake->addPedido(id, j.dump());
        // Two nested blocks, because an error row needs the parsed order: if get throws there is
        // no order yet and no row is written, while a failure in placed has one to store.
        try {
            const ifood::Order o = pedidos->get(QString::fromStdString(id));
            try {
                // Assigned after placed returns, so a failed import leaves the sale of an earlier
                // import in ultimaVenda. Check the returned text before reading it.
                ultimaVenda = pedidos->placed(o);
            } catch (const std::exception& e) {
                pedidos->saveOrderError(o, QString::fromUtf8(e.what()));
                // A bare throw passes on the original exception, so the outer handlers can still
                // tell an AppException from the rest.
                throw;
            }
        } catch (const AppException& e) {
            // Handlers are tried in order, so this one stands first to give the application's own
            // message; what() serves the others.
            return e.message();
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        // An empty text means the import succeeded.
        return {};
    }

    // A result that cannot be read as a number becomes 0, as toInt does.
    int contar(const QString& sql, const QVariantList& args = {}) { return db().scalar(sql, args).toInt(); }
    // Deleted sales stay in the table with a deletion time, so they have to be filtered out here.
    int vendasVivas() { return contar(QStringLiteral("SELECT COUNT(*) FROM venda WHERE data_hora_deletado IS NULL")); }
    int errosVivos() { return contar(QStringLiteral("SELECT COUNT(*) FROM integracoes_pedido_error WHERE data_hora_deletado IS NULL")); }

    ConfiguracaoIFoodDto config;
    std::shared_ptr<VendaService> vendas;
    std::shared_ptr<IntegracoesPedidoErrorRepositoryLocal> erros;
    std::shared_ptr<EventIFoodRepositoryLocal> eventos;
    std::shared_ptr<OrderIFoodService> pedidos;
    // Null until a test assigns it; the order service then sees the new value without being
    // rebuilt.
    std::shared_ptr<IDeliveryPedidosAbertos> desk;
    // The receipts of the order service, none unless a test prints.
    std::shared_ptr<IComprovanteService> comprovantes;
    std::shared_ptr<IConfigComprovantesService> configComprovantes;
    // Empty until the first successful importar.
    std::optional<VendaDto> ultimaVenda;
};

// Defined in a header outside the class, so it has to be inline to be included by several test
// sources. It is the public way to the protected builder.
inline ojson PedidosIFoodFixture::pedidoBase(const std::string& id) { return pedidoBaseJson(id); }
