// One NFC-e authorisation POST over mutual TLS against the fake authority: a bare libcurl POST of
// the same envelope bytes beside the client's own (envelope, transport, answer parsing). Each
// request opens its own connection, as the client does. The fake's schema and signature checks
// are off, so the figures are the transport's.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include "../curl_mtls_post.h"
#include "amostras_fiscais.h"
#include "assinex/src/signature_helper.h"
#include "fake_sefaz.h"
#include "fiskaro/src/xml/xml_element.h"
#include "modules/nfe_web_service_configuration/nfe_web_service.h"
#include "signer_support.h"

using test_support::FakeSefaz;

namespace {

struct Cenario {
    FakeSefaz sefaz{FakeSefaz::Opcoes{nullptr, false, false}};
    Certificate certificado = assinex_test::a1();
    fiskaro::XmlElement nota;
    QByteArray envelope;
    NFeWebServiceConfigurationDto linha;
    fiskaro::NFeRepositoryOpcoes opcoes;

    Cenario()
    {
        const amostras::EnderecosNfce sp{QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode"),
                                         QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/NFCeConsultaPublica")};
        nota = amostras::nfceDeItens(std::make_shared<SignatureHelper>(QStringLiteral("infNFe"), certificado, true), sp, 5, 1).build();
        envelope = NFeWebService::envelopePadrao(QStringLiteral("NFeAutorizacao4"), fiskaro::toXmlString(nota)).toUtf8();
        linha.enderecoNfeAutorizacao = QString::fromStdString(sefaz.url(FakeSefaz::Servico::autorizacao));
        opcoes.certificadosConfiaveisExtras = QByteArray::fromStdString(sefaz.caPem());
    }
};

Cenario& cenario()
{
    static Cenario c;
    return c;
}

void BM_Transmitir_RawCurlMtlsPost(benchmark::State& state)
{
    Cenario& c = cenario();
    const QByteArray chain = c.certificado.chainCertBase64->toUtf8();
    const QByteArray key = c.certificado.privateKeyCertBase64->toUtf8();
    const QByteArray ca = c.opcoes.certificadosConfiaveisExtras;
    const std::string url = c.sefaz.url(FakeSefaz::Servico::autorizacao);
    for (auto _ : state)
        if (!bench_fiscal::curlMtlsPost(url, c.envelope, chain, key, ca)) state.SkipWithError("curl failed");
}
BENCHMARK(BM_Transmitir_RawCurlMtlsPost)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Transmitir_NFeWebService(benchmark::State& state)
{
    Cenario& c = cenario();
    const NFeWebService ws(c.certificado, c.linha, c.opcoes);
    for (auto _ : state) benchmark::DoNotOptimize(ws.transmitir(c.nota));
}
BENCHMARK(BM_Transmitir_NFeWebService)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
