/*
 * Translates catalogue records to and from JSON: photos, composition items, add-on groups with
 * their items, product groups with their subgroups, and units. Reading fills a local record field
 * by field and stores it in the contract at the very end, so an exception on the way leaves the
 * earlier record and device id as they were. Writing goes the other way and hands the contract's
 * device id down to the nested records. Lists are handled by the contract of their element type,
 * which makes a group's output a tree of groups, subgroups, add-on groups and items. A contract
 * without a record writes a default one, except for photos, where it is an error.
 */
#include "modules/administrativo/sincronizacao/submodules/base/sinc_json.h"
#include "modules/administrativo/sincronizacao/submodules/produto/produto_contracts.h"
#include "modules/administrativo/sincronizacao/submodules/produto/sinc_limites.h"

using sinc::Json;

namespace {

// A decoded photo above this is refused before it is decoded.
constexpr qsizetype kFotoMaxima = qsizetype(5) * 1024 * 1024;

// Reads the photo with two size checks: a cheap estimate on the text, which spares the decoding of
// a huge string, and an exact one on the decoded bytes.
std::optional<QByteArray> lerFoto(const sinc::Leitor& in)
{
    // The raw value is looked at without copying the string. A missing value or one that is not a
    // string skips the estimate and is left to the base64 reader.
    const Json* v = in.valor("foto");
    // Four characters of base64 carry three bytes.
    if (v && v->is_string() && v->get_ref<const std::string&>().size() / 4 * 3 > size_t(kFotoMaxima) + 3)
        in.falha("foto", QStringLiteral("foto maior que 5 MiB"));
    std::optional<QByteArray> foto = in.base64("foto");
    // The estimate has three bytes of slack because padding hides the exact length. The limit is
    // 5242880 bytes: that many and one more both take 1747627 groups of four characters, which the
    // estimate counts as 5242881, below its bound of 5242883. Only this check tells the two apart
    // and refuses the larger.
    if (foto && foto->size() > kFotoMaxima) in.falha("foto", QStringLiteral("foto maior que 5 MiB"));
    return foto;
}

// A limit of an add-on group: zero in either form gives 0.0, anything else must be a real.
double lerLimite(const sinc::Leitor& in, const char* chave)
{
    // The zero test comes first because the number may be written as the integer 0, which
    // is_number accepts as well as 0.0. A value such as 2.5 goes on to the strict read and then to
    // the quantity ceiling.
    const Json* v = in.valor(chave);
    if (v && v->is_number() && v->get<double>() == 0.0) return 0.0;
    return sinc::noLimite(in, chave, in.realObrigatorio(chave), NumeroExterno::kQuantidadeMaxima);
}

}  // namespace

void ProdFotoContract::fromJson(const Json& json)
{
    const sinc::Leitor in(json, kNome);
    ProdFotoDto r;
    r.base = in.base();
    r.foto = lerFoto(in);
    r.principal = in.booleanoObrigatorio("principal");
    r.idProduto = in.textoObrigatorio("idProduto");
    // The device id is not read for a photo. Clearing it keeps a reused contract from sending the
    // id of an earlier record with this one.
    idDispositivo = std::nullopt;
    record = std::move(r);
}

Json ProdFotoContract::toJson() const
{
    // There is no useful default for a photo, so an empty contract throws here, before the record
    // is dereferenced.
    if (!record) throw sinc::SincContractException(QString::fromLatin1(kNome), QString(), QStringLiteral("nenhuma foto para enviar"));
    const ProdFotoDto& r = *record;
    sinc::Escritor out;
    out.base(r.base, idDispositivo);
    out.base64("foto", r.foto);
    out.booleano("principal", r.principal);
    out.texto("idProduto", r.idProduto);
    return out.pronto();
}

void ProdComposicaoItemContract::fromJson(const Json& json)
{
    const sinc::Leitor in(json, kNome);
    ProdComposicaoItemDto r;
    r.base = in.base();
    const std::optional<QString> dispositivo = in.idDispositivo();
    r.idProdutoComposto = in.texto("idProdutoComposto");
    // The item travels as an id alone, so a placeholder product is built to hold it. Without an
    // id, produtoItem is left unset.
    if (const std::optional<QString> id = in.texto("idProdutoItem")) {
        auto p = std::make_shared<ProdutoDto>(ProdutoDto::novo());
        // The base fields that novo() filled in are wiped, so that the placeholder carries the
        // received id and nothing that looks like a new record's own data.
        p->base = BaseDtoFields{};
        p->base.id = id;
        r.produtoItem = std::move(p);
    }
    r.qtd = sinc::noLimite(in, "qtd", in.real("qtd"), NumeroExterno::kQuantidadeMaxima);
    r.idToppingPizzaIFood = in.texto("idToppingPizzaIFood");
    idDispositivo = dispositivo;
    record = std::move(r);
}

Json ProdComposicaoItemContract::toJson() const
{
    const ProdComposicaoItemDto r = record.value_or(ProdComposicaoItemDto{});
    sinc::Escritor out;
    out.base(r.base, idDispositivo);
    out.texto("idProdutoComposto", r.idProdutoComposto);
    // Only the id of the item goes out; the rest of the product is left behind even when it is
    // loaded.
    out.texto("idProdutoItem", r.produtoItem ? r.produtoItem->base.id : std::nullopt);
    out.real("qtd", r.qtd);
    out.texto("idToppingPizzaIFood", r.idToppingPizzaIFood);
    return out.pronto();
}

void ComplementoContract::fromJson(const Json& json)
{
    const sinc::Leitor in(json, kNome);
    ProdComplementoDto r;
    r.base = in.base();
    // Held in a local until the end, so that the device id and the record change together.
    const std::optional<QString> dispositivo = in.idDispositivo();
    r.nome = in.texto("nome");
    r.limiteMinimo = lerLimite(in, "limiteMinimo");
    r.limiteMaximo = lerLimite(in, "limiteMaximo");
    r.idProdSubgrupo = in.texto("idSubgrupo");
    // The element contract has just set its record when fromJson returns, so the dereference is
    // valid and the record can be moved out. The element's own device id is dropped with the
    // temporary contract. An exception in one item abandons the whole group.
    in.lista("itens", [&](const Json& e) {
        ComplementoItemContract c;
        c.fromJson(e);
        r.itens.append(std::move(*c.record));
    });
    r.idProdComplementoIFood = in.texto("idComplementoIFood");
    // A fallback is given here, so the type does not have to be a known one for the group to be
    // read.
    r.tipoComplemento = in.enumeracaoOu<EnumTipoComplemento>(
        "tipoComplemento", [](int v) { return tipoComplementoByValue(v); }, EnumTipoComplemento::outro);
    idDispositivo = dispositivo;
    record = std::move(r);
}

Json ComplementoContract::toJson() const
{
    const ProdComplementoDto r = record.value_or(ProdComplementoDto{});
    sinc::Escritor out;
    out.base(r.base, idDispositivo);
    out.texto("nome", r.nome);
    out.real("limiteMinimo", r.limiteMinimo);
    out.real("limiteMaximo", r.limiteMaximo);
    out.texto("idSubgrupo", r.idProdSubgrupo);
    // Items are written with the group's device id, since their records do not keep the one they
    // were read with.
    out.lista("itens", r.itens, [&](const ProdComplementoItemDto& i) { return ComplementoItemContract(i, idDispositivo).toJson(); });
    out.texto("idComplementoIFood", r.idProdComplementoIFood);
    // The enumerator's number is what travels, so renumbering the enum would change the meaning of
    // exchanged data.
    out.inteiro("tipoComplemento", static_cast<int>(r.tipoComplemento));
    return out.pronto();
}

void ComplementoItemContract::fromJson(const Json& json)
{
    const sinc::Leitor in(json, kNome);
    ProdComplementoItemDto r;
    r.base = in.base();
    const std::optional<QString> dispositivo = in.idDispositivo();
    r.descricao = in.texto("descricao");
    // The price is required and takes the default ceiling of noLimite, not the one for quantities.
    r.preco = sinc::noLimite(in, "preco", in.realObrigatorio("preco"));
    r.idComplemento = in.texto("idComplemento");
    r.idProdComplementoItemIFood = in.texto("idComplementoItemIFood");
    idDispositivo = dispositivo;
    record = std::move(r);
}

Json ComplementoItemContract::toJson() const
{
    const ProdComplementoItemDto r = record.value_or(ProdComplementoItemDto{});
    sinc::Escritor out;
    out.base(r.base, idDispositivo);
    out.texto("descricao", r.descricao);
    out.real("preco", r.preco);
    out.texto("idComplemento", r.idComplemento);
    out.texto("idComplementoItemIFood", r.idProdComplementoItemIFood);
    return out.pronto();
}

void GrupoContract::fromJson(const Json& json)
{
    const sinc::Leitor in(json, kNome);
    ProdGrupoDto r;
    r.base = in.base();
    const std::optional<QString> dispositivo = in.idDispositivo();
    r.descricao = in.texto("descricao");
    in.lista("subgrupos", [&](const Json& e) {
        SubgrupoContract c;
        c.fromJson(e);
        r.prodSubgrupos.append(std::move(*c.record));
    });
    r.idProdGrupoIFood = in.texto("idGrupoIFood");
    idDispositivo = dispositivo;
    record = std::move(r);
}

Json GrupoContract::toJson() const
{
    const ProdGrupoDto r = record.value_or(ProdGrupoDto{});
    sinc::Escritor out;
    out.base(r.base, idDispositivo);
    out.texto("descricao", r.descricao);
    // The device id passed here goes on through SubgrupoContract to the add-on groups and their
    // items, so the whole tree carries the same one.
    out.lista("subgrupos", r.prodSubgrupos, [&](const ProdSubgrupoDto& s) { return SubgrupoContract(s, idDispositivo).toJson(); });
    out.texto("idGrupoIFood", r.idProdGrupoIFood);
    return out.pronto();
}

void SubgrupoContract::fromJson(const Json& json)
{
    const sinc::Leitor in(json, kNome);
    ProdSubgrupoDto r;
    r.base = in.base();
    const std::optional<QString> dispositivo = in.idDispositivo();
    r.descricao = in.texto("descricao");
    r.idProdGrupo = in.texto("idGrupo");
    // "complementos" travels one way: the add-on groups come down in their own contract.
    r.idSubgrupoIFood = in.texto("idSubgrupoIFood");
    r.idItemPizzaIFood = in.texto("idItemPizzaIFood");
    r.idItemProductPizzaIFood = in.texto("idItemProductPizzaIFood");
    r.idGrupoOpcoesTamanhosPizzaIFood = in.texto("idGrupoOpcoesTamanhosPizzaIFood");
    r.idGrupoOpcoesMassasPizzaIFood = in.texto("idGrupoOpcoesMassasPizzaIFood");
    r.idGrupoOpcoesBordasPizzaIFood = in.texto("idGrupoOpcoesBordasPizzaIFood");
    r.idGrupoOpcoesSaboresPizzaIFood = in.texto("idGrupoOpcoesSaboresPizzaIFood");
    idDispositivo = dispositivo;
    record = std::move(r);
}

Json SubgrupoContract::toJson() const
{
    const ProdSubgrupoDto r = record.value_or(ProdSubgrupoDto{});
    sinc::Escritor out;
    out.base(r.base, idDispositivo);
    out.texto("descricao", r.descricao);
    out.texto("idGrupo", r.idProdGrupo);
    // A subgroup whose add-on groups were not loaded is told apart from one that has none: the
    // first gives a null, the second a list without elements.
    if (r.complementos)
        out.lista("complementos", *r.complementos,
                  [&](const ProdComplementoDto& c) { return ComplementoContract(c, idDispositivo).toJson(); });
    else
        out.nulo("complementos");
    out.texto("idSubgrupoIFood", r.idSubgrupoIFood);
    out.texto("idItemPizzaIFood", r.idItemPizzaIFood);
    out.texto("idItemProductPizzaIFood", r.idItemProductPizzaIFood);
    out.texto("idGrupoOpcoesTamanhosPizzaIFood", r.idGrupoOpcoesTamanhosPizzaIFood);
    out.texto("idGrupoOpcoesMassasPizzaIFood", r.idGrupoOpcoesMassasPizzaIFood);
    out.texto("idGrupoOpcoesBordasPizzaIFood", r.idGrupoOpcoesBordasPizzaIFood);
    out.texto("idGrupoOpcoesSaboresPizzaIFood", r.idGrupoOpcoesSaboresPizzaIFood);
    return out.pronto();
}

void UnidadeContract::fromJson(const Json& json)
{
    const sinc::Leitor in(json, kNome);
    ProdUnidadeDto r;
    r.base = in.base();
    const std::optional<QString> dispositivo = in.idDispositivo();
    r.descricao = in.texto("descricao");
    // The number of decimal places is bounded by 0 and 4.
    r.numeroCasasDecimais = sinc::inteiroEntre(in, "numeroCasasDecimais", 0, 4);
    // Absent is false; a null the server holds stays null.
    if (json.contains("pesadaNoCaixa")) r.pesadaNoCaixa = in.booleano("pesadaNoCaixa");
    else r.pesadaNoCaixa = false;
    idDispositivo = dispositivo;
    record = std::move(r);
}

Json UnidadeContract::toJson() const
{
    const ProdUnidadeDto r = record.value_or(ProdUnidadeDto{});
    sinc::Escritor out;
    out.base(r.base, idDispositivo);
    out.texto("descricao", r.descricao);
    // Both branches need the same type, so the int is widened by hand and an unset value stays
    // unset.
    out.inteiro("numeroCasasDecimais", r.numeroCasasDecimais ? std::optional<qint64>(*r.numeroCasasDecimais) : std::nullopt);
    out.booleano("pesadaNoCaixa", r.pesadaNoCaixa);
    return out.pronto();
}
