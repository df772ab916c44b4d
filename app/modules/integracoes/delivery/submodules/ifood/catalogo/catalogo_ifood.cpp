/*
 * Builds the JSON bodies for iFood's catalogue from product, group and add-on records, and reads
 * the ids out of its answers. Nothing is sent or stored here: callers hand in records or bytes and
 * get bytes or plain values back. The builders finish in texto; the readers start in ler, so an
 * answer that isn't JSON becomes an AppException. The pizza body is the intricate one, a single
 * item whose products, option groups and options refer to each other by ids that must agree within
 * the body.
 */
#include "modules/integracoes/delivery/submodules/ifood/catalogo/catalogo_ifood.h"

#include <QUuid>
#include <nlohmann/json.hpp>

#include "modules/produto/dtos/prod_complemento_dto.h"
#include "modules/produto/dtos/prod_foto_dto.h"
#include "modules/produto/dtos/prod_grupo_dto.h"
#include "modules/produto/dtos/prod_multissabor_dto.h"
#include "modules/produto/dtos/produto_dto.h"
#include "shared/exceptions/app_exception.h"

namespace CatalogoIFood {
namespace {

using ojson = nlohmann::ordered_json;

// Blank text counts as missing and gives a JSON null. Other text goes out as it is, with its outer
// spaces.
ojson textoOuNulo(const std::optional<QString>& t)
{
    if (!t || t->trimmed().isEmpty()) return nullptr;
    return t->toStdString();
}

// The limit counts UTF-16 units, not bytes: "ação" cut to 3 gives "açã", which is 5 bytes in
// UTF-8.
std::string cortar(const QString& t, int maximo) { return t.left(maximo).toStdString(); }

ojson preco(double valor) { return ojson{{"value", valor}, {"originalValue", nullptr}}; }

// Every day, all day.
ojson turnos()
{
    // array() is spelled out because bare braces would leave the library to choose between a list
    // and an object. The result is a list with one shift, from 0:00:00 to 23:59:59.
    return ojson::array({ojson{{"startTime", ojson::array({0, 0, 0})},
                               {"endTime", ojson::array({23, 59, 59})},
                               {"monday", true},
                               {"tuesday", true},
                               {"wednesday", true},
                               {"thursday", true},
                               {"friday", true},
                               {"saturday", true},
                               {"sunday", true}}});
}

QByteArray texto(const ojson& j) { return QByteArray::fromStdString(j.dump()); }

// The last argument turns the parser's own exceptions off; a bad text comes back as a discarded
// value and is reported as an AppException instead.
ojson ler(const QByteArray& resposta)
{
    ojson j = ojson::parse(resposta.constBegin(), resposta.constEnd(), nullptr, false);
    if (j.is_discarded()) throw AppException(QStringLiteral("Resposta do iFood inválida: não é um JSON válido."));
    return j;
}

// Strict about the list, lenient about its entries: anything but an array throws, while entries
// without a text id are skipped. [{"id":"a"},{"id":5},{"name":"x"}] gives just "a".
std::vector<QString> idsDe(const ojson& lista)
{
    std::vector<QString> out;
    if (!lista.is_array()) throw AppException(QStringLiteral("Resposta do iFood inválida: uma lista era esperada."));
    for (const ojson& e : lista)
        if (e.is_object() && e.contains("id") && e["id"].is_string()) out.push_back(QString::fromStdString(e["id"].get<std::string>()));
    return out;
}

std::string uuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(); }

// A stored id is reused, so that a repeated send names the same entity; a missing or blank one
// gets a fresh UUID.
std::string idOuNovo(const std::optional<QString>& id) { return id && !id->trimmed().isEmpty() ? id->toStdString() : uuid(); }

// A missing key, a null and a value of another type all give nullopt. contains has to come first,
// because operator[] on a const object requires the key to exist.
std::optional<QString> textoDe(const ojson& o, const char* chave)
{
    if (!o.is_object() || !o.contains(chave) || !o[chave].is_string()) return std::nullopt;
    return QString::fromStdString(o[chave].get<std::string>());
}

// One choice within a pizza. It is written twice, as an option and as the product behind it, tied
// by productId. The initialisers run for each object, so every Opcao gets its own pair of UUIDs;
// they are new in each call, and only externalCode leads back to the database row.
struct Opcao {
    std::string id = uuid(), productId = uuid(), externalCode, nome, descricao;
    // Unset leaves "price" out of the option altogether, which differs from a price of 0.
    std::optional<double> preco;
    ojson fractions = nullptr;
    ojson modifiers = nullptr;
    // Tells an empty description, sent as "", from none at all, sent as null.
    bool temDescricao = false;
};

ojson opcaoJson(const Opcao& o)
{
    ojson j{{"id", o.id}, {"status", "AVAILABLE"}, {"productId", o.productId}};
    if (o.preco) j["price"] = preco(*o.preco);
    j["fractions"] = o.fractions;
    j["externalCode"] = o.externalCode;
    j["index"] = nullptr;
    // Present for flavours only, whose price and availability depend on the size chosen.
    if (!o.modifiers.is_null()) j["contextModifiers"] = o.modifiers;
    return j;
}

ojson produtoDaOpcao(const Opcao& o)
{
    return ojson{{"id", o.productId},
                 {"externalCode", o.externalCode},
                 {"name", o.nome},
                 {"serving", "NOT_APPLICABLE"},
                 {"description", o.temDescricao ? ojson(o.descricao) : ojson(nullptr)},
                 {"additionalInformation", nullptr},
                 {"imagePath", nullptr},
                 {"optionGroups", nullptr}};
}

// The group carries just the ids of its options, in list order; their details go in the body's
// "options" and "products".
ojson grupoJson(const std::string& id, const char* nome, const char* codigo, int indice, const char* tipo, const std::vector<Opcao>& opcoes)
{
    ojson ids = ojson::array();
    for (const Opcao& o : opcoes) ids.push_back(o.id);
    return ojson{{"id", id}, {"name", nome}, {"externalCode", codigo}, {"status", "AVAILABLE"}, {"index", indice}, {"optionGroupType", tipo},
                 {"optionIds", ids}};
}

}  // namespace

// Each product of the subgroup becomes a size, each row of its composition a flavour, and the two
// add-ons supply crusts and edges. Ids stored on the subgroup are reused; the rest are made here.
QByteArray pizza(const ProdSubgrupoDto& subgrupo, const ProdComplementoDto& borda, const ProdComplementoDto& massa,
                 const std::vector<ProdutoDto>& produtos)
{
    // Used both as the item's productId and as the id of the first entry in "products"; the two
    // have to be equal.
    const std::string itemProduto = idOuNovo(subgrupo.idItemProductPizzaIFood);
    const std::string codigoItem = "C" + subgrupo.base.id.value_or(QString()).toStdString();
    const std::string nomeItem = subgrupo.descricao && !subgrupo.descricao->isEmpty() ? subgrupo.descricao->toStdString() : "Pizza";
    ojson item{{"id", textoOuNulo(subgrupo.idItemPizzaIFood)}, {"type", "PIZZA"},       {"status", "AVAILABLE"},
               {"externalCode", codigoItem},                   {"index", 0},            {"productId", itemProduto},
               {"categoryId", textoOuNulo(subgrupo.idSubgrupoIFood)}};

    std::vector<Opcao> tamanhos, sabores, massas, bordas;
    // The sizes need a complete pass of their own: each flavour below refers to the ids of all of
    // them, including those of later products.
    for (const ProdutoDto& p : produtos) {
        Opcao o;
        o.externalCode = "T" + p.base.id.value_or(QString()).toStdString();
        o.nome = p.descricao.value_or(QString()).toStdString();
        // The size itself costs nothing; the price comes with the flavour, in its modifiers.
        o.preco = 0;
        ojson f = ojson::array();
        const int limite = p.prodMultissabor ? p.prodMultissabor->limiteSabores.value_or(1) : 1;
        // Lists the allowed numbers of flavours: a limit of 3 gives [1,2,3], and a product without
        // a limit gives [1].
        for (int i = 1; i <= limite; ++i) f.push_back(i);
        o.fractions = f;
        tamanhos.push_back(std::move(o));
    }
    for (const ProdutoDto& p : produtos) {
        if (!p.prodMultissabor) continue;
        const std::string tamanhoProprio = "T" + p.base.id.value_or(QString()).toStdString();
        // A flavour row belongs to one size, so the same dish offered in two sizes becomes two
        // options with different codes.
        for (const ProdComposicaoItemDto& sabor : p.prodMultissabor->produtosComposicao.items()) {
            Opcao o;
            o.externalCode = "S" + sabor.base.id.value_or(QString()).toStdString();
            const ProdutoDto* fp = sabor.produtoItem.get();
            o.nome = fp ? fp->descricao.value_or(QString()).toStdString() : std::string();
            o.descricao = fp ? fp->descricaoDetalhada.value_or(QString()).toStdString() : std::string();
            o.temDescricao = true;
            ojson mods = ojson::array();
            // One modifier per size, available only under the row's own. With sizes T1 and T2, row
            // 7 of product 1 becomes S7, AVAILABLE under T1 and UNAVAILABLE under T2. The price is
            // the flavour product's iFood price, or 0 when the row has no product.
            for (const Opcao& t : tamanhos)
                mods.push_back(ojson{{"parentOptionId", t.id},
                                     {"catalogContext", "DEFAULT"},
                                     {"status", t.externalCode == tamanhoProprio ? "AVAILABLE" : "UNAVAILABLE"},
                                     {"externalCode", nullptr},
                                     {"price", preco(fp ? fp->precoIFood() : 0.0)}});
            o.modifiers = mods;
            sabores.push_back(std::move(o));
        }
    }
    // Shared by crusts and edges: rows marked as deleted are left out, and a row without a
    // description takes the default name.
    auto itens = [](const ProdComplementoDto& c, const char* prefixo, const char* padrao, std::vector<Opcao>& out) {
        for (const ProdComplementoItemDto& i : c.itens.items()) {
            if (i.base.isDeleted()) continue;
            Opcao o;
            o.externalCode = prefixo + i.base.id.value_or(QString()).toStdString();
            o.nome = i.descricao && !i.descricao->isEmpty() ? i.descricao->toStdString() : std::string(padrao);
            o.preco = i.preco;
            out.push_back(std::move(o));
        }
    };
    itens(massa, "M", "Massa", massas);
    itens(borda, "B", "Borda", bordas);

    const std::string gT = idOuNovo(subgrupo.idGrupoOpcoesTamanhosPizzaIFood), gS = idOuNovo(subgrupo.idGrupoOpcoesSaboresPizzaIFood),
                      gM = idOuNovo(subgrupo.idGrupoOpcoesMassasPizzaIFood), gB = idOuNovo(subgrupo.idGrupoOpcoesBordasPizzaIFood);
    const ojson grupos = ojson::array({grupoJson(gT, "Tamanhos", "TAMANHOS", 0, "SIZE", tamanhos), grupoJson(gS, "Sabores", "SABORES", 2, "TOPPING", sabores),
                                       grupoJson(gM, "Massas", "MASSAS", 0, "CRUST", massas), grupoJson(gB, "Bordas", "BORDAS", 1, "EDGE", bordas)});
    ojson produtosJson = ojson::array();
    ojson gruposDoItem = ojson::array();
    // min and max of 1 ask for exactly one choice from each of the four groups.
    for (const std::string& g : {gT, gS, gM, gB}) gruposDoItem.push_back(ojson{{"id", g}, {"min", 1}, {"max", 1}});
    produtosJson.push_back(ojson{{"id", itemProduto},
                                 {"externalCode", codigoItem},
                                 {"name", nomeItem},
                                 {"serving", "NOT_APPLICABLE"},
                                 {"description", ""},
                                 {"additionalInformation", ""},
                                 {"imagePath", nullptr},
                                 {"optionGroups", gruposDoItem}});
    ojson opcoes = ojson::array();
    // Product and option come from the same Opcao, which keeps their productId equal. The list
    // holds pointers because an initializer list would copy the vectors.
    for (const std::vector<Opcao>* lista : {&tamanhos, &sabores, &massas, &bordas})
        for (const Opcao& o : *lista) {
            produtosJson.push_back(produtoDaOpcao(o));
            opcoes.push_back(opcaoJson(o));
        }
    return texto(ojson{{"item", item}, {"products", produtosJson}, {"optionGroups", grupos}, {"options", opcoes}});
}

// Only "item" is required. Groups or options that are absent leave their fields empty instead of
// failing.
RespostaPizza lerPizza(const QByteArray& resposta)
{
    const ojson j = ler(resposta);
    if (!j.is_object() || !j.contains("item") || !j["item"].is_object())
        throw AppException(QStringLiteral("Não foi possível sincronizar o produto do tipo pizza."));
    RespostaPizza r;
    r.itemId = textoDe(j["item"], "id");
    r.productId = textoDe(j["item"], "productId");
    // So productId is filled in every result, while itemId and categoryId can stay empty.
    if (!r.productId) r.productId = QString::fromStdString(uuid());
    r.categoryId = textoDe(j["item"], "categoryId");
    if (j.contains("optionGroups") && j["optionGroups"].is_array())
        for (const ojson& g : j["optionGroups"]) {
            // Upper case makes the comparison independent of the answer's spelling; groups of
            // other types are ignored.
            const QString tipo = textoDe(g, "optionGroupType").value_or(QString()).toUpper();
            const std::optional<QString> id = textoDe(g, "id");
            if (tipo == QStringLiteral("SIZE")) r.tamanhos = id;
            else if (tipo == QStringLiteral("TOPPING")) r.sabores = id;
            else if (tipo == QStringLiteral("CRUST")) r.massas = id;
            else if (tipo == QStringLiteral("EDGE")) r.bordas = id;
        }
    // The toppings by their external code ("S" + flavour row id): the answer's option ids are
    // not the flavour rows' own.
    if (j.contains("options") && j["options"].is_array())
        for (const ojson& o : j["options"]) {
            const QString codigo = textoDe(o, "externalCode").value_or(QString());
            const std::optional<QString> id = textoDe(o, "id");
            // The prefix is cut off to get the row id back: "S12" gives "12". A bare "S", which
            // pizza() writes for a row without an id, is dropped because it leads to no row.
            if (codigo.startsWith(QLatin1Char('S')) && codigo.size() > 1 && id) r.toppings.emplace_back(codigo.mid(1), *id);
        }
    return r;
}

// The external code is the group's id with no letter in front, unlike those of products and add-on
// items.
QByteArray categoria(const ProdGrupoDto& grupo)
{
    return texto(ojson{{"id", textoOuNulo(grupo.idProdGrupoIFood)},
                       {"name", cortar(grupo.descricao.value_or(QString()), 100)},
                       {"externalCode", textoOuNulo(grupo.base.id)},
                       {"status", "AVAILABLE"},
                       {"template", "DEFAULT"}});
}

// complementoItem changes only the external code: id 5 gives "C5" for an add-on item and "P5" for
// a product, so the two tables can't clash over the same id.
QByteArray produto(const ProdutoDto& p, const std::optional<ProdFotoDto>& foto, bool complementoItem)
{
    ojson imagem = nullptr;
    // The photo travels inside the body as a base64 data URL; without one, or with an empty one,
    // "image" is null.
    if (foto && foto->foto && !foto->foto->isEmpty())
        imagem = "data:image/png;base64," + foto->foto->toBase64().toStdString();
    return texto(ojson{{"id", textoOuNulo(p.idProdutoIFood)},
                       {"name", cortar(p.descricao.value_or(QString()), 65)},
                       {"description", p.descricaoDetalhada && !p.descricaoDetalhada->trimmed().isEmpty()
                                           ? ojson(cortar(*p.descricaoDetalhada, 2000))
                                           : ojson(nullptr)},
                       {"externalCode", (complementoItem ? "C" : "P") + p.base.id.value_or(QString()).toStdString()},
                       {"image", imagem},
                       {"shifts", turnos()},
                       {"serving", "NOT_APPLICABLE"},
                       {"dietaryRestrictions", ojson::array()},
                       {"price", preco(p.precoIFood())},
                       {"ean", nullptr}});
}

// Takes price and shifts from the same helpers as produto(), so the two bodies agree for the same
// product.
QByteArray item(const ProdutoDto& p)
{
    return texto(ojson{{"status", "AVAILABLE"}, {"price", preco(p.precoIFood())}, {"shifts", turnos()}});
}

QByteArray complemento(const ProdComplementoDto& c)
{
    return texto(ojson{{"id", textoOuNulo(c.idProdComplementoIFood)}, {"name", c.nome.value_or(QString()).toStdString()}});
}

// The code has the form that produto() writes with complementoItem set, so both bodies name the
// same row.
QByteArray itemComplemento(const ProdComplementoItemDto& i)
{
    return texto(ojson{{"status", "AVAILABLE"}, {"price", preco(i.preco)}, {"externalCode", "C" + i.base.id.value_or(QString()).toStdString()}});
}

QByteArray vinculo(const ProdComplementoDto& c)
{
    // A limit of 0 means no limit and becomes the number of items: 5 items with limit 0 give 5,
    // with limit 2 they give 2. The value is a double, so the JSON reads 5.0.
    const double maximo = c.limiteMaximo == 0 ? static_cast<double>(c.itens.items().size()) : c.limiteMaximo;
    return texto(ojson{{"min", c.limiteMinimo}, {"max", maximo}, {"sequence", 1}});
}

// Dresses an add-on item as a product so that produto() can build its body. The item's id and
// iFood id go along; fields not set here keep their defaults.
ProdutoDto produtoDeItemComplemento(const ProdComplementoItemDto& i)
{
    ProdutoDto p;
    p.base = i.base;
    p.descricao = i.descricao.value_or(QString());
    p.precoVenda = i.preco;
    p.idProdutoIFood = i.idProdComplementoItemIFood;
    return p;
}

// Here the id is the point of the answer, so a missing, empty or non-text one throws instead of
// being skipped as in idsDe. oQue completes the sentence in the error message.
QString idDaResposta(const QByteArray& resposta, const QString& oQue)
{
    const ojson j = ler(resposta);
    if (!j.is_object() || !j.contains("id") || !j["id"].is_string() || j["id"].get<std::string>().empty())
        throw AppException(QStringLiteral("O iFood não devolveu o identificador %1.").arg(oQue));
    return QString::fromStdString(j["id"].get<std::string>());
}

// Needs its own loop because the key is "catalogId", not the "id" that idsDe looks for; entries
// without it are skipped in the same way.
std::vector<QString> catalogos(const QByteArray& resposta)
{
    const ojson j = ler(resposta);
    if (!j.is_array()) throw AppException(QStringLiteral("Resposta do iFood inválida: uma lista de catálogos era esperada."));
    std::vector<QString> out;
    for (const ojson& c : j)
        if (c.is_object() && c.contains("catalogId") && c["catalogId"].is_string())
            out.push_back(QString::fromStdString(c["catalogId"].get<std::string>()));
    return out;
}

std::vector<QString> ids(const QByteArray& resposta) { return idsDe(ler(resposta)); }

// count is required and is iFood's own figure, not the size of ids, which can be smaller: entries
// without a text id are skipped, and a page without "elements" has none.
Pagina paginaDeProdutos(const QByteArray& resposta)
{
    const ojson j = ler(resposta);
    if (!j.is_object() || !j.contains("count") || !j["count"].is_number_integer())
        throw AppException(QStringLiteral("Resposta do iFood inválida: \"count\" era esperado."));
    Pagina p;
    p.count = j["count"].get<int>();
    if (j.contains("elements")) p.ids = idsDe(j["elements"]);
    return p;
}

}  // namespace CatalogoIFood
