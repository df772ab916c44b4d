/*
 * Turns an order's JSON text into the Order record and back. fromJson() parses the text and puts a
 * Leitor over the root object; the "ler" functions fill the nested records through it, while the
 * Leitor checks types and ranges and carries the dotted path that errors name. The first bad value
 * throws, so no half-filled Order is returned. toJson() goes the other way through the "j"
 * functions, which build ordered JSON, so the sequence of assignments decides the sequence of
 * keys. The short queries at the end look at the record in memory alone.
 */
#include "modules/integracoes/delivery/submodules/ifood/order/order_ifood.h"

#include <cmath>
#include <functional>

#include <nlohmann/json.hpp>

namespace ifood {
namespace {

using ojson = nlohmann::ordered_json;

// Amounts past a billion reais, or quantities past this, are not orders anyone places.
constexpr double kLimiteValor = 1e9;
constexpr qint64 kLimiteQuantidade = 100000;
// Bounds the integers that are not quantities: "index" may lie anywhere within ± this value,
// "ordersCountOnMerchant" from 0 up to it.
constexpr qint64 kLimiteInteiro = 1000000000000LL;

// Declared noreturn because the checks below go on to use the value right after calling it. For
// "items[2].price" and "deve ser um número" the text ends in: o campo "items[2].price" deve ser um
// número.
[[noreturn]] void falhar(const QString& caminho, const QString& esperado)
{
    throw OrderIFoodJsonException(QStringLiteral("Pedido do iFood inválido: o campo \"%1\" %2.").arg(caminho, esperado));
}

// Reads one object's keys with their JSON types checked; `caminho` names the object in errors.
class Leitor {
public:
    Leitor(const ojson& o, QString caminho) : o_(o), caminho_(std::move(caminho)) {}

    // The root reader has an empty path, so its keys stand bare. Nested readers extend it step by
    // step: "payments", then "payments.methods[0]", then "payments.methods[0].value".
    QString caminho(const char* chave) const
    {
        const QString k = QString::fromLatin1(chave);
        return caminho_.isEmpty() ? k : caminho_ + QLatin1Char('.') + k;
    }
    // The value of a key that holds something other than null.
    const ojson* valor(const char* chave) const
    {
        // A missing key and an explicit null both end as nullptr here, which is what makes them
        // read alike in the typed readers below.
        const auto it = o_.find(chave);
        if (it == o_.end() || it->is_null()) return nullptr;
        return &*it;
    }
    std::optional<QString> texto(const char* chave) const
    {
        const ojson* v = valor(chave);
        if (!v) return std::nullopt;
        if (!v->is_string()) falhar(caminho(chave), QStringLiteral("deve ser um texto"));
        return QString::fromStdString(v->get<std::string>());
    }
    std::optional<bool> booleano(const char* chave) const
    {
        const ojson* v = valor(chave);
        if (!v) return std::nullopt;
        if (!v->is_boolean()) falhar(caminho(chave), QStringLiteral("deve ser verdadeiro ou falso"));
        return v->get<bool>();
    }
    // Both bounds are inclusive, and a value outside them fails the read instead of being clamped.
    std::optional<qint64> inteiro(const char* chave, qint64 minimo, qint64 maximo) const
    {
        const ojson* v = valor(chave);
        if (!v) return std::nullopt;
        // The library decides by how the number is written: 2 is an integer, but 2.0 is parsed as
        // floating point and refused, although its value is whole.
        if (!v->is_number_integer()) falhar(caminho(chave), QStringLiteral("deve ser um número inteiro"));
        // This check must come before the signed conversion. The parser stores non-negative
        // integers as unsigned 64-bit, and 18446744073709551615 would turn into -1, which the
        // range of "index" accepts.
        if (v->is_number_unsigned() && v->get<std::uint64_t>() > static_cast<std::uint64_t>(maximo))
            falhar(caminho(chave), QStringLiteral("está fora do intervalo aceito"));
        const qint64 n = v->get<std::int64_t>();
        if (n < minimo || n > maximo) falhar(caminho(chave), QStringLiteral("está fora do intervalo aceito"));
        return n;
    }
    // A JSON number, integer or not, finite and within ±`limite`.
    std::optional<double> numero(const char* chave, double limite = kLimiteValor) const
    {
        const ojson* v = valor(chave);
        if (!v) return std::nullopt;
        if (!v->is_number()) falhar(caminho(chave), QStringLiteral("deve ser um número"));
        const double d = v->get<double>();
        // The bound is symmetric, so negative amounts pass too. With a limit of 90, -23.5 and 90
        // are accepted and 90.5 fails.
        if (!std::isfinite(d) || std::fabs(d) > limite) falhar(caminho(chave), QStringLiteral("está fora do intervalo aceito"));
        return d;
    }
    // Reads a nested object by handing `ler` a new Leitor whose path includes this key. An empty
    // object {} is not the same as an absent one: it gives a T that is present with its own fields
    // empty.
    template <typename T>
    std::optional<T> objeto(const char* chave, T (*ler)(const Leitor&)) const
    {
        const ojson* v = valor(chave);
        if (!v) return std::nullopt;
        if (!v->is_object()) falhar(caminho(chave), QStringLiteral("deve ser um objeto"));
        return ler(Leitor(*v, caminho(chave)));
    }
    // Reads a list of objects in document order. An absent or null list gives no vector, while []
    // gives an empty one, and toJson() keeps that difference for the lists it writes.
    template <typename T>
    std::optional<std::vector<T>> lista(const char* chave, T (*ler)(const Leitor&)) const
    {
        const ojson* v = valor(chave);
        if (!v) return std::nullopt;
        if (!v->is_array()) falhar(caminho(chave), QStringLiteral("deve ser uma lista"));
        std::vector<T> out;
        out.reserve(v->size());
        for (size_t i = 0; i < v->size(); ++i) {
            // The index in the path counts from zero, so an error in the second item's price names
            // "items[1].price".
            const QString c = caminho(chave) + QStringLiteral("[%1]").arg(i);
            const ojson& e = (*v)[i];
            // A null element fails here, unlike a null field, which merely reads as absent.
            if (!e.is_object()) falhar(c, QStringLiteral("deve ser um objeto"));
            out.push_back(ler(Leitor(e, c)));
        }
        return out;
    }

private:
    // A reference, not a copy: the parsed document has to outlive its readers. It does, because
    // fromJson() holds it in a local for the whole read and the nested readers are temporaries
    // inside that call.
    const ojson& o_;
    QString caminho_;
};

// The braces fill the members by position, so the values must follow the declaration order in the
// header. All three are texts, and the compiler would not notice a swap. The same holds for the
// other one-line readers with several texts.
Phone lerPhone(const Leitor& l) { return {l.texto("number"), l.texto("localizer"), l.texto("localizerExpiration")}; }

Customer lerCustomer(const Leitor& l)
{
    Customer c;
    c.id = l.texto("id");
    c.name = l.texto("name");
    c.phone = l.objeto("phone", &lerPhone);
    // A negative count is out of range and fails the whole order.
    c.ordersCountOnMerchant = l.inteiro("ordersCountOnMerchant", 0, kLimiteInteiro);
    c.documentNumber = l.texto("documentNumber");
    c.segmentation = l.texto("segmentation");
    return c;
}

Cash lerCash(const Leitor& l) { return {l.numero("changeFor")}; }
Card lerCard(const Leitor& l) { return {l.texto("brand")}; }
Wallet lerWallet(const Leitor& l) { return {l.texto("name")}; }

// "wallet", "card" and "cash" are read independently of what "method" or "type" says, so none, one
// or several of them may be present.
Methods lerMethods(const Leitor& l)
{
    Methods m;
    m.value = l.numero("value");
    m.currency = l.texto("currency");
    m.type = l.texto("type");
    m.method = l.texto("method");
    m.wallet = l.objeto("wallet", &lerWallet);
    m.card = l.objeto("card", &lerCard);
    m.cash = l.objeto("cash", &lerCash);
    return m;
}

Payments lerPayments(const Leitor& l)
{
    Payments p;
    p.prepaid = l.numero("prepaid");
    p.pending = l.numero("pending");
    p.methods = l.lista("methods", &lerMethods);
    return p;
}

// The limits replace the default amount bound, in degrees: ±90 for the latitude and ±180 for the
// longitude.
Coordinates lerCoordinates(const Leitor& l) { return {l.numero("latitude", 90), l.numero("longitude", 180)}; }

DeliveryAddress lerDeliveryAddress(const Leitor& l)
{
    DeliveryAddress a;
    a.formattedAddress = l.texto("formattedAddress");
    a.country = l.texto("country");
    a.state = l.texto("state");
    a.city = l.texto("city");
    a.coordinates = l.objeto("coordinates", &lerCoordinates);
    a.neighborhood = l.texto("neighborhood");
    a.streetName = l.texto("streetName");
    a.streetNumber = l.texto("streetNumber");
    a.postalCode = l.texto("postalCode");
    a.complement = l.texto("complement");
    a.reference = l.texto("reference");
    return a;
}

Delivery lerDelivery(const Leitor& l)
{
    Delivery d;
    d.mode = l.texto("mode");
    d.deliveredBy = l.texto("deliveredBy");
    d.deliveryDateTime = l.texto("deliveryDateTime");
    d.observations = l.texto("observations");
    d.deliveryAddress = l.objeto("deliveryAddress", &lerDeliveryAddress);
    return d;
}

Schedule lerSchedule(const Leitor& l) { return {l.texto("deliveryDateTimeStart"), l.texto("deliveryDateTimeEnd")}; }
Merchant lerMerchant(const Leitor& l) { return {l.texto("id"), l.texto("name")}; }
Takeout lerTakeout(const Leitor& l) { return {l.texto("mode"), l.texto("takeoutDateTime"), l.texto("observations")}; }
Indoor lerIndoor(const Leitor& l)
{
    return {l.texto("mode"), l.texto("table"), l.texto("deliveryDateTime"), l.texto("observations")};
}

Options lerOptions(const Leitor& l)
{
    Options o;
    // The index may be negative, unlike the quantity below, which has to lie between 0 and 100000.
    o.index = l.inteiro("index", -kLimiteInteiro, kLimiteInteiro);
    o.id = l.texto("id");
    o.name = l.texto("name");
    o.externalCode = l.texto("externalCode");
    o.quantity = l.inteiro("quantity", 0, kLimiteQuantidade);
    o.unit = l.texto("unit");
    o.unitPrice = l.numero("unitPrice");
    o.addition = l.numero("addition");
    o.price = l.numero("price");
    return o;
}

// The prices are kept as sent: nothing here checks that "totalPrice" agrees with the quantity,
// "unitPrice" and "optionsPrice". Options are read one level deep, with paths such as
// "items[0].options[1].price".
Items lerItems(const Leitor& l)
{
    Items i;
    i.id = l.texto("id");
    i.name = l.texto("name");
    i.quantity = l.inteiro("quantity", 0, kLimiteQuantidade);
    i.unit = l.texto("unit");
    i.unitPrice = l.numero("unitPrice");
    i.price = l.numero("price");
    i.optionsPrice = l.numero("optionsPrice");
    i.totalPrice = l.numero("totalPrice");
    i.externalCode = l.texto("externalCode");
    i.ean = l.texto("ean");
    i.index = l.inteiro("index", -kLimiteInteiro, kLimiteInteiro);
    i.options = l.lista("options", &lerOptions);
    i.observations = l.texto("observations");
    i.imageUrl = l.texto("imageUrl");
    return i;
}

SponsorshipValues lerSponsorship(const Leitor& l) { return {l.texto("name"), l.numero("value")}; }

Benefits lerBenefits(const Leitor& l)
{
    Benefits b;
    b.value = l.numero("value");
    b.target = l.texto("target");
    b.targetId = l.texto("targetId");
    b.sponsorshipValues = l.lista("sponsorshipValues", &lerSponsorship);
    return b;
}

AdditionalFees lerAdditionalFees(const Leitor& l) { return {l.texto("type"), l.numero("value"), l.texto("description")}; }

// Inside the total, "benefits" and "additionalFees" are plain amounts, whereas the same keys at
// the top of the order hold lists. The five numbers are placed by position and must follow the
// declaration order.
Total lerTotal(const Leitor& l)
{
    return {l.numero("subTotal"), l.numero("deliveryFee"), l.numero("benefits"), l.numero("additionalFees"), l.numero("orderAmount")};
}

// Only its type is checked: the order keeps nothing of it.
int lerDineIn(const Leitor& l)
{
    (void)l.texto("deliveryDateTime");
    // A dummy result: objeto() needs a reader that returns some type, and fromJson() discards it.
    return 0;
}

// ---- writing ----

ojson t(const std::optional<QString>& v) { return v ? ojson(v->toStdString()) : ojson(nullptr); }
// An absent value becomes null, which the reader takes as absent again. A whole amount is written
// as floating point: an incoming 10 goes out as 10.0.
ojson n(const std::optional<double>& v) { return v ? ojson(*v) : ojson(nullptr); }
ojson i(const std::optional<qint64>& v) { return v ? ojson(static_cast<std::int64_t>(*v)) : ojson(nullptr); }
ojson b(const std::optional<bool>& v) { return v ? ojson(*v) : ojson(nullptr); }

template <typename T>
ojson listaJson(const std::vector<T>& v, ojson (*escrever)(const T&))
{
    // Starting from an explicit array makes an empty vector come out as []; a default-constructed
    // value would come out as null.
    ojson a = ojson::array();
    for (const T& e : v) a.push_back(escrever(e));
    return a;
}

// The library turns a braced list into an object when its elements are all pairs that start with a
// text; otherwise it would become an array.
ojson jPhone(const Phone& p) { return {{"number", t(p.number)}, {"localizer", t(p.localizer)}, {"localizerExpiration", t(p.localizerExpiration)}}; }

ojson jCustomer(const Customer& c)
{
    ojson o = ojson::object();
    o["id"] = t(c.id);
    o["name"] = t(c.name);
    // Absent nested records are left out entirely, while absent plain fields are mostly written as
    // null.
    if (c.phone) o["phone"] = jPhone(*c.phone);
    o["ordersCountOnMerchant"] = i(c.ordersCountOnMerchant);
    o["documentNumber"] = t(c.documentNumber);
    // The exception among the plain fields: without a value the key is omitted instead of written
    // as null.
    if (c.segmentation) o["segmentation"] = t(c.segmentation);
    return o;
}

ojson jMethods(const Methods& m)
{
    ojson o = ojson::object();
    o["value"] = n(m.value);
    o["currency"] = t(m.currency);
    o["type"] = t(m.type);
    o["method"] = t(m.method);
    if (m.wallet) o["wallet"] = ojson{{"name", t(m.wallet->name)}};
    if (m.card) o["card"] = ojson{{"brand", t(m.card->brand)}};
    if (m.cash) o["cash"] = ojson{{"changeFor", n(m.cash->changeFor)}};
    return o;
}

ojson jPayments(const Payments& p)
{
    ojson o = ojson::object();
    o["prepaid"] = n(p.prepaid);
    o["pending"] = n(p.pending);
    if (p.methods) o["methods"] = listaJson(*p.methods, &jMethods);
    return o;
}

ojson jAddress(const DeliveryAddress& a)
{
    ojson o = ojson::object();
    o["formattedAddress"] = t(a.formattedAddress);
    o["country"] = t(a.country);
    o["state"] = t(a.state);
    o["city"] = t(a.city);
    if (a.coordinates) o["coordinates"] = ojson{{"latitude", n(a.coordinates->latitude)}, {"longitude", n(a.coordinates->longitude)}};
    o["neighborhood"] = t(a.neighborhood);
    o["streetName"] = t(a.streetName);
    o["streetNumber"] = t(a.streetNumber);
    o["postalCode"] = t(a.postalCode);
    o["complement"] = t(a.complement);
    o["reference"] = t(a.reference);
    return o;
}

ojson jDelivery(const Delivery& d)
{
    ojson o = ojson::object();
    o["mode"] = t(d.mode);
    o["deliveredBy"] = t(d.deliveredBy);
    o["deliveryDateTime"] = t(d.deliveryDateTime);
    o["observations"] = t(d.observations);
    if (d.deliveryAddress) o["deliveryAddress"] = jAddress(*d.deliveryAddress);
    return o;
}

// "id" goes out ahead of "index", the reverse of the struct's order. Output follows these
// assignments, not the declarations.
ojson jOptions(const Options& p)
{
    ojson o = ojson::object();
    o["id"] = t(p.id);
    o["index"] = i(p.index);
    o["name"] = t(p.name);
    o["externalCode"] = t(p.externalCode);
    o["quantity"] = i(p.quantity);
    o["unit"] = t(p.unit);
    o["unitPrice"] = n(p.unitPrice);
    o["addition"] = n(p.addition);
    o["price"] = n(p.price);
    return o;
}

ojson jItems(const Items& it)
{
    ojson o = ojson::object();
    o["id"] = t(it.id);
    o["name"] = t(it.name);
    o["quantity"] = i(it.quantity);
    o["unit"] = t(it.unit);
    o["unitPrice"] = n(it.unitPrice);
    o["price"] = n(it.price);
    o["optionsPrice"] = n(it.optionsPrice);
    o["totalPrice"] = n(it.totalPrice);
    o["externalCode"] = t(it.externalCode);
    o["ean"] = t(it.ean);
    o["index"] = i(it.index);
    // Present but empty options are written as [], absent ones not at all.
    if (it.options) o["options"] = listaJson(*it.options, &jOptions);
    o["observations"] = t(it.observations);
    o["imageUrl"] = t(it.imageUrl);
    return o;
}

ojson jSponsorship(const SponsorshipValues& s) { return {{"name", t(s.name)}, {"value", n(s.value)}}; }

ojson jBenefits(const Benefits& be)
{
    ojson o = ojson::object();
    o["value"] = n(be.value);
    o["target"] = t(be.target);
    o["targetId"] = t(be.targetId);
    if (be.sponsorshipValues) o["sponsorshipValues"] = listaJson(*be.sponsorshipValues, &jSponsorship);
    return o;
}

ojson jTotal(const Total& x)
{
    return {{"subTotal", n(x.subTotal)},
            {"deliveryFee", n(x.deliveryFee)},
            {"benefits", n(x.benefits)},
            {"additionalFees", n(x.additionalFees)},
            {"orderAmount", n(x.orderAmount)}};
}

}  // namespace

namespace OrderTypeIFood {
// Compares against name(), so the codes are spelled in one place. A new enumerator has to be added
// to this list as well as to the switch, or its code would not be found. The match is
// case-sensitive: "delivery" gives none.
std::optional<EnumOrderTypeIFood> getById(const QString& code)
{
    for (EnumOrderTypeIFood e : {EnumOrderTypeIFood::DELIVERY, EnumOrderTypeIFood::INDOOR, EnumOrderTypeIFood::TAKEOUT, EnumOrderTypeIFood::DINE_IN})
        if (name(e) == code) return e;
    return std::nullopt;
}
QString name(EnumOrderTypeIFood type)
{
    switch (type) {
    case EnumOrderTypeIFood::DELIVERY: return QStringLiteral("DELIVERY");
    case EnumOrderTypeIFood::INDOOR: return QStringLiteral("INDOOR");
    case EnumOrderTypeIFood::TAKEOUT: return QStringLiteral("TAKEOUT");
    case EnumOrderTypeIFood::DINE_IN: return QStringLiteral("DINE_IN");
    }
    // Reached just for a value outside the enumerators, which gives an empty text.
    return {};
}
}  // namespace OrderTypeIFood

// An absent "deliveredBy" gives false. " merchant " matches after trimming and upper-casing.
bool Delivery::entregaPropria() const { return deliveredBy && deliveredBy->trimmed().toUpper() == QStringLiteral("MERCHANT"); }

// No field is required: the text {} gives an Order with all its fields absent. What is present
// must have the right type, and the first field that does not ends the read.
Order Order::fromJson(const QByteArray& json)
{
    // The last argument turns the parser's exceptions off. Malformed text then comes back as a
    // discarded value, which the next line reports with the same exception type as the other read
    // errors.
    const ojson j = ojson::parse(json.constBegin(), json.constEnd(), nullptr, false);
    if (j.is_discarded()) throw OrderIFoodJsonException(QStringLiteral("Pedido do iFood inválido: a resposta não é um JSON válido."));
    // Texts such as [] or null are valid JSON and get past the check above, but have no keys to
    // read.
    if (!j.is_object()) throw OrderIFoodJsonException(QStringLiteral("Pedido do iFood inválido: a resposta não é um objeto."));
    const Leitor l(j, QString());
    Order o;
    o.id = l.texto("id");
    o.displayId = l.texto("displayId");
    // Kept as plain text and not matched against the known types, so an unknown type does not fail
    // the read; OrderTypeIFood::getById() does that match separately.
    o.orderType = l.texto("orderType");
    o.salesChannel = l.texto("salesChannel");
    o.orderTiming = l.texto("orderTiming");
    o.isTest = l.booleano("isTest");
    o.createdAt = l.texto("createdAt");
    o.preparationStartDateTime = l.texto("preparationStartDateTime");
    o.extraInfo = l.texto("extraInfo");
    o.customer = l.objeto("customer", &lerCustomer);
    o.payments = l.objeto("payments", &lerPayments);
    o.delivery = l.objeto("delivery", &lerDelivery);
    o.schedule = l.objeto("schedule", &lerSchedule);
    o.merchant = l.objeto("merchant", &lerMerchant);
    o.items = l.lista("items", &lerItems);
    // Although toJson() leaves the fees out, they are fully checked here, and one malformed fee
    // fails the order.
    o.additionalFees = l.lista("additionalFees", &lerAdditionalFees);
    o.total = l.objeto("total", &lerTotal);
    o.benefits = l.lista("benefits", &lerBenefits);
    o.takeout = l.objeto("takeout", &lerTakeout);
    o.indoor = l.objeto("indoor", &lerIndoor);
    (void)l.objeto("dineIn", &lerDineIn);
    return o;
}

QByteArray Order::toJson() const
{
    // The ordered object keeps keys in insertion order, so moving an assignment below changes the
    // text produced.
    ojson o = ojson::object();
    o["id"] = t(id);
    o["displayId"] = t(displayId);
    o["orderType"] = t(orderType);
    o["salesChannel"] = t(salesChannel);
    o["orderTiming"] = t(orderTiming);
    o["isTest"] = b(isTest);
    o["createdAt"] = t(createdAt);
    o["preparationStartDateTime"] = t(preparationStartDateTime);
    o["extraInfo"] = t(extraInfo);
    if (customer) o["customer"] = jCustomer(*customer);
    if (payments) o["payments"] = jPayments(*payments);
    if (delivery) o["delivery"] = jDelivery(*delivery);
    if (schedule) o["schedule"] = ojson{{"deliveryDateTimeStart", t(schedule->deliveryDateTimeStart)},
                                        {"deliveryDateTimeEnd", t(schedule->deliveryDateTimeEnd)}};
    if (merchant) o["merchant"] = ojson{{"id", t(merchant->id)}, {"name", t(merchant->name)}};
    if (items) o["items"] = listaJson(*items, &jItems);
    if (total) o["total"] = jTotal(*total);
    if (benefits) o["benefits"] = listaJson(*benefits, &jBenefits);
    if (takeout) o["takeout"] = ojson{{"mode", t(takeout->mode)}, {"takeoutDateTime", t(takeout->takeoutDateTime)},
                                      {"observations", t(takeout->observations)}};
    if (indoor) o["indoor"] = ojson{{"mode", t(indoor->mode)}, {"table", t(indoor->table)},
                                    {"deliveryDateTime", t(indoor->deliveryDateTime)}, {"observations", t(indoor->observations)}};
    // Without an indent argument dump() gives compact text on one line, with accented letters kept
    // as UTF-8.
    return QByteArray::fromStdString(o.dump());
}

QString Order::descricao() const
{
    return customer && customer->name ? *customer->name : QString();
}

// Counts the entries of the list, not the units: one item with quantity 3 counts as 1, and its
// options do not count. An absent list gives 0.
int Order::qtdItens() const { return items ? static_cast<int>(items->size()) : 0; }

// One matching item is enough, whatever the others hold. The name is lower-cased but not trimmed,
// so extra spaces prevent a match. The code is tested for presence alone: an "externalCode" that
// is an empty text still counts as having one.
bool Order::deliveryBoyOrder() const
{
    if (!items) return false;
    for (const Items& it : *items)
        if (it.name && it.name->toLower() == QStringLiteral("sem itens selecionados") && !it.externalCode) return true;
    return false;
}

}  // namespace ifood
