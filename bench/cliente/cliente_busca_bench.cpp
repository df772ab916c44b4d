// The customer list's search keystroke over 50,000 short records, against a plain loop over
// keys folded beforehand (the least a search of the same answer can do).
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include "modules/cliente/controllers/cliente_busca_controller.h"
#include "utilvano/extensions/string_extension.h"

namespace {

constexpr int kClientes = 50000;

// Built at the first call and shared by both benchmarks, so they search the same records. Callers
// get a reference to a vector that stays unchanged.
const std::vector<ClienteSimplesDto>& clientes()
{
    static const std::vector<ClienteSimplesDto> all = [] {
        std::vector<ClienteSimplesDto> out;
        out.reserve(kClientes);
        const QStringList nomes = {QStringLiteral("Ána"), QStringLiteral("João"), QStringLiteral("Márcia"), QStringLiteral("Pedro"),
                                   QStringLiteral("Luíza")};
        for (int i = 0; i < kClientes; ++i) {
            ClienteSimplesDto c;
            c.base.id = QString::number(i);
            // The five first names take turns, so every fifth record is a Márcia. Record 12 is
            // "Márcia Silva 12", which the search "marcia 12" finds although it is typed without
            // the accent.
            c.nome = nomes[i % nomes.size()] + QStringLiteral(" Silva %1").arg(i);
            c.cpf = StringExtension::formatCpfCnpj(QStringLiteral("%1").arg(10000000000LL + i * 7, 11, 10, QLatin1Char('0')));
            c.fone = QStringLiteral("(19) 9%1").arg(i, 8, 10, QLatin1Char('0'));
            out.push_back(std::move(c));
        }
        return out;
    }();
    return all;
}

void BM_Busca_Controller(benchmark::State& state)
{
    // The list is handed to where() directly, so both constructor arguments can stay null here.
    ClienteBuscaController c(nullptr, nullptr);
    c.where(clientes(), QStringLiteral("x"));  // the keys are built once per load
    for (auto _ : state) benchmark::DoNotOptimize(c.where(clientes(), QStringLiteral("marcia 12")));
}
BENCHMARK(BM_Busca_Controller)->Unit(benchmark::kMillisecond);

void BM_Busca_Referencia(benchmark::State& state)
{
    // One record's searchable texts, kept at the same index as the record in clientes().
    struct Chave {
        QString nome, cpf, fone;
    };
    std::vector<Chave> chaves;
    for (const auto& c : clientes())
        chaves.push_back({ClienteBuscaController::dobrado(*c.nome), StringExtension::extractNumbers(*c.cpf), c.fone->toLower()});
    // The search text already split into its two words and folded, so no preparation falls inside
    // the loop.
    const QString a = QStringLiteral("marcia"), b = QStringLiteral("12");
    for (auto _ : state) {
        std::vector<ClienteSimplesDto> out;
        for (size_t i = 0; i < chaves.size(); ++i) {
            const Chave& k = chaves[i];
            // The cpf key holds digits alone, so the word of letters is not looked for there.
            const bool wa = k.nome.contains(a) || k.fone.contains(a);
            const bool wb = k.nome.contains(b) || k.cpf.contains(b) || k.fone.contains(b);
            // Both words must be found, but they may sit in different fields. A hit copies the
            // whole record, so the reference also pays for building a result list.
            if (wa && wb) out.push_back(clientes()[i]);
        }
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_Busca_Referencia)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
