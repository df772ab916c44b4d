// Paying and finishing the open sale: the hand-off to the payment page, the checks before a
// sale is stored, the finishing stepper, the drawer and the last-sale panel; the customer, the
// attendant and the CPF/CNPJ of the note.
#include <cmath>

#include "modules/cliente/services/cliente_service.h"
#include "modules/integracoes/delivery/submodules/taxa/taxa_delivery_module.h"
#include "modules/pdv/components/cpf_cnpj_dialogs.h"
#include "modules/pdv/components/pdv_finalizacao_steps.h"
#include "modules/pdv/pdv_cliente_conversao.h"
#include "modules/pdv/pdv_controller.h"
#include "modules/pdv/submodules/venda/services/venda_service.h"
#include "modules/pdv/submodules/venda/stores/venda_cliente_store.h"
#include "modules/pdv/submodules/venda/stores/venda_delivery_store.h"
#include "modules/pdv/submodules/venda/stores/venda_forma_pagamento_store.h"
#include "modules/pdv/submodules/venda/submodules/atendimento/stores/venda_atendimento_store.h"
#include "shared/classes/background.h"
#include "shared/components/dialogs/stepper_loading/step_store.h"
#include "shared/exceptions/app_exception.h"
#include "shared/exceptions/shared_exceptions.h"
#include "shared/services/logger.h"
#include "shared/utils/perform_action.h"
#include "utilvano/extensions/double_extension.h"
#include "utilvano/extensions/string_extension.h"

namespace {

// Its uses in this file put it in the middle of a sentence, hence the toLower() calls there.
const QString kPdvfNegociacao = QStringLiteral("Negociação");

QDateTime pdvfAgora(const PdvFinalizacaoServicos* f)
{
    // Takes the clock supplied with the services when there is one. A null f is accepted and falls
    // back to the system clock.
    return f && f->agora ? f->agora() : QDateTime::currentDateTime();
}

// Amounts are compared as whole cents, so binary noise cannot decide a limit: 19.99 * 100 gives
// 1998.9999999999998 as a double, and llround makes it 1999.
qint64 pdvfCentavos(double v) { return std::llround(DoubleExtension::toRound(v, 2) * 100); }

// New means not stored yet. This decides whether the drawer opens, whether the payment page's
// changes are undone and which payments receive the device id.
bool pdvfPagamentoNovo(const FormaPagamentoPtr& p) { return !p->base || !p->base->dataHoraCriado.has_value(); }

bool pdvfTemPagamentoNovo(const VendaStore& v)
{
    const auto& pg = v.pagamento();
    if (!pg) return false;
    for (const auto& p : pg->formasPagamentos())
        if (pdvfPagamentoNovo(p)) return true;
    return false;
}

bool pdvfTemItemAtivo(const VendaStore& v) { return !v.itensNaoCancelados().empty(); }

bool pdvfVazio(const std::optional<QString>& t) { return !t || t->trimmed().isEmpty(); }

// The record of a customer typed on the sale, to be registered.
ClienteDto pdvfClienteDeSnapshot(const VendaClienteStore& s, const std::optional<CidadeDto>& cidadeEmpresa)
{
    ClienteDto c;
    c.nome = s.nome.peek();
    c.cpf = s.cpf.peek();
    c.cnpj = s.cnpj.peek();
    c.fone = s.fone.peek();
    c.email = s.email.peek();
    c.inscricaoEstadual = s.inscricaoEstadual.peek();
    ClienteEnderecoDto e;
    // Assigning through the base class fills just the address part; the fields of the customer's
    // address entry are set below.
    if (const auto& end = s.endereco.peek()) static_cast<EnderecoDto&>(e) = end->toDto();
    e.nome = QStringLiteral("Principal");
    e.principal = true;
    // A typed address may lack a registered city, and the company's takes its place. If the
    // company has none either, the city stays empty.
    if (!e.cidade || !e.cidade->base.id) e.cidade = cidadeEmpresa;
    // With neither a typed address nor a company city, the customer is registered without an
    // address. With the city alone, an address holding just that city is added.
    if (s.endereco.peek() || cidadeEmpresa) c.clienteEnderecos.push_back(e);
    return c;
}

// The body of the save step; its own coroutine so that nothing it uses lives in a lambda.
QCoro::Task<void> pdvfSalvar(PdvController* c, std::shared_ptr<IVendaService> vendas, std::shared_ptr<PdvPassosEstado> estado,
                             std::vector<VendaDto> finalizadas)
{
    // The background save works on its own copy of the record, while estado remains with the
    // coroutine.
    const VendaDto registro = estado->registro;
    auto gravando = Background::run([vendas, registro, finalizadas] { return vendas->saveOrUpdate(registro, finalizadas); });
    VendaDto salvo = co_await std::move(gravando);
    // The stored record replaces the one sent, so the note and the printing start from what the
    // service returned.
    estado->registro = salvo;
    estado->contas.clear();
    for (const auto& conta : salvo.contasPagarReceber) estado->contas.push_back(conta);
    // The screen gets a new store built from the stored record. A VendaStorePtr taken before this
    // line still points to the store from before the save, and callers rely on that difference.
    c->venda = VendaStoreFactory::fromDto(salvo);
    // Set last: an exception from the save leaves it false, and finalizarNegociacaoStepper then
    // reports the sale as not finished.
    estado->salvo = true;
}

// A customer chosen or edited from the failed note goes on the stored sale before the retry.
QCoro::Task<void> pdvfTrocarCliente(PdvController* c, std::shared_ptr<IVendaService> vendas, std::shared_ptr<PdvPassosEstado> estado,
                                    std::optional<VendaClienteDto> cliente)
{
    VendaDto registro = estado->registro;
    // Without a customer the record is saved again as it stands.
    if (cliente) registro.cliente = std::move(cliente);
    auto gravando = Background::run([vendas, registro] { return vendas->saveOrUpdate(registro); });
    VendaDto salvo = co_await std::move(gravando);
    // Record, accounts and open sale are renewed together, as in pdvfSalvar; otherwise the retry
    // of the note would still use the previous customer.
    estado->registro = salvo;
    estado->contas.clear();
    for (const auto& conta : salvo.contasPagarReceber) estado->contas.push_back(conta);
    c->venda = VendaStoreFactory::fromDto(salvo);
}

QCoro::Task<void> pdvfEmitir(PdvController* c, std::shared_ptr<IPdvEmissorNota> emissor, std::shared_ptr<PdvPassosEstado> estado,
                             EnumModelo modelo, bool tentarNovamente, bool offline)
{
    // The issuer gets a shared copy to write on. What it leaves there reaches estado and the open
    // sale only through guardar.
    auto registro = std::make_shared<VendaDto>(estado->registro);
    // The record keeps what the issuing left on the sale row, also when it failed: the retry and
    // the offline note start from there.
    auto guardar = [c, estado, registro] {
        estado->registro.idNotaFiscal = registro->idNotaFiscal;
        estado->registro.versao = registro->versao;
        if (registro->atendimento && estado->registro.atendimento) estado->registro.atendimento->versao = registro->atendimento->versao;
        // The open sale needs the note id as well, because pdvfImprimir reads it from there and
        // not from estado.
        if (const VendaStorePtr v = c->venda.peek()) {
            v->idNotaFiscal = registro->idNotaFiscal;
            v->versao = registro->versao;
        }
    };
    QString id;
    try {
        auto emitindo = emissor->emitir(registro, modelo, tentarNovamente, offline);
        id = co_await std::move(emitindo);
    } catch (...) {
        // Keeps what the failed attempt wrote, then lets the exception go on so that the step
        // still counts as failed.
        guardar();
        throw;
    }
    // The id returned by the issuer wins over the one it may have left on the record, so it is set
    // before guardar copies the record back.
    registro->idNotaFiscal = id;
    guardar();
    // Reached only without an exception. While it is false, a sale that asked for a note is marked
    // as pending at the end.
    estado->notaVinculada = true;
}

QCoro::Task<void> pdvfImprimir(PdvController* c, std::shared_ptr<IPdvComprovantes> comprovantes, std::shared_ptr<PdvPassosEstado> estado,
                               VendaDto finalizada)
{
    // Reads the note id at the moment of printing, when the issuing step has already put it on the
    // open sale.
    auto imprimindo =
        comprovantes->impressoesAutomaticas(c->venda.peek()->idNotaFiscal.peek(), estado->contas, estado->registro, std::move(finalizada));
    co_await std::move(imprimindo);
    // Stays false when the printing throws, which later marks the sale as finished with receipts
    // pending.
    estado->impresso = true;
}

QCoro::Task<void> pdvfCobrar(std::shared_ptr<IPdvCobrancaPos> cobranca, FormaPagamentoPtr pagamento, int i, int n, StepStore* step,
                             std::function<VendaDto()> venda)
{
    // Keeps a repeated step from charging twice. cobrarPagamentosPos leaves out payments already
    // active when it builds the steps; this catches one that became active afterwards.
    if (pagamento->transacaoAtiva()) {
        step->setLabelLoading(QStringLiteral("Transação já realizada..."));
        co_return;
    }
    // The sale is passed as a function, so its record can be built when the charge asks for it and
    // not when the steps were made.
    auto cobrando = cobranca->cobrar(pagamento, i, n, std::move(venda));
    co_await std::move(cobrando);
}

}  // namespace

// ---- roles ----

bool PdvPapeis::permitido(AcaoPdv acao, std::optional<EnumFuncaoOperador> funcao)
{
    // Only the attendant role is restricted; an unknown role is allowed everything.
    if (!funcao || *funcao != EnumFuncaoOperador::atendente) return true;
    // An attendant takes orders and saves attendances; money and finishing are the cashier's.
    return acao == AcaoPdv::salvarAtendimento;
}

void PdvPapeis::exigir(AcaoPdv acao, std::optional<EnumFuncaoOperador> funcao)
{
    if (!permitido(acao, funcao)) throw AppException(QStringLiteral("Usuário atendente não tem permissão para esta operação."));
}

// The operator supplied with the finishing services decides the role. The sale screen's
// environment is asked only when that function is not set. When nobody is logged in the role stays
// empty, which permitido accepts.
void PdvController::verificarPapel(AcaoPdv acao) const
{
    std::optional<EnumFuncaoOperador> funcao;
    if (fin_ && fin_->ambiente.operador) {
        if (const auto op = fin_->ambiente.operador()) funcao = op->funcao;
    } else if (s_.ambiente && s_.ambiente->operadorAtendente()) {
        funcao = EnumFuncaoOperador::atendente;
    }
    PdvPapeis::exigir(acao, funcao);
}

QString PdvController::idDispositivoAtual() const { return s_.ambiente->idDispositivo(); }

void PdvController::setFinalizacao(PdvFinalizacaoServicos servicos)
{
    // etapasFinalizacao holds a reference into these services across its awaits, so they must not
    // be replaced while a sale is being finished.
    fin_ = std::make_shared<PdvFinalizacaoServicos>(std::move(servicos));
}

// ---- payment ----

QCoro::Task<void> PdvController::pagamento(bool emitirNFCe, bool irDiretoAoPagamento)
{
    verificarPapel(AcaoPdv::pagamento);
    if (!finUi_) throw AppException(QStringLiteral("Pagamento indisponível nesta tela."));
    if (fin_ && fin_->ambiente.carregarDiasEmContingencia) fin_->ambiente.carregarDiasEmContingencia();
    IPdvFinalizacaoUi* ui = finUi_;
    // A delivery goes to its own page first, and the call returns without waiting for it. With
    // irDiretoAoPagamento the same method goes on to the payment page.
    if (isDelivery() && !irDiretoAoPagamento) {
        detach(ui->abrirPagina(QStringLiteral("pdv_pagamento_delivery")));
        co_return;
    }
    const VendaStorePtr v = venda.peek();
    if (isDelivery() && v->delivery()) v->delivery()->emitirNFCeDelivery = emitirNFCe;
    // Cloned before the default payment below is added, so restoring it also removes that default.
    // A null copy stands for a sale that had no payments.
    const std::shared_ptr<VendaPagamentoStore> copia = v->pagamento() ? v->pagamento()->clone() : nullptr;
    // A sale that is not an attendance opens the page with one cash payment for its total: 50.00
    // to pay gives one payment of 50.00. An attendance goes as it is.
    if (!isAtendimento() && (!v->pagamento() || v->pagamento()->formasPagamentos().empty())) {
        VendaFormaPagamentoStore::Campos c;
        c.base = std::make_shared<BaseStoreFields>();
        c.idVenda = v->base().id;
        c.idDispositivo = s_.ambiente->idDispositivo();
        c.formaPagamento = EnumFormaPagamento::dinheiro;
        c.valor = v->valorTotal();
        v->setPagamento(std::make_shared<VendaPagamentoStore>(std::vector<FormaPagamentoPtr>{std::make_shared<VendaFormaPagamentoStore>(c)}));
    }
    auto vivo = vivo_;
    std::exception_ptr falha;
    try {
        auto abrindo = performAction([ui] { return ui->abrirPagina(QStringLiteral("pdv_pagamento")); });
        co_await std::move(abrindo);
    } catch (...) {
        // Held back until the payments have been restored, which has to happen after a failure of
        // the page too.
        falha = std::current_exception();
    }
    if (!*vivo) co_return;
    // Only the sale that went to the page gets its payments back: after a finish the screen
    // holds a new sale, which must not inherit the old one's payments.
    const VendaStorePtr atual = venda.peek();
    if (atual == v) {
        const auto& pg = atual->pagamento();
        // A missing payment store or one unsaved payment is enough to bring back the whole copy.
        // When the payments are all stored, what the page left on the sale is kept.
        bool novo = !pg;
        if (pg)
            for (const auto& p : pg->getPagamentos())
                if (pdvfPagamentoNovo(p)) novo = true;
        if (novo) atual->setPagamento(copia);
    }
    if (falha) std::rethrow_exception(falha);
}

// ---- finishing ----

QCoro::Task<bool> PdvController::finalizarVenda(bool finalizar)
{
    // The same path serves finishing a sale and saving an attendance, and the attendant role is
    // allowed just the second.
    verificarPapel(finalizar ? AcaoPdv::finalizarVenda : AcaoPdv::salvarAtendimento);
    if (!fin_ || !fin_->vendas || !finUi_) throw AppException(QStringLiteral("Finalização indisponível nesta tela."));
    auto vivo = vivo_;
    auto atendente = adicionarOperadorNosItens();
    co_await std::move(atendente);
    if (!*vivo) co_return false;
    // An open register is not required for a delivery or for an attendance without payments, since
    // no money is taken at this point.
    if (!(isAtendimento() && !venda.peek()->temPagamento()) && !isDelivery()) validarCaixaAberto();

    // Kept for the whole run, because a successful save puts another store in venda. The finish
    // time taken back below belongs to this one.
    const VendaStorePtr v = venda.peek();
    bool ok = false;
    std::exception_ptr falha;
    try {
        auto etapas = etapasFinalizacao(v, finalizar);
        ok = co_await std::move(etapas);
    } catch (...) {
        // C++ does not allow co_await inside a catch block, so the exception is kept and shown
        // after it.
        falha = std::current_exception();
    }
    if (!*vivo) co_return false;
    std::exception_ptr falhaAoMostrar;
    if (falha) {
        try {
            auto mostrando = finUi_->showError(falha);
            co_await std::move(mostrando);
        } catch (...) {
            // A failure while showing the error is held as well, so the finish time is still
            // cleared before it goes on to the caller.
            falhaAoMostrar = std::current_exception();
        }
        ok = false;
    }
    if (ok) {
        if (finalizar && fin_->ambiente.coletaVenda) {
            // The sale is already stored at this point, so a std::exception from the collection is
            // logged and the result stays true.
            try {
                fin_->ambiente.coletaVenda(exibirProdutosEmGrid.peek(), venda.peek()->toDto());
            } catch (const std::exception& e) {
                Logger::saveLogFile(e, Logger::currentStackTrace());
            }
        }
    } else {
        // etapasFinalizacao may have stamped the finish time before a later step was refused or
        // failed. Without this the sale would stay on screen looking finished.
        v->setDataHoraFinalizada(std::nullopt);
    }
    if (falhaAoMostrar) std::rethrow_exception(falhaAoMostrar);
    co_return ok;
}

// Returns false when the operator backs out and throws when a rule stops the sale. The order
// matters: customer and document come before the stamps, the stamps before the validation, the
// validation before the card charges, and the charges before the save. A sale that validarVenda
// rejects is therefore not charged, and the stored record includes what the charges changed.
QCoro::Task<bool> PdvController::etapasFinalizacao(VendaStorePtr v, bool finalizar)
{
    auto vivo = vivo_;
    IPdvFinalizacaoUi* ui = finUi_;
    const PdvFinalizacaoAmbiente& amb = fin_->ambiente;
    // Without the function the operator counts as an administrator, and the limit asks for no more
    // than the confirmation.
    const bool admin = amb.operadorAdmin ? amb.operadorAdmin() : true;

    // Consumption limit of an attendance changed since it was loaded.
    const PdvLimiteConsumo limite = fin_->limiteConsumo ? fin_->limiteConsumo() : PdvLimiteConsumo{};
    const double restante = DoubleExtension::toRound(v->valorRestante(), 2);
    // Asked only for an attendance changed since it was loaded. With a limit of 100.00 and 120.00
    // still to pay, the message says it was exceeded by 20.00; exactly 100.00 passes.
    if (limite.habilitado && pdvfCentavos(restante) > pdvfCentavos(limite.valor) && v->alterada() && v->isAtendimento()) {
        const QString mensagem = QStringLiteral("O limite de consumo excedeu %1 neste atendimento.\n\nLimite: %2\nValor do atendimento: %3")
                                     .arg(DoubleExtension::money(restante - limite.valor), DoubleExtension::money(limite.valor),
                                          DoubleExtension::money(restante));
        auto perguntando = ui->confirmar(QStringLiteral("Limite excedido"), mensagem, QStringLiteral("PERMITIR"), QStringLiteral("VOLTAR"));
        // The await comes first in the condition, so *vivo is read after the dialog has closed.
        // The checks below keep the same order.
        if (!co_await std::move(perguntando) || !*vivo) co_return false;
        // The confirmation is not enough for an ordinary operator: a supervisor must also approve,
        // and without a screen to ask on the answer is no.
        if (!admin) {
            if (!ui_) co_return false;
            const auto& at = v->atendimento();
            // An attendance with neither table nor tab is named by its identifier, others by their
            // title in lower case.
            const QString quem = at && !at->idMesa && !at->idComanda
                                     ? QStringLiteral("do atendimento ") + at->identificador.peek()
                                     : QStringLiteral("da ") + v->tituloVendaDisplay().toLower();
            auto pedindo = ui_->solicitarPermissaoAdmin(QStringLiteral("Permissão concedida para alterar o limite de consumo %1.").arg(quem),
                                                        QStringLiteral("Usuário sem permissão para autorizar o consumo."),
                                                        EnumTipoAutenticacao::limiteConsumo);
            if (!co_await std::move(pedindo) || !*vivo) co_return false;
        }
    }

    // A store-credit sale needs a registered customer.
    if (v->temPagamentoEmCrediario()) {
        if (!v->cliente()) {
            auto escolhendo = selecionarCliente();
            co_await std::move(escolhendo);
            if (!*vivo) co_return false;
        }
        if (!v->cliente())
            throw AppException(QStringLiteral("O cliente deve ser informado para ") + QStringLiteral("Negociações").toLower() +
                               QStringLiteral(" com a forma de pagamento \"Crediário\"."));
        // Kept aside because choosing or registering a customer replaces the snapshot that holds
        // the typed address.
        const std::shared_ptr<EnderecoStore> endereco = v->cliente()->endereco.peek();
        // Without an id the customer was only typed on the sale. The operator either looks for a
        // registered one or has this one registered.
        if (!v->cliente()->id) {
            auto perguntando = ui->clienteBuscarCadastrar(v->cliente());
            const bool buscar = co_await std::move(perguntando);
            if (!*vivo) co_return false;
            if (buscar) {
                auto escolhendo = selecionarCliente();
                co_await std::move(escolhendo);
                if (!*vivo) co_return false;
                // The address typed for this sale goes back on top of the one that came with the
                // chosen customer.
                if (endereco && v->cliente()) v->cliente()->setEndereco(endereco, v->cliente()->idEnderecoSelecionado.peek());
            } else {
                const std::optional<CidadeDto> cidade = dadosEmpresa ? dadosEmpresa->endereco.cidade : std::nullopt;
                const std::shared_ptr<VendaClienteStore> digitado = v->cliente();
                const ClienteDto novo = pdvfClienteDeSnapshot(*digitado, cidade);
                auto salvando = ui->emProgresso(QStringLiteral("Salvando cliente..."), [this, novo, digitado, endereco, v]() -> QCoro::Task<void> {
                    // The inner lambda has no captures and receives what it needs as parameters. A
                    // coroutine copies its parameters into its own frame, while captures stay in
                    // the closure object, which may be gone when the coroutine resumes.
                    return [](PdvController* c, ClienteDto novo, std::shared_ptr<VendaClienteStore> digitado,
                              std::shared_ptr<EnderecoStore> endereco, VendaStorePtr v) -> QCoro::Task<void> {
                        auto gravando = c->salvarCliente(novo);
                        const ClienteDto salvo = co_await std::move(gravando);
                        auto snapshot = VendaClienteStoreFactory::fromClienteDto(salvo, digitado->idEnderecoSelecionado.peek());
                        if (endereco) snapshot->setEndereco(endereco, snapshot->idEnderecoSelecionado.peek());
                        v->setCliente(snapshot);
                    }(this, novo, digitado, endereco, v);
                });
                co_await std::move(salvando);
                if (!*vivo) co_return false;
            }
        }
    }

    // Stamped only when the payments cover the total in cents: 49.99 paid on 50.00 leaves it
    // empty, 50.00 or more sets it. finalizarVenda takes it back when a later step does not
    // succeed.
    if (pdvfCentavos(v->valorPago()) >= pdvfCentavos(v->valorTotal()) && finalizar) v->setDataHoraFinalizada(pdvfAgora(fin_.get()));

    // The limit is in cents: change of 200.00 or more has to be confirmed, 199.99 passes.
    if (v->temTroco() && pdvfCentavos(v->valorTroco()) >= 20000) {
        auto confirmando = showDialogConfirmarTroco();
        if (!co_await std::move(confirmando) || !*vivo) co_return false;
    }

    const bool comNota = pdvfTemItemAtivo(*v) && notaFiscalHabilitada() && finalizar && !isDelivery();
    if (comNota) {
        auto documento = informarCnpjCpfNotaAntesDeFinalizar();
        if (!co_await std::move(documento) || !*vivo) co_return false;
        // Runs after the customer's own document was dealt with, so it concerns a sale with
        // neither customer nor document. The comparison with true stops both on a refusal and on a
        // dialog closed without an answer.
        if (solicitarCpf && !v->cliente() && pdvfVazio(v->cpfCnpjNotaFiscal())) {
            auto informando = ui->informarCpfCnpjNota(true);
            const std::optional<bool> r = co_await std::move(informando);
            if (!*vivo || r != true) co_return false;
        }
        const bool homologacao = amb.modoHomologacao && amb.modoHomologacao();
        if (homologacao) {
            // The model is worked out again from the sale as it stands, because the document given
            // just above can change it.
            auto confirmando = ui->confirmarHomologacao(modeloNota(v->toDto()));
            if (!co_await std::move(confirmando) || !*vivo) co_return false;
        }
        if (amb.deveMostrarDialogProducao && amb.deveMostrarDialogProducao()) {
            auto confirmando = ui->confirmarProducao(modeloNota(v->toDto()));
            if (!co_await std::move(confirmando) || !*vivo) co_return false;
        }
    }

    // Stamps of the device, the operator and the attendance number.
    v->calcularValorFormasPagamentoOperacao();
    // A device code already on the sale is kept, and the current one fills only a missing code.
    // The device id and the operator, in contrast, are overwritten at every attempt.
    const std::optional<int> codigoDispositivo = v->codigoDispositivo() ? v->codigoDispositivo() : (amb.codigoDispositivo ? amb.codigoDispositivo() : std::nullopt);
    if (codigoDispositivo) v->setCodigoDispositivo(*codigoDispositivo);
    const QString idDispositivo = s_.ambiente->idDispositivo();
    v->setIdDispositivo(idDispositivo);
    const std::optional<OperadorDto> operador = amb.operador ? amb.operador() : std::nullopt;
    v->idOperador = operador ? operador->base.id : std::nullopt;
    // A number is drawn only for a sale that was never stored and has none yet, so a second
    // attempt does not use up another.
    if (!v->base().dataHoraCriado && !v->numeroAtendimento() && fin_->numeroAtendimento) {
        const PdvNumeroAtendimento n = fin_->numeroAtendimento();
        if (n.habilitado && n.proximo) v->numeroAtendimento = n.proximo;
    }
    // Payments already stored keep the device they were taken on.
    if (const auto& pg = v->pagamento())
        for (const auto& p : pg->formasPagamentos())
            if (pdvfPagamentoNovo(p)) p->idDispositivo = idDispositivo;

    {
        // Built after the stamps, so the validation sees the sale as it is about to be saved. The
        // lambda takes the record by value and does not read the store from the background.
        const VendaDto registro = v->toDto();
        auto vendas = fin_->vendas;
        auto validando = ui->emProgresso(QStringLiteral("Aguarde..."), [vendas, registro]() -> QCoro::Task<void> {
            return Background::run([vendas, registro] { vendas->validarVenda(registro); });
        });
        co_await std::move(validando);
        if (!*vivo) co_return false;
    }

    const auto& nfe = nfeConfig.peek();
    // The limit is in cents: a sale without customer is stopped above 10,000.00, while exactly
    // 10,000.00 goes on.
    if (nfe && nfe->habilitada() && !v->cliente() && pdvfCentavos(v->valorTotal()) > 1000000) {
        auto perguntando = ui->confirmar(QStringLiteral("Selecionar Cliente"),
                                         QStringLiteral("O valor total da ") + kPdvfNegociacao.toLower() +
                                             QStringLiteral(" ultrapassa o valor permitido pelo Sefaz para emitir NFC-e sem cliente.\n"
                                                            "Por favor, selecione um cliente."),
                                         QStringLiteral("SELECIONAR CLIENTE"), QString());
        if (!co_await std::move(perguntando) || !*vivo) co_return false;
        auto escolhendo = selecionarCliente();
        co_await std::move(escolhendo);
        if (!*vivo) co_return false;
    }

    // Charged before the sale is stored: a cancelled or refused charge ends here and nothing is
    // saved.
    auto cobrando = cobrarPagamentosPos();
    if (!co_await std::move(cobrando) || !*vivo) co_return false;

    // Built again, because the customer choice and the charges since the validation may have
    // changed the sale. The model follows from this record too.
    const VendaDto registro = v->toDto();
    const EnumModelo modelo = modeloNota(registro);
    const QString uf = dadosEmpresa && dadosEmpresa->endereco.cidade ? dadosEmpresa->endereco.cidade->siglaEstado.value_or(QString()) : QString();
    // A note needs something to state: an active item, a service fee or, in RS and on an NFC-e,
    // amounts received. A sale holding just receipts in another state is saved without a note.
    const bool comConteudo = pdvfTemItemAtivo(*v) || v->valorTotalTaxasServico() > 0 ||
                             (v->valorTotalLiquidoRecebimentos() > 0 && uf == QStringLiteral("RS") && modelo == EnumModelo::NFCe);
    const bool emitirNota = notaFiscalHabilitada() && !isDelivery() && finalizar && comConteudo;

    auto finalizando = finalizarNegociacaoStepper(finalizar, modelo, emitirNota, registro);
    if (!co_await std::move(finalizando) || !*vivo) co_return false;

    // venda is by now the store pdvfSalvar built from the stored record, so the last-sale panel
    // receives that one and not v.
    action([&] {
        ultimaVendaStore.setVenda(venda.peek());
        venda.peek()->dataHoraCriado = std::optional<QDateTime>(pdvfAgora(fin_.get()));
    });
    setPageViewItemActive(0);
    // The sale may have changed the stock shown or used as a filter, so the list is filtered
    // again.
    if (exibirEstoque || apenasProdutosComEstoque) {
        auto filtrando = filtrarProdutos(true);
        co_await std::move(filtrando);
    }
    co_return true;
}

QCoro::Task<bool> PdvController::cobrarPagamentosPos()
{
    auto cobranca = fin_->cobranca;
    // With no payment application linked there is nothing to charge, which counts as success. The
    // other early returns of true mean the same.
    if (!cobranca || !cobranca->temAplicativosVinculados()) co_return true;
    const VendaStorePtr v = venda.peek();
    const auto& pg = v->pagamento();
    if (!pg) co_return true;
    const auto& d = v->delivery();
    // A delivery to an address is charged now only when the collection was agreed in advance;
    // otherwise its payments are left uncharged here. Pick-ups and sales without delivery are
    // charged at once.
    const bool cobrarAgora = !d || d->tipoEntrega() != EnumDeliveryTipoEntrega::entregaNoEndereco ||
                             (d->pagamento() && d->pagamento()->momentoCobranca() == EnumDeliveryMomentoCobranca::cobrancaAntecipada);
    if (!cobrarAgora) co_return true;
    const auto lista = pg->formasPagamentos();
    const int n = static_cast<int>(lista.size());
    std::vector<std::shared_ptr<StepStore>> steps;
    for (int i = 0; i < n; ++i) {
        const FormaPagamentoPtr p = lista[static_cast<size_t>(i)];
        // Skipped payments still count in the numbering: when just the third of three goes to the
        // terminal, its step reads 3/3.
        if (!p->compativelComPOS() || p->transacaoAtiva()) continue;
        auto step = std::make_shared<StepStore>(
            QStringLiteral("Pagamento %1/%2 de %3").arg(i + 1).arg(n).arg(DoubleExtension::money(p->valor.peek())), QStringLiteral("Aguarde..."),
            [cobranca, p, i, n, v](StepStore& s, bool) { return pdvfCobrar(cobranca, p, i + 1, n, &s, [v] { return v->toDto(); }); },
            std::nullopt, true);
        steps.push_back(step);
    }
    if (steps.empty()) co_return true;
    auto vivo = vivo_;
    // The second argument lets the dialog cancel a charge. It holds the service itself, so it does
    // not depend on the controller.
    auto mostrando = finUi_->stepperCobranca(steps, [cobranca] { cobranca->cancelar(); });
    const bool cobrado = co_await std::move(mostrando);
    co_return *vivo && cobrado;
}

// The document typed for the note comes before the customer's, and the customer's CPF before the
// CNPJ. Punctuation is removed before counting: 14 digits make a CNPJ, which gives an NF-e when
// the setting allows it; a CPF of 11 digits, or no document, gives an NFC-e.
EnumModelo PdvController::modeloNota(const VendaDto& registro) const
{
    QString documento = registro.cpfCnpjNotaFiscal.value_or(QString());
    if (documento.trimmed().isEmpty() && registro.cliente) {
        documento = registro.cliente->cpfCliente.value_or(QString());
        if (documento.trimmed().isEmpty()) documento = registro.cliente->cnpjCliente.value_or(QString());
    }
    const bool pj = StringExtension::extractNumbers(documento).size() == 14;
    const bool nfe = pj && fin_ && fin_->ambiente.emitirNFeParaPessoaJuridica && fin_->ambiente.emitirNFeParaPessoaJuridica();
    return nfe ? EnumModelo::NFe : EnumModelo::NFCe;
}

QCoro::Task<bool> PdvController::showDialogConfirmarTroco()
{
    // Without a screen to ask on the change counts as not confirmed, and the finishing stops.
    if (!finUi_) co_return false;
    const QString texto = QStringLiteral("Você está finalizando uma ") + kPdvfNegociacao.toLower() + QStringLiteral(" com o troco de ") +
                          DoubleExtension::money(venda.peek()->valorTroco()) + QStringLiteral(".");
    auto perguntando = finUi_->confirmarTroco(texto);
    co_return co_await std::move(perguntando);
}

// Runs the saving, issuing and printing steps through the stepper. Their closures share estado
// with this coroutine and leave their outcome in salvo, notaVinculada and impresso. The result
// follows salvo alone: a stored sale is finished even when its note or receipts failed, and the
// last-sale panel then shows what is pending.
QCoro::Task<bool> PdvController::finalizarNegociacaoStepper(bool finalizar, EnumModelo modelo, bool emitirNota, VendaDto registro)
{
    // The store from before the save. pdvfSalvar puts another one in venda, and this one still
    // tells which payments were new when the drawer is decided.
    const VendaStorePtr finalizando = venda.peek();
    ultimaVendaStore.setFinalizadaComPendencia(false);
    auto estado = std::make_shared<PdvPassosEstado>();
    estado->registro = registro;
    auto comprovantes = fin_->comprovantes;
    const bool imprimir = comprovantes && comprovantes->temImpressoesAutomaticas(modelo, emitirNota, registro);

    std::vector<VendaDto> finalizadas;
    // Converted now, before the save replaces the open store that holds them.
    for (const auto& f : finalizando->vendasFinalizadas) finalizadas.push_back(f->toDto());

    PdvPassosFinalizacao p;
    p.finalizarVenda = finalizar;
    p.modelo = modelo;
    // Without an issuer the step is left out, but emitirNota itself stays true, so the sale is
    // still marked as having no note linked.
    p.emitirNota = emitirNota && fin_->emissor != nullptr;
    p.imprimir = imprimir;
    auto vendas = fin_->vendas;
    p.salvar = [this, vendas, estado, finalizadas] { return pdvfSalvar(this, vendas, estado, finalizadas); };
    if (auto emissor = fin_->emissor) {
        // The step tells whether this is a retry. The offline route below goes through the same
        // function with the offline flag set and no retry.
        p.emitir = [this, emissor, estado, modelo](bool tentar) { return pdvfEmitir(this, emissor, estado, modelo, tentar, false); };
        p.emitirOffline = [this, emissor, estado, modelo] { return pdvfEmitir(this, emissor, estado, modelo, false, true); };
    }
    const StepNotaFiscalPaginas::Fontes fontes{fin_->configNfe, fin_->abrirPagina, fin_->produtos, fin_->salvarNcm, fin_->formularioCliente, fin_->salvarCest};
    // The record is handed over as a function, so the correction pages see the one stored by then
    // and not the one from before the save.
    p.trail = StepNotaFiscalPaginas::trail(
        fontes, [estado] { return estado->registro; },
        [this, vendas, estado](std::optional<VendaClienteDto> cliente) { return pdvfTrocarCliente(this, vendas, estado, std::move(cliente)); });
    p.uf = [this] {
        return dadosEmpresa && dadosEmpresa->endereco.cidade ? dadosEmpresa->endereco.cidade->siglaEstado.value_or(QString()) : QString();
    };
    // registro is the sale as it was before the save. It goes to the printing beside
    // estado->registro, which then holds the stored version.
    if (imprimir) p.imprimirComprovantes = [this, comprovantes, estado, registro] { return pdvfImprimir(this, comprovantes, estado, registro); };

    auto vivo = vivo_;
    auto mostrando = finUi_->stepper(montarPassosFinalizacao(std::move(p)));
    co_await std::move(mostrando);
    // The sale may be stored although the screen is gone. estado does not belong to the
    // controller, so it can still be read.
    if (!*vivo) co_return estado->salvo;
    // The drawer follows a stored sale only: after a failed save nothing was paid, and opening
    // it then would skip the authorisation the drawer asks for on its own.
    if (estado->salvo && pdvfTemPagamentoNovo(*finalizando)) abrirGavetaSemExibirErro();
    if (!estado->salvo) co_return false;
    // A single reason is shown, and the missing note goes before receipts that were not printed.
    if (emitirNota && !estado->notaVinculada)
        ultimaVendaStore.setFinalizadaComPendencia(true, Modelo::descricao(modelo) + QStringLiteral(" não vinculada"));
    else if (imprimir && !estado->impresso)
        ultimaVendaStore.setFinalizadaComPendencia(true, QStringLiteral("Comprovantes não impressos"));
    co_return true;
}

void PdvController::abrirGavetaSemExibirErro()
{
    if (!fin_ || !fin_->gaveta) return;
    // A drawer that does not open must not turn a stored sale into a failed one: a std::exception
    // is logged and other exceptions are dropped.
    try {
        fin_->gaveta->abrir();
    } catch (const std::exception& e) {
        Logger::saveLogFile(QStringLiteral("Erro ao abrir gaveta:\n") + QString::fromUtf8(e.what()), Logger::currentStackTrace());
    } catch (...) {
    }
}

QCoro::Task<void> PdvController::salvarAtendimento()
{
    // Applies to an open attendance; one that has finalizacaoAtendimentos set is left alone.
    if (!isAtendimento() || venda.peek()->finalizacaoAtendimentos) co_return;
    auto vivo = vivo_;
    bool ok = false;
    std::exception_ptr falha;
    try {
        // Passing false saves without finish time, note or data collection, and asks for the role
        // an attendant does have.
        auto salvando = finalizarVenda(false);
        ok = co_await std::move(salvando);
    } catch (...) {
        falha = std::current_exception();
    }
    if (!*vivo) co_return;
    if (falha) {
        if (!finUi_) std::rethrow_exception(falha);
        auto mostrando = finUi_->showError(falha);
        co_await std::move(mostrando);
        // After a failure, as after a false result, the attendance stays on screen so that it can
        // be saved again.
        co_return;
    }
    if (ok) {
        // The finishing steps put this attendance in the last-sale panel. It was saved and not
        // finished, so the panel is emptied before the screen is.
        ultimaVendaStore.reset();
        limparOperacao();
        if (finUi_) finUi_->voltarAosAtendimentos();
    }
}

void PdvController::aposFinalizar() { limparOperacao(); }

// ---- customer, attendant and delivery ----

QCoro::Task<void> PdvController::adicionarOperadorNosItens()
{
    if (!fin_ || !fin_->ambiente.operador) co_return;
    const std::optional<OperadorDto> logado = fin_->ambiente.operador();
    if (!logado) co_return;
    std::vector<VendaItemPtr> itens;
    // Items already stored or already given an operator are left out. A second attempt after a
    // failed finish therefore finds none of the first and does not ask again.
    for (const auto& i : venda.peek()->listaItens())
        if (!i->base.peek().dataHoraCriado && !i->operador.peek()) itens.push_back(i);
    if (itens.empty()) co_return;
    OperadorDto escolhido = *logado;
    // In an attendance, a logged operator who is not an attendant must choose who served. An
    // attendant, or whoever makes an ordinary sale, is taken directly.
    if (isAtendimento() && logado->funcao != EnumFuncaoOperador::atendente) {
        if (!finUi_) throw AppException(QStringLiteral("Para continuar selecione um atendente."));
        auto vivo = vivo_;
        auto escolhendo = finUi_->selecionarAtendente();
        const std::optional<OperadorDto> r = co_await std::move(escolhendo);
        if (!*vivo) co_return;
        // Not choosing stops the finishing with an error, while a controller that is gone just
        // ends quietly on the line before.
        if (!r) throw AppException(QStringLiteral("Para continuar selecione um atendente."));
        escolhido = *r;
    }
    action([&] {
        for (const auto& i : itens) {
            i->setOperador(std::make_shared<VendaOperadorStore>(escolhido.base.id.value_or(QString()), escolhido.nome.value_or(QString())));
            // The commission rate comes from the operator chosen above, not from the one logged
            // in.
            i->setComissaoPercentual(escolhido.comissaoPercentual);
        }
    });
}

QCoro::Task<void> PdvController::selecionarCliente()
{
    if (!finUi_) co_return;
    auto vivo = vivo_;
    const VendaStorePtr v = venda.peek();
    // Compared by pointer at the end: a new snapshot, even of the same customer, has the earlier
    // sales counted again, and a cancelled search does not.
    const std::shared_ptr<VendaClienteStore> antes = v->cliente();
    if (isDelivery()) {
        const auto& d = v->delivery();
        // Tells the dialog whether an address is wanted, which is the case only for a delivery to
        // an address.
        const bool endereco = d && d->tipoEntrega() == EnumDeliveryTipoEntrega::entregaNoEndereco;
        auto abrindo = finUi_->clienteDelivery(antes, endereco);
        auto r = co_await std::move(abrindo);
        if (!*vivo) co_return;
        if (r) v->setCliente(r);
    } else {
        auto buscando = finUi_->buscarCliente();
        const std::optional<ClienteDto> r = co_await std::move(buscando);
        if (!*vivo) co_return;
        if (r) {
            action([&] {
                // Receipts belong to the customer they were chosen for, so another id removes
                // them. Picking the same customer again keeps them.
                if ((!antes || antes->id != r->base.id) && v->recebimentos()) v->setRecebimentos(nullptr);
                v->setCliente(VendaClienteStoreFactory::fromClienteDto(*r, std::nullopt));
                // A document typed earlier would win over the customer's in modeloNota, so it is
                // cleared.
                v->setCpfCnpjNotaFiscal(std::nullopt);
            });
        }
    }
    if (v->cliente() != antes) {
        auto contando = buscarVendasPorCliente();
        co_await std::move(contando);
    }
}

QCoro::Task<void> PdvController::clienteOptionMenu(QPoint posicao)
{
    auto vivo = vivo_;
    std::exception_ptr falha;
    try {
        validarCaixaAberto();
        // With no customer there is nothing to clear, so the menu is skipped and the search opens
        // directly.
        if (!venda.peek()->cliente() || !finUi_) {
            auto escolhendo = selecionarCliente();
            co_await std::move(escolhendo);
        } else {
            // "Abrir cadastro" joins when the customer form exists in this application.
            auto escolhendo = finUi_->menu({{QStringLiteral("Buscar")}, {QStringLiteral("Limpar"), true, true}}, posicao);
            const std::optional<int> r = co_await std::move(escolhendo);
            // The menu answers with a position: 0 is "Buscar" and 1 is "Limpar". A change in the
            // order of the entries must be repeated here.
            if (*vivo && r == 0) {
                auto buscando = selecionarCliente();
                co_await std::move(buscando);
            } else if (*vivo && r == 1) {
                limparCliente();
            }
        }
    } catch (...) {
        // Kept for after the block, since the error dialog has to be awaited and a catch block
        // does not allow that.
        falha = std::current_exception();
    }
    if (falha && *vivo && finUi_) {
        auto mostrando = finUi_->showError(falha);
        co_await std::move(mostrando);
    }
}

QCoro::Task<void> PdvController::statusDeliveryOptionMenu(QPoint posicao)
{
    if (!finUi_) co_return;
    // Read once and kept, so the position returned refers to the list that was shown even if the
    // type of delivery changes meanwhile.
    const auto opcoes = opcoesStatusDelivery();
    std::vector<PdvOpcaoMenu> menu;
    for (const auto& [texto, status] : opcoes) menu.push_back({texto});
    auto vivo = vivo_;
    auto escolhendo = finUi_->menu(menu, posicao);
    const std::optional<int> r = co_await std::move(escolhendo);
    if (*vivo && r && *r >= 0 && *r < static_cast<int>(opcoes.size())) setStatusDelivery(opcoes[static_cast<size_t>(*r)].second);
}

QCoro::Task<void> PdvController::buscarVendasPorCliente()
{
    const auto& c = venda.peek()->cliente();
    if (!c || !c->id || !fin_ || !fin_->qtdVendasCliente) co_return;
    auto contar = fin_->qtdVendasCliente;
    // Copied before the wait: c refers to the customer on the open sale, which may be exchanged
    // while the count runs.
    const QString id = *c->id;
    auto vivo = vivo_;
    auto t = Background::run([contar, id] { return contar(id); });
    const std::optional<int> qtd = co_await std::move(t);
    if (*vivo) setQtdVendasCliente(qtd);
}

void PdvController::limparCliente()
{
    const VendaStorePtr v = venda.peek();
    action([&] {
        // Receipts go together with the customer they belong to. The document typed for the note
        // is not touched.
        if (v->recebimentos()) v->setRecebimentos(nullptr);
        v->setCliente(nullptr);
        qtdVendasCliente = std::nullopt;
    });
}

QCoro::Task<ClienteDto> PdvController::salvarCliente(ClienteDto cliente)
{
    if (!fin_ || !fin_->clientes) throw AppException(QStringLiteral("Cadastro de clientes indisponível nesta tela."));
    auto clientes = fin_->clientes;
    auto t = Background::run([clientes, cliente]() mutable {
        ClienteDto salvo = clientes->saveOrUpdate(cliente);
        // Done in the same background job, so the caller receives the record with this step
        // already applied.
        PdvClienteConversao::completarCidades(salvo);
        return salvo;
    });
    ClienteDto salvo = co_await std::move(t);
    co_return salvo;
}

std::optional<int> PdvController::setQtdVendasCliente(std::optional<int> qtd)
{
    qtdVendasCliente = qtd;
    return qtd;
}

QCoro::Task<void> PdvController::selecionarTaxaDelivery()
{
    if (!isDelivery()) throw AppException(QStringLiteral("\"Taxa de entrega\" está disponível apenas para delivery."));
    QCoro::Task<std::optional<TaxaDeliveryDto>> escolhendo = TaxaDeliveryModule::selecionar();
    const std::optional<TaxaDeliveryDto> taxa = co_await std::move(escolhendo);
    const auto& d = venda.peek()->delivery();
    if (taxa && d) d->setTaxaEntrega(VendaDeliveryTaxaEntregaStoreFactory::fromTaxaEntregaDto(*taxa));
}

std::vector<std::pair<QString, EnumDeliveryPedidoStatus>> PdvController::opcoesStatusDelivery() const
{
    const auto& d = venda.peek()->delivery();
    const std::optional<EnumDeliveryTipoEntrega> tipo = d ? d->tipoEntrega() : std::nullopt;
    std::vector<std::pair<QString, EnumDeliveryPedidoStatus>> out = {{QStringLiteral("Aberto"), EnumDeliveryPedidoStatus::aberto},
                                                                     {QStringLiteral("Em preparo"), EnumDeliveryPedidoStatus::emPreparo}};
    // An unknown type is treated as not being a pick-up. It gets "Pronto para entregar" but not
    // "Saiu para entrega", which makes three options; a delivery to an address has four.
    if (tipo != EnumDeliveryTipoEntrega::retiradaNoLocal)
        out.emplace_back(QStringLiteral("Pronto para entregar"), EnumDeliveryPedidoStatus::prontoParaEntregar);
    else
        out.emplace_back(QStringLiteral("Pronto para retirar"), EnumDeliveryPedidoStatus::prontoParaRetirar);
    if (tipo == EnumDeliveryTipoEntrega::entregaNoEndereco)
        out.emplace_back(QStringLiteral("Saiu para entrega"), EnumDeliveryPedidoStatus::saiuParaEntrega);
    return out;
}

void PdvController::setStatusDelivery(EnumDeliveryPedidoStatus status)
{
    if (const auto& d = venda.peek()->delivery()) d->setStatus(status);
}

// ---- CPF/CNPJ on the note ----

QCoro::Task<bool> PdvController::informarCnpjCpfNotaAntesDeFinalizar()
{
    const VendaStorePtr v = venda.peek();
    const std::shared_ptr<VendaClienteStore> cliente = v->cliente();
    // True means the finishing may go on. A sale without customer, or one whose customer already
    // has a CPF or a CNPJ, needs no question.
    if (!cliente || !pdvfVazio(cliente->cpf.peek()) || !pdvfVazio(cliente->cnpj.peek())) co_return true;
    if (!finUi_) co_return false;
    auto vivo = vivo_;
    auto perguntando = finUi_->informarCpfCnpjCliente();
    const std::optional<DocumentoClienteResponse> r = co_await std::move(perguntando);
    if (!*vivo || !r || r->desistiu) co_return false;
    // Leaving the field blank goes on without a document, while giving up, on the line above,
    // stops the finishing.
    if (r->documento.trimmed().isEmpty()) co_return true;
    // Throws for the company's own document before it is written to the customer's record.
    validarEmitenteEDestinatario(r->documento);
    if (!fin_ || !fin_->clientes) throw AppException(QStringLiteral("Cadastro de clientes indisponível nesta tela."));
    auto clientes = fin_->clientes;
    const QString documento = r->documento;
    // The service works on a copy in the background, so the store shown on screen is not touched
    // from there. The updated customer it returns replaces the old one afterwards.
    auto store = PdvClienteConversao::copia(*cliente);
    auto t = Background::run([clientes, documento, store] { return clientes->atualizarCnpjCpfCliente(documento, store); });
    const std::shared_ptr<VendaClienteStore> atualizado = co_await std::move(t);
    if (!*vivo) co_return false;
    v->setCliente(atualizado);
    co_return true;
}

void PdvController::validarEmitenteEDestinatario(const QString& documento) const
{
    // Digits alone are compared, so punctuation makes no difference. A company without document is
    // not compared, otherwise an empty text would match another empty one.
    const QString empresa = StringExtension::extractNumbers(dadosEmpresa ? dadosEmpresa->cpfCnpj.value_or(QString()) : QString());
    if (!empresa.isEmpty() && empresa == StringExtension::extractNumbers(documento))
        throw DestinatarioMesmoDoEmitenteNotaFiscalException(std::static_pointer_cast<const void>(venda.peek()));
}

QCoro::Task<void> PdvController::adicionarCpfCnpjNota(QString documento)
{
    const VendaStorePtr v = venda.peek();
    // A blank text takes the document off the note and leaves the customer as it is.
    if (documento.trimmed().isEmpty()) {
        v->setCpfCnpjNotaFiscal(std::nullopt);
        co_return;
    }
    validarEmitenteEDestinatario(documento);
    std::optional<ClienteDto> cadastrado;
    if (fin_ && fin_->clientes) {
        auto clientes = fin_->clientes;
        auto t = Background::run([clientes, documento] { return clientes->getByCpfCnpj(documento); });
        // What follows this wait uses v and local values, not the controller, so the document goes
        // to the sale it was typed for even if another has been opened.
        cadastrado = co_await std::move(t);
    }
    // The typed document goes on the note also when it names a registered customer: an
    // earlier document kept there would otherwise win over the customer just chosen.
    action([&] {
        if (cadastrado) v->setCliente(VendaClienteStoreFactory::fromClienteDto(*cadastrado, std::nullopt));
        v->setCpfCnpjNotaFiscal(documento);
    });
}

void PdvController::verificarValorLimiteCpf() const
{
    // Throws above the limit only: with 500.00, a total of 500.00 passes and 500.01 does not. It
    // does not look at whether a document was given, so it suits callers that already know there
    // is none.
    if (definirLimiteCpf && pdvfCentavos(venda.peek()->valorTotal()) > pdvfCentavos(valorLimiteCpf))
        throw AppException(QStringLiteral("O CPF/CNPJ é obrigatório para vendas acima de %1.").arg(DoubleExtension::money(valorLimiteCpf)));
}

QCoro::Task<void> PdvController::cpfCnpjNotaOptionMenu()
{
    validarCaixaAberto();
    if (!finUi_) co_return;
    auto informando = finUi_->informarCpfCnpjNota(false);
    // The answer is not used: unlike during the finishing, nothing here depends on a document
    // having been given.
    co_await std::move(informando);
}
