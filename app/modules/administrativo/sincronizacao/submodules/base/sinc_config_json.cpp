/*
 * Builds and reads the JSON pieces that several sync contracts share, on top of Escritor and
 * Leitor. The writing functions append keys to the caller's Escritor in the order of their calls,
 * while nulos fills one of its own and returns the finished object. The reading functions take one
 * key from a Leitor and turn a value of the wrong form into a SincContractException that names
 * contract and key. No state is kept between calls.
 */
#include "modules/administrativo/sincronizacao/submodules/base/sinc_config_json.h"

#include <cstdint>
#include <cstring>

#include "utilvano/exceptions/utilvano_exception.h"

namespace sinc {

Json nulos(std::initializer_list<const char*> chaves, const std::optional<QString>& idDispositivo)
{
    Escritor out;
    for (const char* c : chaves) {
        // Compares the characters, as the pointers of two equal literals may differ. With no
        // device id the key still goes out, as null.
        if (std::strcmp(c, "idDispositivo") == 0)
            out.texto(c, idDispositivo);
        else
            out.nulo(c);
    }
    return out.pronto();
}

// The order of the calls is the order of the keys in the object. Here the last change comes before
// the deletion and in baseComAlteracao after it, so sharing one body would change the output.
void blocoTabela(Escritor& out, const BaseDtoFields& b, const std::optional<QString>& idDispositivo)
{
    out.texto("id", b.id);
    out.dataHora("dataHoraCriado", b.dataHoraCriado);
    out.dataHora("dataHoraUltimaAlteracao", b.dataHoraUltimaAlteracao);
    out.dataHora("dataHoraDeletado", b.dataHoraDeletado);
    out.texto("idDispositivo", idDispositivo);
}

void baseComAlteracao(Escritor& out, const BaseDtoFields& b)
{
    out.texto("id", b.id);
    out.dataHora("dataHoraCriado", b.dataHoraCriado);
    out.dataHora("dataHoraDeletado", b.dataHoraDeletado);
    out.dataHora("dataHoraUltimaAlteracao", b.dataHoraUltimaAlteracao);
}

void blocoApp(Escritor& out, const BaseDtoFields& b, const std::optional<QString>& idDispositivo)
{
    baseComAlteracao(out, b);
    out.texto("idDispositivo", idDispositivo);
}

std::optional<QByteArray> xml(const Leitor& in, const char* chave)
{
    const std::optional<QString> t = in.texto(chave);
    if (!t) return std::nullopt;
    // An empty text gives empty bytes, which is not the same as none.
    return t->toUtf8();
}

void xml(Escritor& out, const char* contrato, const char* chave, const std::optional<QByteArray>& bytes)
{
    if (!bytes) return out.nulo(chave);
    // For example, a lone byte FF becomes U+FFFD, which encodes back as EF BF BD and so differs
    // from the original.
    const QString texto = QString::fromUtf8(*bytes);
    // Invalid sequences become U+FFFD on the way in, so they do not come back out the same.
    if (texto.toUtf8() != *bytes)
        throw SincContractException(QString::fromUtf8(contrato), QString::fromUtf8(chave),
                                    QStringLiteral("o XML não é um texto UTF-8 válido"));
    out.texto(chave, texto);
}

std::optional<qint64> protocolo(const Leitor& in, const char* chave, bool textoNullENenhum)
{
    const std::optional<QString> t = in.texto(chave);
    if (!t) return std::nullopt;
    if (textoNullENenhum && *t == QLatin1String("null")) return std::nullopt;
    // Only plain digits pass, since toLongLong alone would also take a sign or spaces around the
    // number. Nineteen digits is the length of 9223372036854775807; a larger number of that
    // length, such as 9999999999999999999, is caught by toLongLong through ok. Leading zeros are
    // lost: "007" reads as 7.
    bool ok = !t->isEmpty() && t->size() <= 19;
    for (QChar c : *t) ok = ok && c >= u'0' && c <= u'9';
    const qint64 v = ok ? t->toLongLong(&ok, 10) : 0;
    if (!ok) in.falha(chave, QStringLiteral("o protocolo deve ser um número inteiro em texto"));
    return v;
}

void protocolo(Escritor& out, const char* chave, std::optional<qint64> valor)
{
    out.texto(chave, valor ? std::optional<QString>(QString::number(*valor)) : std::nullopt);
}

std::vector<EnumCatalogoFormaPagamento> formasPagamento(const Leitor& in, const char* chave)
{
    std::vector<EnumCatalogoFormaPagamento> out;
    const Json* v = in.valor(chave);
    if (!v) return out;
    if (!v->is_array()) in.falha(chave, QStringLiteral("esperada uma lista de números inteiros"));
    for (const Json& e : *v) {
        if (!e.is_number_integer()) in.falha(chave, QStringLiteral("esperada uma lista de números inteiros"));
        // An unsigned value above the signed maximum is looked up as -1 instead of wrapping to
        // some other negative number.
        const qint64 codigo = e.is_number_unsigned() && e.get<std::uint64_t>() > std::uint64_t(INT64_MAX)
                                  ? -1
                                  : e.get<std::int64_t>();
        out.push_back(CatalogoFormaPagamento::getByCodigo(codigo));
    }
    return out;
}

void formasPagamento(Escritor& out, const char* chave, const std::vector<EnumCatalogoFormaPagamento>& formas)
{
    Json arr = Json::array();
    // The enum's own numeric value is what travels as the code. With no forms the key holds an
    // empty list, not null.
    for (EnumCatalogoFormaPagamento f : formas) arr.push_back(static_cast<int>(f));
    out.json(chave, std::move(arr));
}

double naFaixa(const Leitor& in, const char* chave, double valor, double minimo, double maximo)
{
    // Both ends are allowed. The negated test also rejects NaN, for which both comparisons are
    // false.
    if (!(valor >= minimo && valor <= maximo)) in.falha(chave, QStringLiteral("valor fora do intervalo permitido"));
    return valor;
}

utilvano::TimeOfDayWithTimeZone horario(const Leitor& in, const char* chave)
{
    const QString t = in.texto(chave).value_or(QString());
    try {
        return utilvano::TimeOfDayWithTimeZone::fromTimeString(t);
    } catch (const utilvano::FormatException&) {
        in.falha(chave, QStringLiteral("horário inválido (esperado HH:mm±hh:00)"));
    }
}

}  // namespace sinc
