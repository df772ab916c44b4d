#pragma once

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "fake_ifood.h"

namespace test_support {

// The marketplace's catalogue ("v2") on the routes of a FakeIFood: per merchant its catalogues,
// version, categories, products, items (a product in a category), option groups, their links to
// products and their options. It gives ids, keeps each external code, refuses a second category
// of the same name (409 "Conflict"), pages products as {"count","elements"}, and answers an
// unknown catalogue 404 "catalog not found". Failures are scripted on the FakeIFood.
class FakeCatalogoIFood {
public:
    explicit FakeCatalogoIFood(FakeIFood& fake);

    // Listed with its contexts ("DEFAULT", "INDOOR", ...).
    void addCatalogo(const std::string& merchantId, const std::string& catalogId, std::vector<std::string> contextos = {"DEFAULT"});
    void removerCatalogos(const std::string& merchantId);
    void setVersao(const std::string& merchantId, const std::string& versao);
    // Products already on iFood (to be cleared).
    void addProdutos(const std::string& merchantId, int quantidade);

    struct Categoria {
        std::string catalogId, name, externalCode;
    };
    struct Produto {
        std::string json, externalCode;
    };
    std::map<std::string, Categoria> categorias(const std::string& merchantId) const;
    std::map<std::string, Produto> produtos(const std::string& merchantId) const;
    // "<category>/<product>" -> the item's JSON.
    std::map<std::string, std::string> itens(const std::string& merchantId) const;
    std::map<std::string, std::string> gruposDeOpcoes(const std::string& merchantId) const;
    std::set<std::string> vinculos(const std::string& merchantId) const;  // "<group>/<product>"
    std::set<std::string> opcoes(const std::string& merchantId) const;    // "<group>/<product>"
    // Item id -> the pizza as last put.
    std::map<std::string, std::string> pizzas(const std::string& merchantId) const;
    int upgrades() const;

private:
    struct Loja {
        std::vector<std::string> catalogos;
        std::map<std::string, std::vector<std::string>> contextos;
        std::string versao = "v2";
        std::map<std::string, Categoria> categorias;
        std::map<std::string, Produto> produtos;
        std::map<std::string, std::string> itens;
        std::map<std::string, std::string> grupos;
        std::set<std::string> vinculos, opcoes;
        std::map<std::string, std::string> pizzas;
    };
    std::string novoId(const std::string& prefixo);

    mutable std::mutex m_;
    std::map<std::string, Loja> lojas_;
    unsigned long sequencia_ = 0;
    int upgrades_ = 0;
};

}  // namespace test_support
