// The product contract, to text and back, against plain JSON parse and dump of the same text.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <nlohmann/json.hpp>

#include "modules/administrativo/sincronizacao/submodules/produto/produto_contracts.h"
#include "sincronizacao/cadastros_completos.h"

namespace {

using Json = nlohmann::ordered_json;

const QString kDisp = QStringLiteral("11111111-aaaa-4aaa-8aaa-111111111111");

// 20,000 products with two barcodes and three add-on groups of five items.
const std::vector<ProdutoDto>& produtos()
{
    // Built on the first call and returned by reference afterwards, so the 20,000 products are
    // made once for the whole program.
    static const std::vector<ProdutoDto> v = [] {
        std::vector<ProdutoDto> out;
        out.reserve(20000);
        for (int n = 0; n < 20000; ++n) {
            const QString id = QStringLiteral("produto-%1").arg(n);
            ProdutoDto p = cadastros_completos::produto(kDisp, id);
            // Drops whatever groups the helper put in, so that each product has exactly the three
            // added below.
            p.complementos.clear();
            for (int g = 0; g < 3; ++g) {
                ProdComplementoDto c = cadastros_completos::complemento(id + QStringLiteral("-comp-%1").arg(g), QStringLiteral("subgrupo-1"));
                for (int i = 3; i <= 5; ++i) {
                    // A copy, not a reference: the new id must not change item 0, and append may
                    // move the list's storage. The helper has to give each group at least one
                    // item.
                    ProdComplementoItemDto item = c.itens[0];
                    // Three copies are added to the items the group came with. For a group with id
                    // "produto-7-comp-1" their ids end in -item-3, -item-4 and -item-5.
                    item.base.id = c.base.id.value_or(QString()) + QStringLiteral("-item-%1").arg(i);
                    c.itens.append(item);
                }
                p.complementos.append(c);
            }
            out.push_back(p);
        }
        return out;
    }();
    return v;
}

const std::vector<std::string>& textos()
{
    // Written by the contract itself, so the plain benchmark parses the very text that the
    // contract produces for the same products.
    static const std::vector<std::string> t = [] {
        std::vector<std::string> out;
        for (const ProdutoDto& p : produtos()) out.push_back(ProdutoContract(p, kDisp).toJson().dump());
        return out;
    }();
    return t;
}

void BM_VinteMilProdutos_Contrato(benchmark::State& state)
{
    // Called for its effect only: it fills both static lists before timing starts, since building
    // the texts also builds the products.
    textos();
    for (auto _ : state) {
        size_t bytes = 0;
        for (const ProdutoDto& p : produtos()) {
            const std::string texto = ProdutoContract(p, kDisp).toJson().dump();
            // A new contract for each product, so nothing read from the one before is carried
            // over.
            ProdutoContract lido;
            lido.fromJson(Json::parse(texto));
            // Using the group count from the record read back, and not just the text size, ties
            // the result to the parse. fromJson must have set record by this point.
            bytes += texto.size() + size_t(lido.record->complementos.size());
        }
        benchmark::DoNotOptimize(bytes);
    }
}

// The floor for the contract: parse and dump with no conversion to or from a DTO. ordered_json
// keeps the keys in the order read, as the contract side does with the same type.
void BM_VinteMilProdutos_PlainOrderedJson(benchmark::State& state)
{
    for (auto _ : state) {
        size_t bytes = 0;
        for (const std::string& t : textos()) {
            const Json j = Json::parse(t);
            bytes += j.dump().size();
        }
        benchmark::DoNotOptimize(bytes);
    }
}

}  // namespace

BENCHMARK(BM_VinteMilProdutos_Contrato)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VinteMilProdutos_PlainOrderedJson)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
