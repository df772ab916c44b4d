/*
 * Implements the conversions behind the stock count's data: state to and from its integer, chosen
 * groups to and from JSON, and the fresh fields of a new record. Items share read-only product
 * records through pointers, and the functions here keep that pointer from being null. Unknown
 * states and malformed group lists raise exceptions, while blank group text simply means no group
 * restriction.
 */
#include "modules/estoque/submodules/balanco_estoque/dto/balanco_estoque_dto.h"

#include <nlohmann/json.hpp>

#include "shared/exceptions/app_exception.h"
#include "shared/exceptions/shared_exceptions.h"
#include "shared/services/logger.h"
#include "shared/utils/uuid_generator.h"

int StatusBalancoEstoque::value(EnumStatusBalancoEstoque status) { return static_cast<int>(status); }

QString StatusBalancoEstoque::descricao(EnumStatusBalancoEstoque status)
{
    return status == EnumStatusBalancoEstoque::finalizado ? QStringLiteral("Finalizado") : QStringLiteral("Pendente");
}

EnumStatusBalancoEstoque StatusBalancoEstoque::getByValue(std::optional<qint64> value)
{
    // An absent value matches no state, so it ends in the same exception as an unknown one such as
    // 2, reported as "null".
    for (EnumStatusBalancoEstoque s : kValores)
        if (value && *value == StatusBalancoEstoque::value(s)) return s;
    ErroEnumException erro(QStringLiteral("EnumStatusBalancoEstoque"), value ? QString::number(*value) : QStringLiteral("null"));
    Logger::saveLogFile(erro.message() + QLatin1Char(' ') + erro.detail(), QString(), true);
    throw erro;
}

BaseDtoFields novaBaseBalancoEstoque()
{
    BaseDtoFields b;
    b.id = UuidGenerator::v1();
    return b;
}

namespace {
std::shared_ptr<const ProdutoDto> produtoOuNovo(std::shared_ptr<const ProdutoDto> p)
{
    // `produto()` dereferences the pointer without a test, so a null must be replaced here before
    // it is stored.
    return p ? std::move(p) : std::make_shared<const ProdutoDto>(ProdutoDto::novo());
}
}  // namespace

BalancoEstoqueItemDto::BalancoEstoqueItemDto(BaseDtoFields lida, std::shared_ptr<const ProdutoDto> doItem)
    : base(std::move(lida)), produto_(produtoOuNovo(std::move(doItem)))
{
}

// Wraps the record in a new object instead of altering the shared one, so other items that point
// to the old record are unaffected.
void BalancoEstoqueItemDto::setProduto(ProdutoDto produto) { produto_ = std::make_shared<const ProdutoDto>(std::move(produto)); }

void BalancoEstoqueItemDto::setProduto(std::shared_ptr<const ProdutoDto> produto) { produto_ = produtoOuNovo(std::move(produto)); }

void BalancoEstoqueItemDto::setParentId(const std::optional<QString>& id)
{
    if (!id) throw AppException(QStringLiteral("Identificador do balanço de estoque não informado."));
    idBalancoEstoque = *id;
}

QString BalancoEstoqueDto::gruposDisplay() const
{
    if (grupos.empty()) return QStringLiteral("Todos os grupos selecionados");
    QStringList d;
    for (const GrupoBalancoEstoqueDto& g : grupos) d << g.descricao;
    return d.join(QStringLiteral(", "));
}

QString GruposBalancoEstoqueJson::encode(const std::vector<GrupoBalancoEstoqueDto>& grupos)
{
    // The ordered variant keeps "id" before "descricao" in the text. An empty list becomes "[]",
    // which `decode` reads back as empty.
    nlohmann::ordered_json lista = nlohmann::ordered_json::array();
    for (const GrupoBalancoEstoqueDto& g : grupos)
        lista.push_back({{"id", g.id.toStdString()}, {"descricao", g.descricao.toStdString()}});
    return QString::fromStdString(lista.dump());
}

std::vector<GrupoBalancoEstoqueDto> GruposBalancoEstoqueJson::decode(const QString& json)
{
    std::vector<GrupoBalancoEstoqueDto> out;
    if (json.trimmed().isEmpty()) return out;
    // With exceptions switched off, malformed text gives a discarded value; that is not an array,
    // so the next test turns it into the application's error.
    const auto lista = nlohmann::ordered_json::parse(json.toStdString(), nullptr, false);
    if (!lista.is_array()) throw AppException(QStringLiteral("Erro ao converter valores."));
    // A key that is missing or not a string gives an empty text; only an entry that is not an
    // object stops the whole read.
    const auto texto = [](const nlohmann::ordered_json& o, const char* key) {
        const auto it = o.find(key);
        return it != o.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
    };
    for (const auto& g : lista) {
        if (!g.is_object()) throw AppException(QStringLiteral("Erro ao converter valores."));
        out.push_back({texto(g, "id"), texto(g, "descricao")});
    }
    return out;
}
