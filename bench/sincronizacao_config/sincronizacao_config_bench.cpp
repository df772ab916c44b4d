// The fiscal note contract, XML included, against plain JSON parse and dump of the same text.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <nlohmann/json.hpp>

#include "modules/administrativo/sincronizacao/submodules/nota_fiscal/nota_fiscal_contracts.h"

namespace {

using Json = nlohmann::ordered_json;

// Used for the prepared texts and inside the timed loop, so both benchmarks handle the same
// content.
const QString kDisp = QStringLiteral("11111111-aaaa-4aaa-8aaa-111111111111");

// About 8 KB of XML with accented text, as an authorised NFC-e's.
QByteArray xml(int n)
{
    QByteArray x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc><NFe><infNFe Id=\"NFe" + QByteArray::number(n) + "\">";
    // Stops at the first size of 8,192 bytes or more, so the result runs slightly over. The size
    // counts UTF-8 bytes, in which an accented letter takes two, and the current size also serves
    // as the product number.
    while (x.size() < 8 * 1024)
        x += QStringLiteral("<det><prod><xProd>Pão de queijo nº %1</xProd><vProd>12.50</vProd></prod></det>").arg(x.size()).toUtf8();
    return x + "</infNFe></NFe></nfeProc>";
}

const std::vector<NotaFiscalDto>& notas()
{
    static const std::vector<NotaFiscalDto> v = [] {
        std::vector<NotaFiscalDto> out;
        for (int n = 0; n < 1000; ++n) {
            NotaFiscalDto d;
            d.base.id = QStringLiteral("nota-%1").arg(n);
            d.base.dataHoraCriado = QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9, 250));
            // 25 fixed digits and n padded to 19 make a key of 44 digits, different for each note.
            d.chaveAcesso = QStringLiteral("3526031122233300018165001%1").arg(n, 19, 10, QLatin1Char('0'));
            d.serie = 1;
            d.numero = n + 1;
            // Padded to eight digits: n = 7 gives 00000007.
            d.cnf = QStringLiteral("%1").arg(n, 8, 10, QLatin1Char('0'));
            d.valorTotal = 125.0;
            d.autorizacao.xmlEnviado = xml(n);
            d.autorizacao.xmlRetornado = QByteArray("<retEnviNFe><cStat>104</cStat></retEnviNFe>");
            // The value doesn't fit in 32 bits, hence the LL suffix.
            d.autorizacao.protocolo = 135260000000000LL + n;
            d.situacao = EnumSituacaoNotaFiscal::autorizada;
            out.push_back(d);
        }
        return out;
    }();
    return v;
}

const std::vector<std::string>& textos()
{
    // Made with the contract itself, so the plain benchmark parses what the contract writes.
    static const std::vector<std::string> t = [] {
        std::vector<std::string> out;
        for (const NotaFiscalDto& n : notas()) out.push_back(NotaFiscalContract(n, kDisp).toJson().dump());
        return out;
    }();
    return t;
}

void BM_MilNotas_Contrato(benchmark::State& state)
{
    // Builds the notes and the texts before the loop, so generating the XML isn't timed.
    textos();
    for (auto _ : state) {
        size_t bytes = 0;
        for (const NotaFiscalDto& n : notas()) {
            const std::string texto = NotaFiscalContract(n, kDisp).toJson().dump();
            NotaFiscalContract lido;
            lido.fromJson(Json::parse(texto));
            // The XML is optional in the record and is dereferenced without a test. This holds
            // because every note is given one, so it must survive the round trip.
            bytes += texto.size() + size_t(lido.record->autorizacao.xmlEnviado->size());
        }
        benchmark::DoNotOptimize(bytes);
    }
}

void BM_MilNotas_PlainOrderedJson(benchmark::State& state)
{
    for (auto _ : state) {
        size_t bytes = 0;
        for (const std::string& t : textos()) {
            const Json j = Json::parse(t);
            // The XML remains an ordinary JSON string here; no record is built from it.
            bytes += j.dump().size();
        }
        benchmark::DoNotOptimize(bytes);
    }
}

}  // namespace

BENCHMARK(BM_MilNotas_Contrato)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MilNotas_PlainOrderedJson)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
