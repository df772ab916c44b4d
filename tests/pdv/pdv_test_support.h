/*
 * Provides a database fixture, scripted fakes and coroutine helpers for tests of the sale screen.
 * SetUp builds the product, register and settings services on local repositories; a test then
 * fills the catalogue, opens the register if it needs one, and calls carregar(), which creates the
 * controller when there is none and loads it. The fixture and the controller share the same fakes,
 * so a change made by the test is seen at the controller's next call. Prompts take their answers
 * from queues and timers wait for an explicit call, so neither a user nor the clock is involved. A
 * test that starts the whole application can use just the catalogue and the register.
 */
#pragma once

// The sale screen over a real database: a small catalogue with the cases that matter (accents,
// shared barcodes, scale codes, a multi-flavour product, a product without price, a weighed one,
// a mandatory add-on group), an open or closed register, and fakes of what the screen asks.
#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include <gtest/gtest.h>

#include "component_test.h"
#include "db_test.h"
#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/app_config/app_config_repository_local.h"
#include "modules/app_config/app_config_service.h"
#include "modules/pdv/pdv_controller.h"
#include "modules/pdv/services/pdv_produto_service.h"
#include "modules/pdv/submodules/fechamento_caixa/fechamento_caixa_service.h"
#include "modules/produto/repositories/produto_repository_local.h"
#include "shared/exceptions/shared_exceptions.h"
#include "shared/repositories/base_centralizada_context.h"
#include "shared/sqflite/db_time.h"
#include "shared/sqflite/sqlite_database.h"

namespace pdv_test {

// Gives back whatever `empresa` holds at the moment of the call: a test can change the company, or
// reset the optional to have none.
class EmpresaFake : public IDadosEmpresaService {
public:
    std::optional<DadosEmpresaDto> empresa;
    EmpresaFake()
    {
        DadosEmpresaDto d;
        d.nome = QStringLiteral("Padaria Teste");
        EnderecoDto e;
        CidadeDto c;
        c.descricao = QStringLiteral("Florianópolis");
        c.siglaEstado = QStringLiteral("SC");
        e.cidade = c;
        d.endereco = e;
        empresa = d;
    }
    std::optional<DadosEmpresaDto> getFirst() override { return empresa; }
};

// The two flags are read at each call, so a test can flip them while a controller is already
// running.
class AmbienteFake : public IPdvAmbiente {
public:
    bool podeCancelar = true;
    bool atendente = false;
    QString idDispositivo() override { return BaseCentralizadaContext::idDispositivo(); }
    bool operadorAtendente() override { return atendente; }
    // Being a coroutine, it does not throw at the call: the exception is kept in the task and
    // comes out where the task is awaited. The co_return is also what makes the body a coroutine.
    QCoro::Task<void> verificaOperadorPodeCancelar() override
    {
        if (!podeCancelar) throw OperadorNaoPodeCancelarException();
        co_return;
    }
};

class BalancaEtiquetadoraFake : public IConfigBalancaEtiquetadoraService {
public:
    // Empty unless a test fills it, so by default there are no label scale settings.
    std::optional<ConfigBalancaEtiquetadoraDto> config;
    std::optional<ConfigBalancaEtiquetadoraDto> getFirst() override { return config; }
    // The sale screen reads the settings only.
    ConfigBalancaEtiquetadoraDto saveOrUpdate(ConfigBalancaEtiquetadoraDto c) override { return c; }
    std::vector<ProdutoDto> getProdutosBalancaEtiquetadora() override { return {}; }
    QString exportarProdutos(const std::vector<ProdutoDto>&, EnumModeloBalancaEtiquetadora, std::optional<int>) override { return {}; }
    void salvarProdutosBalancaEtiquetadora(const std::vector<ProdutoDto>&) override {}
};

// Timers that fire only when the test says so.
class RelogioManual {
public:
    // Shared by the waiting list and the handle given to the caller: a cancel through the handle
    // is seen by disparar(), and the callback lives on if the handle is destroyed.
    struct Pendente {
        std::function<void()> fn;
        bool ativo = true;
    };
    // The handle only points at the shared entry. Destroying it cancels nothing; that takes a call
    // to cancel().
    class Timer : public IPdvTimer {
    public:
        explicit Timer(std::shared_ptr<Pendente> p) : p_(std::move(p)) {}
        void cancel() override { p_->ativo = false; }
        bool isActive() const override { return p_->ativo; }

    private:
        std::shared_ptr<Pendente> p_;
    };
    // The interval is ignored, as time plays no part here. The factory captures this clock, so the
    // clock must outlive whoever holds the factory.
    PdvTimerFactory fabrica()
    {
        return [this](int, std::function<void()> fn) {
            auto p = std::make_shared<Pendente>(Pendente{std::move(fn)});
            pendentes.push_back(p);
            return std::make_unique<Timer>(p);
        };
    }
    // Runs every timer still pending; returns how many fired.
    int disparar()
    {
        int n = 0;
        // The list is moved out before anything runs. A callback may start another timer, which
        // appends to `pendentes`; growing the vector during the loop would invalidate its
        // iterators. Such new timers wait for the next call.
        auto lista = std::move(pendentes);
        pendentes.clear();
        // The flag is read when each entry's turn comes, so a callback that cancels a later timer
        // stops it within this same pass.
        for (auto& p : lista)
            if (p->ativo) {
                // Cleared before the call, so a callback that asks its own timer finds it no
                // longer active.
                p->ativo = false;
                p->fn();
                ++n;
            }
        return n;
    }
    // Cancelled entries stay in the list until disparar() empties it, so its size is not the
    // answer: two timers with one cancelled give a size of 2 and a result of 1.
    int ativos() const
    {
        int n = 0;
        for (const auto& p : pendentes) n += p->ativo ? 1 : 0;
        return n;
    }
    std::vector<std::shared_ptr<Pendente>> pendentes;
};

// The screen's prompts, answered from scripts; every call is recorded.
class UiFake : public IPdvUi {
public:
    // One answer is used up per prompt, from the front. An empty optional in the queue and an
    // exhausted queue both come out as no answer.
    std::deque<std::optional<double>> quantidades;
    std::deque<std::optional<double>> confirmacoes;
    std::deque<std::optional<double>> precos;
    // With nothing queued the permission is refused, so a test has to grant it explicitly.
    std::deque<bool> supervisor;
    bool deletar = true;
    std::optional<QString> observacao;
    // Labels in the order of the calls, so a test can check both which prompts appeared and their
    // sequence.
    QStringList chamadas;
    QString ultimaPermissao;

    // The quantity is set on the copy before `validar` runs, so the check sees the changed item.
    // If the check throws, the task fails with that exception, and the answer has already left the
    // queue.
    QCoro::Task<std::optional<double>> informarQuantidade(VendaItemPtr copia, std::function<void(double)> validar) override
    {
        chamadas << QStringLiteral("quantidade");
        std::optional<double> q = proximo(quantidades);
        if (q) {
            copia->setQtd(*q);
            validar(*q);
        }
        co_return q;
    }
    // The number is written in its short form, so 12.0 is recorded as "confirmar 12" and 1.5 as
    // "confirmar 1.5".
    QCoro::Task<std::optional<double>> confirmarQuantidade(int, double quantidade) override
    {
        chamadas << QStringLiteral("confirmar %1").arg(quantidade);
        co_return proximo(confirmacoes);
    }
    // The price goes into the item itself as well as back to the caller; without an answer the
    // item is left as it was.
    QCoro::Task<std::optional<double>> informarPrecoVenda(VendaItemPtr item) override
    {
        chamadas << QStringLiteral("preco");
        std::optional<double> p = proximo(precos);
        if (p) item->setValorUnitario(*p);
        co_return p;
    }
    // Records the call and reports no weight, whatever the scale settings are.
    QCoro::Task<std::optional<double>> lerPesoBalanca(BalancaCheckoutConfigDto, VendaItemPtr) override
    {
        chamadas << QStringLiteral("balanca");
        co_return std::nullopt;
    }
    QCoro::Task<bool> confirmarDeletarItem() override
    {
        chamadas << QStringLiteral("deletar?");
        co_return deletar;
    }
    QCoro::Task<std::optional<QString>> informarObservacao(QString, std::optional<QString>) override
    {
        chamadas << QStringLiteral("observacao");
        co_return observacao;
    }
    // Both texts are kept in one string, joined by " | ", so a single comparison covers the
    // details and the message of the last request.
    QCoro::Task<bool> solicitarPermissaoAdmin(QString detalhes, QString mensagem, EnumTipoAutenticacao) override
    {
        chamadas << QStringLiteral("supervisor");
        ultimaPermissao = detalhes + QStringLiteral(" | ") + mensagem;
        bool autorizado = false;
        if (!supervisor.empty()) {
            autorizado = supervisor.front();
            supervisor.pop_front();
        }
        co_return autorizado;
    }
    // Records the request and leaves the register as it is; a test that needs it open calls the
    // fixture's abrirCaixa().
    QCoro::Task<void> abrirCaixa() override
    {
        chamadas << QStringLiteral("abrirCaixa");
        co_return;
    }
    QCoro::Task<bool> confirmarDescarteSaida() override
    {
        chamadas << QStringLiteral("descartar?");
        co_return true;
    }
    // Neither this nor the two methods below leave a trace in `chamadas`.
    QCoro::Task<void> showError(std::exception_ptr) override { co_return; }
    void desfocarBusca() override {}
    void rolarAteUltimoItem() override {}

private:
    // The front is copied before pop_front() destroys it. The template accepts queues of plain or
    // optional numbers.
    template <typename T>
    static std::optional<double> proximo(std::deque<T>& fila)
    {
        if (fila.empty()) return std::nullopt;
        auto v = fila.front();
        fila.pop_front();
        return v;
    }
};

// The text of a failure, or empty when the call went through.
template <typename Fn>
QString falha(Fn&& fn)
{
    // An AppException gives its own message and another standard exception its what() text.
    // Something not derived from std::exception passes through. An exception with an empty message
    // looks the same as success.
    try {
        fn();
    } catch (const std::exception& e) {
        if (auto* a = dynamic_cast<const AppException*>(&e)) return a->message();
        return QString::fromUtf8(e.what());
    }
    return {};
}

// Runs a task to its end on the event loop; its failure comes back as its text.
template <typename T>
QString rodar(QCoro::Task<T> task)
{
    auto out = startTask(std::move(task));
    // The wait is bounded. If it runs out there is no error to convert and the result is empty, as
    // for a success, so the expectation below is what marks the test as failed.
    waitUntil([&] { return out->done; }, 10000);
    EXPECT_TRUE(out->done);
    if (!out->error) return {};
    // The stored exception can be examined only by throwing it again, which falha() then turns
    // into text.
    return falha([&] { std::rethrow_exception(out->error); });
}

// Base class for tests on the sale screen. Creating the controller is left to the test, so the
// fakes can be set up before it exists.
class PdvFixture : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        auto& d = db();
        (void)d;
        appConfig = std::make_shared<AppConfigService>(std::make_shared<AppConfigRepositoryLocal>(),
                                                       std::make_shared<AppConfigDefaultUfRepositoryLocal>());
        produtos = std::make_shared<PdvProdutoService>(std::make_shared<ProdutoRepositoryLocal>());
        fechamento = FechamentoCaixaService::criar();
        // Group and subgroup for products that name none, taken from rows the database already
        // has. The subgroup is looked up under that same group, so the two belong together.
        grupoPadrao = db().scalar(QStringLiteral("SELECT id_prod_grupo FROM prod_grupo LIMIT 1")).toString();
        subgrupoPadrao = db().scalar(QStringLiteral("SELECT id_prod_subgrupo FROM prod_subgrupo WHERE id_prod_grupo = ?"), {grupoPadrao}).toString();
    }
    void TearDown() override
    {
        // The controller goes before the base class takes the database down.
        controller.reset();
        DbTest::TearDown();
    }

    // Wires a new controller to the fixture's services and fakes and puts it in the member,
    // replacing an earlier one. The checkout scale settings use the real service.
    std::shared_ptr<PdvController> novoController()
    {
        PdvController::Servicos s;
        s.dadosEmpresa = empresa;
        s.produtos = produtos;
        s.fechamentoCaixa = fechamento;
        s.appConfig = appConfig;
        s.ambiente = ambiente;
        s.configBalancaEtiquetadora = balanca;
        s.balancaCheckoutConfig = std::make_shared<BalancaCheckoutConfigService>();
        s.nfeConfig = nfeConfig;
        s.timer = relogio.fabrica();
        controller = std::make_shared<PdvController>(std::move(s));
        controller->setUi(&ui);
        return controller;
    }

    // Uses the device id that AmbienteFake also reports, so the register opened here and the
    // controller's environment refer to the same device.
    void abrirCaixa() { fechamento->abrirCaixa(BaseCentralizadaContext::idDispositivo(), 0, QDateTime::currentDateTime()); }

    // Ids are built from the description: "Bebidas" gives the group "g-Bebidas" and its subgroup
    // "s-Bebidas". Other helpers rely on this pattern, and a description can be used once per
    // database.
    QString grupo(const QString& descricao)
    {
        const QString id = QStringLiteral("g-") + descricao;
        const QString agora = DbTime::nowText();
        db().execute(QStringLiteral("INSERT INTO prod_grupo (id_prod_grupo, data_hora_criado, descricao) VALUES (?, ?, ?)"), {id, agora, descricao});
        db().execute(QStringLiteral("INSERT INTO prod_subgrupo (id_prod_subgrupo, data_hora_criado, descricao, id_prod_grupo) VALUES (?, ?, ?, ?)"),
                     {QStringLiteral("s-") + descricao, agora, descricao, id});
        return id;
    }

    // Defaults let a test name just the fields its case depends on. Designated initializers must
    // follow the order of these members, so moving one affects the callers.
    struct Novo {
        QString descricao = {};
        double preco = 5;
        QStringList codigos = {};
        QString unidade = QStringLiteral("UN");
        std::optional<int> balanca = std::nullopt;
        QString grupo = {};
        double estoque = 10;
    };
    // Saves a product through its repository and gives its id.
    QString produto(const Novo& n)
    {
        ProdutoDto p = ProdutoDto::novo();
        p.descricao = n.descricao;
        // The unit must already exist under this description, because front() on an empty result
        // is undefined. Its number of decimal places is copied from the row as well.
        const auto rows = db().query(QStringLiteral("SELECT id_prod_unidade, numero_casas_decimais FROM prod_unidade WHERE descricao = ?"), {n.unidade});
        p.prodUnidade->base.id = rows.front().text(u"id_prod_unidade");
        p.prodUnidade->descricao = n.unidade;
        p.prodUnidade->numeroCasasDecimais = static_cast<int>(rows.front().integer(u"numero_casas_decimais"));
        const QString g = n.grupo.isEmpty() ? grupoPadrao : n.grupo;
        p.prodGrupo->base.id = g;
        // Swaps the two-character prefix: "g-Pães" becomes "s-Pães". A group passed in must
        // therefore come from grupo().
        p.prodSubgrupo->base.id = n.grupo.isEmpty() ? subgrupoPadrao : QStringLiteral("s-") + n.grupo.mid(2);
        p.origemMercadoria = OrigemMercadoriaDto::getByCodigo(0);
        p.precoVenda = n.preco;
        for (const QString& c : n.codigos) p.codigosBarras.append(ProdCodBarrasDto(c));
        if (n.balanca) {
            p.codigoProdutoBalancaEtiquetadora = n.balanca;
            p.codigoProdutoBalancaEtiquetadoraHabilitado = true;
        }
        ProdutoRepositoryLocal repo;
        const QString id = repo.save(p);
        // The stock is written straight to the row, which exists only once the save has returned
        // its id.
        db().execute(QStringLiteral("UPDATE produto SET qtd_estoque = ? WHERE id_produto = ?"), {n.estoque, id});
        return id;
    }

    // The fixture catalogue.
    void catalogo()
    {
        // The groups come first because the products refer to their ids. With its fixed ids and
        // barcodes, the catalogue can be created once per database.
        bebidas = grupo(QStringLiteral("Bebidas"));
        paes = grupo(QStringLiteral("Pães"));
        paoDeQueijo = produto({.descricao = QStringLiteral("Pão de Queijo"), .preco = 4.5, .codigos = {QStringLiteral("7891000100103")}, .grupo = paes});
        queijoComPao = produto({.descricao = QStringLiteral("Queijo com pão"), .preco = 6, .grupo = paes});
        cafe = produto({.descricao = QStringLiteral("Café Expresso"), .preco = 3, .codigos = {QStringLiteral("7890000000017")}, .grupo = bebidas});
        suco1 = produto({.descricao = QStringLiteral("Suco de Laranja"), .preco = 7, .codigos = {QStringLiteral("7890000000024")}, .grupo = bebidas});
        suco2 = produto({.descricao = QStringLiteral("Suco de Uva"), .preco = 7, .grupo = bebidas});
        // The local check refuses a code of another product; two terminals of a centralised
        // base can still bring one in, and the counter must cope.
        db().execute(QStringLiteral("UPDATE base_centralizada SET ativada = 1"));
        // Code 7890000000024 already belongs to suco1; this row gives it to suco2 too, so one scan
        // matches two products.
        db().execute(QStringLiteral("INSERT INTO prod_cod_barras (id_prod_cod_barras, data_hora_criado, codigo_barra, id_produto) "
                                    "VALUES ('cb-uva', ?, '7890000000024', ?)"),
                     {DbTime::nowText(), suco2});
        // Switched off again at once, so the products saved below go through the ordinary check.
        db().execute(QStringLiteral("UPDATE base_centralizada SET ativada = 0"));
        sacola = produto({.descricao = QStringLiteral("Sacola avulsa"), .preco = 0, .codigos = {QStringLiteral("111")}});
        // Sold by weight at 40 per KG, with 456 as its code on scale labels. The next product is
        // its counterpart without a price, under 457.
        queijoKg = produto({.descricao = QStringLiteral("Queijo Minas"), .preco = 40, .unidade = QStringLiteral("KG"), .balanca = 456});
        presunto = produto({.descricao = QStringLiteral("Presunto fatiado"), .preco = 0, .unidade = QStringLiteral("KG"), .balanca = 457});
        semEstoque = produto({.descricao = QStringLiteral("Bolo de fubá"), .preco = 20, .codigos = {QStringLiteral("222")}, .estoque = 0});
        pizza = produto({.descricao = QStringLiteral("Pizza meio a meio"), .preco = 0});
        // Novo has no fields for the composition, so these columns are set on the saved row.
        db().execute(QStringLiteral("UPDATE produto SET tipo_produto_composicao = 2, forma_calculo_multissabor = 1 WHERE id_produto = ?"), {pizza});
    }

    // A mandatory add-on group on the subgroup of `grupoId` (made by `grupo`).
    void complementoObrigatorio(const QString& grupoId)
    {
        // Minimum and maximum are both 1, so exactly one choice is due, and the group offers a
        // single free item. It hangs on the subgroup, so it applies to the products there and not
        // to one product. The ids are fixed: one such group per database.
        const QString agora = DbTime::nowText();
        db().execute(QStringLiteral("INSERT INTO prod_complemento (id_prod_complemento, data_hora_criado, nome, limite_minimo, limite_maximo, "
                                    "id_prod_subgrupo) VALUES ('c1', ?, 'Molho', 1, 1, ?)"),
                     {agora, QStringLiteral("s-") + grupoId.mid(2)});
        db().execute(QStringLiteral("INSERT INTO prod_complemento_item (id_prod_complemento_item, data_hora_criado, descricao, preco, "
                                    "id_prod_complemento) VALUES ('ci1', ?, 'Tomate', 0, 'c1')"),
                     {agora});
    }

    // Loads a counter sale and the catalogue.
    void carregar()
    {
        // A controller the test has already made is kept, along with what was set on it. In the
        // checks below, a failed task shows its message as the difference from the empty text.
        if (!controller) novoController();
        ASSERT_EQ(rodar(controller->load(EnumTipoVenda::negociacao, std::nullopt, nullptr, nullptr)), QString());
        ASSERT_EQ(rodar(controller->filtrarProdutos()), QString());
    }

    QStringList descricoesFiltradas() const
    {
        // A product without a description gives an empty entry, so the list keeps the length and
        // order of the filtered one.
        QStringList l;
        for (const auto& p : controller->produtosFiltrados.items()) l << p->descricao.value_or(QString());
        return l;
    }
    std::vector<VendaItemPtr> itens() const { return controller->venda.peek()->listaItens(); }

    std::shared_ptr<EmpresaFake> empresa = std::make_shared<EmpresaFake>();
    std::shared_ptr<AmbienteFake> ambiente = std::make_shared<AmbienteFake>();
    std::shared_ptr<BalancaEtiquetadoraFake> balanca = std::make_shared<BalancaEtiquetadoraFake>();
    std::shared_ptr<INfeConfigService> nfeConfig;  // none: the sale has no NF-e settings
    std::shared_ptr<AppConfigService> appConfig;
    std::shared_ptr<PdvProdutoService> produtos;
    std::shared_ptr<FechamentoCaixaService> fechamento;
    // This clock and `ui` are declared before `controller`, which holds a factory capturing the
    // one and a pointer to the other. Members are destroyed in reverse order, so both outlive it.
    RelogioManual relogio;
    UiFake ui;
    std::shared_ptr<PdvController> controller;
    QString grupoPadrao, subgrupoPadrao;
    QString bebidas, paes;
    QString paoDeQueijo, queijoComPao, cafe, suco1, suco2, sacola, queijoKg, presunto, semEstoque, pizza;
};

}  // namespace pdv_test
