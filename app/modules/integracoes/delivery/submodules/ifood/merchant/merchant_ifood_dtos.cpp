/*
 * Reads the marketplace's merchant answers into DTOs and writes the DTOs back as JSON. Each reader
 * parses the body, checks the outer shape and takes the fields through small typed helpers, which
 * treat a missing key and null alike and throw ApiIFoodException on a wrong type. A failure
 * anywhere abandons the whole answer, so no half-filled result is returned. The writers mirror the
 * readers and leave out absent fields, so what they write can be read back to the same values.
 */
#include "modules/integracoes/delivery/submodules/ifood/merchant/merchant_ifood_dtos.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "modules/integracoes/delivery/submodules/ifood/api/api_ifood_exceptions.h"

using ojson = nlohmann::ordered_json;

namespace {

// The message carries only the field's own name, not its path: a bad "name" in a sales channel
// reads the same as one in the merchant itself.
[[noreturn]] void invalido(const std::string& campo)
{
    throw ApiIFoodException(QStringLiteral("Resposta inválida do iFood: o campo \"%1\" não tem o tipo esperado.")
                                .arg(QString::fromStdString(campo)));
}

// Common base of the typed readers. The pointer leads into o, so it is valid only while that
// document lives; the readers below keep the parsed JSON in a local until they have copied the
// values out.
const ojson* campo(const ojson& o, const char* nome)
{
    const auto it = o.find(nome);
    if (it == o.end() || it->is_null()) return nullptr;
    return &*it;
}

std::optional<QString> texto(const ojson& o, const char* nome)
{
    const ojson* v = campo(o, nome);
    if (!v) return std::nullopt;
    if (!v->is_string()) invalido(nome);
    return QString::fromStdString(v->get<std::string>());
}

std::optional<bool> logico(const ojson& o, const char* nome)
{
    const ojson* v = campo(o, nome);
    if (!v) return std::nullopt;
    if (!v->is_boolean()) invalido(nome);
    return v->get<bool>();
}

// Only numbers written as integers pass: 45 is accepted, while 45.5 and even 45.0 are refused,
// because the parser stores those as floating point.
std::optional<qint64> inteiro(const ojson& o, const char* nome)
{
    const ojson* v = campo(o, nome);
    if (!v) return std::nullopt;
    if (!v->is_number_integer()) invalido(nome);
    return v->get<qint64>();
}

// Integers are accepted too, so a latitude written as -23 becomes -23.0.
std::optional<double> real(const ojson& o, const char* nome)
{
    const ojson* v = campo(o, nome);
    if (!v) return std::nullopt;
    if (!v->is_number()) invalido(nome);
    const double d = v->get<double>();
    if (!std::isfinite(d)) invalido(nome);
    return d;
}

// A null result means the field is absent; a value of another type throws instead, so callers need
// only one test. lista follows the same rule for arrays.
const ojson* objeto(const ojson& o, const char* nome)
{
    const ojson* v = campo(o, nome);
    if (v && !v->is_object()) invalido(nome);
    return v;
}

const ojson* lista(const ojson& o, const char* nome)
{
    const ojson* v = campo(o, nome);
    if (v && !v->is_array()) invalido(nome);
    return v;
}

// The parser reports bad or empty input as a discarded value rather than throwing, so the failure
// can be raised as ApiIFoodException like the type errors.
ojson parse(const QByteArray& body)
{
    ojson j = ojson::parse(body.constBegin(), body.constEnd(), nullptr, false);
    if (j.is_discarded()) throw ApiIFoodException(QStringLiteral("Resposta inválida do iFood: o conteúdo não é JSON."));
    return j;
}

// Needed before reading fields, because find() on a value that is not an object simply finds
// nothing: without this check, an item such as 5 would pass as an entry with every field absent.
const ojson& exigirObjeto(const ojson& j, const char* onde)
{
    if (!j.is_object()) invalido(onde);
    return j;
}

MerchantIFoodStatusMessage lerMensagem(const ojson& o)
{
    // The values are matched to the struct's members by position, so this order must follow their
    // declaration.
    return {texto(o, "title"), texto(o, "subtitle"), texto(o, "description"), inteiro(o, "priority")};
}

// Writing: absent fields are left out.
template <typename T>
void por(ojson& o, const char* nome, const std::optional<T>& v)
{
    if (!v) return;
    // The branch is chosen at compile time: a QString has to become UTF-8 std::string first, while
    // numbers and booleans are assigned as they are.
    if constexpr (std::is_same_v<T, QString>) o[nome] = v->toStdString();
    else o[nome] = *v;
}

ojson jsonMensagem(const MerchantIFoodStatusMessage& m)
{
    ojson o = ojson::object();
    por(o, "title", m.title);
    por(o, "subtitle", m.subtitle);
    por(o, "description", m.description);
    por(o, "priority", m.priority);
    return o;
}

// Shares its name with the field reader above; the single argument selects this one, which
// serialises a whole document to compact text.
QByteArray texto(const ojson& o) { return QByteArray::fromStdString(o.dump()); }

}  // namespace

namespace MerchantIFoodJson {

// An empty array gives an empty vector, but a body holding a single object instead of an array is
// refused.
std::vector<MerchantIFood> lerMerchants(const QByteArray& body)
{
    const ojson j = parse(body);
    if (!j.is_array()) invalido("merchants");
    std::vector<MerchantIFood> out;
    for (const ojson& item : j) {
        exigirObjeto(item, "merchants");
        out.push_back({texto(item, "id"), texto(item, "name"), texto(item, "corporateName")});
    }
    return out;
}

MerchantIFoodDetail lerDetail(const QByteArray& body)
{
    const ojson j = parse(body);
    exigirObjeto(j, "merchant");
    MerchantIFoodDetail d;
    d.id = texto(j, "id");
    d.name = texto(j, "name");
    d.corporateName = texto(j, "corporateName");
    d.averageTicket = inteiro(j, "averageTicket");
    d.exclusive = logico(j, "exclusive");
    d.type = texto(j, "type");
    d.status = texto(j, "status");
    d.createdAt = texto(j, "createdAt");
    d.test = texto(j, "test");
    if (const ojson* a = objeto(j, "address"))
        d.address = MerchantIFoodDetailAddress{texto(*a, "country"), texto(*a, "state"),      texto(*a, "city"),
                                               texto(*a, "district"), texto(*a, "street"),    texto(*a, "number"),
                                               texto(*a, "postalCode"), real(*a, "latitude"), real(*a, "longitude")};
    if (const ojson* ops = lista(j, "operations")) {
        // Set before the loop so that an empty list differs from a missing one: "operations": []
        // gives an empty vector, no key gives none.
        d.operations.emplace();
        for (const ojson& op : *ops) {
            exigirObjeto(op, "operations");
            MerchantIFoodDetailOperation o;
            o.name = texto(op, "name");
            // Here a missing list and an empty one end up the same, because salesChannels is a
            // plain vector rather than an optional.
            if (const ojson* canais = lista(op, "salesChannels"))
                for (const ojson& c : *canais) {
                    exigirObjeto(c, "salesChannels");
                    o.salesChannels.push_back({texto(c, "name"), logico(c, "enabled")});
                }
            d.operations->push_back(std::move(o));
        }
    }
    return d;
}

std::vector<MerchantIFoodStatus> lerStatus(const QByteArray& body)
{
    const ojson j = parse(body);
    if (!j.is_array()) invalido("status");
    std::vector<MerchantIFoodStatus> out;
    for (const ojson& item : j) {
        exigirObjeto(item, "status");
        MerchantIFoodStatus s;
        s.operation = texto(item, "operation");
        s.salesChannel = texto(item, "salesChannel");
        s.available = logico(item, "available");
        s.state = texto(item, "state");
        if (const ojson* r = objeto(item, "reopenable"))
            s.reopenable = MerchantIFoodStatusReopenable{texto(*r, "identifier"), texto(*r, "type"), logico(*r, "reopenable")};
        if (const ojson* vs = lista(item, "validations")) {
            // As with operations, an empty list is kept apart from an absent one.
            s.validations.emplace();
            for (const ojson& v : *vs) {
                exigirObjeto(v, "validations");
                // The message starts as none and is filled in on the next line only when the
                // object is present.
                MerchantIFoodStatusValidation val{texto(v, "id"), texto(v, "code"), texto(v, "state"), std::nullopt};
                if (const ojson* m = objeto(v, "message")) val.message = lerMensagem(*m);
                s.validations->push_back(std::move(val));
            }
        }
        if (const ojson* m = objeto(item, "message")) s.message = lerMensagem(*m);
        out.push_back(std::move(s));
    }
    return out;
}

QByteArray escrever(const MerchantIFood& m)
{
    ojson o = ojson::object();
    por(o, "id", m.id);
    por(o, "name", m.name);
    por(o, "corporateName", m.corporateName);
    return texto(o);
}

QByteArray escrever(const MerchantIFoodDetail& d)
{
    ojson o = ojson::object();
    por(o, "id", d.id);
    por(o, "name", d.name);
    por(o, "corporateName", d.corporateName);
    por(o, "averageTicket", d.averageTicket);
    por(o, "exclusive", d.exclusive);
    por(o, "type", d.type);
    por(o, "status", d.status);
    por(o, "createdAt", d.createdAt);
    por(o, "test", d.test);
    if (d.address) {
        ojson a = ojson::object();
        por(a, "country", d.address->country);
        por(a, "state", d.address->state);
        por(a, "city", d.address->city);
        por(a, "district", d.address->district);
        por(a, "street", d.address->street);
        por(a, "number", d.address->number);
        por(a, "postalCode", d.address->postalCode);
        por(a, "latitude", d.address->latitude);
        por(a, "longitude", d.address->longitude);
        o["address"] = a;
    }
    // An empty but present list is still written as [], which keeps the distinction lerDetail
    // makes.
    if (d.operations) {
        ojson ops = ojson::array();
        for (const auto& op : *d.operations) {
            ojson x = ojson::object();
            por(x, "name", op.name);
            ojson canais = ojson::array();
            for (const auto& c : op.salesChannels) {
                ojson y = ojson::object();
                por(y, "name", c.name);
                por(y, "enabled", c.enabled);
                canais.push_back(y);
            }
            // Written even when empty, so an operation read without this key gains
            // "salesChannels": [] when written.
            x["salesChannels"] = canais;
            ops.push_back(x);
        }
        o["operations"] = ops;
    }
    return texto(o);
}

// Writes a single status object, whereas lerStatus expects an array, so the output must be wrapped
// in a list before it can be read back.
QByteArray escrever(const MerchantIFoodStatus& s)
{
    ojson o = ojson::object();
    por(o, "operation", s.operation);
    por(o, "salesChannel", s.salesChannel);
    por(o, "available", s.available);
    por(o, "state", s.state);
    if (s.reopenable) {
        ojson r = ojson::object();
        por(r, "identifier", s.reopenable->identifier);
        por(r, "type", s.reopenable->type);
        por(r, "reopenable", s.reopenable->reopenable);
        o["reopenable"] = r;
    }
    if (s.validations) {
        ojson vs = ojson::array();
        for (const auto& v : *s.validations) {
            ojson x = ojson::object();
            por(x, "id", v.id);
            por(x, "code", v.code);
            por(x, "state", v.state);
            // The optional nested objects are tested first, so an absent message leaves no key
            // instead of an empty object.
            if (v.message) x["message"] = jsonMensagem(*v.message);
            vs.push_back(x);
        }
        o["validations"] = vs;
    }
    if (s.message) o["message"] = jsonMensagem(*s.message);
    return texto(o);
}

}  // namespace MerchantIFoodJson
