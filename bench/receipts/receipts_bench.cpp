// The sale receipt PDF (fonts read, laid out, page sized, painted) beside painting the same texts
// at fixed positions on one QPdfWriter page; and the UI thread's 5 ms timer while a receipt is
// made on a worker.
#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <benchmark/benchmark.h>

#include "shared/reports/pdf/receipt/receipt_venda.h"
#include "shared/reports/pdf/report/pdf_report.h"
#include "utilvano/extensions/double_extension.h"

namespace {

// Fixed company data, made once per benchmark call and outside the timed loop. Fields that are not
// set here keep the DTO's own defaults.
DadosEmpresaDto empresa()
{
    DadosEmpresaDto e;
    e.razaoSocial = QStringLiteral("Boa Massa Panificadora Ltda");
    e.cpfCnpj = QStringLiteral("11222333000181");
    e.inscricaoEstadual = QStringLiteral("123456");
    e.endereco.logradouro = QStringLiteral("Rua das Flores");
    e.endereco.numero = QStringLiteral("10");
    e.fone = QStringLiteral("(48) 3333-4444");
    return e;
}

// Texts and values depend on the index alone, so the full receipt and the fixed-position page draw
// identical rows for the same item count, and runs can be compared.
VendaDto venda(int itens)
{
    VendaDto v;
    v.base.id = QStringLiteral("bench");
    v.codigoDispositivo = 1;
    v.codigoVenda = 1;
    for (int i = 0; i < itens; ++i) {
        VendaItemDto it;
        it.idProduto = QStringLiteral("p%1").arg(i);
        // Padding to four digits keeps the descriptions equally long up to item 9999: item 7 ends
        // in "0007". Text width then does not drift with the index.
        it.descricao = QStringLiteral("Produto de padaria número %1").arg(i, 4, 10, QLatin1Char('0'));
        it.unidade = QStringLiteral("UN");
        // Quantities cycle through 1, 2, 3 and prices from 2.5 to 18.5. Item 5 has quantity 3 at
        // 7.5, so its gross value is 22.5.
        it.qtd = 1 + i % 3;
        it.valorUnitario = 2.5 + i % 17;
        it.valorTotalBruto = it.qtd * it.valorUnitario;
        v.valorTotalLiquidoItens += it.valorTotalBruto;
        v.vendaItens.append(it);
    }
    // The sale has no discount or surcharge: the three totals are the sum of the items, and the
    // single cash payment below covers exactly that sum.
    v.valorTotal = v.valorTotalLiquido = v.valorTotalLiquidoItens;
    VendaFormaPagamentoDto p;
    p.formaPagamento = EnumFormaPagamento::dinheiro;
    p.valorVenda = p.valor = v.valorTotal;
    v.pagamento.formasPagamento = {p};
    return v;
}

void BM_ReciboVenda(benchmark::State& state)
{
    // Company and sale are built before the loop, which leaves the receipt's construction and its
    // PDF bytes as the measured work.
    const DadosEmpresaDto e = empresa();
    const VendaDto v = venda(int(state.range(0)));
    for (auto _ : state) {
        // A new receipt per iteration, so nothing held in the object carries over from one pass to
        // the next.
        ReceiptComprovanteNaoFiscalVenda r(e, v);
        benchmark::DoNotOptimize(r.generateBytes());
    }
}
// Two sizes show how the time grows with the item count. The 200 case is the one to set beside the
// fixed texts.
BENCHMARK(BM_ReciboVenda)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond);

// The same item texts drawn at fixed positions, one font, no measuring.
void BM_ReciboTextosFixos(benchmark::State& state)
{
    const VendaDto v = venda(int(state.range(0)));
    // Asked for before the loop, so whatever the report does to provide its font is not charged to
    // the painting.
    const QString family = PdfReport::fontFamily();
    for (auto _ : state) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        {
            // The inner block destroys the painter first and the writer after it. The document is
            // completed by then, so the bytes read below the block are the whole PDF.
            QPdfWriter writer(&buffer);
            // At 72 dpi one painter unit is one point, the unit of the margins and of the
            // coordinates below.
            writer.setResolution(72);
            // One page holds all rows: 200 items give 200 + 26 * 200 = 5400 points, or 1905 mm.
            // The 210 mm width less the two 32-point margins leaves about 531 points, and the last
            // column ends at 530.
            const double altura = 200 + 26.0 * double(v.vendaItens.size());
            writer.setPageLayout(QPageLayout(QPageSize(QSizeF(210, altura * 25.4 / 72), QPageSize::Millimeter), QPageLayout::Portrait,
                                             QMarginsF(32, 32, 32, 32), QPageLayout::Point));
            QPainter p(&writer);
            QFont f(family);
            f.setPointSizeF(17);
            p.setFont(f);
            double y = 0;
            for (const VendaItemDto& it : v.vendaItens) {
                p.drawText(QRectF(0, y, 260, 26), Qt::AlignVCenter | Qt::AlignLeft, *it.descricao);
                p.drawText(QRectF(270, y, 40, 26), Qt::AlignVCenter | Qt::AlignRight, QString::number(it.qtd));
                p.drawText(QRectF(320, y, 50, 26), Qt::AlignVCenter | Qt::AlignRight, *it.unidade + QStringLiteral("  X"));
                p.drawText(QRectF(380, y, 70, 26), Qt::AlignVCenter | Qt::AlignRight, DoubleExtension::moneyWithoutSymbol(it.valorUnitario));
                p.drawText(QRectF(460, y, 70, 26), Qt::AlignVCenter | Qt::AlignRight, DoubleExtension::moneyWithoutSymbol(it.valorTotalBruto));
                y += 26;
            }
        }
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_ReciboTextosFixos)->Arg(200)->Unit(benchmark::kMillisecond);

// A 200-item receipt made on a worker while a 5 ms timer ticks on the UI thread: its widest gap.
void BM_ReciboVenda_IntervaloUi(benchmark::State& state)
{
    const DadosEmpresaDto e = empresa();
    const VendaDto v = venda(200);
    // Kept outside the loop: the counter reports the worst gap over all iterations, not that of
    // the last one.
    double pior = 0;
    for (auto _ : state) {
        QElapsedTimer relogio;
        // Clock and last tick restart together in each iteration, so the first gap runs from the
        // start of the clock to the first tick.
        qint64 ultimo = 0;
        QTimer timer;
        timer.setInterval(5);
        relogio.start();
        QObject::connect(&timer, &QTimer::timeout, [&] {
            const qint64 agora = relogio.elapsed();
            pior = std::max(pior, double(agora - ultimo));
            ultimo = agora;
        });
        timer.start();
        QFutureWatcher<QByteArray> watcher;
        QEventLoop loop;
        // Connected before the future is set, so the end of a very quick receipt still reaches the
        // loop.
        QObject::connect(&watcher, &QFutureWatcher<QByteArray>::finished, &loop, &QEventLoop::quit);
        // Company and sale are captured by value: the worker reads its own copies and not this
        // function's locals.
        watcher.setFuture(QtConcurrent::run([e, v] { return ReceiptComprovanteNaoFiscalVenda(e, v).generateBytes(); }));
        // The local loop keeps the UI thread handling events, without which the timer could not
        // tick while the worker runs.
        loop.exec();
        benchmark::DoNotOptimize(watcher.result());
    }
    state.counters["pior_intervalo_ms"] = pior;
}
// A fixed count skips the library's search for an iteration count, so the worst gap is taken over
// ten receipts.
BENCHMARK(BM_ReciboVenda_IntervaloUi)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv)
{
    // Qt reads the platform when the application object is created, so this has to come first.
    // Offscreen lets the program run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
