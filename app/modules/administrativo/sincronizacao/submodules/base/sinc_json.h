#pragma once

// Reading and writing of the contract JSON exchanged with the centralised base. Only the
// contracts' sources include this header (it brings in nlohmann/json).

#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <nlohmann/json.hpp>

#include "shared/dtos/base_dto_fields.h"
#include "shared/exceptions/app_exception.h"

namespace sinc {

using Json = nlohmann::ordered_json;

// A contract's JSON broke one of its rules; the message names the contract and the key.
class SincContractException : public AppException {
public:
    SincContractException(const QString& contrato, const QString& chave, const QString& motivo);
    const QString& contrato() const noexcept { return contrato_; }
    const QString& chave() const noexcept { return chave_; }

private:
    QString contrato_;
    QString chave_;
};

// Whether a real key takes a JSON integer too (a few rows of the contract tables allow it).
enum class AceitaInteiro { nao, sim };

// One object read by one contract: each accessor checks the JSON type of its key and raises
// SincContractException at the first key that breaks its row.
class Leitor {
public:
    // `json` must be an object.
    Leitor(const Json& json, const char* contrato);

    const char* contrato() const { return contrato_; }
    const Json& json() const { return json_; }
    // Absent or null gives nullptr.
    const Json* valor(const char* chave) const;
    bool presente(const char* chave) const { return valor(chave) != nullptr; }

    std::optional<QString> texto(const char* chave) const;
    QString textoObrigatorio(const char* chave) const;
    // Any JSON value in its text form (a text as itself, others as written).
    std::optional<QString> textoDeQualquerTipo(const char* chave) const;

    // A number without fraction or exponent, within the range of the record's field.
    std::optional<qint64> inteiro(const char* chave) const;
    qint64 inteiroObrigatorio(const char* chave) const;
    std::optional<int> int32(const char* chave) const;
    int int32Obrigatorio(const char* chave) const;
    int int32Ou(const char* chave, int padrao) const { return int32(chave).value_or(padrao); }

    // A number with a fraction or an exponent; an integer only when the row allows it.
    std::optional<double> real(const char* chave, AceitaInteiro inteiros = AceitaInteiro::nao) const;
    double realObrigatorio(const char* chave, AceitaInteiro inteiros = AceitaInteiro::nao) const;
    double realOuZero(const char* chave, AceitaInteiro inteiros = AceitaInteiro::nao) const
    {
        return real(chave, inteiros).value_or(0.0);
    }

    std::optional<bool> booleano(const char* chave) const;
    bool booleanoObrigatorio(const char* chave) const;
    bool booleanoOu(const char* chave, bool padrao) const { return booleano(chave).value_or(padrao); }

    // Date-time text read as local time (a date, an optional time after "T" or a blank, an
    // optional fraction and zone); blank text is none.
    std::optional<QDateTime> dataHora(const char* chave) const;
    QDateTime dataHoraObrigatoria(const char* chave) const;
    // ISO-8601 text kept in the zone it names ("Z" stays universal time; none is local).
    QDateTime dataHoraSemConversaoObrigatoria(const char* chave) const;

    std::optional<QByteArray> base64(const char* chave) const;

    // Null or absent gives nullptr; another type than an object is an error.
    const Json* objeto(const char* chave) const;
    // Each element of the list, which must be an object; absent or null is an empty list.
    template <typename F>
    void lista(const char* chave, F&& porElemento) const
    {
        const Json* v = valor(chave);
        if (!v) return;
        if (!v->is_array()) falha(chave, QStringLiteral("esperada uma lista de objetos"));
        for (const Json& e : *v) {
            if (!e.is_object()) falha(chave, QStringLiteral("cada elemento da lista deve ser um objeto"));
            porElemento(e);
        }
    }

    // An enumeration read by its declared value: outside it (or absent) gives none.
    template <typename E, typename G>
    std::optional<E> enumeracao(const char* chave, G&& getByValue) const
    {
        const std::optional<qint64> v = inteiro(chave);
        // A value beyond int is outside every enumeration (and must not wrap into one).
        if (!v || *v < kMinInt || *v > kMaxInt) return std::nullopt;
        return getByValue(int(*v));
    }
    // Absent, null or a value outside the enumeration is an error.
    template <typename E, typename G>
    E enumeracaoObrigatoria(const char* chave, G&& getByValue) const
    {
        const qint64 v = inteiroObrigatorio(chave);
        const std::optional<E> e = v < kMinInt || v > kMaxInt ? std::nullopt : std::optional<E>(getByValue(int(v)));
        if (!e) falha(chave, QStringLiteral("valor %1 fora da enumeração").arg(v));
        return *e;
    }
    // A value outside the enumeration, absent or null, gives the default.
    template <typename E, typename G>
    E enumeracaoOu(const char* chave, G&& getByValue, E padrao) const
    {
        return enumeracao<E>(chave, std::forward<G>(getByValue)).value_or(padrao);
    }

    // "id", "dataHoraCriado", "dataHoraDeletado", "dataHoraUltimaAlteracao".
    BaseDtoFields base() const;
    std::optional<QString> idDispositivo() const { return texto("idDispositivo"); }

    [[noreturn]] void falha(const char* chave, const QString& motivo) const;

private:
    static constexpr qint64 kMinInt = -2147483647LL - 1;
    static constexpr qint64 kMaxInt = 2147483647LL;
    const Json& exigido(const char* chave) const;

    const Json& json_;
    const char* contrato_;
    // Contracts read keys mostly in the order they were written: the next key is tried first,
    // and a miss looks the key up in an index of the object built once.
    mutable size_t proximo_ = 0;
    mutable std::vector<std::pair<std::string_view, size_t>> indice_;
    mutable bool indexado_ = false;
};

// One object written by one contract, keys in the order they are given. Reals are always
// written in floating form (10.0); a missing value is null.
class Escritor {
public:
    Escritor();

    void nulo(const char* chave);
    void texto(const char* chave, const std::optional<QString>& valor);
    void texto(const char* chave, const QString& valor);
    void inteiro(const char* chave, std::optional<qint64> valor);
    void real(const char* chave, std::optional<double> valor);
    void booleano(const char* chave, std::optional<bool> valor);
    // Local time, "yyyy-MM-ddTHH:mm:ss.zzz", without zone.
    void dataHora(const char* chave, const std::optional<QDateTime>& valor);
    // The moment in the zone it is held in: universal time keeps its "Z", an offset its offset.
    void dataHoraComoEsta(const char* chave, const std::optional<QDateTime>& valor);
    void base64(const char* chave, const std::optional<QByteArray>& valor);
    void json(const char* chave, Json valor);
    // Each element turned into an object by `paraJson`.
    template <typename Range, typename F>
    void lista(const char* chave, const Range& elementos, F&& paraJson)
    {
        Json arr = Json::array();
        for (const auto& e : elementos) arr.push_back(paraJson(e));
        json(chave, std::move(arr));
    }

    // The base keys of the common rules: "id", "dataHoraCriado" (null when none),
    // "dataHoraDeletado", then "idDispositivo".
    void base(const BaseDtoFields& base, const std::optional<QString>& idDispositivo);
    // The sale family's block: as `base`, but a record without a created moment writes now.
    void baseVenda(const BaseDtoFields& base, const std::optional<QString>& idDispositivo);

    Json pronto() { return std::move(obj_); }

private:
    Json obj_;
};

// The text of rule 3 for a moment (local time, milliseconds, no zone).
std::string dataHoraLocal(const QDateTime& valor);

}  // namespace sinc
