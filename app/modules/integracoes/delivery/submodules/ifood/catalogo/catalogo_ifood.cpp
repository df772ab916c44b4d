#include "modules/integracoes/delivery/submodules/ifood/catalogo/catalogo_ifood.h"

#include <nlohmann/json.hpp>

#include "modules/produto/dtos/prod_complemento_dto.h"
#include "modules/produto/dtos/prod_foto_dto.h"
#include "modules/produto/dtos/prod_grupo_dto.h"
#include "modules/produto/dtos/produto_dto.h"
#include "shared/exceptions/app_exception.h"

namespace CatalogoIFood {
namespace {

using ojson = nlohmann::ordered_json;

ojson textoOuNulo(const std::optional<QString>& t)
{
    if (!t || t->trimmed().isEmpty()) return nullptr;
    return t->toStdString();
}

std::string cortar(const QString& t, int maximo) { return t.left(maximo).toStdString(); }

ojson preco(double valor) { return ojson{{"value", valor}, {"originalValue", nullptr}}; }

// Every day, all day.
ojson turnos()
{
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

ojson ler(const QByteArray& resposta)
{
    ojson j = ojson::parse(resposta.constBegin(), resposta.constEnd(), nullptr, false);
    if (j.is_discarded()) throw AppException(QStringLiteral("Resposta do iFood inválida: não é um JSON válido."));
    return j;
}

std::vector<QString> idsDe(const ojson& lista)
{
    std::vector<QString> out;
    if (!lista.is_array()) throw AppException(QStringLiteral("Resposta do iFood inválida: uma lista era esperada."));
    for (const ojson& e : lista)
        if (e.is_object() && e.contains("id") && e["id"].is_string()) out.push_back(QString::fromStdString(e["id"].get<std::string>()));
    return out;
}

}  // namespace

QByteArray categoria(const ProdGrupoDto& grupo)
{
    return texto(ojson{{"id", textoOuNulo(grupo.idProdGrupoIFood)},
                       {"name", cortar(grupo.descricao.value_or(QString()), 100)},
                       {"externalCode", textoOuNulo(grupo.base.id)},
                       {"status", "AVAILABLE"},
                       {"template", "DEFAULT"}});
}

QByteArray produto(const ProdutoDto& p, const std::optional<ProdFotoDto>& foto, bool complementoItem)
{
    ojson imagem = nullptr;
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

QByteArray item(const ProdutoDto& p)
{
    return texto(ojson{{"status", "AVAILABLE"}, {"price", preco(p.precoIFood())}, {"shifts", turnos()}});
}

QByteArray complemento(const ProdComplementoDto& c)
{
    return texto(ojson{{"id", textoOuNulo(c.idProdComplementoIFood)}, {"name", c.nome.value_or(QString()).toStdString()}});
}

QByteArray itemComplemento(const ProdComplementoItemDto& i)
{
    return texto(ojson{{"status", "AVAILABLE"}, {"price", preco(i.preco)}, {"externalCode", "C" + i.base.id.value_or(QString()).toStdString()}});
}

QByteArray vinculo(const ProdComplementoDto& c)
{
    const double maximo = c.limiteMaximo == 0 ? static_cast<double>(c.itens.items().size()) : c.limiteMaximo;
    return texto(ojson{{"min", c.limiteMinimo}, {"max", maximo}, {"sequence", 1}});
}

ProdutoDto produtoDeItemComplemento(const ProdComplementoItemDto& i)
{
    ProdutoDto p;
    p.base = i.base;
    p.descricao = i.descricao.value_or(QString());
    p.precoVenda = i.preco;
    p.idProdutoIFood = i.idProdComplementoItemIFood;
    return p;
}

QString idDaResposta(const QByteArray& resposta, const QString& oQue)
{
    const ojson j = ler(resposta);
    if (!j.is_object() || !j.contains("id") || !j["id"].is_string() || j["id"].get<std::string>().empty())
        throw AppException(QStringLiteral("O iFood não devolveu o identificador %1.").arg(oQue));
    return QString::fromStdString(j["id"].get<std::string>());
}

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
