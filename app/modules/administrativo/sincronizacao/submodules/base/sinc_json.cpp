/*
 * Reads typed values out of one JSON object (Leitor) and builds one key by key (Escritor). The
 * Leitor getters go through valor, which treats an absent key and a null alike, then check the
 * type and convert; bad data leaves through falha as a SincContractException. Leitor remembers
 * where the last key was found, so reading in the object's own order is cheap and any other order
 * still works. Escritor appends members in call order and writes a missing value as null, so the
 * key is there either way.
 */
#include "modules/administrativo/sincronizacao/submodules/base/sinc_json.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <stdexcept>

#include "utilvano/utils/date_time_utils.h"
#include "utilvano/utils/local_time.h"

namespace sinc {

namespace {

// The value must be a string, which the callers check first. Passing the size keeps text after an
// embedded NUL character.
QString textoDe(const Json& v) { return QString::fromUtf8(v.get_ref<const std::string&>().c_str(),
                                                          qsizetype(v.get_ref<const std::string&>().size())); }

std::string utf8(const QString& s)
{
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), size_t(b.size()));
}

// Keys are unique by construction, so the ordered map's linear duplicate search is skipped.
void acrescentar(Json& obj, const char* chave, Json valor)
{
    // Nothing replaces an earlier member: writing the same key twice would leave both in the
    // object, in the order written.
    obj.get_ref<Json::object_t&>().emplace_back(chave, std::move(valor));
}

// Prints the date and time fields as they stand, without converting the zone, and adds the suffix
// given. 5 March 2024, 7:08:09 and 10 ms with "Z" gives "2024-03-05T07:08:09.010Z".
std::string formatar(const QDateTime& t, const char* zona)
{
    const QDate d = t.date();
    const QTime h = t.time();
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%s", d.year(), d.month(), d.day(), h.hour(),
                  h.minute(), h.second(), h.msec(), zona);
    return buf;
}

}  // namespace

// The three texts are put in by one arg call, so a "%3" inside a contract or key name is not taken
// for a marker.
SincContractException::SincContractException(const QString& contrato, const QString& chave, const QString& motivo)
    : AppException(QStringLiteral("Dados inválidos da sincronização em %1, chave \"%2\": %3.").arg(contrato, chave, motivo)),
      contrato_(contrato), chave_(chave)
{
}

Leitor::Leitor(const Json& json, const char* contrato) : json_(json), contrato_(contrato)
{
    // Checked once here, so valor can take the member list without testing the type again. There
    // is no key to name yet, hence the empty one.
    if (!json_.is_object())
        throw SincContractException(QString::fromUtf8(contrato), QString(), QStringLiteral("esperado um objeto"));
}

// Throws on every call, which is why callers need no return after it.
void Leitor::falha(const char* chave, const QString& motivo) const
{
    throw SincContractException(QString::fromUtf8(contrato_), QString::fromUtf8(chave), motivo);
}

const Json* Leitor::valor(const char* chave) const
{
    // The ordered map is a vector of pairs whose own operator[] takes a key.
    const auto& objeto = json_.get_ref<const Json::object_t&>();
    const auto* membros = objeto.data();
    const size_t tamanho = objeto.size();
    const std::string_view k(chave);
    size_t posicao = tamanho;
    // Fast path for keys asked in the object's order. With members id, a, b: reading id sets the
    // next position to 1; asking for b finds a there, so the index gives position 2; asking for a
    // afterwards goes through the index again and gives 1.
    if (proximo_ < tamanho && membros[proximo_].first == k) {
        posicao = proximo_;
    } else {
        // Built at the first miss and then kept, so an object read entirely in order does not pay
        // for the sort. It holds positions, which stay right only while the members do not change.
        if (!indexado_) {
            indice_.reserve(tamanho);
            for (size_t i = 0; i < tamanho; ++i) indice_.emplace_back(membros[i].first, i);
            // Stable, so that among duplicate keys the lower_bound below lands on the first one in
            // the object.
            std::stable_sort(indice_.begin(), indice_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
            indexado_ = true;
        }
        const auto it = std::lower_bound(indice_.begin(), indice_.end(), k,
                                         [](const auto& e, std::string_view x) { return e.first < x; });
        if (it != indice_.end() && it->first == k) posicao = it->second;
    }
    // An absent key leaves the remembered position alone, so an optional key that is missing does
    // not disturb the reading of those after it.
    if (posicao == tamanho) return nullptr;
    // Reading goes on in order from the key found.
    proximo_ = posicao + 1;
    const Json& v = membros[posicao].second;
    // A null member counts as found for the position but is reported like an absent one.
    return v.is_null() ? nullptr : &v;
}

const Json& Leitor::exigido(const char* chave) const
{
    const Json* v = valor(chave);
    if (!v) falha(chave, QStringLiteral("valor obrigatório ausente"));
    return *v;
}

std::optional<QString> Leitor::texto(const char* chave) const
{
    const Json* v = valor(chave);
    if (!v) return std::nullopt;
    if (!v->is_string()) falha(chave, QStringLiteral("esperado um texto"));
    return textoDe(*v);
}

QString Leitor::textoObrigatorio(const char* chave) const
{
    const Json& v = exigido(chave);
    if (!v.is_string()) falha(chave, QStringLiteral("esperado um texto"));
    return textoDe(v);
}

std::optional<QString> Leitor::textoDeQualquerTipo(const char* chave) const
{
    const Json* v = valor(chave);
    if (!v) return std::nullopt;
    if (v->is_string()) return textoDe(*v);
    // Other types come as their compact JSON: 12 gives "12" and true gives "true".
    return QString::fromStdString(v->dump());
}

std::optional<qint64> Leitor::inteiro(const char* chave) const
{
    const Json* v = valor(chave);
    if (!v) return std::nullopt;
    // Tested first because is_number_integer is also true for unsigned numbers, and reading one
    // above 9223372036854775807 as signed would wrap. A number with a fraction part, even 5.0, is
    // not an integer here.
    if (v->is_number_unsigned()) {
        const auto u = v->get<std::uint64_t>();
        if (u > std::uint64_t(std::numeric_limits<qint64>::max())) falha(chave, QStringLiteral("número fora do intervalo"));
        return qint64(u);
    }
    if (!v->is_number_integer()) falha(chave, QStringLiteral("esperado um número inteiro"));
    return v->get<std::int64_t>();
}

qint64 Leitor::inteiroObrigatorio(const char* chave) const
{
    // Throws on an absent or null key, so the optional dereferenced next has a value; a wrong type
    // fails inside inteiro. The other required getters built this way rely on the same order.
    exigido(chave);
    return *inteiro(chave);
}

std::optional<int> Leitor::int32(const char* chave) const
{
    const std::optional<qint64> v = inteiro(chave);
    if (!v) return std::nullopt;
    // Compared while still 64 bits wide, since after the cast 4294967297 would typically pass as
    // 1.
    if (*v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max())
        falha(chave, QStringLiteral("número fora do intervalo"));
    return int(*v);
}

int Leitor::int32Obrigatorio(const char* chave) const
{
    exigido(chave);
    return *int32(chave);
}

std::optional<double> Leitor::real(const char* chave, AceitaInteiro inteiros) const
{
    const Json* v = valor(chave);
    if (!v) return std::nullopt;
    if (v->is_number_float()) {
        const double d = v->get<double>();
        if (!std::isfinite(d)) falha(chave, QStringLiteral("número fora do intervalo"));
        return d;
    }
    // An integer such as 5 is read as 5.0 only when the caller accepts integers; otherwise it
    // fails with a message of its own, while 5.0 passes.
    if (v->is_number_integer() && inteiros == AceitaInteiro::sim) return v->get<double>();
    falha(chave, v->is_number_integer() ? QStringLiteral("esperado um número real (com casas decimais), veio um inteiro")
                                        : QStringLiteral("esperado um número real"));
}

double Leitor::realObrigatorio(const char* chave, AceitaInteiro inteiros) const
{
    exigido(chave);
    return *real(chave, inteiros);
}

std::optional<bool> Leitor::booleano(const char* chave) const
{
    const Json* v = valor(chave);
    if (!v) return std::nullopt;
    if (!v->is_boolean()) falha(chave, QStringLiteral("esperado verdadeiro ou falso"));
    return v->get<bool>();
}

bool Leitor::booleanoObrigatorio(const char* chave) const
{
    exigido(chave);
    return *booleano(chave);
}

std::optional<QDateTime> Leitor::dataHora(const char* chave) const
{
    const std::optional<QString> t = texto(chave);
    if (!t) return std::nullopt;
    try {
        return DateTimeUtils::parseIfNotNull(*t);
    } catch (const std::invalid_argument&) {
        falha(chave, QStringLiteral("data e hora inválida"));
    }
}

QDateTime Leitor::dataHoraObrigatoria(const char* chave) const
{
    exigido(chave);
    const std::optional<QDateTime> t = dataHora(chave);
    // exigido covers the absent key; this covers a text that is present but gives no date.
    if (!t) falha(chave, QStringLiteral("valor obrigatório ausente"));
    return *t;
}

QDateTime Leitor::dataHoraSemConversaoObrigatoria(const char* chave) const
{
    // Trimmed first, because the second attempt turns each remaining space into a T: "2024-01-02
    // 10:20:30" becomes "2024-01-02T10:20:30". The zone or offset in the text stays with the
    // result.
    const QString t = textoObrigatorio(chave).trimmed();
    QDateTime d = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!d.isValid()) d = QDateTime::fromString(QString(t).replace(QLatin1Char(' '), QLatin1Char('T')), Qt::ISODateWithMs);
    if (!d.isValid()) falha(chave, QStringLiteral("data e hora inválida"));
    return d;
}

std::optional<QByteArray> Leitor::base64(const char* chave) const
{
    const std::optional<QString> t = texto(chave);
    if (!t) return std::nullopt;
    // Without the abort option Qt skips invalid characters and returns damaged bytes. Characters
    // outside Latin-1 become "?", which is not base64 and fails too. An empty text gives empty
    // bytes, not none.
    auto r = QByteArray::fromBase64Encoding(t->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!r) falha(chave, QStringLiteral("texto base64 inválido"));
    return *r;
}

const Json* Leitor::objeto(const char* chave) const
{
    const Json* v = valor(chave);
    if (v && !v->is_object()) falha(chave, QStringLiteral("esperado um objeto"));
    return v;
}

BaseDtoFields Leitor::base() const
{
    // Matches the key order of baseComAlteracao; the order of blocoTabela is read correctly as
    // well, through the index.
    BaseDtoFields b;
    b.id = texto("id");
    b.dataHoraCriado = dataHora("dataHoraCriado");
    b.dataHoraDeletado = dataHora("dataHoraDeletado");
    b.dataHoraUltimaAlteracao = dataHora("dataHoraUltimaAlteracao");
    return b;
}

std::string dataHoraLocal(const QDateTime& valor)
{
    // Milliseconds are all a QDateTime holds, so the microsecond digits of the rule never arise.
    return formatar(LocalTime::isWallClock(valor) ? valor : LocalTime::from(valor), "");
}

Escritor::Escritor() : obj_(Json::object()) {}

void Escritor::nulo(const char* chave) { acrescentar(obj_, chave, nullptr); }

void Escritor::texto(const char* chave, const std::optional<QString>& valor)
{
    // None goes as null, while an empty text goes as "", so the two stay distinct when read back.
    acrescentar(obj_, chave, valor ? Json(utf8(*valor)) : Json());
}

void Escritor::texto(const char* chave, const QString& valor) { acrescentar(obj_, chave, utf8(valor)); }

void Escritor::inteiro(const char* chave, std::optional<qint64> valor)
{
    acrescentar(obj_, chave, valor ? Json(std::int64_t(*valor)) : Json());
}

void Escritor::real(const char* chave, std::optional<double> valor)
{
    // Not a number and the infinities have no JSON form: they go as null, never as text.
    acrescentar(obj_, chave, valor && std::isfinite(*valor) ? Json(double(*valor)) : Json());
}

void Escritor::booleano(const char* chave, std::optional<bool> valor)
{
    acrescentar(obj_, chave, valor ? Json(*valor) : Json());
}

void Escritor::dataHora(const char* chave, const std::optional<QDateTime>& valor)
{
    // An invalid date goes as null, as its fields would print as meaningless numbers.
    acrescentar(obj_, chave, valor && valor->isValid() ? Json(dataHoraLocal(*valor)) : Json());
}

void Escritor::dataHoraComoEsta(const char* chave, const std::optional<QDateTime>& valor)
{
    if (!valor || !valor->isValid()) return nulo(chave);
    // Keeps the moment in its own zone, unlike dataHora, which converts to local time. Local and
    // named-zone values go without a suffix.
    switch (valor->timeSpec()) {
    case Qt::UTC: return acrescentar(obj_, chave, formatar(*valor, "Z"));
    case Qt::OffsetFromUTC: {
        const int s = valor->offsetFromUtc();
        char zona[8];
        // The sign is printed apart and the divisions work on the absolute value: -12600 seconds
        // gives 3 hours and 30 minutes, "-03:30".
        std::snprintf(zona, sizeof zona, "%c%02d:%02d", s < 0 ? '-' : '+', std::abs(s) / 3600, std::abs(s) % 3600 / 60);
        return acrescentar(obj_, chave, formatar(*valor, zona));
    }
    default: return acrescentar(obj_, chave, formatar(*valor, ""));
    }
}

void Escritor::base64(const char* chave, const std::optional<QByteArray>& valor)
{
    acrescentar(obj_, chave, valor ? Json(valor->toBase64().toStdString()) : Json());
}

void Escritor::json(const char* chave, Json valor) { acrescentar(obj_, chave, std::move(valor)); }

// Leaves out dataHoraUltimaAlteracao, so Leitor::base reads none for it from such an object.
void Escritor::base(const BaseDtoFields& b, const std::optional<QString>& idDispositivo)
{
    texto("id", b.id);
    dataHora("dataHoraCriado", b.dataHoraCriado);
    dataHora("dataHoraDeletado", b.dataHoraDeletado);
    texto("idDispositivo", idDispositivo);
}

void Escritor::baseVenda(const BaseDtoFields& b, const std::optional<QString>& idDispositivo)
{
    texto("id", b.id);
    // A record without a creation time is sent with the current one. The record itself is not
    // changed, so sending it again takes a new moment.
    dataHora("dataHoraCriado", b.dataHoraCriado ? *b.dataHoraCriado : LocalTime::now());
    dataHora("dataHoraDeletado", b.dataHoraDeletado);
    texto("idDispositivo", idDispositivo);
}

}  // namespace sinc
