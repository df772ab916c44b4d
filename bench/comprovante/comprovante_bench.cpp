// The non-fiscal receipt of the benches' sale laid out to its final bytes, against two hand-written
// loops: one copying the finished lines into a reserved QByteArray (the floor), one making the same
// bytes from the sale.
#include <algorithm>
#include <cmath>

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include "../venda_modelo.h"
#include "cupomaro/src/comprovante_interface.h"
#include "shared/comprovante/documentos/comprovantes_venda.h"

namespace {

ImpressoraConfigDto impressora()
{
    ImpressoraConfigDto r;
    r.impressoraHabilitada = true;
    r.numeroColunas = 48;
    r.configuracao = EnumPrinterMode::modo2;
    return r;
}

DadosEmpresaDto empresa()
{
    DadosEmpresaDto e;
    e.razaoSocial = QStringLiteral("Fulano Lanches Ltda");
    e.nome = QStringLiteral("Fulano Lanches");
    e.cpfCnpj = QStringLiteral("11222333000181");
    return e;
}

// Different products, so nothing merges: one line block per item.
VendaDto venda(int itens)
{
    VendaDto v = vendaDeBancada(itens, itens, QStringLiteral("d1"));
    v.codigoDispositivo = 1;
    v.codigoVenda = 57;
    for (qsizetype k = 0; k < v.vendaItens.size(); ++k) v.vendaItens[k].descricao = QStringLiteral("Produto %1").arg(k);
    return v;
}

QByteArray recibo(const VendaDto& v)
{
    ComprovanteVendaNaoFiscal doc(empresa(), impressora(), false, v, std::nullopt);
    // Nothing in this layout waits: the task has finished when it returns.
    QCoro::Task<void> t = doc.escrever();
    (void)t;
    return doc.comprovante->bytes();
}

void BM_ReciboVendaNaoFiscal(benchmark::State& state)
{
    const VendaDto v = venda(static_cast<int>(state.range(0)));
    qsizetype tamanho = 0;
    for (auto _ : state) {
        QByteArray b = recibo(v);
        tamanho = b.size();
        benchmark::DoNotOptimize(b);
    }
    state.counters["bytes"] = static_cast<double>(tamanho);
}

void BM_LacoManual(benchmark::State& state)
{
    const QList<QByteArray> linhas = recibo(venda(static_cast<int>(state.range(0)))).split('\n');
    qsizetype total = 0;
    for (const auto& l : linhas) total += l.size() + 1;
    for (auto _ : state) {
        QByteArray b;
        b.reserve(total);
        for (const QByteArray& l : linhas) {
            b.append(l);
            b.append('\n');
        }
        benchmark::DoNotOptimize(b);
    }
}

void dinheiro(QByteArray& b, double v)
{
    const long long centavos = std::llround(v * 100);
    char digitos[24];
    int n = 0;
    for (long long r = centavos / 100; n == 0 || r > 0; r /= 10) digitos[n++] = char('0' + r % 10);
    std::reverse(digitos, digitos + n);
    for (int k = 0; k < n; ++k) {
        if (k > 0 && (n - k) % 3 == 0) b.append('.');
        b.append(digitos[k]);
    }
    b.append(',');
    b.append(char('0' + centavos % 100 / 10));
    b.append(char('0' + centavos % 10));
}

QByteArray& latin1(QByteArray& b, const QString& t)
{
    for (QChar c : t) b.append(char(c.unicode()));
    return b;
}

// The same bytes made by hand from the sale: the fixed head and tail as they are, then the item
// lines sorted by description, each formatted, padded to the width and encoded here (for this
// sale: whole quantities below ten, plain ASCII; the check below holds it to the same bytes). What the
// receipt does beyond this (merging equal rows, folding accents, wrapping) is its own cost.
void BM_LacoManualFormatando(benchmark::State& state)
{
    const VendaDto v = venda(static_cast<int>(state.range(0)));
    const QByteArray esperado = recibo(v);
    const QByteArray inicioLinha("\x1b!\0", 3);
    const qsizetype inicio = esperado.indexOf(inicioLinha + "Produto");
    const qsizetype fim = esperado.indexOf(inicioLinha + "---", inicio);
    const QByteArray cabeca = esperado.left(inicio), cauda = esperado.mid(fim);
    const int colunas = impressora().numeroColunas.value_or(48);
    auto montar = [&] {
        std::vector<const VendaItemDto*> itens;
        itens.reserve(static_cast<size_t>(v.vendaItens.size()));
        for (const VendaItemDto& i : v.vendaItens) itens.push_back(&i);
        std::stable_sort(itens.begin(), itens.end(), [](const VendaItemDto* a, const VendaItemDto* b) { return *a->descricao < *b->descricao; });
        QByteArray b;
        b.reserve(esperado.size());
        b.append(cabeca);
        QByteArray valores;
        for (const VendaItemDto* i : itens) {
            valores.resize(0);
            latin1(valores.append(char('0' + int(i->qtd))), *i->unidade).append(" X ");
            dinheiro(valores, i->valorUnitario);
            valores.append(' ');
            dinheiro(valores, i->valorTotalBruto);
            latin1(b.append(inicioLinha), *i->descricao).append(colunas - i->descricao->size() - valores.size(), ' ');
            b.append(valores).append('\n');
            for (const auto& c : i->vendaItemComplementoItems) {
                latin1(b.append(inicioLinha).append("+ "), *c.descricao).append(" (R$ ");
                dinheiro(b, c.preco * i->qtd);
                b.append(")\n");
            }
        }
        b.append(cauda);
        return b;
    };
    if (montar() != esperado) {
        state.SkipWithError("the hand-made bytes differ from the receipt");
        return;
    }
    for (auto _ : state) {
        QByteArray b = montar();
        benchmark::DoNotOptimize(b);
    }
}

}  // namespace

BENCHMARK(BM_ReciboVendaNaoFiscal)->Arg(200)->Arg(2000);
BENCHMARK(BM_LacoManual)->Arg(200)->Arg(2000);
BENCHMARK(BM_LacoManualFormatando)->Arg(200)->Arg(2000);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
