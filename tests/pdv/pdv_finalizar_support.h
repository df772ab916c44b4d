/*
 * Gives sale-finishing tests a fixture in which the controller runs against the real sale service
 * and database while its outside collaborators are scripted. A test sets fields on the fakes, adds
 * products and payments through the fixture, runs the finishing task to its end, and then reads
 * the result, the call logs, the counters and the stored rows. SetUp must build the controller
 * before handing it the services and the dialog fake. Service pointers are copied at that moment,
 * so replacing a fake needs a rewiring call, while the operator, environment flag, consumption
 * limit and clock are read from the fixture whenever their callbacks run.
 */
#pragma once

// Paying and finishing over the real sale service and database: the screen's dialogs answered
// from scripts, and fakes for the fiscal emitter, the receipts, the charging apps and the drawer.
#include <deque>

#include "modules/cliente/services/cliente_service.h"
#include "modules/conta_pagar_receber/services/conta_pagar_receber_service.h"
#include "modules/pdv/components/cpf_cnpj_dialogs.h"
#include "modules/pdv/components/step_nota_fiscal.h"
#include "modules/pdv/pdv_finalizacao.h"
#include "modules/pdv/submodules/venda/repositories/venda_repository_local.h"
#include "modules/pdv/submodules/venda/services/venda_service.h"
#include "modules/pdv/submodules/venda/stores/venda_cliente_store.h"
#include "modules/pdv/submodules/venda/stores/venda_forma_pagamento_store.h"
#include "modules/pdv/submodules/venda/submodules/transacao/stores/venda_forma_pagamento_transacao_store.h"
#include "pdv_test_support.h"
#include "shared/components/dialogs/stepper_loading/step_store.h"
#include "shared/exceptions/shared_exceptions.h"
#include "imprilo/src/exceptions/printer_exception.h"
#include "shared/utils/perform_action.h"

namespace pdv_fin_test {

using namespace pdv_test;

// The dialogs, answered from scripts; every call is written to `chamadas`.
class FinUiFake : public IPdvFinalizacaoUi {
public:
    // Entries follow call order and hold either a fixed text, a prefix plus detail such as "pagina
    // " and the page name, or the dialog's own title or message. Tests that compare the log depend
    // on these exact words.
    QStringList chamadas;
    std::function<void(const QString&)> naPagina;
    std::optional<OperadorDto> atendente;
    // One answer is used up per confirmar call, and once the list is empty the answer is yes. With
    // {false}, the first question is refused and the second accepted. The single-value answers
    // below are not used up and serve repeated calls.
    std::deque<bool> confirmacoes;
    bool troco = true;
    std::optional<DocumentoClienteResponse> documentoCliente;
    std::optional<bool> cpfCnpjNota = true;
    bool buscarCadastrar = true;
    std::optional<ClienteDto> clienteBuscado;
    // Failed steps: retried once per entry, else the dialog is closed; a fiscal step is skipped
    // when `pularNota`.
    std::deque<bool> tentarNovamente;
    // Looked at only after the retry script has declined, so a true entry in tentarNovamente still
    // retries the fiscal step first. A skipped step keeps its error status.
    bool pularNota = false;
    // Run on a failed note before the retry is decided (a mending option of its menu).
    std::function<QCoro::Task<void>(StepNotaFiscal&)> mendarNota;
    // One list of step labels per stepper run, including runs started through stepperCobranca.
    std::vector<QStringList> passos;
    // Holds one text per failed attempt, not per step: a step that fails, is retried and fails
    // again adds two.
    QStringList erros;

    QCoro::Task<void> abrirPagina(QString nome) override
    {
        chamadas << QStringLiteral("pagina ") + nome;
        // Runs after the page is logged and before the awaiting caller resumes, so a test can act
        // as the user on that page while the flow is held there.
        if (naPagina) naPagina(nome);
        co_return;
    }
    QCoro::Task<std::optional<OperadorDto>> selecionarAtendente() override
    {
        chamadas << QStringLiteral("atendente?");
        // A copy: GCC 12 moves from a member named in co_return.
        std::optional<OperadorDto> r = atendente;
        co_return r;
    }
    QCoro::Task<bool> confirmar(QString titulo, QString mensagem, QString, QString) override
    {
        chamadas << titulo;
        ultimaMensagem = mensagem;
        bool r = true;
        if (!confirmacoes.empty()) {
            // The value is copied out before the pop, because front() gives a reference into the
            // deque.
            r = confirmacoes.front();
            confirmacoes.pop_front();
        }
        co_return r;
    }
    QCoro::Task<bool> confirmarTroco(QString mensagem) override
    {
        chamadas << QStringLiteral("Confirmar troco");
        ultimaMensagem = mensagem;
        co_return troco;
    }
    QCoro::Task<std::optional<DocumentoClienteResponse>> informarCpfCnpjCliente() override
    {
        chamadas << QStringLiteral("Cliente sem CPF/CNPJ");
        // A copy: GCC 12 moves from a member named in co_return.
        std::optional<DocumentoClienteResponse> r = documentoCliente;
        co_return r;
    }
    QCoro::Task<std::optional<bool>> informarCpfCnpjNota(bool) override
    {
        chamadas << QStringLiteral("CPF/CNPJ na nota");
        // A copy: GCC 12 moves from a member named in co_return.
        std::optional<bool> r = cpfCnpjNota;
        co_return r;
    }
    QCoro::Task<bool> confirmarHomologacao(EnumModelo) override
    {
        chamadas << QStringLiteral("homologacao");
        co_return true;
    }
    QCoro::Task<bool> confirmarProducao(EnumModelo) override
    {
        chamadas << QStringLiteral("producao");
        co_return true;
    }
    QCoro::Task<bool> clienteBuscarCadastrar(std::shared_ptr<VendaClienteStore>) override
    {
        chamadas << QStringLiteral("Cliente não cadastrado");
        co_return buscarCadastrar;
    }
    QCoro::Task<std::optional<ClienteDto>> buscarCliente() override
    {
        chamadas << QStringLiteral("buscar cliente");
        // A copy: GCC 12 moves from a member named in co_return.
        std::optional<ClienteDto> r = clienteBuscado;
        co_return r;
    }
    QCoro::Task<std::shared_ptr<VendaClienteStore>> clienteDelivery(std::shared_ptr<VendaClienteStore>, bool endereco) override
    {
        chamadas << (endereco ? QStringLiteral("cliente delivery endereco") : QStringLiteral("cliente delivery"));
        // The answer is always a null store; the endereco flag changes only the logged text.
        co_return std::shared_ptr<VendaClienteStore>();
    }
    QCoro::Task<void> emProgresso(QString mensagem, std::function<QCoro::Task<void>()> operacao) override
    {
        chamadas << mensagem;
        // A failure inside the operation is not caught here and reaches whoever awaits the dialog.
        co_await operacao();
    }
    // Runs the steps in order, with one inner loop pass per attempt. A failure uses up one entry
    // of tentarNovamente: true repeats the step, while false or an empty list ends the whole run
    // unless the fiscal step may be skipped. With {true, false}, a step failing twice is retried
    // once and then closes the dialog, so later steps never start.
    QCoro::Task<void> stepper(std::vector<std::shared_ptr<StepStore>> steps) override
    {
        QStringList labels;
        for (const auto& s : steps) labels << s->label;
        passos.push_back(labels);
        chamadas << QStringLiteral("stepper");
        for (const auto& s : steps) {
            // Declared per step, so each step's first attempt gets false and its repeats get true,
            // whatever happened to the steps before it.
            bool tentar = false;
            while (true) {
                s->setStatus(EnumStepStatus::loading);
                // The failure is carried out of the handler in this variable because C++ forbids
                // co_await inside a catch block, and mendarNota has to be awaited. Within the loop
                // this name also hides the falha helper that showError uses.
                std::exception_ptr falha;
                try {
                    co_await s->action(*s, tentar);
                } catch (...) {
                    falha = std::current_exception();
                }
                if (!falha) {
                    s->setStatus(EnumStepStatus::success);
                    break;
                }
                s->exception = falha;
                s->setStatus(EnumStepStatus::error);
                erros << s->rawMessageError();
                // By now the step already holds its exception and error status, so the mending
                // callback sees it as failed. It runs on each failed fiscal attempt, even when no
                // retry follows.
                if (auto* nota = dynamic_cast<StepNotaFiscal*>(s.get()); nota && mendarNota) co_await mendarNota(*nota);
                if (!tentarNovamente.empty() && tentarNovamente.front()) {
                    tentarNovamente.pop_front();
                    tentar = true;
                    continue;
                }
                // A false entry is used up too; left in place, it would also answer for the next
                // failing step.
                if (!tentarNovamente.empty()) tentarNovamente.pop_front();
                // Leaves only the inner loop, so the run goes on with the next step.
                if (pularNota && dynamic_cast<StepNotaFiscal*>(s.get())) break;
                co_return;
            }
        }
    }
    QCoro::Task<bool> stepperCobranca(std::vector<std::shared_ptr<StepStore>> steps, std::function<void()>) override
    {
        // The result is read from the step statuses because stepper returns nothing: a run closed
        // early or a skipped fiscal step gives false, and an empty list gives true. The second
        // callback is never called.
        co_await stepper(steps);
        for (const auto& s : steps)
            if (!s->statusSuccess()) co_return false;
        co_return true;
    }
    QCoro::Task<void> showError(std::exception_ptr erro) override
    {
        // Rethrown inside the helper so that the logged text comes from the exception itself.
        const QString texto = falha([&] { std::rethrow_exception(erro); });
        chamadas << QStringLiteral("erro: ") + texto;
        co_return;
    }
    void voltarAosAtendimentos() override { chamadas << QStringLiteral("atendimentos"); }
    std::optional<int> escolhaMenu;
    QCoro::Task<std::optional<int>> menu(std::vector<PdvOpcaoMenu> opcoes, QPoint) override
    {
        QStringList l;
        for (const auto& o : opcoes) l << o.texto + (o.vermelho ? QStringLiteral(" (vermelho)") : QString());
        chamadas << QStringLiteral("menu ") + l.join(QStringLiteral(", "));
        std::optional<int> r = escolhaMenu;
        co_return r;
    }

    QString ultimaMensagem;
};

// Emission that succeeds or fails according to `modo`. Attempts are counted before any failure, so
// the returned number includes refused ones: one rejection followed by a success yields "nf-2".
class EmissorFake : public IPdvEmissorNota {
public:
    // `semCliente`: an NF-e refused while the sale has no customer.
    enum class Modo { sucesso, rejeicao, transmissao, semCliente };
    Modo modo = Modo::sucesso;
    int chamadas = 0;
    // Set once the missing-customer check has passed, so it is also filled when a rejection or
    // transmission failure follows.
    std::optional<VendaClienteDto> clienteEmitido;
    QCoro::Task<QString> emitir(std::shared_ptr<VendaDto> venda, EnumModelo, bool, bool offline) override
    {
        ++chamadas;
        if (modo == Modo::semCliente && !venda->cliente)
            throw ClienteVendaNotaFiscalException(venda, QStringLiteral("NF-e sem a identificação do destinatário."), true, true);
        clienteEmitido = venda->cliente;
        // Rejection and transmission failures apply only online, so an offline attempt under the
        // same mode succeeds. The missing-customer check above ignores `offline`.
        if (!offline && modo == Modo::rejeicao) throw ExcRejeicao(QStringLiteral("Rejeição: duplicidade de NF-e"), QStringLiteral("204"));
        if (!offline && modo == Modo::transmissao)
            throw ExcEmissaoNotaFiscal(std::make_exception_ptr(AppException(QStringLiteral("Falha de comunicação com a Sefaz."))));
        co_return QStringLiteral("nf-%1").arg(chamadas);
    }
};

// Stands in for automatic printing. `previsto` only answers whether printing is expected and does
// not hold back a print that is asked for.
class ComprovantesFake : public IPdvComprovantes {
public:
    bool previsto = false;
    bool falhar = false;
    int impressoes = 0;
    std::function<QCoro::Task<void>()> imprimir;
    bool temImpressoesAutomaticas(EnumModelo, bool, const VendaDto&) override { return previsto; }
    QCoro::Task<void> impressoesAutomaticas(std::optional<QString>, std::vector<ContaPagarReceberDto>, VendaDto, VendaDto) override
    {
        ++impressoes;
        // Awaited before the failure is decided, so a test can keep a print pending or change
        // `falhar` while it waits. The count above already includes this print.
        if (imprimir) co_await imprimir();
        if (falhar) throw PrinterException(QStringLiteral("Não foi possível conectar com a impressora."));
    }
};

// Charging that always succeeds by attaching a new transaction to the payment, replacing one
// already there. The sale callback is never called.
class CobrancaFake : public IPdvCobrancaPos {
public:
    bool vinculados = true;
    int cobrancas = 0;
    QCoro::Task<void> cobrar(std::shared_ptr<VendaFormaPagamentoStore> p, int, int, std::function<VendaDto()>) override
    {
        ++cobrancas;
        auto t = std::make_shared<VendaFormaPagamentoTransacaoStore>();
        t->modeloPos = posquin::EnumModeloPOS::stone;
        t->codigoAutorizacao = QStringLiteral("A1");
        t->idVendaFormaPagamento = p->base->id.value_or(QString());
        p->transacao = t;
        co_return;
    }
    bool temAplicativosVinculados() override { return vinculados; }
};

// Counts how often the drawer is asked to open.
class GavetaFake : public IPdvGaveta {
public:
    int aberturas = 0;
    void abrir() override { ++aberturas; }
};

// The real sale service, failing the next saves while told to.
class VendaServiceFalhando : public IVendaService {
public:
    explicit VendaServiceFalhando(std::shared_ptr<IVendaService> real) : real_(std::move(real)) {}
    // Number of saveOrUpdate calls still to fail. With 2, two calls throw before reaching the real
    // service and the third goes through, leaving gravacoes at 1.
    int falhas = 0;
    int gravacoes = 0;
    VendaDto saveOrUpdate(const VendaDto& venda, const std::vector<VendaDto>& finalizadas) override
    {
        if (falhas > 0) {
            --falhas;
            throw AppException(QStringLiteral("Disco cheio."));
        }
        // Counted before the real save runs, so a call that the real service itself refuses is
        // included.
        ++gravacoes;
        return real_->saveOrUpdate(venda, finalizadas);
    }
    // Goes straight to the real service: it neither uses up `falhas` nor adds to `gravacoes`.
    VendaDto saveOrUpdateComTransacao(const VendaDto& venda, const std::function<void(Transaction&)>& naTransacao) override
    {
        return real_->saveOrUpdateComTransacao(venda, naTransacao);
    }
    std::optional<VendaDto> getByIdIFood(const QString& id) override { return real_->getByIdIFood(id); }
    void validarVenda(const VendaDto& v) override { real_->validarVenda(v); }
    void cancelar(const VendaDto& v) override { real_->cancelar(v); }
    void deleteVenda(const VendaDto& v) override { real_->deleteVenda(v); }
    void updateStatusPedidoDelivery(VendaDto& v) override { real_->updateStatusPedidoDelivery(v); }
    void atualizarVendaOrdemPagamento(VendaDto& v, const VendaOrdemPagamentoDto& o) override { real_->atualizarVendaOrdemPagamento(v, o); }
    void cancelarPedidoCatalogoOnline(const VendaDto& v) override { real_->cancelarPedidoCatalogoOnline(v); }
    std::optional<VendaDto> getById(const QString& id, bool d) override { return real_->getById(id, d); }
    std::vector<VendaDto> getVendasById(const QStringList& ids) override { return real_->getVendasById(ids); }
    std::vector<VendaSimpleDto> getVendasSimple(const VendaSimpleFiltro& f) override { return real_->getVendasSimple(f); }

private:
    std::shared_ptr<IVendaService> real_;
};

class FinalizarFixture : public PdvFixture {
protected:
    // The order matters: the operators are inserted before the catalogue, cash register and
    // controller are prepared, and the controller must exist before it is given services and
    // dialogs.
    void SetUp() override
    {
        PdvFixture::SetUp();
        // The callback reads the member on each call, so assigning relogioAcao moves the clock
        // without installing it again.
        PerformAction::setClock([this] { return relogioAcao; });
        relogioAcao = std::chrono::steady_clock::time_point(std::chrono::hours(1));
        VendaService::Dependencias d;
        d.repository = std::make_shared<VendaRepositoryLocal>();
        d.contas = std::make_shared<ContaPagarReceberService>();
        // The failing wrapper is what the controller receives, which lets a test set
        // vendas->falhas in the middle of a flow.
        vendas = std::make_shared<VendaServiceFalhando>(std::make_shared<VendaService>(std::move(d)));
        clientes = std::make_shared<ClienteService>();
        db().execute(QStringLiteral("INSERT INTO operador (id_operador, nome, login, senha, funcao, comissao_percentual) VALUES "
                                    "('op-admin', 'Ana', 'ana', 'x', 0, 0), ('op-caixa', 'Carla', 'carla', 'x', 1, 0), "
                                    "('op-atend', 'Ari', 'ari', 'x', 2, 5)"));
        catalogo();
        abrirCaixa();
        novoController();
        controller->setFinalizacao(servicos());
        // Passed as a plain address, so `fin` must stay alive for as long as the controller uses
        // it.
        controller->setFinalizacaoUi(&fin);
        carregar();
    }
    void TearDown() override
    {
        // The installed clock captures this fixture, so it has to be removed before the fixture is
        // destroyed.
        PerformAction::setClock({});
        PdvFixture::TearDown();
    }

    // Builds a fresh bundle from the fixture's current pointers. The lambdas capture the fixture
    // and read its fields when called, so later changes to those fields show through the same
    // bundle.
    PdvFinalizacaoServicos servicos()
    {
        PdvFinalizacaoServicos f;
        f.vendas = vendas;
        f.clientes = clientes;
        f.emissor = emissor;
        f.comprovantes = comprovantes;
        f.cobranca = cobranca;
        f.gaveta = gaveta;
        f.ambiente.operador = [this] { return logado; };
        // With nobody logged in the answer is true, so tests start with administrator rights until
        // they set `logado`.
        f.ambiente.operadorAdmin = [this] { return !logado || logado->funcao == EnumFuncaoOperador::admin; };
        f.ambiente.modoHomologacao = [this] { return homologacao; };
        f.limiteConsumo = [this] { return limite; };
        f.numeroAtendimento = [] { return PdvConfigLeitura::numeroAtendimento(); };
        f.qtdVendasCliente = [](const QString& id) -> std::optional<int> { return VendaRepositoryLocal().getQtdVendasPorCliente(id); };
        f.agora = [this] { return agora; };
        return f;
    }
    // Needed after assigning emissor, comprovantes, cobranca or another service pointer, since the
    // controller was given the earlier ones.
    void religar() { controller->setFinalizacao(servicos()); }

    // Builds the operator in memory only and writes no row. The login is the lowercased name, so
    // "Ana" gives "ana", matching the rows inserted in SetUp.
    OperadorDto operador(const QString& id, const QString& nome, EnumFuncaoOperador funcao, double comissao = 0)
    {
        OperadorDto o;
        o.base.id = id;
        o.nome = nome;
        o.login = nome.toLower();
        o.funcao = funcao;
        o.comissaoPercentual = comissao;
        return o;
    }

    // Searches the products the controller has loaded and gives nullptr when none matches, so
    // callers need an id from that list.
    ProdutoPtr produtoPorId(const QString& id)
    {
        for (const auto& p : controller->produtos())
            if (p->base.id == id) return p;
        return nullptr;
    }
    void adicionar(const QString& id, int vezes = 1)
    {
        // A failed ASSERT_EQ returns from this helper only, and the macro requires a void
        // function. The test body carries on unless it checks for fatal failures itself.
        for (int i = 0; i < vezes; ++i) ASSERT_EQ(rodar(controller->adicionarProduto(produtoPorId(id))), QString());
    }
    // A payment taken on the payment page (a new one).
    FormaPagamentoPtr pagar(EnumFormaPagamento forma, double valor)
    {
        auto v = controller->venda.peek();
        // Created only when absent, so repeated calls add up on the same sale: pagar of 10 and
        // then of 5 leaves two payments.
        if (!v->pagamento()) v->setPagamento(std::make_shared<VendaPagamentoStore>());
        VendaFormaPagamentoStore::Campos c;
        c.base = std::make_shared<BaseStoreFields>();
        c.idVenda = v->base().id;
        c.formaPagamento = forma;
        c.valor = valor;
        auto p = std::make_shared<VendaFormaPagamentoStore>(c);
        v->pagamento()->adicionarPagamento(p);
        return p;
    }
    // Runs finalizarVenda and gives its result, or the failure that passed it by.
    std::optional<bool> finalizar(bool finalizarVenda = true, QString* erro = nullptr)
    {
        // A thrown failure gives nullopt and, when `erro` is supplied, its text. Otherwise `erro`
        // is left untouched, so it should start out empty.
        auto out = startTask(controller->finalizarVenda(finalizarVenda));
        waitUntil([&] { return out->done; }, 10000);
        if (out->error) {
            if (erro) *erro = falha([&] { std::rethrow_exception(out->error); });
            return std::nullopt;
        }
        return out->value;
    }
    // Counts every row of the table whatever the sale's state, unlike gravacoes, which counts
    // calls.
    int vendasGravadas() { return db().scalar(QStringLiteral("SELECT COUNT(*) FROM venda")).toInt(); }
    // Replaces the controller's whole fiscal configuration, dropping earlier settings. The
    // certificate is merely present, with default contents.
    void habilitarNfce()
    {
        NfeConfigDto n;
        n.nfcHabilitada = true;
        n.certificadoDigital = CertificadoDigitalDto{};
        controller->nfeConfig = n;
    }

    // Stands still until a test assigns it; `agora` likewise keeps the time at which the fixture
    // was built.
    std::chrono::steady_clock::time_point relogioAcao;
    // The finishing clock; the sale rules compare it with the stored creation time.
    QDateTime agora = QDateTime::currentDateTime();
    std::optional<OperadorDto> logado;
    bool homologacao = false;
    PdvLimiteConsumo limite;
    FinUiFake fin;
    std::shared_ptr<VendaServiceFalhando> vendas;
    std::shared_ptr<ClienteService> clientes;
    // This fake and the next two stay null until a test creates them, and the controller sees them
    // only after religar(). The drawer exists from the start.
    std::shared_ptr<EmissorFake> emissor;
    std::shared_ptr<ComprovantesFake> comprovantes;
    std::shared_ptr<CobrancaFake> cobranca;
    std::shared_ptr<GavetaFake> gaveta = std::make_shared<GavetaFake>();
};

}  // namespace pdv_fin_test
