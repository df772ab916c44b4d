// A counter sale of 20 items saved while the catalogue settings' save waits 2 s on the fake
// catalogue's subdomain registration, beside the same sale saved alone. The settings save calls
// the catalogue outside any transaction, so the sale should not wait on it. For the record, the
// order of registering inside the save's open transaction: the sale waits there.
#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QThread>

#include "../venda_modelo.h"
#include "fake_catalogo_online.h"
#include "modules/administrativo/catalogo_online/repositories/configuracao_catalogo_repository_local.h"
#include "modules/administrativo/catalogo_online/services/configuracao_catalogo_service.h"
#include "modules/pdv/submodules/venda/repositories/venda_repository_local.h"
#include "modules/pdv/submodules/venda/services/venda_service.h"
#include "shared/repositories/base_centralizada_context.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/utils/instalacao_settings.h"

namespace {

constexpr auto kRegistro = std::chrono::milliseconds(2000);
constexpr int kItens = 20;
constexpr int kProdutos = 20;
const QString kCnpj = QStringLiteral("11222333000181");

struct Cenario {
    QTemporaryDir dir;
    test_support::FakeCatalogoOnline catalogo;
    std::shared_ptr<ConfiguracaoCatalogoService> configuracao;
    std::shared_ptr<VendaService> vendas;
    VendaDto modelo;
    int subdominios = 0;

    Cenario()
    {
        QDir::setCurrent(dir.path());
        InstalacaoSettings::reload();
        qputenv("CATALOGO_ONLINE_API_URL", QByteArray::fromStdString(catalogo.url()));
        InstalacaoSettings::setValue(QStringLiteral("catalogoOnlineApiKey"), QString::fromStdString(catalogo.chave()));
        auto db = SQFLiteHelper::getDb();
        const QString disp = BaseCentralizadaContext::kIdDispositivoPadrao;
        db->execute(QStringLiteral("INSERT INTO fechamento_caixa (id_fechamento_caixa, data_abertura, id_dispositivo) VALUES ('cx', "
                                   "'2000-01-01T00:00:00', ?)"),
                    {disp});
        for (int i = 0; i < kProdutos; ++i)
            db->execute(QStringLiteral("INSERT INTO produto (id_produto, descricao, id_prod_unidade, id_prod_subgrupo, id_prod_grupo, "
                                       "origem_mercadoria, codigo_produto, qtd_estoque) VALUES (?, ?, (SELECT id_prod_unidade FROM "
                                       "prod_unidade WHERE descricao = 'UN'), (SELECT id_prod_subgrupo FROM prod_subgrupo LIMIT 1), "
                                       "(SELECT id_prod_grupo FROM prod_grupo LIMIT 1), 0, ?, 1000000)"),
                        {QStringLiteral("p%1").arg(i), QStringLiteral("Produto %1").arg(i), i + 1});
        auto repo = std::make_shared<ConfiguracaoCatalogoRepositoryLocal>();
        ConfiguracaoCatalogoDto c;
        c.habilitado = true;
        c.subdominio = QStringLiteral("loja0");
        c.corPrimaria = QStringLiteral("ffff5252");
        c.corSecundaria = QStringLiteral("ff000000");
        c.enviarPedidoPeloWhatsapp = false;
        c.formasPagamentoEntregaRetirada = {EnumCatalogoFormaPagamento::dinheiro};
        repo->save(c);
        catalogo.ocupar("loja0", kCnpj.toStdString());
        catalogo.segurar("POST", "domains", kRegistro);
        ConfiguracaoCatalogoService::Dependencias dc;
        dc.repository = repo;
        dc.dadosEmpresa = [] {
            DadosEmpresaDto e;
            e.cpfCnpj = kCnpj;
            e.fone = QStringLiteral("48999990000");
            return std::optional<DadosEmpresaDto>(e);
        };
        configuracao = std::make_shared<ConfiguracaoCatalogoService>(std::move(dc));
        VendaService::Dependencias dv;
        dv.repository = std::make_shared<VendaRepositoryLocal>();
        vendas = std::make_shared<VendaService>(std::move(dv));
        // Finished at the counter: 20 items of 3,00 with 1,00 of add-ons each.
        modelo = vendaDeBancada(kItens, kProdutos, disp);
        modelo.codigoDispositivo = 1;
        modelo.dataHoraFinalizada = QDateTime::currentDateTime();
        modelo.valorTotalBrutoItens = 3 * kItens;
        modelo.valorTotalComplementosItens = kItens;
        modelo.valorTotalDescontoReaisItens = modelo.valorTotalTaxasServico = 0;
        modelo.valorTotalLiquidoItens = modelo.valorTotalLiquido = modelo.valorTotal = modelo.valorPago = 4 * kItens;
        for (VendaFormaPagamentoDto& p : modelo.pagamento.formasPagamento) p.valorVenda = p.valor;
        // Warm: the first sales pay for the statement cache and the file's growth.
        for (int k = 0; k < 5; ++k) vender();
    }

    // The settings moved to the next subdomain: registered (held by the fake), the old one
    // removed, then stored.
    void moverSubdominio()
    {
        ConfiguracaoCatalogoDto c = *configuracao->getFirst();
        c.subdominio = QStringLiteral("loja%1").arg(++subdominios);
        configuracao->saveOrUpdate(c);
    }
    size_t registros() const { return catalogo.requests("POST", "domains").size(); }
    void vender() { benchmark::DoNotOptimize(vendas->saveOrUpdate(modelo)); }
};

Cenario& cenario()
{
    static Cenario c;
    return c;
}

void BM_VendaComCatalogo_Servico(benchmark::State& state)
{
    Cenario& c = cenario();
    for (auto _ : state) {
        state.PauseTiming();
        const size_t antes = c.registros();
        std::thread salvar([&c] { c.moverSubdominio(); });
        while (c.registros() == antes) QThread::usleep(200);
        QThread::msleep(50);
        state.ResumeTiming();
        c.vender();
        state.PauseTiming();
        salvar.join();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_VendaComCatalogo_Servico)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);

// The same sale alone, after the same pause, so both start as cold.
void BM_VendaComCatalogo_Referencia(benchmark::State& state)
{
    Cenario& c = cenario();
    for (auto _ : state) {
        state.PauseTiming();
        QThread::msleep(50);
        state.ResumeTiming();
        c.vender();
    }
}
BENCHMARK(BM_VendaComCatalogo_Referencia)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// The registration inside the save's transaction: a write transaction stays open for the
// registration's 2 s while the sale is saved.
void BM_VendaComCatalogo_RegistroNaTransacao(benchmark::State& state)
{
    Cenario& c = cenario();
    for (auto _ : state) {
        state.PauseTiming();
        std::atomic<bool> aberta = false;
        std::thread salvar([&aberta] {
            auto db = SQFLiteHelper::getDb();
            Transaction txn(*db);
            db->execute(QStringLiteral("UPDATE config_catalogo SET subdominio = subdominio"));
            aberta = true;
            QThread::msleep(static_cast<unsigned long>(kRegistro.count()));
            txn.commit();
        });
        while (!aberta) QThread::usleep(200);
        QThread::msleep(50);
        state.ResumeTiming();
        c.vender();
        state.PauseTiming();
        salvar.join();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_VendaComCatalogo_RegistroNaTransacao)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
