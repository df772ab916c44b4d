#pragma once

// The order fixture's catalogue with the fake centralised base beside the marketplace fake: the
// base trusted and signed into, the catalogue's rows published there as the initial load leaves
// them, and the root's entity sync services. The base stays inactive until a test switches it on.

#include "fake_base_centralizada.h"
#include "modules/administrativo/sincronizacao/repositories/sincronizacao_repository_local.h"
#include "modules/administrativo/sincronizacao/submodules/entidades/servicos_entidades.h"
#include "modules/administrativo/sincronizacao/submodules/produto/produto_contracts.h"
#include "modules/produto/repositories/prod_grupo_repository_local.h"
#include "pedidos_ifood_fixture.h"
#include "shared/module/injector.h"
#include "sincronizacao/sinc_base_test.h"

class BaseIFoodFixture : public PedidosIFoodFixture {
protected:
    void SetUp() override
    {
        PedidosIFoodFixture::SetUp();
        InstalacaoSettings::setValue(QStringLiteral("baseCentralizadaApiKey"), sinc_test::kChaveBase);
        test_support::FakeBaseCentralizada::Opcoes o;
        o.cpfCnpj = sinc_test::kCpfCnpj.toStdString();
        o.senhaEsperada = Encrypt::encrypt(sinc_test::kCpfCnpj).toStdString();
        o.chave = sinc_test::kChaveBase.toStdString();
        base = std::make_unique<test_support::FakeBaseCentralizada>(o);
        qputenv("BASE_CENTRALIZADA_API_URL", QByteArray::fromStdString(base->urlNuvem()));
        contexto = std::make_shared<sinc_test::ContextoBase>();
        contexto->info.idDispositivo = sinc_test::kEste;
        ApiContext::install(contexto);
        sinc_test::instalarDispositivo(sinc_test::kEste, false);
        BaseCentralizadaApi::setBearerToken(QString());
        entidades = ServicosEntidades::criar(std::make_shared<SincronizacaoRepositoryLocal>(), nullptr);
        ServicosEntidades::ligar(injector, entidades);
    }
    void TearDown() override
    {
        BaseCentralizadaApi::setBearerToken(QString());
        BaseCentralizadaContext::install(nullptr);
        ApiContext::install(nullptr);
        qunsetenv("BASE_CENTRALIZADA_API_URL");
        HttpClient::closeKeptConnections();
        base.reset();
        PedidosIFoodFixture::TearDown();
    }

    // As the activation leaves it: the context and the row the catalogue's triggers read.
    void ativarBase()
    {
        sinc_test::instalarDispositivo(sinc_test::kEste, true);
        db().execute(QStringLiteral("UPDATE base_centralizada SET ativada = 1"));
    }

    // The catalogue as stored here, copied to the base as its contracts write it.
    void publicarCatalogo()
    {
        ProdutoRepositoryLocal produtos;
        for (const ProdutoDto& p : produtos.getAll(QueryOptions{}))
            base->guardar("produto", p.base.id->toStdString(), ProdutoContract(p, std::nullopt).toJson().dump());
        for (const ProdGrupoDto& g : ProdGrupoRepositoryLocal().getAll(QueryOptions{}))
            base->guardar("prod_grupo", g.base.id->toStdString(), GrupoContract(g, std::nullopt).toJson().dump());
        ProdComplementoRepositoryLocal complementos;
        for (const auto& r : db().query(QStringLiteral("SELECT id_prod_complemento FROM prod_complemento")))
            if (auto c = complementos.getById(r.optText(u"id_prod_complemento"), true))
                base->guardar("prod_complemento", c->base.id->toStdString(), ComplementoContract(*c, std::nullopt).toJson().dump());
        ProdComposicaoItemRepositoryLocal sabores(std::make_shared<ProdutoRepositoryLocal>());
        for (const auto& r : db().query(QStringLiteral("SELECT DISTINCT id_produto_composto FROM prod_composicao_item")))
            for (const ProdComposicaoItemDto& l : sabores.getByProdutoComposicao(r.optText(u"id_produto_composto").value_or(QString())))
                base->guardar("prod_composicao_item", l.base.id->toStdString(), ProdComposicaoItemContract(l, std::nullopt).toJson().dump());
    }

    // One field of the base's copy of a record, null when absent.
    nlohmann::ordered_json naBase(const std::string& entidade, const QString& id, const std::string& campo) const
    {
        const auto texto = base->registro(entidade, id.toStdString());
        if (!texto) return nlohmann::ordered_json();
        const auto j = nlohmann::ordered_json::parse(*texto, nullptr, false);
        return j.is_object() && j.contains(campo) ? j[campo] : nlohmann::ordered_json();
    }

    std::unique_ptr<test_support::FakeBaseCentralizada> base;
    std::shared_ptr<sinc_test::ContextoBase> contexto;
    Injector injector;
    std::shared_ptr<ServicosEntidades> entidades;
};
