// One NFC-e issued end to end per iteration (built, signed, sent over mutual TLS, the answer parsed
// and the note stored with its counter), 100 in sequence, beside a bare libcurl mTLS POST of the
// same envelope bytes in the same run. The fake's schema and signature checks are off, so the
// difference is this system's own work. Then the last number of a series over 100,000 notes:
// through the (serie, modelo, numero) index, against the plain scan of SELECT MAX.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include "../curl_mtls_post.h"
#include "amostras_fiscais.h"
#include "assinex/src/signature_helper.h"
#include "fake_sefaz.h"
#include "fiskaro/src/xml/xml_element.h"
#include "modules/administrativo/nfe_config/nfe_config_repository_local.h"
#include "modules/nfe_web_service_configuration/nfe_web_service.h"
#include "modules/nota_fiscal/nota_fiscal_repository_local.h"
#include "modules/nota_fiscal/nota_fiscal_service.h"
#include "shared/sqflite/sqflite_helper.h"
#include "signer_support.h"
#include "test_pki.h"

using test_support::FakeSefaz;

namespace {

// The fake server, the certificate and the settings shared by both emission benchmarks. Members
// are initialised in the order written, and assinante copies from certificado, so that order
// matters.
struct Cenario {
    FakeSefaz sefaz{FakeSefaz::Opcoes{nullptr, false, false}};
    Certificate certificado = assinex_test::a1();
    std::shared_ptr<const SignatureHelper> assinante = std::make_shared<SignatureHelper>(QStringLiteral("infNFe"), certificado, true);
    amostras::EnderecosNfce sp = amostras::enderecosNfce(QStringLiteral("SP"), 2);
    QByteArray envelope;
    NFeWebServiceConfigurationDto linha;
    fiskaro::NFeRepositoryOpcoes opcoes;
    int numero = 1000;  // above the baseline's note

    Cenario()
    {
        // Built and signed once. The bare POST sends these same bytes each time, with a note of 5
        // items like the ones the service issues.
        envelope = NFeWebService::envelopePadrao(QStringLiteral("NFeAutorizacao4"),
                                                 fiskaro::toXmlString(amostras::nfceDeItens(assinante, sp, 5, 1).build()))
                       .toUtf8();
        linha.modelo = EnumModelo::NFCe;
        // The addresses come from the running fake, so requests made with this row stay on this
        // machine.
        linha.enderecoNfeAutorizacao = QString::fromStdString(sefaz.url(FakeSefaz::Servico::autorizacao));
        linha.enderecoNfeRetAutorizacao = QString::fromStdString(sefaz.url(FakeSefaz::Servico::retAutorizacao));
        // The fake's certificates come from its own authority, which no system store knows;
        // without this entry the TLS handshake would fail on the client side.
        opcoes.certificadosConfiaveisExtras = QByteArray::fromStdString(sefaz.caPem());

        NfeConfigDto c;
        CertificadoDigitalDto cert;
        cert.senha = certificado.password;
        cert.certificadoDigitalArquivo = certificado.bytes;
        c.certificadoDigital = cert;
        c.versaoQrCode = EnumVersaoQrCode::versao2;
        c.idCsc = 1;
        c.csc = QStringLiteral("CSCTESTE0123456789");
        c.ambiente = EnumAmbiente::homologacao;
        // The settings go through the database and not through the service's dependencies. This
        // makes the constructor depend on the working directory that main sets.
        NfeConfigRepositoryLocal().save(c);
    }
};

// Built on first use, from inside a benchmark, and thus after main has created the application
// object and moved to the temporary directory.
Cenario& cenario()
{
    static Cenario c;
    return c;
}

void BM_EmitirNfce_RawCurlMtlsPost(benchmark::State& state)
{
    Cenario& c = cenario();
    // The PEM texts are converted before the loop, so an iteration is the POST call and little
    // else.
    const QByteArray chain = c.certificado.chainCertBase64->toUtf8();
    const QByteArray key = c.certificado.privateKeyCertBase64->toUtf8();
    const QByteArray ca = c.opcoes.certificadosConfiaveisExtras;
    const std::string url = c.sefaz.url(FakeSefaz::Servico::autorizacao);
    for (auto _ : state)
        if (!bench_fiscal::curlMtlsPost(url, c.envelope, chain, key, ca)) state.SkipWithError("curl failed");
}
// Wall-clock time, because most of a request is spent waiting and the waiting uses no CPU on this
// thread. The service benchmark has the same settings, which keeps the two figures comparable.
BENCHMARK(BM_EmitirNfce_RawCurlMtlsPost)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(100);

// Answers online without a probe, so the result does not depend on the machine's network.
struct Online : IConectividade {
    bool isOnline() override { return true; }
};

void BM_EmitirNfce_Servico(benchmark::State& state)
{
    Cenario& c = cenario();
    NotaFiscalService::Dependencias d;
    d.conectividade = std::make_shared<Online>();
    // The lookup ignores the environment and model it is given and returns the fake's row.
    // Capturing c by reference is fine because the scenario is a static that outlives the service.
    d.webService = NotaFiscalService::fabrica([&c](EnumAmbiente, EnumModelo) { return std::optional(c.linha); }, c.opcoes);
    d.console = [](const QString&) {};
    NotaFiscalService service(d);
    for (auto _ : state) {
        // The counter lives in the scenario and not in this function, so numbers go on rising if
        // the benchmark is run again. The first note is 1001 and the hundredth 1100.
        const int numero = ++c.numero;
        // Building and signing are inside the timed loop on purpose: they are part of issuing a
        // note.
        const fiskaro::EnviNFe envi = amostras::nfceDeItens(c.assinante, c.sp, 5, numero);
        NotaFiscalDto n;
        n.modelo = EnumModelo::NFCe;
        // The key, number and cNF on the record repeat what the XML says; they are read from the
        // same envi or set from the same variable so the two cannot disagree.
        n.chaveAcesso = envi.nfe.front().infNFe->chaveAcesso();
        n.serie = 1;
        n.numero = numero;
        n.dataHoraEmissao = QDateTime::currentDateTime();
        n.cnf = envi.nfe.front().infNFe->ide->cNF.value_or(QString());
        n.situacao = EnumSituacaoNotaFiscal::naoEnviada;
        n.autorizacao.xmlEnviado = fiskaro::toXmlBytes(envi.build());
        const NotaFiscalDto nota = service.emitir(n);
        // A note that was refused or left pending would take a different path, so its time is not
        // accepted as an emission.
        if (nota.situacao != EnumSituacaoNotaFiscal::autorizada) state.SkipWithError("not authorised");
    }
}
BENCHMARK(BM_EmitirNfce_Servico)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(100);

// 100,000 notes over 20 series of both models.
void criarNotas()
{
    // Two benchmarks call this, and the library may call each more than once; the flag keeps the
    // table at one set of rows.
    static bool criado = false;
    if (criado) return;
    criado = true;
    auto db = SQFLiteHelper::getDb();
    // One transaction for the 100,000 inserts; committing each by itself would make the setup very
    // slow.
    Transaction txn(*db);
    // The series is 100 + i % 20 and odd i are model 65. Series 107 thus gets i = 7, 27, up to
    // 99,987, all odd: 5,000 notes of model 65, the last number being 99,987.
    for (int i = 0; i < 100000; ++i)
        db->execute(QStringLiteral("INSERT INTO nota_fiscal (id_nota_fiscal, modelo, chave_acesso, serie, numero, data_hora_emissao, "
                                   "cnf, valor_total, situacao, id_dispositivo) VALUES (?, ?, 'k', ?, ?, '2026-01-01', '1', 1, 1, 'd')"),
                    {QStringLiteral("b-%1").arg(i), i % 2 ? QStringLiteral("65") : QStringLiteral("55"), 100 + i % 20, i});
    txn.commit();
}

void BM_UltimoNumero_Repositorio(benchmark::State& state)
{
    criarNotas();
    NotaFiscalRepositoryLocal repo;
    // 107 is an odd series, so it has notes of this model. An even one, such as 108, holds model
    // 55 alone in these rows.
    for (auto _ : state) benchmark::DoNotOptimize(repo.getUltimoNumeroBySerieModelo(107, EnumModelo::NFCe));
}
BENCHMARK(BM_UltimoNumero_Repositorio)->Unit(benchmark::kMicrosecond);

void BM_UltimoNumero_SqlCruSemIndice(benchmark::State& state)
{
    criarNotas();
    auto db = SQFLiteHelper::getDb();
    // NOT INDEXED forbids SQLite to use an index on the table, so the whole table is read for each
    // maximum. The conditions ask for the same series and model as the repository call.
    for (auto _ : state)
        benchmark::DoNotOptimize(db->scalar(QStringLiteral("SELECT MAX(numero) FROM nota_fiscal NOT INDEXED WHERE serie = ? AND "
                                                           "modelo = ? AND data_hora_deletado IS NULL"),
                                            {107, QStringLiteral("65")}));
}
BENCHMARK(BM_UltimoNumero_SqlCruSemIndice)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // dir is a local, declared before the benchmarks run and removed when main returns, so the
    // database has to be closed here first.
    SQFLiteHelper::closeDb();
    return 0;
}
