// The tables-and-tabs grid on a long history: 200 open tables (20 of them with two pending
// payment orders) over 200,000 finished attendance sales, each with a finished order. The grid
// load and the one-card refresh beside a bare sqlite3_step loop over the full grid query; then
// the screen at 1280x720: a downloaded sale until its card is repainted, the same refresh without
// a screen, and the UI time the 200 cards' clocks take per second beside the same wait without
// a grid.
#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <sqlite3.h>

#include "modules/administrativo/config_mesas_comandas/submodules/mesa_config/stores/mesa_config_store.h"
#include "modules/mesas_comandas/components/card_mesa_comanda.h"
#include "modules/mesas_comandas/components/grid_mesas_comandas.h"
#include "modules/mesas_comandas/controllers/mesas_comandas_controller.h"
#include "modules/mesas_comandas/pages/mesas_comandas_page.h"
#include "modules/mesas_comandas/repositories/mesa_comanda_repository.h"
#include "modules/mesas_comandas/services/mesa_comanda_service.h"
#include "modules/mesas_comandas/stores/mesa_comanda_store.h"
#include "shared/repositories/base_centralizada_context.h"
#include "shared/sqflite/sqflite_helper.h"
#include "../esperar_eventos.h"

namespace {

class DispositivoGrade : public IBaseCentralizadaContext {
public:
    bool ativada() const override { return false; }
    QString idDispositivo() const override { return QStringLiteral("disp-bench"); }
};

constexpr int kMesas = 200;
constexpr int kFinalizadas = 200000;

void preparar()
{
    static std::unique_ptr<QTemporaryDir> pasta;
    if (pasta) return;
    pasta = std::make_unique<QTemporaryDir>();
    QDir::setCurrent(pasta->path());
    auto db = SQFLiteHelper::getDb();
    Transaction txn(*db);
    Database& d = txn.db();
    const QString venda = QStringLiteral(
        "INSERT INTO venda (id_venda, data_hora_criado, data_hora_finalizada, codigo_venda, codigo_dispositivo, id_dispositivo, "
        "valor_total_bruto_itens, valor_total_complementos_itens, valor_total_desconto_reais_itens, valor_total_liquido_itens, "
        "desconto_percentual, desconto_reais, informado_desconto_percentual_ou_reais, valor_total_liquido, "
        "valor_total_liquido_recebimentos, valor_total, valor_pago, valor_troco, tipo_venda) "
        "VALUES (?, '2026-01-01T10:00:00', ?, ?, 9, 'outro', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3)");
    const QString atendimento = QStringLiteral(
        "INSERT INTO venda_atendimento (id_venda_atendimento, data_hora_criado, id_venda, id_mesa_config, identificador) "
        "VALUES (?, '2026-01-01T10:00:00', ?, ?, ?)");
    const QString ordem = QStringLiteral(
        "INSERT INTO venda_ordem_pagamento (id_venda_ordem_pagamento, data_hora_criado, id_ordem_pagamento, id_venda, nome_pos, status) "
        "VALUES (?, ?, ?, ?, 'Caixa 2', ?)");
    for (int m = 1; m <= kMesas; ++m)
        d.execute(QStringLiteral("INSERT INTO mesa_config (id_mesa_config, numero, bloqueada, versao) VALUES (?, ?, 0, 1)"),
                  {QStringLiteral("m%1").arg(m), m});
    int ordens = 0;
    for (int i = 0; i < kFinalizadas + kMesas; ++i) {
        const bool aberta = i >= kFinalizadas;
        const int mesa = aberta ? i - kFinalizadas + 1 : i % kMesas + 1;
        const QString id = QStringLiteral("v%1").arg(i);
        d.execute(venda, {id, aberta ? QVariant() : QVariant(QStringLiteral("2026-01-01T11:00:00")), i + 1});
        d.execute(atendimento, {QStringLiteral("a%1").arg(i), id, QStringLiteral("m%1").arg(mesa), QString::number(mesa)});
        if (!aberta) {
            d.execute(ordem, {QStringLiteral("o%1").arg(++ordens), QStringLiteral("2026-01-01T10:30:00"), ordens, id, 1});
        } else if (mesa % 10 == 0) {
            for (const char* hora : {"2026-01-01T10:10:00", "2026-01-01T10:20:00"})
                d.execute(ordem, {QStringLiteral("o%1").arg(++ordens), QString::fromLatin1(hora), ordens, id, 0});
        }
    }
    txn.commit();
}

std::shared_ptr<MesaComandaService> servicoPtr()
{
    static auto s = std::make_shared<MesaComandaService>([] {
        MesaComandaService::Dependencias d;
        d.repository = std::make_shared<MesaComandaRepository>();
        d.configMesasComandas = [] {
            ConfigMesasComandasDto c;
            c.habilitado = true;
            c.tipoAtendimento = EnumTipoAtendimentoConfig::mesas;
            return std::optional<ConfigMesasComandasDto>(c);
        };
        return d;
    }());
    return s;
}

MesaComandaService& servico() { return *servicoPtr(); }

// The full grid query stepped by hand, every column's value taken out as the cards hold it
// (texts decoded, numbers read): the baseline of both.
void BM_GradeSqlCru(benchmark::State& state)
{
    preparar();
    sqlite3* h = SQFLiteHelper::getDb()->handle();
    const QByteArray sql = MesaComandaRepository::sql(true, 0).toUtf8();
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(h, sql.constData(), -1, &s, nullptr) != SQLITE_OK) state.SkipWithError(sqlite3_errmsg(h));
    for (auto _ : state) {
        int linhas = 0;
        while (sqlite3_step(s) == SQLITE_ROW) {
            for (int c = 0, n = sqlite3_column_count(s); c < n; ++c) {
                switch (sqlite3_column_type(s, c)) {
                case SQLITE_INTEGER: benchmark::DoNotOptimize(sqlite3_column_int64(s, c)); break;
                case SQLITE_FLOAT: benchmark::DoNotOptimize(sqlite3_column_double(s, c)); break;
                case SQLITE_TEXT: {
                    QString t = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, c)), sqlite3_column_bytes(s, c));
                    benchmark::DoNotOptimize(t);
                    break;
                }
                default: break;
                }
            }
            ++linhas;
        }
        sqlite3_reset(s);
        if (linhas != kMesas) state.SkipWithError("the raw grid did not give one row per table");
    }
    sqlite3_finalize(s);
}

void BM_GradeLoad(benchmark::State& state)
{
    preparar();
    const auto grade = servico().load();
    int ordens = 0;
    for (const auto& c : grade) ordens += c.ordemPagamento.has_value();
    if (grade.size() != kMesas || ordens != kMesas / 10) state.SkipWithError("the grid is not one card per table with its latest order");
    for (auto _ : state) benchmark::DoNotOptimize(servico().load());
}

// What every downloaded sale costs: one card re-read through the id filter.
void BM_GradeGetById(benchmark::State& state)
{
    preparar();
    if (!servico().getById(QStringLiteral("a%1").arg(kFinalizadas + 9))) state.SkipWithError("the open attendance was not found");
    int i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(servico().getById(QStringLiteral("a%1").arg(kFinalizadas + (i++ % kMesas))));
}

ConfigMesasComandasDto configMesas()
{
    ConfigMesasComandasDto c;
    c.habilitado = true;
    c.tipoAtendimento = EnumTipoAtendimentoConfig::mesas;
    return c;
}

// A grid controller on its own download streams, loaded with the 200 tables.
struct Grade {
    RegistrosSalvos<VendaDto> vendas;
    RegistrosSalvos<MesaConfigDto> mesas;
    RegistrosSalvos<VendaAtendimentoDto> atendimentos;
    std::shared_ptr<MesasComandasController> controller;
    Grade()
    {
        MesasComandasController::Dependencias d;
        d.service = servicoPtr();
        d.configMesasComandas = [] { return std::optional(configMesas()); };
        d.vendasSalvas = &vendas;
        d.mesasSalvas = &mesas;
        d.atendimentosSalvos = &atendimentos;
        controller = std::make_shared<MesasComandasController>(std::move(d));
    }
    // The open sale of table `mesa` (1 to 200) as the download hands it on after storing it.
    static VendaDto baixada(int mesa)
    {
        VendaDto v;
        v.base.id = QStringLiteral("v%1").arg(kFinalizadas + mesa - 1);
        v.atendimento = VendaAtendimentoDto{};
        v.atendimento->base.id = QStringLiteral("a%1").arg(kFinalizadas + mesa - 1);
        v.atendimento->idMesa = QStringLiteral("m%1").arg(mesa);
        return v;
    }
};

// Paints of one widget or its children, counted for the whole application.
class ContadorPintura : public QObject {
public:
    QWidget* alvo = nullptr;
    int pinturas = 0;
    bool eventFilter(QObject* o, QEvent* e) override
    {

        if (e->type() == QEvent::Paint && alvo && o->isWidgetType()) {
            auto* w = static_cast<QWidget*>(o);
            if (w == alvo || alvo->isAncestorOf(w)) ++pinturas;
        }
        return false;
    }
};

// The screen shown at 1280x720 with its 200 cards loaded.
struct Tela {
    Grade grade;
    std::unique_ptr<MesasComandasPage> page;
    Tela()
    {
        page = std::make_unique<MesasComandasPage>(grade.controller, MesasComandasPage::Ambiente{});
        page->resize(1280, 720);
        page->show();
        QElapsedTimer t;
        t.start();
        esperarEventos([&] { return (!grade.controller->loading.peek() && page->grid()->cards().size() == std::size_t(kMesas)) || t.elapsed() > 10000; });
        // The first paint done, so that none is pending when the measuring starts.
        page->repaint();
        QCoreApplication::processEvents();
    }
    bool pronta() const { return page->grid()->cards().size() == std::size_t(kMesas) && page->isVisible(); }
    // The cards the window shows whole.
    std::vector<CardMesaComanda*> visiveis() const
    {
        std::vector<CardMesaComanda*> out;
        for (CardMesaComanda* c : page->grid()->cards())
            if (c->visibleRegion().boundingRect().size() == c->size()) out.push_back(c);
        return out;
    }
};

double cpuDaThread()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// What a downloaded sale costs without a screen: the card re-read and its parts taken over.
void BM_GradeVendaBaixadaDados(benchmark::State& state)
{
    preparar();
    Grade g;
    g.controller->load();
    if (g.controller->mesasComandas.items().size() != std::size_t(kMesas)) state.SkipWithError("the grid did not load its 200 tables");
    int i = 0;
    for (auto _ : state) g.vendas.publicar(Grade::baixada(i++ % kMesas + 1));
    g.controller->dispose();
}

// A downloaded sale whose note changed, from its arrival until its card has been repainted.
void BM_GradeVendaBaixadaRepintura(benchmark::State& state)
{
    preparar();
    Tela tela;
    const std::vector<CardMesaComanda*> cards = tela.visiveis();
    if (!tela.pronta() || cards.empty()) {
        state.SkipWithError("the grid did not show its 200 tables");
        return;
    }
    ContadorPintura contador;
    qApp->installEventFilter(&contador);
    auto db = SQFLiteHelper::getDb();
    int i = 0;
    // Notes never stored before, so that every download changes what its card shows.
    static int nota = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CardMesaComanda* card = cards[std::size_t(i) % cards.size()];
        const int mesa = card->entrada()->mesa.peek() ? int(card->entrada()->mesa.peek()->numero()) : 0;
        db->execute(QStringLiteral("UPDATE venda SET observacao = ? WHERE id_venda = ?"),
                    {QStringLiteral("Pedido %1").arg(++nota), QStringLiteral("v%1").arg(kFinalizadas + mesa - 1)});
        ++i;
        contador.alvo = card;
        contador.pinturas = 0;
        state.ResumeTiming();
        tela.grade.vendas.publicar(Grade::baixada(mesa));
        QElapsedTimer limite;
        limite.start();
        esperarEventos([&] { return contador.pinturas > 0 || limite.elapsed() > 2000; });
        if (contador.pinturas == 0) {
            state.SkipWithError("the card was not repainted");
            break;
        }
    }
    qApp->removeEventFilter(&contador);
    tela.grade.controller->dispose();
}

// The whole refresh as the screen takes it: the 200 tables read again, their cards made and laid
// out, and the page painted.
void BM_GradeAtualizar_Tela(benchmark::State& state)
{
    preparar();
    Tela tela;
    if (!tela.pronta()) {
        state.SkipWithError("the grid did not show its 200 tables");
        return;
    }
    for (auto _ : state) {
        const std::vector<CardMesaComanda*> antes = tela.page->grid()->cards();
        tela.grade.controller->load();
        QElapsedTimer limite;
        limite.start();
        esperarEventos([&] {
            const auto& agora = tela.page->grid()->cards();
            return (agora.size() == std::size_t(kMesas) && agora != antes) || limite.elapsed() > 2000;
        });
        if (tela.page->grid()->cards() == antes) {
            state.SkipWithError("the cards were not made again");
            break;
        }
        benchmark::DoNotOptimize(tela.page->grab());
    }
    tela.grade.controller->dispose();
}

// The UI thread's time over one second of waiting, in ms, with the 200 cards ticking (Arg 1) or
// with no grid at all (Arg 0, the cost of the wait itself).
void BM_GradeRelogios(benchmark::State& state)
{
    preparar();
    std::unique_ptr<Tela> tela;
    if (state.range(0)) tela = std::make_unique<Tela>();
    // The timer events each second delivers, so the figure shows the clocks did run.
    struct ContadorTimer : QObject {
        int eventos = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            eventos += e->type() == QEvent::Timer;
            return false;
        }
    } timers;
    qApp->installEventFilter(&timers);
    for (auto _ : state) {
        bool fim = false;
        QTimer::singleShot(1000, [&] { fim = true; });
        const double antes = cpuDaThread();
        esperarEventos([&] { return fim; });
        state.SetIterationTime(cpuDaThread() - antes);
    }
    qApp->removeEventFilter(&timers);
    state.counters["timers_por_s"] = double(timers.eventos) / double(state.iterations());
    if (tela) tela->grade.controller->dispose();
}

}  // namespace

BENCHMARK(BM_GradeSqlCru)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GradeLoad)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GradeGetById)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GradeVendaBaixadaDados)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GradeVendaBaixadaRepintura)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GradeAtualizar_Tela)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GradeRelogios)->Arg(0)->Arg(1)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BaseCentralizadaContext::install(std::make_shared<DispositivoGrade>());
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    SQFLiteHelper::closeDb();
    return 0;
}
