#pragma once

#include <QString>

namespace fiskaro::CryptUtils {

// AES-256-CBC with PKCS#7 padding over the text's UTF-8 bytes, as the relay expects it: the key
// is the UTF-8 bytes of a 32-character text, the IV those of a 16-character text. Returns the
// base64 text of the cipher. Throws FiskaroException when the key or the IV has another length.
QString encryptAES(const QString& texto, const QString& chave, const QString& iv);

}  // namespace fiskaro::CryptUtils
