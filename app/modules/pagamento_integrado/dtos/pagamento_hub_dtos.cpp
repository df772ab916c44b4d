/*
 * Converts the payment hub's messages to JSON bytes and back. Charges, transactions and terminals
 * are written through an ordered_json tree, which emits keys in the order they were inserted; the
 * client identity and the pairing request go through the Escrita writer instead. Reading starts in
 * objeto, which yields the root object, and then takes each field through a typed helper that
 * throws AppException on a bad value, so a fromJson returns a filled struct or nothing. Numbers
 * that match no enumerator do not fail a message: they become an empty optional or `desconhecido`.
 */
#include "modules/pagamento_integrado/dtos/pagamento_hub_dtos.h"

#include <nlohmann/json.hpp>

#include "shared/exceptions/app_exception.h"

using Json = nlohmann::ordered_json;

namespace {

// Since it never returns, a caller can dereference its pointer right after `if (!v || ...)
// invalido(chave);` with no else branch.
[[noreturn]] void invalido(const char* chave)
{
    throw AppException(QStringLiteral("Mensagem inválida do pagamento integrado: campo \"%1\".").arg(QLatin1String(chave)));
}

Json objeto(const QByteArray& texto)
{
    // The final false turns parser exceptions off, so malformed text comes back as a discarded
    // value. That and a root that is not an object, such as `[1]`, both end in the same
    // AppException rather than in a library exception.
    Json j = Json::parse(texto.constBegin(), texto.constEnd(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) throw AppException(QStringLiteral("Mensagem inválida do pagamento integrado."));
    return j;
}

QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& t) { return t.toStdString(); }

// A missing key and an explicit null both give nullptr, so the optional readers treat them alike
// and the required ones refuse both. The pointer leads into `j` and is valid only while `j` lives
// unchanged.
const Json* campo(const Json& j, const char* chave)
{
    const auto it = j.find(chave);
    return it == j.end() || it->is_null() ? nullptr : &*it;
}

// Required text; an empty string passes, since only presence and type are checked.
QString texto(const Json& j, const char* chave)
{
    const Json* v = campo(j, chave);
    if (!v || !v->is_string()) invalido(chave);
    return q(v->get<std::string>());
}

std::optional<QString> textoOpcional(const Json& j, const char* chave)
{
    const Json* v = campo(j, chave);
    if (!v) return std::nullopt;
    if (!v->is_string()) invalido(chave);
    return q(v->get<std::string>());
}

// Only a JSON integer passes: 2 is read, while 2.0 and "2" are refused.
qint64 inteiro(const Json& j, const char* chave)
{
    const Json* v = campo(j, chave);
    if (!v || !v->is_number_integer()) invalido(chave);
    return v->get<qint64>();
}

std::optional<qint64> inteiroOpcional(const Json& j, const char* chave)
{
    const Json* v = campo(j, chave);
    if (!v) return std::nullopt;
    if (!v->is_number_integer()) invalido(chave);
    return v->get<qint64>();
}

// Whole numbers are accepted too, so an amount may arrive as 10 or as 10.5.
double real(const Json& j, const char* chave)
{
    const Json* v = campo(j, chave);
    if (!v || !v->is_number()) invalido(chave);
    return v->get<double>();
}

// Has three outcomes: absent or null gives none, a value that is not text throws, and text that
// does not parse as an ISO date also gives none instead of refusing the message.
std::optional<QDateTime> dataHora(const Json& j, const char* chave)
{
    const Json* v = campo(j, chave);
    if (!v) return std::nullopt;
    if (!v->is_string()) invalido(chave);
    QDateTime d = QDateTime::fromString(q(v->get<std::string>()), Qt::ISODateWithMs);
    if (!d.isValid()) return std::nullopt;
    return d;
}

// Both branches build a Json because the conditional operator needs one common type.
Json textoOuNulo(const std::optional<QString>& t) { return t ? Json(s(*t)) : Json(nullptr); }

Json pdvJson(const std::optional<PDVHubDto>& pdv)
{
    if (!pdv) return nullptr;
    Json j = Json::object();
    j["codigo"] = 1;
    j["nome"] = s(pdv->nome);
    j["versao"] = s(pdv->versao);
    return j;
}

// Without "pdv" the result is none, and a value that is not an object throws. Inside the object
// both keys are optional: one left out keeps the default that PDVHubDto gives the field.
std::optional<PDVHubDto> pdvDe(const Json& j)
{
    const Json* v = campo(j, "pdv");
    if (!v) return std::nullopt;
    if (!v->is_object()) invalido("pdv");
    PDVHubDto p;
    if (auto n = textoOpcional(*v, "nome")) p.nome = *n;
    if (auto n = textoOpcional(*v, "versao")) p.versao = *n;
    return p;  // "codigo" is 1 whatever was sent
}

QString dataHoraTexto(const QDateTime& d) { return d.toString(Qt::ISODateWithMs); }

}  // namespace

EnumStatusAplicativoHub StatusAplicativoHub::getByValue(int valor)
{
    switch (valor) {
    case 1: return EnumStatusAplicativoHub::disponivel;
    case 2: return EnumStatusAplicativoHub::ocupado;
    default: return EnumStatusAplicativoHub::desconhecido;
    }
}

QString StatusAplicativoHub::descricao(EnumStatusAplicativoHub st)
{
    switch (st) {
    case EnumStatusAplicativoHub::disponivel: return QStringLiteral("Disponível");
    case EnumStatusAplicativoHub::ocupado: return QStringLiteral("Ocupado");
    default: return QStringLiteral("Desconhecido");
    }
}

// 0 and other unlisted numbers give none. TransacaoHubDto::toJson relies on this when it writes 0
// for an absent type.
std::optional<EnumTipoParcelamentoPos> TipoParcelamentoPos::getByValue(int valor)
{
    switch (valor) {
    case 1: return EnumTipoParcelamentoPos::aVista;
    case 2: return EnumTipoParcelamentoPos::parceladoLojista;
    case 3: return EnumTipoParcelamentoPos::parceladoEmissor;
    default: return std::nullopt;
    }
}

QString TipoParcelamentoPos::descricao(EnumTipoParcelamentoPos t)
{
    switch (t) {
    case EnumTipoParcelamentoPos::aVista: return QStringLiteral("À vista");
    case EnumTipoParcelamentoPos::parceladoLojista: return QStringLiteral("Parcelado pelo lojista");
    case EnumTipoParcelamentoPos::parceladoEmissor: return QStringLiteral("Parcelado pelo emissor");
    }
    // Reached only when the enum holds a number outside its enumerators, which a cast from int can
    // produce.
    return {};
}

QString TipoParcelamentoPos::dica(EnumTipoParcelamentoPos t)
{
    switch (t) {
    case EnumTipoParcelamentoPos::parceladoLojista: return QStringLiteral("O lojista paga os custos do parcelamento");
    case EnumTipoParcelamentoPos::parceladoEmissor: return QStringLiteral("O comprador paga os custos do parcelamento");
    default: return {};
    }
}

// The values have a gap: 3 gives pix, but 2 gives none. These cases repeat the numbers of the
// enum's declaration, so the two must change together.
std::optional<EnumFormaPagamentoPos> FormaPagamentoPos::getByValue(int valor)
{
    switch (valor) {
    case 1: return EnumFormaPagamentoPos::cartaoCredito;
    case 3: return EnumFormaPagamentoPos::pix;
    case 4: return EnumFormaPagamentoPos::cartaoDebito;
    case 5: return EnumFormaPagamentoPos::valeAlimentacao;
    case 6: return EnumFormaPagamentoPos::valeRefeicao;
    default: return std::nullopt;
    }
}

QString FormaPagamentoPos::descricao(EnumFormaPagamentoPos f)
{
    switch (f) {
    case EnumFormaPagamentoPos::cartaoCredito: return QStringLiteral("Cartão de crédito");
    case EnumFormaPagamentoPos::pix: return QStringLiteral("Pix");
    case EnumFormaPagamentoPos::cartaoDebito: return QStringLiteral("Cartão de débito");
    case EnumFormaPagamentoPos::valeAlimentacao: return QStringLiteral("Vale Alimentação");
    case EnumFormaPagamentoPos::valeRefeicao: return QStringLiteral("Vale Refeição");
    }
    return {};
}

QByteArray PagamentoHubDto::toJson() const
{
    Json j = Json::object();
    j["serialPOS"] = s(serialPOS);
    j["serialCliente"] = textoOuNulo(serialCliente);
    j["origemConexaoId"] = s(origemConexaoId);
    j["valor"] = valor;
    j["tipo"] = tipo;
    j["codigoExterno"] = s(codigoExterno);
    // An absent type is sent as null here, unlike in TransacaoHubDto, which sends 0.
    j["tipoParcelamento"] = tipoParcelamento ? Json(int(*tipoParcelamento)) : Json(nullptr);
    j["numeroParcelas"] = numeroParcelas;
    j["pdv"] = pdvJson(pdv);
    return QByteArray::fromStdString(j.dump());
}

QByteArray TransacaoHubDto::toJson() const
{
    Json j = Json::object();
    j["serialPOS"] = textoOuNulo(serialPOS);
    j["serialCliente"] = textoOuNulo(serialCliente);
    j["origemConexaoId"] = textoOuNulo(origemConexaoId);
    j["valor"] = valor;
    j["id"] = s(id);
    j["codigoAutorizacao"] = s(codigoAutorizacao);
    j["codigoTransacao"] = textoOuNulo(codigoTransacao);
    j["nsu"] = s(nsu);
    // With no type this writes 0, which fromJson passes to getByValue(0) and gets none back, so an
    // absent type survives a round trip.
    j["tipoParcelamento"] = tipoParcelamento ? int(*tipoParcelamento) : 0;
    j["parcelas"] = parcelas;
    j["nomeAdquirente"] = s(nomeAdquirente);
    j["bandeiraCartao"] = bandeiraCartao;
    j["codigoExterno"] = s(codigoExterno);
    j["cnpjInstituicaoFinanceira"] = s(cnpjInstituicaoFinanceira);
    j["dataHoraCancelada"] = dataHoraCancelada ? Json(s(dataHoraTexto(*dataHoraCancelada))) : Json(nullptr);
    j["dataHoraCriado"] = s(dataHoraTexto(dataHoraCriado));
    j["tipo"] = tipo ? Json(int(*tipo)) : Json(nullptr);
    j["pdv"] = pdvJson(pdv);
    j["serialDispositivo"] = textoOuNulo(serialDispositivo);
    return QByteArray::fromStdString(j.dump());
}

// Fields are read one after another and the first bad one throws, so the caller never receives a
// half-filled transaction. Keys that are not read here are ignored.
TransacaoHubDto TransacaoHubDto::fromJson(const QByteArray& json)
{
    const Json j = objeto(json);
    TransacaoHubDto t;
    t.serialPOS = textoOpcional(j, "serialPOS");
    t.serialCliente = textoOpcional(j, "serialCliente");
    t.origemConexaoId = textoOpcional(j, "origemConexaoId");
    t.valor = real(j, "valor");
    t.id = texto(j, "id");
    t.codigoAutorizacao = texto(j, "codigoAutorizacao");
    t.codigoTransacao = textoOpcional(j, "codigoTransacao");
    t.nsu = texto(j, "nsu");
    // A number with no enumerator, such as 9, leaves the field empty and the message readable; a
    // value of another JSON type throws.
    if (const auto tp = inteiroOpcional(j, "tipoParcelamento")) t.tipoParcelamento = TipoParcelamentoPos::getByValue(int(*tp));
    t.parcelas = int(inteiro(j, "parcelas"));
    t.nomeAdquirente = texto(j, "nomeAdquirente");
    t.bandeiraCartao = int(inteiro(j, "bandeiraCartao"));
    t.codigoExterno = texto(j, "codigoExterno");
    t.cnpjInstituicaoFinanceira = texto(j, "cnpjInstituicaoFinanceira");
    t.dataHoraCancelada = dataHora(j, "dataHoraCancelada");
    // The creation time must hold something, so a missing or unparsable date becomes the local
    // time of reading.
    t.dataHoraCriado = dataHora(j, "dataHoraCriado").value_or(QDateTime::currentDateTime());
    if (const auto tipo = inteiroOpcional(j, "tipo")) t.tipo = FormaPagamentoPos::getByValue(int(*tipo));
    t.pdv = pdvDe(j);
    t.serialDispositivo = textoOpcional(j, "serialDispositivo");
    return t;
}

QByteArray POSHubDto::toJson() const
{
    Json j = Json::object();
    j["nome"] = s(nome);
    j["status"] = int(status);
    j["serial"] = s(serial);
    j["possuiPix"] = possuiPixPos;
    return QByteArray::fromStdString(j.dump());
}

POSHubDto POSHubDto::fromJson(const QByteArray& json)
{
    const Json j = objeto(json);
    POSHubDto p;
    p.nome = texto(j, "nome");
    // Without a status the terminal keeps the default, `desconhecido`.
    if (const auto st = inteiroOpcional(j, "status")) p.status = StatusAplicativoHub::getByValue(int(*st));
    p.serial = texto(j, "serial");
    // Missing or null means no Pix; any other value that is not a boolean refuses the message.
    const Json* pix = campo(j, "possuiPix");
    if (pix && !pix->is_boolean()) invalido("possuiPix");
    p.possuiPixPos = pix && pix->get<bool>();
    return p;
}

namespace {
// The pairing's payload written straight into its bytes, keys in their order, strings escaped as
// the JSON library writes them: the request is built on every pairing, and a tree of the library's
// nodes for a dozen fields cost more than the encryption.
class Escrita {
public:
    QByteArray b;
    // Only a starting capacity that spares reallocations; the array still grows when the texts
    // need more.
    Escrita() { b.reserve(384); }
    // Opening resets the comma state and closing sets it to "not first", which is what makes
    // nesting work. In `{"cliente":{...},"codigoVinculacao":...}` the inner closing brace leaves
    // primeiro_ false, so the next outer key gets its comma without a stack of levels.
    void abrir() { b += '{'; primeiro_ = true; }
    void fechar() { b += '}'; primeiro_ = false; }
    // Writes the comma, the key and the colon; one value must follow. The key is not escaped, so
    // it has to be a plain literal without quotes, backslashes or control characters.
    Escrita& chave(const char* k)
    {
        if (!primeiro_) b += ',';
        primeiro_ = false;
        b += '"';
        b += k;
        b += "\":";
        return *this;
    }
    // Copies whole runs of ordinary bytes and stops only at those that need escaping. For `a"b`,
    // the quote at index 1 flushes `a`, moves `desde` to 2 and adds `\"`; the append after the
    // loop writes `b`.
    void texto(const QString& t)
    {
        const QByteArray u = t.toUtf8();
        b += '"';
        qsizetype desde = 0;
        for (qsizetype i = 0; i < u.size(); ++i) {
            const char c = u[i];
            // The cast matters where char is signed: the bytes of an accented letter in UTF-8
            // would be negative, compare below 0x20 and be escaped as control characters.
            if (c != '"' && c != '\\' && static_cast<unsigned char>(c) >= 0x20) continue;
            b.append(u.constData() + desde, i - desde);
            desde = i + 1;
            switch (c) {
            case '"': b += "\\\""; break;
            case '\\': b += "\\\\"; break;
            case '\b': b += "\\b"; break;
            case '\f': b += "\\f"; break;
            case '\n': b += "\\n"; break;
            case '\r': b += "\\r"; break;
            case '\t': b += "\\t"; break;
            default: {
                static const char hex[] = "0123456789abcdef";
                const char u00[] = {'\\', 'u', '0', '0', hex[(c >> 4) & 0xF], hex[c & 0xF]};
                b.append(u00, sizeof u00);
            }
            }
        }
        b.append(u.constData() + desde, u.size() - desde);
        b += '"';
    }
    void inteiro(qint64 v) { b += QByteArray::number(v); }
    void nulo() { b += "null"; }

private:
    bool primeiro_ = true;
};

// Writes a value only, so the caller must have written the key just before.
void pdvEscrito(Escrita& e, const std::optional<PDVHubDto>& pdv)
{
    if (!pdv) return e.nulo();
    e.abrir();
    e.chave("codigo").inteiro(1);
    e.chave("nome").texto(pdv->nome);
    e.chave("versao").texto(pdv->versao);
    e.fechar();
}

void clienteEscrito(Escrita& e, const ClienteHubDto& c)
{
    e.abrir();
    // An absent idCliente is written as null, but an absent conexaoId becomes an empty string;
    // both keys are present in either case.
    if (c.idCliente) e.chave("idCliente").inteiro(*c.idCliente);
    else e.chave("idCliente").nulo();
    e.chave("conexaoId").texto(c.conexaoId.value_or(QString()));
    e.chave("nome").texto(c.nome);
    e.chave("cpfCnpj").texto(c.cpfCnpj);
    e.chave("empresa").texto(c.empresa);
    e.chave("serial").texto(c.serial);
    e.chave("pdv");
    pdvEscrito(e, c.pdv);
    e.fechar();
}
}  // namespace

QByteArray ClienteHubJson::toJson(const ClienteHubDto& cliente)
{
    Escrita e;
    clienteEscrito(e, cliente);
    return e.b;
}

// The client is written by the same Escrita, directly into the outer object, so no inner text is
// built and copied.
QByteArray VinculacaoHubDto::toJson() const
{
    Escrita e;
    e.abrir();
    e.chave("cliente");
    clienteEscrito(e, cliente);
    e.chave("codigoVinculacao").texto(codigoVinculacao);
    e.fechar();
    return e.b;
}

StatusPagamentoHubDto StatusPagamentoHubDto::fromJson(const QByteArray& t)
{
    const Json j = objeto(t);
    return {texto(j, "mensagem")};
}

// All three texts are required, though each may be empty.
PagamentoAvisoHubDto PagamentoAvisoHubDto::fromJson(const QByteArray& t)
{
    const Json j = objeto(t);
    PagamentoAvisoHubDto a;
    a.mensagem = texto(j, "mensagem");
    a.titulo = texto(j, "titulo");
    a.codigo = texto(j, "codigo");
    return a;
}

PagamentoErroHubDto PagamentoErroHubDto::fromJson(const QByteArray& t)
{
    const Json j = objeto(t);
    return {texto(j, "mensagem")};
}
