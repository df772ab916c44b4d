#pragma once

#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>

struct ProdComplementoDto;
struct ProdComplementoItemDto;
struct ProdFotoDto;
struct ProdGrupoDto;
struct ProdSubgrupoDto;
struct ProdutoDto;

// The catalogue records the marketplace's merchant API (catalogue version "v2") takes, as their
// JSON text, keys in the order it lists them. What is pushed carries an external code (a prefix
// and the local id) that orders bring back.
namespace CatalogoIFood {

// A product group as a category.
QByteArray categoria(const ProdGrupoDto& grupo);
// A product, or an add-on item turned into a product record, with its main photo.
QByteArray produto(const ProdutoDto& produto, const std::optional<ProdFotoDto>& foto, bool complementoItem = false);
// The placement of a product in its category.
QByteArray item(const ProdutoDto& produto);
// An add-on as an option group.
QByteArray complemento(const ProdComplementoDto& complemento);
// An add-on item as an option of its group.
QByteArray itemComplemento(const ProdComplementoItemDto& item);
// The link of an option group to a product: "max" is the number of items when the add-on sets none.
QByteArray vinculo(const ProdComplementoDto& complemento);
// An add-on item as the product record the product push takes.
ProdutoDto produtoDeItemComplemento(const ProdComplementoItemDto& item);

// A multi-flavour subgroup as one pizza: its item, the sizes (one per multi-flavour product, with
// its flavour fractions), the toppings (each flavour row, offered only in its own product's size
// at the flavour's iFood price), crusts and edges. `produtos` carry their flavour rows loaded.
QByteArray pizza(const ProdSubgrupoDto& subgrupo, const ProdComplementoDto& borda, const ProdComplementoDto& massa,
                 const std::vector<ProdutoDto>& produtos);
// What a pizza answer gives back: the item's ids, the option groups' ids by type, and each
// topping option's id beside the flavour row its external code names.
struct RespostaPizza {
    std::optional<QString> itemId, productId, categoryId;
    std::optional<QString> tamanhos, sabores, massas, bordas;
    std::vector<std::pair<QString, QString>> toppings;  // flavour row id, option id
};
RespostaPizza lerPizza(const QByteArray& resposta);

// "id" of an answer object; a Portuguese error when it has none.
QString idDaResposta(const QByteArray& resposta, const QString& oQue);
// The "catalogId" of each catalogue of the answer list, in order.
std::vector<QString> catalogos(const QByteArray& resposta);
// The "id" of each element of a list answer, or of its "elements" with "count".
std::vector<QString> ids(const QByteArray& resposta);
struct Pagina {
    int count = 0;
    std::vector<QString> ids;
};
Pagina paginaDeProdutos(const QByteArray& resposta);

}  // namespace CatalogoIFood
