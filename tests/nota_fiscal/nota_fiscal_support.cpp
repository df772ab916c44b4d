/*
 * Builds the data the note tests start from: a complete configuration, and a signed NFC-e batch
 * wrapped in an unsent note whose fields are copied from that same XML, so that key, number and
 * document agree.
 */
#include "nota_fiscal_support.h"

#include "amostras_fiscais.h"
#include "assinex/src/signature_helper.h"
#include "fiskaro/src/xml/xml_element.h"
#include "signer_support.h"
#include "test_pki.h"

namespace nota_test {

QByteArray a1() { return QByteArray::fromStdString(test_support::makeA1Pkcs12(test_support::sharedCa())); }

NfeConfigDto configCompleta(int ultimoNfce)
{
    NfeConfigDto c;
    CertificadoDigitalDto cert;
    cert.senha = QStringLiteral("1234");
    // One year ahead of the run, so that the expiry check in emitir passes whatever the date.
    cert.vencimento = QDateTime::currentDateTime().addYears(1);
    cert.sujeito = QStringLiteral("EMPRESA TESTE LTDA:11222333000181");
    cert.certificadoDigitalArquivo = a1();
    c.certificadoDigital = cert;
    c.versaoQrCode = EnumVersaoQrCode::versao2;
    c.idCsc = 1;
    c.csc = QStringLiteral("CSCTESTE0123456789");
    c.ambiente = EnumAmbiente::homologacao;
    c.serieNfce = 1;
    c.serieNfe = 1;
    c.ultimoNumeroNfce = ultimoNfce;
    c.ultimoNumeroNfe = 0;
    return c;
}

NotaFiscalDto nfce(int numero, int itens, bool sincrono, int semente)
{
    // Created on the first call and shared by later ones, which spares loading the certificate for
    // each note.
    static const auto signer = std::make_shared<SignatureHelper>(QStringLiteral("infNFe"), assinex_test::a1(), true);
    fiskaro::EnviNFe envi = amostras::nfceDeItens(signer, amostras::enderecosNfce(QStringLiteral("SP"), 2), itens, numero, semente);
    // Must come before build(), which writes the flag into the XML.
    if (!sincrono) envi.indSinc = QStringLiteral("0");
    const fiskaro::InfNFe& inf = *envi.nfe.front().infNFe;
    NotaFiscalDto n;
    n.modelo = EnumModelo::NFCe;
    n.chaveAcesso = inf.chaveAcesso();
    n.serie = 1;
    n.numero = numero;
    n.dataHoraEmissao = QDateTime::currentDateTime();
    n.valorTotal = 10;
    n.cnf = inf.ide->cNF.value_or(QString());
    n.situacao = EnumSituacaoNotaFiscal::naoEnviada;
    n.autorizacao.xmlEnviado = fiskaro::toXmlBytes(envi.build());
    return n;
}

// Only the XML changes; key and other fields stay as they were, which suits checks that read the
// document alone.
NotaFiscalDto comXml(NotaFiscalDto nota, const QByteArray& xml)
{
    nota.autorizacao.xmlEnviado = xml;
    return nota;
}

}  // namespace nota_test
