/*
 * Converts purchase invoices and stock adjustments between their records and the cloud's JSON.
 * Writing gives a JSON null when there is no record. Reading goes through one strict reader that
 * checks the type of each member and throws the message of its contract at the first bad value.
 * The record is put in the contract after its last member was read, so a refused JSON leaves no
 * half-filled result.
 */
#include "modules/estoque/submodules/nota_fiscal_compra/services/nota_fiscal_compra_contract.h"

#include <nlohmann/json.hpp>

#include "shared/exceptions/app_exception.h"
#include "shared/sqflite/db_time.h"
#include "shared/utils/numero_externo.h"

namespace {

using Json = nlohmann::ordered_json;

// The widest total the NF-e layout writes (13 digits and 2 decimals).
constexpr double kTotalNotaMaximo = 9'999'999'999'999.99;

// Reads members of one contract and refuses a value of the wrong type with the contract's message.
class LeitorContratoNota {
public:
    // Keeps a reference to the JSON, not a copy, so the JSON must outlive the reader. Both
    // fromJson methods use it as a local object, which meets this.
    LeitorContratoNota(const Json& j, QString erro) : j_(j), erro_(std::move(erro)) {}

    // Being noreturn, it tells the compiler that the code after a failed check is not reached, so
    // the callers can read the value right after it.
    [[noreturn]] void invalido() const { throw AppException(erro_); }

    // Treats a missing member and a JSON null alike and returns nullptr for both. The pointer
    // refers into the JSON that was given.
    const Json* campo(const char* key) const
    {
        auto it = j_.find(key);
        if (it == j_.end() || it->is_null()) return nullptr;
        return &*it;
    }
    // Absent gives no value, but a member of another type is refused: null is accepted where the
    // number 5 is not.
    std::optional<QString> texto(const char* key) const
    {
        const Json* v = campo(key);
        if (!v) return std::nullopt;
        if (!v->is_string()) invalido();
        return QString::fromStdString(v->get<std::string>());
    }
    // Refuses a missing member, while an empty string passes, since only presence and type are
    // checked.
    QString textoObrigatorio(const char* key) const
    {
        auto t = texto(key);
        if (!t) invalido();
        return *t;
    }
    // Separates no time from a bad time: an absent member gives no value, and a text that DbTime
    // cannot parse is refused instead of being dropped.
    std::optional<QDateTime> hora(const char* key) const
    {
        const auto t = texto(key);
        if (!t) return std::nullopt;
        auto h = DbTime::parse(*t);
        if (!h) invalido();
        return h;
    }
    // A number within `maximo` either way (1e308 is a JSON number too).
    double numero(const char* key, double maximo) const
    {
        const Json* v = campo(key);
        if (!v || !v->is_number()) invalido();
        const double d = v->get<double>();
        if (!NumeroExterno::dentroDoLimite(d, maximo)) invalido();
        return d;
    }
    // A number written with a fraction is refused even when it is whole: 3 passes and 3.0 does
    // not, because the JSON library keeps it as a floating-point value.
    qint64 inteiro(const char* key) const
    {
        const Json* v = campo(key);
        if (!v || !v->is_number_integer()) invalido();
        return v->get<qint64>();
    }
    bool logico(const char* key) const
    {
        const Json* v = campo(key);
        if (!v || !v->is_boolean()) invalido();
        return v->get<bool>();
    }

private:
    const Json& j_;
    QString erro_;
};

// An absent text is written as an explicit null, so the member is present in the JSON either way.
// campo reads that null back as absent.
Json jsonTextoNota(const std::optional<QString>& t) { return t ? Json(t->toStdString()) : Json(nullptr); }
Json jsonHoraNota(const std::optional<QDateTime>& h) { return h ? Json(DbTime::toText(*h).toStdString()) : Json(nullptr); }

}  // namespace

Json NotaFiscalCompraContract::toJson() const
{
    if (!record) return nullptr;
    const NotaFiscalCompraDto& r = *record;
    Json j = Json::object();
    j["id"] = jsonTextoNota(r.base.id);
    j["dataHoraCriado"] = jsonHoraNota(r.base.dataHoraCriado);
    j["dataHoraDeletado"] = jsonHoraNota(r.base.dataHoraDeletado);
    j["dataHoraUltimaAlteracao"] = jsonHoraNota(r.base.dataHoraUltimaAlteracao);
    // The device comes from the contract itself, not from the record, so whoever fills the
    // contract must set it.
    j["idDispositivo"] = idDispositivo.toStdString();
    j["situacao"] = static_cast<int>(r.situacao);
    j["numero"] = r.numero;
    j["serie"] = r.serie;
    j["dataHoraEmissao"] = DbTime::toText(r.dataHoraEmissao).toStdString();
    j["chaveAcesso"] = r.chaveAcesso.toStdString();
    j["valorTotal"] = r.valorTotal;
    j["cpfCnpjFornecedor"] = r.cpfCnpjFornecedor.toStdString();
    j["nomeFornecedor"] = r.nomeFornecedor.toStdString();
    j["xmlCompactado"] = r.xmlCompactado ? Json(r.xmlCompactado->toBase64().toStdString()) : Json(nullptr);
    j["manifestacaoRealizada"] = r.manifestacaoRealizada;
    return j;
}

NotaFiscalCompraContract NotaFiscalCompraContract::fromJson(const Json& j)
{
    NotaFiscalCompraContract c;
    if (!j.is_object()) return c;
    const LeitorContratoNota l(j, QStringLiteral("Nota fiscal de compra inválida no retorno da nuvem."));
    NotaFiscalCompraDto r;
    r.base.id = l.textoObrigatorio("id");
    r.base.dataHoraCriado = l.hora("dataHoraCriado");
    r.base.dataHoraDeletado = l.hora("dataHoraDeletado");
    r.base.dataHoraUltimaAlteracao = l.hora("dataHoraUltimaAlteracao");
    c.idDispositivo = l.texto("idDispositivo").value_or(QString());
    // A situation number that the enum does not know is refused, so no value outside the enum
    // reaches the record.
    const auto situacao = situacaoNotaFiscalCompraByValue(l.inteiro("situacao"));
    if (!situacao) l.invalido();
    r.situacao = *situacao;
    r.numero = static_cast<int>(l.inteiro("numero"));
    r.serie = static_cast<int>(l.inteiro("serie"));
    const auto emissao = l.hora("dataHoraEmissao");
    // hora lets an absent time pass, but the emission time is required, so it is checked again
    // here.
    if (!emissao) l.invalido();
    r.dataHoraEmissao = *emissao;
    r.chaveAcesso = l.textoObrigatorio("chaveAcesso");
    if (!chaveAcessoValida(r.chaveAcesso)) l.invalido();
    r.valorTotal = l.numero("valorTotal", kTotalNotaMaximo);
    r.cpfCnpjFornecedor = l.textoObrigatorio("cpfCnpjFornecedor");
    r.nomeFornecedor = l.textoObrigatorio("nomeFornecedor");
    if (const auto xml = l.texto("xmlCompactado")) {
        // Decoding is strict: a character outside base64 refuses the whole invoice. In the lenient
        // mode it would be skipped and a damaged archive stored. An absent member leaves the note
        // without its XML.
        const auto decoded = QByteArray::fromBase64Encoding(xml->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded) l.invalido();
        r.xmlCompactado = *decoded;
    }
    r.manifestacaoRealizada = l.logico("manifestacaoRealizada");
    c.record = std::move(r);
    return c;
}

Json ProdAjusteEstoqueContract::toJson() const
{
    if (!record) return nullptr;
    const ProdAjusteEstoqueDto& r = *record;
    Json j = Json::object();
    j["id"] = jsonTextoNota(r.base.id);
    j["dataHoraCriado"] = jsonHoraNota(r.base.dataHoraCriado);
    j["dataHoraDeletado"] = jsonHoraNota(r.base.dataHoraDeletado);
    j["idDispositivo"] = idDispositivo.toStdString();
    j["idProduto"] = r.idProduto.toStdString();
    j["qtdAjuste"] = r.qtdAjuste;
    j["idEntrada"] = jsonTextoNota(r.idEntrada);
    return j;
}

ProdAjusteEstoqueContract ProdAjusteEstoqueContract::fromJson(const Json& j)
{
    ProdAjusteEstoqueContract c;
    if (!j.is_object()) return c;
    const LeitorContratoNota l(j, QStringLiteral("Ajuste de estoque inválido no retorno da nuvem."));
    ProdAjusteEstoqueDto r;
    r.base.id = l.textoObrigatorio("id");
    r.base.dataHoraCriado = l.hora("dataHoraCriado");
    r.base.dataHoraDeletado = l.hora("dataHoraDeletado");
    c.idDispositivo = l.texto("idDispositivo").value_or(QString());
    // The device is kept twice, in the contract and in the record, whereas the invoice above has
    // it in the contract alone.
    r.idDispositivo = c.idDispositivo;
    r.idProduto = l.textoObrigatorio("idProduto");
    // Bounded by the common quantity limit, while the invoice total has its own, wider one.
    r.qtdAjuste = l.numero("qtdAjuste", NumeroExterno::kQuantidadeMaxima);
    r.idEntrada = l.texto("idEntrada");
    c.record = std::move(r);
    return c;
}
