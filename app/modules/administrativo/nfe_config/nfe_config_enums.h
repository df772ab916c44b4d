#pragma once

#include <optional>

#include <QString>

#include "modules/administrativo/nfe_config/enum_ambiente.h"

// The four enumerations of the NF-e settings. Each entry has its description (the settings
// screen's lists) and its stored value; the text form is "<Enum>.<entry>".

// How NFC-e are issued, also the documents' tpEmis.
enum class EnumTipoEmissaoNfce { normal = 1, contingencia = 9 };

// The tax regime (CRT) written into the documents.
enum class EnumTipoCrtNotaFiscal { simplesNacional = 1, MEI = 4 };

// The NFC-e QR-code version, stored as text.
enum class EnumVersaoQrCode { versao2, versao3 };

namespace NfeConfigEnums {

inline int value(EnumAmbiente e) { return static_cast<int>(e); }
inline int value(EnumTipoEmissaoNfce e) { return static_cast<int>(e); }
inline int value(EnumTipoCrtNotaFiscal e) { return static_cast<int>(e); }
inline QString value(EnumVersaoQrCode e) { return e == EnumVersaoQrCode::versao2 ? QStringLiteral("2") : QStringLiteral("3"); }

QString descricao(EnumAmbiente e);
QString descricao(EnumTipoEmissaoNfce e);
QString descricao(EnumTipoCrtNotaFiscal e);
QString descricao(EnumVersaoQrCode e);

QString toString(EnumAmbiente e);
QString toString(EnumTipoEmissaoNfce e);
QString toString(EnumTipoCrtNotaFiscal e);
QString toString(EnumVersaoQrCode e);

// None when no entry has that value (also for none).
std::optional<EnumAmbiente> ambienteByValue(std::optional<qint64> v);
std::optional<EnumTipoEmissaoNfce> tipoEmissaoByValue(std::optional<qint64> v);
std::optional<EnumVersaoQrCode> versaoQrCodeByValue(const std::optional<QString>& v);
// simplesNacional when no entry has that value.
EnumTipoCrtNotaFiscal crtByValue(std::optional<qint64> v);

}  // namespace NfeConfigEnums
