#pragma once

#include <QDateTime>
#include <QString>

#include "fiskaro/src/assinatura/xml_signer.h"
#include "fiskaro/src/xml/xml_element.h"

namespace fiskaro {

// The signed XML twin of a PAF-NFC-e fiscal-menu file: "menuFiscal" (its namespace only) holding
// "arquivo" with the base64 of the file text's UTF-8 bytes in one CDATA section, and the
// enveloped signature, whose Reference has no URI since the element has no Id.
class MenuFiscal {
public:
    QString xmlns;
    QString arquivo;     // the whole text of the file
    QString nroArquivo;  // "II" registers, "III" sales identified by CPF/CNPJ
    QDateTime dataHora;  // generation
    QString arqBD = QStringLiteral("Banco de dados interno");
    QString arqSist = QStringLiteral("PAF-NFC-e Local");
    const XmlSigner* signer = nullptr;

    // The unsigned element.
    XmlElement elemento() const;
    // Signed, then read back into the signature model (a malformed signature throws).
    XmlElement build() const;

    // The "data" attribute: day and month without leading zeros, then the four-digit year
    // (5 March 2024 is "532024"). Kept as the state's layout writes it, although 1 November and
    // 11 January both give "1112024".
    static QString dataAtributo(const QDate& data);
};

}  // namespace fiskaro
