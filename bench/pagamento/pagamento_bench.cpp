// One key on the payment page of a sale paid by fifty free payments: "P" adds a Pix payment and
// spreads the amount over all of them again, Delete removes the last one and spreads the rest;
// the page then lays out and paints. Beside it, in the same run: the same re-spreading without
// the page, and a repaint of the page with nothing changed. The worst key is reported against
// one frame (16 ms).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QVBoxLayout>

#include "../esperar_eventos.h"
#include "modules/operador/components/solicitar_permissao_admin_dialog.h"
#include "modules/pdv/pagamento/controllers/i_pagamento_host.h"
#include "modules/pdv/pagamento/pdv_pagamento_controller.h"
#include "modules/pdv/pagamento/pdv_pagamento_page.h"
#include "modules/pdv/submodules/venda/stores/venda_forma_pagamento_store.h"
#include "modules/pdv/submodules/venda/stores/venda_item_store.h"
#include "modules/pdv/submodules/venda/stores/venda_store.h"
#include "shared/components/app_theme.h"

namespace {

constexpr int kPagamentos = 50;
constexpr double kQuadroMs = 16.0;

class PermissaoBench : public ISolicitarPermissaoAdmin {
public:
    QCoro::Task<bool> solicitar(QWidget*, const QString&, const QString&, EnumTipoAutenticacao, std::optional<QString>) override
    {
        co_return true;
    }
};

// The sale screen's side: an open cash session, nothing to ask.
class HostBench : public IPagamentoHost {
public:
    HostBench() : venda_(std::make_shared<VendaStore>(false, 0)) {}
    std::shared_ptr<VendaStore> venda() const override { return venda_; }
    void setVenda(std::shared_ptr<VendaStore> v) override { venda_ = std::move(v); }
    QString idDispositivo() const override { return QStringLiteral("bench"); }
    QCoro::Task<void> validarCaixaAberto() override { co_return; }
    void verificarCaixaAberto() override {}
    QCoro::Task<void> carregarNfeConfig() override { co_return; }
    std::optional<DadosPosConfig> dadosPosConfig() const override { return std::nullopt; }
    bool verificaInformacoesPosHabilitado() const override { return false; }
    std::vector<std::shared_ptr<InstituicaoFinanceiraStore>> getInstituicoesFinanceiras() override { return {}; }
    bool atendimentoComCaixaAberto() const override { return false; }
    bool visibleCaixaFechadoMesasDelivery() const override { return false; }
    QCoro::Task<void> abrirCaixaDialog(QWidget*) override { co_return; }
    QCoro::Task<void> fecharContaOptionMenu(QWidget*) override { co_return; }
    QCoro::Task<void> taxasServicoOptionMenu(QWidget*) override { co_return; }
    QCoro::Task<bool> alterarDescontoVenda(QWidget*) override { co_return false; }
    QCoro::Task<void> cancelarTransacoesPOS(QWidget*, std::shared_ptr<VendaFormaPagamentoStore>) override { co_return; }
    QCoro::Task<bool> showDialogQrCodePix(QWidget*) override { co_return true; }
    QCoro::Task<bool> finalizarVenda(QWidget*, bool) override { co_return false; }
    void setAnimacaoUltimaVenda() override {}
    QCoro::Task<void> aposFinalizar(QWidget*) override { co_return; }
    PermissoesOperadorFonte permissoes() const override
    {
        return {[] { return std::optional<PermissoesDto>(); }, [] { return true; }};
    }
    ISolicitarPermissaoAdmin& permissaoAdmin() override { return permissao_; }

private:
    std::shared_ptr<VendaStore> venda_;
    PermissaoBench permissao_;
};

// A sale of 1,000.00 in ten lines, paid by fifty free Pix payments of 20.00.
void montarVenda(VendaStore& venda)
{
    for (int i = 0; i < 10; ++i) {
        ProdutoVenda p;
        p.id = QStringLiteral("p%1").arg(i);
        p.descricao = QStringLiteral("Produto %1").arg(i);
        p.unidadeDescricao = QStringLiteral("UN");
        p.precoVenda = 100;
        venda.adicionarItem(VendaItemStoreFactory::novo(p, 1, *venda.base.peek().id));
    }
    auto pagamentos = std::make_shared<VendaPagamentoStore>();
    for (int i = 0; i < kPagamentos; ++i)
        pagamentos->adicionarPagamento(std::make_shared<VendaFormaPagamentoStore>(VendaFormaPagamentoStore::Campos{
            .idVenda = venda.base.peek().id,
            .idDispositivo = QStringLiteral("bench"),
            .formaPagamento = EnumFormaPagamento::pix,
            .valor = 1000.0 / kPagamentos,
        }));
    venda.setPagamento(pagamentos);
}

size_t qtdPagamentos(const VendaStore& v) { return v.pagamento.peek()->formasPagamentos().size(); }

struct Tela {
    HostBench host;
    std::unique_ptr<QWidget> janela;
    PdvPagamentoPage* page = nullptr;

    Tela()
    {
        AppTheme::apply(CustomizacaoApp::padrao());
        montarVenda(*host.venda());
        janela = std::make_unique<QWidget>();
        janela->resize(1280, 800);
        auto* l = new QVBoxLayout(janela.get());
        l->setContentsMargins(0, 0, 0, 0);
        PdvPagamentoPageOptions o;
        o.atrasoPronto = 0;
        o.sair = [](const QVariant&, bool) {};
        page = new PdvPagamentoPage(host, std::move(o), janela.get());
        l->addWidget(page);
        janela->show();
        esperarEventos([&] { return page->controller().pronto.peek(); });
        page->setFocus();
        quadro();
    }
    // What one frame costs after a change: the deletes of the old rows, the layout, the paint.
    void quadro()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        page->repaint();
    }
};

Tela& tela()
{
    static Tela t;
    return t;
}

// The key alternates "P" (fifty-one payments) and Delete (back to fifty); both spread again.
void BM_TeclaRedistribuiERepinta(benchmark::State& state)
{
    Tela& t = tela();
    bool adicionar = true;
    double pior = 0;
    QElapsedTimer relogio;
    for (auto _ : state) {
        const size_t antes = qtdPagamentos(*t.host.venda());
        relogio.start();
        QTest::keyClick(t.page, adicionar ? Qt::Key_P : Qt::Key_Delete);
        t.quadro();
        pior = std::max(pior, relogio.nsecsElapsed() / 1e6);
        const size_t depois = qtdPagamentos(*t.host.venda());
        if (depois != (adicionar ? antes + 1 : antes - 1)) state.SkipWithError("the key did not change the payments");
        adicionar = !adicionar;
        // Timers of the page (scrolling to the end) run between keys, as at a counter.
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["pior_ms"] = pior;
    state.counters["redesenhos"] = t.page->redesenhos();
    state.counters["quadro_ms"] = kQuadroMs;
    state.counters["dentro_do_quadro"] = pior <= kQuadroMs ? 1 : 0;
}

// Baseline: the page painted again with nothing changed.
void BM_Base_RepinturaSemMudanca(benchmark::State& state)
{
    Tela& t = tela();
    for (auto _ : state) t.page->repaint();
}

// Baseline: the same adding and removing through the payment logic, without a page.
class UiSemTela : public IPagamentoUi {
public:
    QCoro::Task<double> informarValor(double, double, bool) override { co_return 0.0; }
    QCoro::Task<std::optional<EnumFormaPagamento>> selecionarTipoCartao() override { co_return std::nullopt; }
    QCoro::Task<bool> confirmar(const QString&, const QString&, const QString&) override { co_return true; }
    QCoro::Task<bool> cancelarPagamentos(const QString&, std::optional<EnumFormaPagamento>) override { co_return true; }
    QCoro::Task<bool> informarDadosPos(std::shared_ptr<VendaFormaPagamentoStore>) override { co_return true; }
    QCoro::Task<void> showError(std::exception_ptr) override { co_return; }
    QCoro::Task<void> inProgress(const QString&, std::function<QCoro::Task<void>()> op) override
    {
        QCoro::Task<void> t = op();
        co_await std::move(t);
    }
    void destacar() override {}
    void rolarParaFim() override {}
    QWidget* context() override { return nullptr; }
};

void BM_Base_RedistribuicaoSemTela(benchmark::State& state)
{
    HostBench host;
    montarVenda(*host.venda());
    UiSemTela ui;
    PdvPagamentoController c(host, ui);
    c.setPronto(true);
    bool adicionar = true;
    for (auto _ : state) {
        if (adicionar) {
            auto t = c.adicionarFormaPagamento(EnumFormaPagamento::pix);
        } else {
            c.removerUltimo();
        }
        adicionar = !adicionar;
    }
}

}  // namespace

BENCHMARK(BM_TeclaRedistribuiERepinta)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Base_RepinturaSemMudanca)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Base_RedistribuicaoSemTela)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    tela().janela.reset();
    return 0;
}
