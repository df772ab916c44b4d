/*
 * Builds a synchronisation engine that a test can run step by step against the fake centralised
 * base. The fixture prepares the database, starts the fake base and then assembles the engine from
 * its own members, so a test changes the clock, fires the timer or reads the stores directly. The
 * sale service sits behind a spy that counts completed calls and can run a hook in the middle of a
 * run. Database, base and engine must be set up in that order, and the engine goes first at the
 * end.
 */
#pragma once

// The engine against the fake centralised base: a real database file whose centralised-base row
// is active for this device, the sale-family services, a timer the test drives and a fixed clock.

#include <memory>

#include "modules/administrativo/base_centralizada/repositories/base_centralizada_repository_local.h"
#include "modules/administrativo/base_centralizada/stores/base_centralizada_store.h"
#include "modules/administrativo/sincronizacao/repositories/sincronizacao_repository_local.h"
#include "modules/administrativo/sincronizacao/services/sincronizacao_service.h"
#include "modules/administrativo/sincronizacao/submodules/conta_pagar_receber/conta_pagar_receber_sinc_service.h"
#include "modules/administrativo/sincronizacao/submodules/sincronizacao/sincronizacao_sinc_service.h"
#include "modules/administrativo/sincronizacao/submodules/venda/venda_sinc_service.h"
#include "modules/administrativo/sincronizacao/submodules/vincular_venda_nota_fiscal/vincular_venda_nota_fiscal_sinc_service.h"
#include "modules/app_config/estado_aplicacao.h"
#include "shared/sqflite/creation_batch.h"
#include "sinc_base_test.h"
#include "sinc_loja.h"

namespace sinc_test {

// The process-wide tick, driven by the test.
class TimerDoTeste : public ITimerSinc {
public:
    // Keeps the callback instead of scheduling it; time passes for the engine when the test calls
    // tick().
    void iniciar(std::chrono::milliseconds periodo, std::function<void()> t) override
    {
        ++inicios;
        this->periodo = periodo;
        tick = std::move(t);
        ativo_ = true;
    }
    // The callback stays in place, so a test can still fire a tick after the timer was cancelled.
    void cancelar() override { ativo_ = false; }
    bool ativo() const override { return ativo_; }

    int inicios = 0;
    std::chrono::milliseconds periodo{0};
    std::function<void()> tick;

private:
    std::atomic<bool> ativo_{false};
};

// Another service in front: forwards everything and runs `depoisDeEnviar` after each send.
class EspiaoSinc : public ISincService {
public:
    explicit EspiaoSinc(std::shared_ptr<ISincService> s) : s_(std::move(s)) {}
    QString endPoint() const override { return s_->endPoint(); }
    QString getNomeEntidade() const override { return s_->getNomeEntidade(); }
    QString getDescricaoEntidade() const override { return s_->getDescricaoEntidade(); }
    void sincToCloud(const SincronizacaoDto& fila) override
    {
        // An exception from the real service passes straight through, so a failed send is neither
        // counted nor followed by the hook.
        s_->sincToCloud(fila);
        ++enviados;
        if (depoisDeEnviar) depoisDeEnviar();
    }
    void sincFromCloud(const SincronizacaoContract& m, const NaTransacaoDaMudanca& junto) override
    {
        s_->sincFromCloud(m, junto);
        ++aplicados;
        if (depoisDeAplicar) depoisDeAplicar();
    }
    qint64 getCountData() override { return s_->getCountData(); }
    void limparTabela() override { s_->limparTabela(); }

    // Both hooks run inside the engine's call, after the real work and before the engine goes on
    // with the row; an empty one is skipped.
    std::function<void()> depoisDeEnviar, depoisDeAplicar;
    int enviados = 0, aplicados = 0;

private:
    std::shared_ptr<ISincService> s_;
};

class SincMotorBaseTest : public SincBaseTest {
protected:
    void SetUp() override
    {
        test_support::WorkDirTest::SetUp();
        prepararBanco();
        iniciar(redeLocal());
        // Comes last because the engine takes over the queue, stores and services as they are now.
        // The calls to redeLocal() and servicos() reach a subclass's version, since set-up runs
        // after construction.
        montarMotor();
    }
    void TearDown() override
    {
        // The engine is destroyed while the database it works on is still open.
        motor.reset();
        SQFLiteHelper::closeDb();
        CreationBatch::restoreDefaults();
        SincBaseTest::TearDown();
    }
    virtual bool redeLocal() const { return false; }

    void prepararBanco()
    {
        SQFLiteHelper::closeDb();
        CreationBatch::restoreDefaults();
        CreationBatch::setCityRowsSource({});
        db = SQFLiteHelper::getDb();
        // The shop rows carry fillers in reference columns, which the foreign keys would refuse;
        // they are switched on again for the test itself.
        db->execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
        prepararLoja(*db, {kEste, kOutro});
        db->execute(QStringLiteral("PRAGMA foreign_keys = ON"));
        // Activated only after the shop rows are written, so the queue starts empty.
        db->execute(QStringLiteral("UPDATE base_centralizada SET ativada = 1, carga_inicial = 1, id_dispositivo = ?"), {kEste});
    }

    virtual std::vector<std::shared_ptr<ISincService>> servicos()
    {
        // The spy takes the place of the sale service, so sends of sales are counted and can be
        // interrupted.
        return {std::make_shared<ContaPagarReceberSincService>(), espiao, std::make_shared<VincularVendaNotaFiscalSincService>()};
    }

    void montarMotor()
    {
        SincronizacaoService::Dependencias d;
        d.baseCentralizada = std::make_shared<BaseCentralizadaRepositoryLocal>();
        d.fila = fila;
        d.sincronizacoes = std::make_shared<SincronizacaoSincService>();
        d.servicos = servicos();
        // The engine gets plain pointers to the two stores; the fixture owns them and must outlive
        // it.
        d.store = &store;
        d.sincInfo = &sincInfo;
        // Reads the member at each call, so a test that changes `agora` moves the engine's clock.
        d.agora = [this] { return agora; };
        // Hands out the same timer each time, which lets `inicios` count the starts over the whole
        // test.
        d.criarTimer = [this] { return timer; };
        motor = std::make_unique<SincronizacaoService>(std::move(d));
    }

    // A sale saved here, queued by its trigger.
    QString venderNoBalcao(int n)
    {
        VendaDto v = vendaBalcao(kEste, n);
        return VendaRepositoryLocal().save(v);
    }
    // Reads the row afresh from the database; the table must hold one, since the result is
    // dereferenced unchecked.
    BaseCentralizadaDto linha() const { return *BaseCentralizadaRepositoryLocal().getFirst(); }
    size_t naFila() const { return fila->getFull().size(); }
    // Requests of a method and path (under /api/v1/).
    size_t pedidos(const std::string& metodo, const std::string& caminho) const
    {
        size_t n = 0;
        // The path must match completely, and requests answered with 401 count as well: a POST
        // repeated after signing in counts as 2.
        for (const auto& r : base->requests())
            if (r.method == metodo && r.path == "/api/v1/" + caminho) ++n;
        return n;
    }
    // Signs in now, so the next request numbers are the test's.
    void entrar() { BaseCentralizadaApi().gerarToken(); }

    std::shared_ptr<Database> db;
    std::shared_ptr<SincronizacaoRepositoryLocal> fila = std::make_shared<SincronizacaoRepositoryLocal>();
    std::shared_ptr<VendaSincService> vendas = std::make_shared<VendaSincService>();
    // Built from `vendas`, so it has to be declared after it.
    std::shared_ptr<EspiaoSinc> espiao = std::make_shared<EspiaoSinc>(vendas);
    std::shared_ptr<TimerDoTeste> timer = std::make_shared<TimerDoTeste>();
    BaseCentralizadaStore store;
    SincronizacaoStore sincInfo;
    QDateTime agora = QDateTime(QDate(2024, 3, 5), QTime(15, 0));
    // Declared last, hence destroyed first, before the stores and the clock it refers to.
    std::unique_ptr<SincronizacaoService> motor;
};

}  // namespace sinc_test
