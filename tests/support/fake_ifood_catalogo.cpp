/*
 * Serves the marketplace's catalogue routes out of an in-memory store per merchant. The
 * constructor registers the routes on the FakeIFood it is given; each handler takes m_, finds the
 * merchant's Loja from the path, checks the request, then changes or reads the store and answers.
 * The test's own methods fill and read the same store under the same mutex, since requests are
 * served on other threads than the test's. The handlers keep `this`, so the object must stay alive
 * while the fake can still pass them a request.
 */
#include "fake_ifood_catalogo.h"

#include <algorithm>
#include <functional>
#include <regex>

#include <httplib.h>
#include <nlohmann/json.hpp>

namespace test_support {
namespace {

using ojson = nlohmann::ordered_json;
// Group 1 of each route is the merchant id, so a route's own groups start at 2.
const std::string kM = "/catalog/v2\\.0/merchants/([^/]+)";

void responder(httplib::Response& res, int status, const std::string& body)
{
    res.status = status;
    res.set_content(body, "application/json");
}

void erro(httplib::Response& res, int status, const std::string& code, const std::string& message)
{
    responder(res, status, ojson{{"error", ojson{{"code", code}, {"message", message}}}}.dump());
}

// Empty when the code is absent or not a string, and also for a body that failed to parse, as a
// discarded value is no object. contains() must come first: operator[] on a const object needs the
// key to exist.
std::string externo(const ojson& j)
{
    return j.is_object() && j.contains("externalCode") && j["externalCode"].is_string() ? j["externalCode"].get<std::string>() : "";
}

}  // namespace

FakeCatalogoIFood::FakeCatalogoIFood(FakeIFood& fake)
{
    // operator[] creates the store at first use, so an unknown merchant is served as one with no
    // catalogues and version "v2" rather than refused. The reference points into lojas_: call this
    // with m_ held.
    auto loja = [this](const std::smatch& m) -> Loja& { return lojas_[m[1].str()]; };
    // The fake's routes match the whole path; the groups are read again here.
    auto rota = [&fake](const char* metodo, const std::string& padrao,
                        std::function<void(const std::smatch&, const httplib::Request&, httplib::Response&)> h) {
        // Compiled once per route and copied into the handler. For kM + "/products/([^/]+)" the
        // path "/catalog/v2.0/merchants/m-1/products/prod-3" gives m[1] "m-1" and m[2] "prod-3".
        const std::regex re(padrao);
        fake.rota(metodo, padrao, [re, h](const httplib::Request& req, httplib::Response& res) {
            std::smatch m;
            std::regex_match(req.path, m, re);
            h(m, req, res);
        });
    };
    auto catalogoConhecido = [](Loja& l, const std::string& c) { return std::find(l.catalogos.begin(), l.catalogos.end(), c) != l.catalogos.end(); };

    rota("GET", kM + "/catalogs", [this, loja](const std::smatch& m, const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(m_);
        ojson lista = ojson::array();
        Loja& l = loja(m);
        for (const std::string& c : l.catalogos) {
            ojson contextos = ojson::array();
            for (const std::string& x : l.contextos[c]) contextos.push_back(x);
            lista.push_back(ojson{{"catalogId", c}, {"context", contextos}, {"status", "AVAILABLE"}, {"modifiedAt", "2026-12-17"}});
        }
        responder(res, 200, lista.dump());
    });
    rota("GET", kM + "/catalog/version", [this, loja](const std::smatch& m, const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(m_);
        res.status = 200;
        res.set_content(loja(m).versao, "text/plain");
    });
    rota("POST", kM + "/version/upgrade", [this, loja](const std::smatch& m, const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(m_);
        // A missing parameter reads as an empty string, so it is refused like a wrong value. An
        // accepted upgrade moves just the version; products and categories stay.
        if (req.get_param_value("cleanMigration") != "true") return erro(res, 400, "BadRequest", "cleanMigration");
        loja(m).versao = "v2";
        ++upgrades_;
        res.status = 202;
    });
    // Categories of a catalogue.
    rota("GET", kM + "/catalogs/([^/]+)/categories", [this, loja, catalogoConhecido](const std::smatch& m, const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(m_);
        Loja& l = loja(m);
        if (!catalogoConhecido(l, m[2].str())) return erro(res, 404, "NotFound", "catalog not found");
        ojson lista = ojson::array();
        for (const auto& [id, c] : l.categorias)
            if (c.catalogId == m[2].str()) lista.push_back(ojson{{"id", id}, {"name", c.name}, {"template", "DEFAULT"}});
        responder(res, 200, lista.dump());
    });
    rota("POST", kM + "/catalogs/([^/]+)/categories", [this, loja, catalogoConhecido](const std::smatch& m, const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(m_);
        Loja& l = loja(m);
        if (!catalogoConhecido(l, m[2].str())) return erro(res, 404, "NotFound", "catalog not found");
        // Parsing without exceptions turns a malformed body into a discarded value, which fails
        // is_object() and ends as the 400 below.
        const ojson corpo = ojson::parse(req.body, nullptr, false);
        if (!corpo.is_object() || !corpo.contains("name") || !corpo["name"].is_string()) return erro(res, 400, "BadRequest", "name");
        // Names are compared over all the merchant's catalogues, not just the one in the path.
        for (const auto& [id, c] : l.categorias)
            if (c.name == corpo["name"].get<std::string>()) return erro(res, 409, "Conflict", "Category already exists");
        const std::string id = novoId("cat");
        l.categorias[id] = {m[2].str(), corpo["name"].get<std::string>(), externo(corpo)};
        responder(res, 201, ojson{{"id", id}}.dump());
    });
    // Shared by PATCH and DELETE. The catalogue must be one of the merchant's; the category is
    // then looked up by id over the whole store. A PATCH object without "name" keeps the old one.
    auto categoria = [this, loja, catalogoConhecido](const std::smatch& m, const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(m_);
        Loja& l = loja(m);
        if (!catalogoConhecido(l, m[2].str())) return erro(res, 404, "NotFound", "catalog not found");
        auto it = l.categorias.find(m[3].str());
        if (it == l.categorias.end()) return erro(res, 404, "CategoryNotFound", "Category not found");
        if (req.method == "DELETE") l.categorias.erase(it);
        else it->second.name = ojson::parse(req.body, nullptr, false).value("name", it->second.name);
        res.status = 200;
    };
    rota("PATCH", kM + "/catalogs/([^/]+)/categories/([^/]+)", categoria);
    rota("DELETE", kM + "/catalogs/([^/]+)/categories/([^/]+)", categoria);
    // No catalogue in the path, so this works also after removerCatalogos. Items filed under the
    // category stay in `itens`.
    rota("DELETE", kM + "/categories/([^/]+)", [this, loja](const std::smatch& m, const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(m_);
        if (!loja(m).categorias.erase(m[2].str())) return erro(res, 404, "CategoryNotFound", "Category not found");
        res.status = 200;
    });
    // Pizzas: the whole pizza in one PUT; a new item gets its id and a category of its own
    // (template "PIZZA"); the answer is the pizza as stored.
    rota("PUT", kM + "/items", [this, loja](const std::smatch& m, const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(m_);
        Loja& l = loja(m);
        ojson corpo = ojson::parse(req.body, nullptr, false);
        if (!corpo.is_object() || !corpo.contains("item") || !corpo["item"].is_object()) return erro(res, 400, "BadRequest", "item");
        ojson& item = corpo["item"];
        // On a non-const object operator[] adds a missing key as null, so an absent, null or
        // non-string categoryId all lead to a new category. It goes in the first catalogue, or
        // under an empty catalogue id when the merchant has none.
        if (!item["categoryId"].is_string()) {
            const std::string c = novoId("cat-pizza");
            l.categorias[c] = {l.catalogos.empty() ? std::string() : l.catalogos.front(), "Pizza", externo(item)};
            item["categoryId"] = c;
        } else if (!l.categorias.count(item["categoryId"].get<std::string>())) {
            return erro(res, 404, "NotFound", "category not found");
        }
        // Ids are written into the body before it is stored and sent back, so the client learns
        // them from the answer. With a fresh counter, a first PUT without ids gets "cat-pizza-1"
        // and "item-2"; a PUT with a known id replaces that pizza.
        if (!item["id"].is_string()) item["id"] = novoId("item");
        l.pizzas[item["id"].get<std::string>()] = corpo.dump();
        responder(res, 200, corpo.dump());
    });
    // Products.
    rota("GET", kM + "/products", [this, loja](const std::smatch& m, const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(m_);
        const Loja& l = loja(m);
        const size_t limite = req.has_param("limit") ? std::stoul(req.get_param_value("limit")) : 100;
        ojson elementos = ojson::array();
        // No offset is read: a page starts at the first id in map order, and the rest shows up
        // with a larger limit or after deletions.
        for (const auto& [id, p] : l.produtos) {
            if (elementos.size() >= limite) break;
            elementos.push_back(ojson{{"id", id}, {"externalCode", p.externalCode}});
        }
        // "count" is the full total, not the page: with 250 products and limit=100 it says 250
        // beside 100 elements.
        responder(res, 200, ojson{{"count", l.produtos.size()}, {"elements", elementos}}.dump());
    });
    rota("POST", kM + "/products", [this, loja](const std::smatch& m, const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(m_);
        const ojson corpo = ojson::parse(req.body, nullptr, false);
        if (!corpo.is_object() || !corpo.contains("name")) return erro(res, 400, "BadRequest", "name");
        const std::string id = novoId("prod");
        // The text is kept as received, not dumped again, so a test can compare exactly what was
        // sent.
        loja(m).produtos[id] = {req.body, externo(corpo)};
        responder(res, 201, ojson{{"id", id}}.dump());
    });
    // PUT replaces the text and the external code together: a body that leaves out externalCode
    // clears it. DELETE takes away only the product; items, links and options that name it stay.
    auto produto = [this, loja](const std::smatch& m, const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(m_);
        Loja& l = loja(m);
        auto it = l.produtos.find(m[2].str());
        if (it == l.produtos.end()) return erro(res, 404, "ProductNotFound", "Product not found");
        if (req.method == "DELETE") l.produtos.erase(it);
        else it->second = {req.body, externo(ojson::parse(req.body, nullptr, false))};
        res.status = 200;
    };
    rota("PUT", kM + "/products/([^/]+)", produto);
    rota("DELETE", kM + "/products/([^/]+)", produto);
    // A product in a category.
    auto item = [this, loja](const std::smatch& m, const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(m_);
        Loja& l = loja(m);
        const std::string chave = m[2].str() + "/" + m[3].str();
        if (!l.categorias.count(m[2].str())) return erro(res, 404, "CategoryNotFound", "Category not found");
        if (req.method == "DELETE") {
            if (!l.itens.erase(chave)) return erro(res, 404, "ItemNotFound", "Item not found");
        } else if (req.method == "PATCH") {
            if (!l.itens.count(chave)) return erro(res, 404, "ItemNotFound", "Item not found");
            l.itens[chave] = req.body;
        } else {
            if (!l.produtos.count(m[3].str())) return erro(res, 404, "ProductNotFound", "Product not found");
            l.itens[chave] = req.body;
        }
        res.status = 200;
    };
    for (const char* m : {"POST", "PATCH", "DELETE"}) rota(m, kM + "/categories/([^/]+)/products/([^/]+)", item);
    // Option groups, their links and options.
    rota("GET", kM + "/optionGroups", [this, loja](const std::smatch& m, const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(m_);
        ojson lista = ojson::array();
        for (const auto& [id, g] : loja(m).grupos) lista.push_back(ojson{{"id", id}});
        responder(res, 200, lista.dump());
    });
    rota("POST", kM + "/optionGroups", [this, loja](const std::smatch& m, const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(m_);
        const std::string id = novoId("og");
        loja(m).grupos[id] = req.body;
        responder(res, 201, ojson{{"id", id}}.dump());
    });
    // PATCH replaces the group's text whole. After DELETE its links and options stay in their
    // sets, but the link route answers 404 for it.
    auto grupo = [this, loja](const std::smatch& m, const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(m_);
        Loja& l = loja(m);
        auto it = l.grupos.find(m[2].str());
        if (it == l.grupos.end()) return erro(res, 404, "OptionGroupNotFound", "Option group not found");
        if (req.method == "DELETE") l.grupos.erase(it);
        else it->second = req.body;
        res.status = 200;
    };
    rota("PATCH", kM + "/optionGroups/([^/]+)", grupo);
    rota("DELETE", kM + "/optionGroups/([^/]+)", grupo);
    auto vinculo = [this, loja](const std::smatch& m, const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(m_);
        Loja& l = loja(m);
        // Both ends must exist even to unlink. Given that, linking twice or removing an absent
        // link is still 200, as the set is left unchanged.
        if (!l.grupos.count(m[2].str()) || !l.produtos.count(m[3].str()))
            return erro(res, 404, "NotFoundEntity", "Option group or product not found");
        const std::string chave = m[2].str() + "/" + m[3].str();
        if (req.method == "DELETE") l.vinculos.erase(chave);
        else l.vinculos.insert(chave);
        res.status = 200;
    };
    rota("DELETE", kM + "/optionGroups/([^/]+)/products/([^/]+)", vinculo);
    rota("POST", kM + "/optionGroups/([^/]+)/products/([^/]+)", vinculo);
    // Neither the group nor the product is looked up, and the body is not kept: just the pair is
    // recorded. A second POST conflicts, while PATCH accepts an existing option and records an
    // absent one.
    auto opcao = [this, loja](const std::smatch& m, const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(m_);
        Loja& l = loja(m);
        const std::string chave = m[2].str() + "/" + m[3].str();
        if (req.method == "POST" && l.opcoes.count(chave)) return erro(res, 409, "Conflict", "Option already exists");
        l.opcoes.insert(chave);
        res.status = 200;
    };
    // No clash with the link routes above: the match covers the whole path and [^/]+ cannot run
    // across a slash.
    rota("POST", kM + "/optionGroups/([^/]+)/products/([^/]+)/option", opcao);
    rota("PATCH", kM + "/optionGroups/([^/]+)/products/([^/]+)/option", opcao);
}

// Call with m_ held: the counter is bumped without a lock here, and m_ is not recursive. The
// number runs on across prefixes and merchants, so an id is not given again after a deletion.
std::string FakeCatalogoIFood::novoId(const std::string& prefixo) { return prefixo + "-" + std::to_string(++sequencia_); }

void FakeCatalogoIFood::addCatalogo(const std::string& merchantId, const std::string& catalogId, std::vector<std::string> contextos)
{
    std::lock_guard lock(m_);
    lojas_[merchantId].catalogos.push_back(catalogId);
    lojas_[merchantId].contextos[catalogId] = std::move(contextos);
}

// Just the list is emptied. Categories and contexts stay stored, but the category routes that name
// a catalogue now answer 404, while product and item routes go on working.
void FakeCatalogoIFood::removerCatalogos(const std::string& merchantId)
{
    std::lock_guard lock(m_);
    lojas_[merchantId].catalogos.clear();
}

void FakeCatalogoIFood::setVersao(const std::string& merchantId, const std::string& versao)
{
    std::lock_guard lock(m_);
    lojas_[merchantId].versao = versao;
}

// Each gets an id like "velho-7", the text "{}" and no external code. Zero or a negative number
// adds none.
void FakeCatalogoIFood::addProdutos(const std::string& merchantId, int quantidade)
{
    std::lock_guard lock(m_);
    for (int i = 0; i < quantidade; ++i) lojas_[merchantId].produtos[novoId("velho")] = {"{}", ""};
}

// Uses find, since operator[] would create the merchant and cannot be called on a const map. The
// copy lets the test read on after the lock is released, whatever later requests change.
std::map<std::string, FakeCatalogoIFood::Categoria> FakeCatalogoIFood::categorias(const std::string& merchantId) const
{
    std::lock_guard lock(m_);
    const auto it = lojas_.find(merchantId);
    return it == lojas_.end() ? std::map<std::string, Categoria>{} : it->second.categorias;
}

std::map<std::string, FakeCatalogoIFood::Produto> FakeCatalogoIFood::produtos(const std::string& merchantId) const
{
    std::lock_guard lock(m_);
    const auto it = lojas_.find(merchantId);
    return it == lojas_.end() ? std::map<std::string, Produto>{} : it->second.produtos;
}

std::map<std::string, std::string> FakeCatalogoIFood::itens(const std::string& merchantId) const
{
    std::lock_guard lock(m_);
    const auto it = lojas_.find(merchantId);
    return it == lojas_.end() ? std::map<std::string, std::string>{} : it->second.itens;
}

std::map<std::string, std::string> FakeCatalogoIFood::gruposDeOpcoes(const std::string& merchantId) const
{
    std::lock_guard lock(m_);
    const auto it = lojas_.find(merchantId);
    return it == lojas_.end() ? std::map<std::string, std::string>{} : it->second.grupos;
}

std::set<std::string> FakeCatalogoIFood::vinculos(const std::string& merchantId) const
{
    std::lock_guard lock(m_);
    const auto it = lojas_.find(merchantId);
    return it == lojas_.end() ? std::set<std::string>{} : it->second.vinculos;
}

std::set<std::string> FakeCatalogoIFood::opcoes(const std::string& merchantId) const
{
    std::lock_guard lock(m_);
    const auto it = lojas_.find(merchantId);
    return it == lojas_.end() ? std::set<std::string>{} : it->second.opcoes;
}

// The text holds the ids filled in by the fake, so it can differ from the body the client sent.
std::map<std::string, std::string> FakeCatalogoIFood::pizzas(const std::string& merchantId) const
{
    std::lock_guard lock(m_);
    const auto it = lojas_.find(merchantId);
    return it == lojas_.end() ? std::map<std::string, std::string>{} : it->second.pizzas;
}

// Accepted upgrades of all merchants together; refused ones are not counted.
int FakeCatalogoIFood::upgrades() const
{
    std::lock_guard lock(m_);
    return upgrades_;
}

}  // namespace test_support
