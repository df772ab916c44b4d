/*
 * Keeps an address as separate observable fields and converts it to and from its DTO. Setters
 * write a single field inside an action, while fromDto loads a whole record and toDto reads one
 * out again. The city is a nested store owned here, so it is rebuilt on load and converted by its
 * own methods on the way out. Comparing and printing only read the fields.
 */
#include "modules/cidade/endereco/endereco_store.h"

namespace {

std::optional<QString> trimmed(const std::optional<QString>& t)
{
    return t ? std::optional<QString>(t->trimmed()) : std::nullopt;
}

// No city and a city without descricao both give nullopt, so equals treats the two as the same.
std::optional<QString> nomeCidade(const EnderecoStore& e)
{
    const auto& cidade = e.cidade();
    return cidade ? trimmed(cidade->descricao()) : std::nullopt;
}

QString orNull(const std::optional<QString>& t) { return t ? *t : QStringLiteral("null"); }

}  // namespace

EnderecoStore::EnderecoStore(Campos campos)
    : logradouro(std::move(campos.logradouro)),
      numero(std::move(campos.numero)),
      cep(std::move(campos.cep)),
      complemento(std::move(campos.complemento)),
      bairro(std::move(campos.bairro)),
      cidade(std::move(campos.cidade)),
      pontoReferencia(std::move(campos.pontoReferencia))
{
}

std::optional<QString> EnderecoStore::setLogradouro(std::optional<QString> value)
{
    // The value is copied into the field, not moved, because it is also returned; the other text
    // setters work the same way.
    return action([&] { logradouro = value; return value; });
}

std::optional<QString> EnderecoStore::setNumero(std::optional<QString> value)
{
    return action([&] { numero = value; return value; });
}

std::optional<QString> EnderecoStore::setCep(std::optional<QString> value)
{
    return action([&] { cep = value; return value; });
}

std::optional<QString> EnderecoStore::setComplemento(std::optional<QString> value)
{
    return action([&] { complemento = value; return value; });
}

std::optional<QString> EnderecoStore::setBairro(std::optional<QString> value)
{
    return action([&] { bairro = value; return value; });
}

std::optional<QString> EnderecoStore::setPontoReferencia(std::optional<QString> value)
{
    return action([&] { pontoReferencia = value; return value; });
}

CidadeStore* EnderecoStore::setCidade(std::unique_ptr<CidadeStore> value)
{
    // The raw pointer is taken before the move empties value. The store owns the city from here
    // on, so the returned pointer must not be deleted, nor kept once another city is set.
    return action([&] {
        CidadeStore* given = value.get();
        cidade = std::move(value);
        return given;
    });
}

void EnderecoStore::fromDto(const std::optional<EnderecoDto>& dto)
{
    if (!dto) return;
    logradouro = dto->logradouro;
    numero = dto->numero;
    cep = dto->cep;
    complemento = dto->complemento;
    bairro = dto->bairro;
    if (dto->cidade) {
        // The new city is filled before it is assigned, so whoever watches cidade does not meet a
        // half-loaded one.
        auto novaCidade = std::make_unique<CidadeStore>();
        novaCidade->fromDto(dto->cidade);
        cidade = std::move(novaCidade);
    } else {
        cidade = nullptr;
    }
    pontoReferencia = dto->pontoReferencia;
}

EnderecoDto EnderecoStore::toDto() const
{
    EnderecoDto dto{logradouro(), numero(), cep(), complemento(), bairro(), std::nullopt, pontoReferencia()};
    // The DTO starts with nullopt as its city and gets one only when the store has it.
    if (const auto& c = cidade()) dto.cidade = c->toDto();
    return dto;
}

bool EnderecoStore::equals(const EnderecoStore* other) const
{
    if (!other) return false;
    if (other == this) return true;
    // " 12 " equals "12", but an absent numero differs from an empty one, because trimming keeps
    // nullopt as nullopt.
    return trimmed(logradouro()) == trimmed(other->logradouro()) && trimmed(numero()) == trimmed(other->numero()) &&
           trimmed(cep()) == trimmed(other->cep()) && trimmed(complemento()) == trimmed(other->complemento()) &&
           trimmed(bairro()) == trimmed(other->bairro()) && nomeCidade(*this) == nomeCidade(*other) &&
           trimmed(pontoReferencia()) == trimmed(other->pontoReferencia());
}

QString EnderecoStore::toString() const
{
    const auto& c = cidade();
    return QStringLiteral("logradouro: ") + orNull(logradouro()) + QStringLiteral(",\nnumero: ") + orNull(numero()) +
           QStringLiteral(",\ncep: ") + orNull(cep()) + QStringLiteral(",\ncomplemento: ") + orNull(complemento()) +
           QStringLiteral(",\nbairro: ") + orNull(bairro()) + QStringLiteral(",\ncidade: ") +
           (c ? c->toString() : QStringLiteral("null")) + QStringLiteral(",\npontoReferencia: ") +
           orNull(pontoReferencia()) + QStringLiteral("\n    ");
}
