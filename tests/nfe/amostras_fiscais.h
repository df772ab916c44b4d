#pragma once

#include <memory>

#include <QString>

#include "enderecos_sefaz.h"
#include "fiskaro/src/evento/evento.h"
#include "fiskaro/src/inutilizacao/inut_nfe.h"
#include "fiskaro/src/nfe/envi_nfe.h"
#include "fiskaro/src/retorno/ret_envi_nfe.h"

namespace fiskaro {
class XmlSigner;
}

// The fixed sample company (São Paulo, homologation) and its fixed sample sales, filled into the
// fiscal records as the sale service fills them from a sale.
namespace amostras {

inline const QString kRazaoSocial = QStringLiteral("EMPRESA TESTE LTDA");
inline const QString kCnpj = QStringLiteral("11222333000181");
inline const QString kIdCsc = QStringLiteral("1");
inline const QString kCsc = QStringLiteral("CSCTESTE0123456789");
// The authorisation protocol of the sample note that the cancellation names.
inline const QString kProt = QStringLiteral("135260000000001");

// One NFC-e of several items, paid in cash with change and by card, for a buyer identified by
// CPF; QR code version 2, or offline in contingency with version 3.
fiskaro::EnviNFe nfce(std::shared_ptr<const fiskaro::XmlSigner> signer, const EnderecosNfce& enderecos,
                      bool contingencia = false);
// One NF-e to a company with its address.
fiskaro::EnviNFe nfe(std::shared_ptr<const fiskaro::XmlSigner> signer);

// The cancellation of the note of key `chave`, plain or by the substitute note's key, as the
// issuing service sends it (signed for "infEvento").
fiskaro::EnvEvento cancelamento(const QString& chave, bool substituicao, std::shared_ptr<const fiskaro::XmlSigner> signer);
// The void of three numbers of the sample NFC-e series (signed for "infInut").
fiskaro::InutNFe inutilizacao(std::shared_ptr<const fiskaro::XmlSigner> signer);
// The status query of the note of key `chave`.
fiskaro::ConsSitNFe consultaSituacao(const QString& chave);

// A sale of `itens` items, for measuring; another `semente` gives the same number another key.
fiskaro::EnviNFe nfceDeItens(std::shared_ptr<const fiskaro::XmlSigner> signer, const EnderecosNfce& enderecos, int itens,
                             int numero, int semente = 0);

}  // namespace amostras
