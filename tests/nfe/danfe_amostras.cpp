/*
 * Turns the sample batches into single notes by signing them, writing them as XML and parsing that
 * XML again. Tests therefore work on fields as a reader fills them, not as the builder left them.
 * Item codes are then renumbered in the parsed note, after signing.
 */
#include "danfe_amostras.h"

#include "amostras_fiscais.h"
#include "assinex/src/signature_helper.h"
#include "fiskaro/src/xml/xml_reader.h"
#include "signer_support.h"

namespace danfe_amostras {

namespace {

std::shared_ptr<const fiskaro::XmlSigner> signer()
{
    // Made on the first call and shared by all later notes, so the certificate is loaded once.
    static const auto s = std::make_shared<SignatureHelper>(QStringLiteral("infNFe"), assinex_test::a1(), true);
    return s;
}

fiskaro::NFe relido(const fiskaro::EnviNFe& lote)
{
    fiskaro::EnviNFe parsed;
    parsed.parse(fiskaro::parseXml(fiskaro::toXmlBytes(lote.build())));
    return parsed.nfe.front();
}

}  // namespace

fiskaro::NFe nfce(bool contingencia)
{
    return relido(amostras::nfce(signer(), amostras::enderecosNfce(QStringLiteral("SP"), 2), contingencia));
}

fiskaro::NFe nfceDeItens(int itens)
{
    fiskaro::NFe n = relido(amostras::nfceDeItens(signer(), amostras::enderecosNfce(QStringLiteral("SP"), 2), itens, 9));
    // The sample codes repeat every three items; running codes let a test prove the order and
    // completeness of the printed rows.
    for (size_t i = 0; i < n.infNFe->det.size(); ++i) n.infNFe->det[i].prod->cProd = QString::number(i + 1);
    return n;
}

fiskaro::NFe nfe(int itens)
{
    fiskaro::NFe n = relido(amostras::nfe(signer()));
    std::vector<fiskaro::Det>& det = n.infNFe->det;
    // A real copy is needed, since `det` refers to the very list that is cleared next. The totals
    // stay those of the three signed items, whatever `itens` is.
    const std::vector<fiskaro::Det> base = det;
    det.clear();
    for (int i = 0; i < itens; ++i) {
        fiskaro::Det d = base[static_cast<size_t>(i) % base.size()];
        d.nItem = QString::number(i + 1);
        d.prod->cProd = QString::number(i + 1);
        det.push_back(std::move(d));
    }
    return n;
}

}  // namespace danfe_amostras
