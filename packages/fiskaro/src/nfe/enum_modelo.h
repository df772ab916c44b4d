#pragma once

#include <optional>

#include <QString>

namespace fiskaro {

// The model of a fiscal document: its value, and its code as documents and tables store it.
enum class EnumModelo { NFe = 55, NFCe = 65 };

namespace Modelo {
inline QString descricao(EnumModelo m) { return m == EnumModelo::NFCe ? QStringLiteral("NFC-e") : QStringLiteral("NF-e"); }
inline QString codigo(EnumModelo m) { return m == EnumModelo::NFCe ? QStringLiteral("65") : QStringLiteral("55"); }
inline int valor(EnumModelo m) { return static_cast<int>(m); }
inline QString toString(EnumModelo m) { return m == EnumModelo::NFCe ? QStringLiteral("EnumModelo.NFCe") : QStringLiteral("EnumModelo.NFe"); }
inline std::optional<EnumModelo> getByValue(std::optional<qint64> v)
{
    if (v == 55) return EnumModelo::NFe;
    if (v == 65) return EnumModelo::NFCe;
    return std::nullopt;
}
// By code, compared exactly.
inline std::optional<EnumModelo> getByModelo(const std::optional<QString>& codigo)
{
    if (codigo == QStringLiteral("55")) return EnumModelo::NFe;
    if (codigo == QStringLiteral("65")) return EnumModelo::NFCe;
    return std::nullopt;
}
}  // namespace Modelo

}  // namespace fiskaro
