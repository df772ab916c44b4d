#pragma once

#include <array>
#include <optional>

#include <QString>

// Kind of a sale; the integers are those of venda.tipo_venda, which triggers and queries compare.
enum class EnumTipoVenda : int { negociacao = 1, delivery = 2, atendimento = 3 };

namespace EnumTipoVendaHelper {
inline constexpr std::array<EnumTipoVenda, 3> values{EnumTipoVenda::negociacao, EnumTipoVenda::delivery,
                                                     EnumTipoVenda::atendimento};
inline int valor(EnumTipoVenda t) { return static_cast<int>(t); }
inline std::optional<EnumTipoVenda> getByValue(std::optional<int> v)
{
    if (!v) return std::nullopt;
    for (EnumTipoVenda t : values)
        if (valor(t) == *v) return t;
    return std::nullopt;
}
inline QString descricao(EnumTipoVenda t)
{
    switch (t) {
    case EnumTipoVenda::negociacao: return QStringLiteral("Negociação");
    case EnumTipoVenda::delivery: return QStringLiteral("Delivery");
    case EnumTipoVenda::atendimento: return QStringLiteral("Atendimento");
    }
    return {};
}
inline const char* nome(EnumTipoVenda t)
{
    switch (t) {
    case EnumTipoVenda::negociacao: return "negociacao";
    case EnumTipoVenda::delivery: return "delivery";
    case EnumTipoVenda::atendimento: return "atendimento";
    }
    return "";
}
}  // namespace EnumTipoVendaHelper

// Situation filter of the sales list and report.
enum class EnumVendaSituacao : int { qualquer = 1, ativa = 2, cancelada = 3, desvinculada = 4 };

namespace EnumVendaSituacaoHelper {
inline constexpr std::array<EnumVendaSituacao, 4> values{EnumVendaSituacao::qualquer, EnumVendaSituacao::ativa,
                                                         EnumVendaSituacao::cancelada, EnumVendaSituacao::desvinculada};
inline std::optional<EnumVendaSituacao> getByValue(int v)
{
    for (EnumVendaSituacao s : values)
        if (static_cast<int>(s) == v) return s;
    return std::nullopt;
}
// The list of sales numbers its choices by position.
inline std::optional<EnumVendaSituacao> getByPosition(int i)
{
    if (i < 0 || i >= static_cast<int>(values.size())) return std::nullopt;
    return values[static_cast<size_t>(i)];
}
inline QString descricao(EnumVendaSituacao s)
{
    switch (s) {
    case EnumVendaSituacao::qualquer: return QStringLiteral("Qualquer");
    case EnumVendaSituacao::ativa: return QStringLiteral("Ativa");
    case EnumVendaSituacao::cancelada: return QStringLiteral("Cancelada");
    case EnumVendaSituacao::desvinculada: return QStringLiteral("Nota não vinculada");
    }
    return {};
}
}  // namespace EnumVendaSituacaoHelper

// The kind of an operation that payments are spread over.
enum class TipoPdvOperacao { Recebimento, Venda };

// An operation that payments are spread over: the sale itself or a settlement of a receivable.
class IPdvOperacao {
public:
    virtual ~IPdvOperacao() = default;
    virtual double valorOperacao() const = 0;
    virtual TipoPdvOperacao tipoOperacao() const = 0;
    // The part covered by payments that are not settled later; the sale keeps none.
    virtual double valorLiquidadoOperacao() const { return 0; }
    virtual void setValorLiquidadoOperacao(double) {}
};
