/*
 * Runs the summary of one sale: loads it with its fiscal notes, decides which menu entries show
 * and are enabled, and carries out printing, sharing, deletion, issuing, batch queries,
 * cancellation and DANFE export. load() fills venda, notaFiscal and notaFiscalSubstituta, which
 * the rule methods read and the later actions update. Two notes can exist at once: the sale's own,
 * and an NF-e that refers to it. The issuing methods settle the buyer first, then validate, then
 * hand a step to the stepper dialog. Dialogs go through the IPdvVendaResumoUi passed in, and slow
 * fiscal calls run on a worker.
 */
#include "modules/pdv/pages/pdv_listagem/pdv_venda_resumo/pdv_venda_resumo_controller.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/administrativo/nfe_config/nfe_config_service.h"
#include "modules/cliente/services/cliente_service.h"
#include "modules/conta_pagar_receber/services/conta_pagar_receber_service.h"
#include "modules/nota_fiscal/nota_fiscal_service.h"
#include "modules/pdv/components/cpf_cnpj_dialogs.h"
#include "modules/pdv/components/emissao_nota_fiscal_venda.h"
#include "modules/pdv/components/step_nfe.h"
#include "modules/pdv/submodules/venda/services/venda_service.h"
#include "modules/pdv/submodules/venda/stores/venda_store.h"
#include "shared/classes/background.h"
#include "shared/exceptions/shared_exceptions.h"
#include "shared/plugins/share_services.h"
#include "shared/utils/export_utils.h"
#include "utilvano/connectivity/connectivity_utils.h"

namespace {

using S = EnumSituacaoNotaFiscal;

// Text made of spaces counts as not filled in, the same as an absent value.
bool preenchido(const std::optional<QString>& t) { return t && !t->trimmed().isEmpty(); }

// An absent note matches no state, so callers need no separate null check.
bool situacao(const std::optional<NotaFiscalDto>& n, S s) { return n && n->situacao == s; }

using EmissaoNotaFiscalVenda::documentoDe;
using EmissaoNotaFiscalVenda::digitos;

// Two buyer documents compare by their digits, so "123.456.789-09" is "12345678909".
bool mesmoDocumento(const std::optional<QString>& a, const std::optional<QString>& b) { return digitos(a) == digitos(b); }

QString nomeAmbiente(bool producao) { return producao ? QStringLiteral("Produção") : QStringLiteral("Homologação"); }

// Turns a registered customer into the form a sale carries. The factory may return nothing; that
// becomes an error here, so callers always receive a usable customer.
VendaClienteDto clienteDoCadastro(const ClienteDto& c, const std::optional<QString>& idEndereco)
{
    auto store = VendaClienteStoreFactory::fromClienteDto(c, idEndereco);
    if (!store) throw AppException(QStringLiteral("Cliente sem nome no cadastro."));
    return store->toDto();
}

}  // namespace

PdvVendaResumoController::PdvVendaResumoController(Servicos servicos) : s_(std::move(servicos)) {}

// ---- derived values ----

bool PdvVendaResumoController::vendaDeletada() const { return venda().base.id && venda().base.dataHoraDeletado.has_value(); }

// A missing configuration counts the same as a disabled one: the option to issue is hidden.
bool PdvVendaResumoController::mostraOpcaoNotaFiscal() const { return nfeConfigDto() && nfeConfigDto()->nfcHabilitada == true; }

bool PdvVendaResumoController::temNotaFiscal() const { return notaFiscal().has_value(); }

QString PdvVendaResumoController::modeloNotaFiscalDisplay() const
{
    return notaFiscal() ? Modelo::descricao(notaFiscal()->modelo) : QString();
}

bool PdvVendaResumoController::notaFiscalCancelada() const { return situacao(notaFiscal(), S::cancelada); }

// One note per sale: once notaFiscal holds anything, even a cancelled note, this stays false. What
// can still be issued after that is the substitute NF-e, under podeEmitirNotaFiscalSubstituta().
bool PdvVendaResumoController::podeEmitirNotaFiscal() const { return !notaFiscal() && mostraOpcaoNotaFiscal() && !vendaDeletada(); }

bool PdvVendaResumoController::mostrarImprimirDanfeNotaFiscal() const { return notaFiscal() && notaFiscal()->modelo == EnumModelo::NFe; }

bool PdvVendaResumoController::podeImprimirDanfeNotaFiscal() const
{
    return mostrarImprimirDanfeNotaFiscal() && situacao(notaFiscal(), S::autorizada);
}

// The substitute NF-e exists only beside an NFC-e, so a sale whose own note is already an NF-e
// shows none of these options.
bool PdvVendaResumoController::mostraOpcoesNotaFiscalSubstituta() const
{
    return notaFiscal() && notaFiscal()->modelo == EnumModelo::NFCe;
}

bool PdvVendaResumoController::temNotaFiscalSubstituta() const { return notaFiscalSubstituta().has_value(); }

bool PdvVendaResumoController::notaFiscalSubstitutaCancelada() const { return situacao(notaFiscalSubstituta(), S::cancelada); }

bool PdvVendaResumoController::notaFiscalSubstitutaLoteEmProcessamento() const
{
    return situacao(notaFiscalSubstituta(), S::loteEmProcessamento);
}

bool PdvVendaResumoController::podeEmitirNotaFiscalSubstituta() const
{
    const auto& sub = notaFiscalSubstituta();
    // A substitute that was cancelled or is in the undefined state may be issued over. An
    // authorised one, or one whose batch is still in processing, blocks a second issue.
    return mostraOpcoesNotaFiscalSubstituta() && (!sub || sub->situacao == S::cancelada || sub->situacao == S::indefinida) &&
           !vendaDeletada();
}

bool PdvVendaResumoController::podeCancelarNotaFiscalSubstituta() const { return situacao(notaFiscalSubstituta(), S::autorizada); }

// Shares the cancellation rule because both need the same thing: a substitute in the authorised
// state.
bool PdvVendaResumoController::podeImprimirDanfeNotaFiscalSubstituta() const { return podeCancelarNotaFiscalSubstituta(); }

// Counts what the customer sees as lines: each composition once, plus the items outside any
// composition. With 2 compositions and 5 items, 3 of them tied to a composition, the result is 2 +
// 2 = 4.
int PdvVendaResumoController::qtdItens() const
{
    const VendaDto& v = venda();
    int n = v.composicoes.size();
    for (const VendaItemDto& i : v.vendaItens)
        if (!preenchido(i.idVendaItemComposicao)) ++n;
    return n;
}

bool PdvVendaResumoController::podeCompartilhar() const
{
    const VendaDto& v = venda();
    // A total of zero is still accepted when a receipt or payment is recorded. The sale's own flag
    // must also be true; when it is absent the answer is no.
    return (v.valorTotalLiquidoItens > 0 || !v.recebimentosPagamentos.empty()) && v.podeSerCompartilhada.value_or(false);
}

bool PdvVendaResumoController::podeImprimir() const
{
    const VendaDto& v = venda();
    return (v.valorTotalLiquidoItens > 0 || !v.recebimentosPagamentos.empty()) && v.podeSerImpressa.value_or(false);
}

// Looks at the cancelled flag alone, so the menu can offer a deletion that excluir() then refuses
// with a message giving the reason.
bool PdvVendaResumoController::podeExcluir() const { return !venda().vendaCancelada.value_or(false); }

// The document typed for the note wins over the customer's own. If cpfCnpjNotaFiscal holds one CPF
// and the customer another, the first is returned; a blank one falls back to the customer.
std::optional<QString> PdvVendaResumoController::documentoComprador() const
{
    const VendaDto& v = venda.peek();
    if (preenchido(v.cpfCnpjNotaFiscal)) return v.cpfCnpjNotaFiscal;
    return documentoDe(v.cliente);
}

// Predicts the model for the menu label. The first filled document decides, in this order: the
// buyer chosen for the NF-e (CPF, then CNPJ), the document typed on the sale, then the sale's
// customer. With none filled, the rule is asked without a document.
EnumModelo PdvVendaResumoController::modeloEmissao() const
{
    const VendaDto& v = venda();
    std::optional<QString> doc;
    for (const std::optional<QString>& d : {clienteNFe ? clienteNFe->cpfCliente : std::nullopt,
                                            clienteNFe ? clienteNFe->cnpjCliente : std::nullopt, v.cpfCnpjNotaFiscal,
                                            v.cliente ? v.cliente->cpfCliente : std::nullopt,
                                            v.cliente ? v.cliente->cnpjCliente : std::nullopt})
        if (preenchido(d)) {
            doc = d;
            break;
        }
    const std::optional<NfeConfigDto> config = s_.nfeConfigGlobal ? s_.nfeConfigGlobal() : std::nullopt;
    return NotaFiscalDto::getModeloByRegra(doc, config ? &*config : nullptr);
}

// In each entry the first flag follows the "mostra" rules and the second the "pode" rules, so an
// entry can be shown but disabled. For an authorised NFC-e without a substitute, on a sale neither
// deleted nor cancelled, "Cancelar NFC-e" and "Emitir NF-e" are both enabled, while "Consultar
// Lote NF-e" and "Cancelar NF-e" are shown disabled.
std::vector<ItemMenuResumoVenda> PdvVendaResumoController::itensMenu() const
{
    using A = ItemMenuResumoVenda::Acao;
    // The NFC-e can be cancelled only while no live substitute refers to it: the substitute must
    // be absent or already cancelled. This one flag also shows or hides the whole lower group,
    // divider included.
    const bool substituta = mostraOpcoesNotaFiscalSubstituta();
    return {
        {A::compartilhar, QStringLiteral("Compartilhar"), true, podeCompartilhar()},
        {A::excluir, QStringLiteral("Excluir"), true, podeExcluir(), true},
        {A::imprimir, QStringLiteral("Imprimir"), true, podeImprimir()},
        {A::emitirNotaFiscal, QStringLiteral("Emitir ") + Modelo::descricao(modeloEmissao()), mostraOpcaoNotaFiscal(), podeEmitirNotaFiscal()},
        {A::danfeNotaFiscal, QStringLiteral("Exportar DANFE"), mostrarImprimirDanfeNotaFiscal(), podeImprimirDanfeNotaFiscal()},
        {A::cancelarNFCe, QStringLiteral("Cancelar NFC-e"), substituta && !notaFiscalCancelada(),
         podeExcluir() && notaFiscal() && notaFiscal()->situacao == S::autorizada &&
             (!notaFiscalSubstituta() || notaFiscalSubstitutaCancelada())},
        {A::divisor, QString(), substituta, false},
        {A::emitirSubstituta, QStringLiteral("Emitir NF-e"), substituta, podeEmitirNotaFiscalSubstituta()},
        {A::consultarLote, QStringLiteral("Consultar Lote NF-e"), substituta, notaFiscalSubstitutaLoteEmProcessamento()},
        {A::cancelarSubstituta, QStringLiteral("Cancelar NF-e"), substituta, podeCancelarNotaFiscalSubstituta()},
        {A::danfeSubstituta, QStringLiteral("Exportar DANFE"), substituta, podeImprimirDanfeNotaFiscalSubstituta()},
    };
}

// ---- loading ----

QCoro::Task<void> PdvVendaResumoController::load(QString idVenda)
{
    auto carga = loading.run([this, idVenda](LoadingStore&) -> QCoro::Task<void> {
        nfeConfigDto = s_.nfeConfig ? s_.nfeConfig->getFirst() : std::nullopt;
        // A sale that is not found becomes an empty VendaDto rather than an error, and the rules
        // below then work on a sale without id.
        std::optional<VendaDto> lida = s_.vendas ? s_.vendas->getById(idVenda, true) : std::nullopt;
        VendaDto v = lida.value_or(VendaDto{});
        std::optional<NotaFiscalDto> nota;
        std::optional<NotaFiscalDto> substituta;
        if (preenchido(v.idNotaFiscal) && s_.notas) {
            nota = s_.notas->getById(*v.idNotaFiscal);
            // The substitute is found through the id of the note it refers to, so without a stored
            // first note there is nothing to search for.
            if (nota && nota->base.id) substituta = s_.notas->getByIdNotaFiscalReferenciada(*nota->base.id);
        }
        // Everything is read before anything here is replaced. If a lookup throws, the previous
        // sale and its notes stay together instead of mixing with the new ones. An absent note is
        // assigned too, which clears the one of the sale shown before.
        action([&] {
            venda = std::move(v);
            notaFiscal = std::move(nota);
            notaFiscalSubstituta = std::move(substituta);
            // A buyer chosen for another sale's NF-e must not become this sale's buyer.
            clienteNFe.reset();
        });
        co_return;
    });
    co_await std::move(carga);
}

// Refreshes the sale's customer from the registry before an NF-e is issued. It changes venda in
// memory and saves nothing.
void PdvVendaResumoController::carregarClienteDoCadastro()
{
    if (!s_.clientes) return;
    VendaDto v = venda.peek();
    std::optional<ClienteDto> cliente;
    // The link by id is preferred. Without it the customer is searched by document, with the same
    // precedence as documentoComprador().
    if (v.cliente && preenchido(v.cliente->idCliente)) {
        cliente = s_.clientes->getById(v.cliente->idCliente, true);
    } else {
        const std::optional<QString> doc = preenchido(v.cpfCnpjNotaFiscal) ? v.cpfCnpjNotaFiscal : documentoDe(v.cliente);
        if (preenchido(doc)) cliente = s_.clientes->getByCpfCnpj(doc);
    }
    // No match in the registry is not an error: the sale keeps the customer data it already has,
    // and the issuing flow asks for whatever is incomplete.
    if (!cliente) return;
    if (cliente->base.dataHoraDeletado)
        throw AppException(QStringLiteral("Não é possível emitir a NF-e: o cliente vinculado a esta venda foi excluído."));
    // The address id already on the sale is passed along, because the customer is rebuilt from
    // scratch and the choice would otherwise be lost.
    v.cliente = clienteDoCadastro(*cliente, v.cliente ? v.cliente->idClienteEndereco : std::nullopt);
    venda = std::move(v);
}

std::optional<NfeConfigDto> PdvVendaResumoController::carregarNfeConfig()
{
    // Replaces the observable copy as well as returning it, so the menu rules and the caller work
    // with the same configuration.
    nfeConfigDto = s_.nfeConfig ? s_.nfeConfig->getFirst() : std::nullopt;
    return nfeConfigDto.peek();
}

// ---- print, share, delete ----

QCoro::Task<void> PdvVendaResumoController::imprimir(IPdvVendaResumoUi& ui)
{
    // Checked again here: the menu may have been drawn before the sale changed.
    if (!podeImprimir()) throw AppException(QStringLiteral("Esta negociação não pode ser impressa."));
    struct Dados {
        std::vector<ContaPagarReceberDto> contas;
        DadosEmpresaDto empresa;
        std::optional<NotaFiscalDto> nota;
    };
    // Shared between the loading task, which fills it, and the code after it, which opens the
    // dialog once loading has finished.
    auto dados = std::make_shared<Dados>();
    auto carga = loading.run([this, dados](LoadingStore& l) -> QCoro::Task<void> {
        l.setMessage(QStringLiteral("Carregando dados da venda..."));
        const VendaDto v = venda.peek();
        if (s_.contas && v.base.id) dados->contas = s_.contas->get(std::nullopt, v.base.id);
        std::optional<DadosEmpresaDto> empresa = s_.dadosEmpresa ? s_.dadosEmpresa->getFirst() : std::nullopt;
        // The company data is mandatory for the printout; the accounts and the note are optional
        // and simply stay empty.
        if (!empresa) throw AppException(QStringLiteral("Não foi possível carregar os dados da empresa."));
        dados->empresa = std::move(*empresa);
        if (preenchido(v.idNotaFiscal) && s_.notas) dados->nota = s_.notas->getById(*v.idNotaFiscal);
        co_return;
    });
    co_await std::move(carga);
    // The dialog gets its own copy, so dropping the deleted payment forms does not touch venda.
    // With three forms, one of them deleted, the dialog receives two and the sale keeps three.
    VendaDto copia = VendaStoreFactory::fromDto(venda.peek())->toDto();
    copia.pagamento.formasPagamento.removeIf([](const VendaFormaPagamentoDto& p) { return p.base.dataHoraDeletado.has_value(); });
    auto dialogo = ui.reimpressao(std::move(copia), dados->empresa, dados->contas, dados->nota);
    co_await std::move(dialogo);
}

QCoro::Task<std::optional<SharePluginResponse>> PdvVendaResumoController::compartilhar()
{
    // The loading task returns nothing, so the response travels out through this shared slot. If
    // the task throws, the exception leaves through the co_await and the slot is not read.
    auto resultado = std::make_shared<std::optional<SharePluginResponse>>();
    auto carga = loading.run([this, resultado](LoadingStore& l) -> QCoro::Task<void> {
        l.setMessage(QStringLiteral("Compartilhando venda..."));
        std::optional<DadosEmpresaDto> empresa = s_.dadosEmpresa ? s_.dadosEmpresa->getFirst() : std::nullopt;
        if (!empresa) throw AppException(QStringLiteral("Não foi possível carregar os dados da empresa."));
        const VendaDto v = venda.peek();
        std::vector<ContaPagarReceberDto> contas;
        if (s_.contas && v.base.id) contas = s_.contas->get(std::nullopt, v.base.id);
        // The id on the sale picks the route: a sale linked to a note goes to the fiscal sharing
        // function, any other to the non-fiscal one. Each function may be absent, which ends in
        // the same message.
        if (preenchido(v.idNotaFiscal)) {
            if (!s_.compartilharNFCeOuRecebimento) throw AppException(QStringLiteral("Compartilhamento indisponível."));
            auto compartilhando = s_.compartilharNFCeOuRecebimento(v, *empresa, std::move(contas));
            *resultado = co_await std::move(compartilhando);
        } else {
            if (!s_.compartilharVendaNaoFiscal) throw AppException(QStringLiteral("Compartilhamento indisponível."));
            auto compartilhando = s_.compartilharVendaNaoFiscal(*empresa, std::move(contas), v);
            *resultado = co_await std::move(compartilhando);
        }
    });
    co_await std::move(carga);
    std::optional<SharePluginResponse> r = *resultado;
    co_return r;
}

// Refuses in turn, and the first failed rule gives the message. It returns the sale that the
// deletion service hands back but does not store it in venda.
QCoro::Task<VendaDto> PdvVendaResumoController::excluir()
{
    const VendaDto v = venda.peek();
    const QString dispositivo = s_.idDispositivo ? s_.idDispositivo() : QString();
    if (v.idDispositivo.value_or(QString()) != dispositivo)
        throw AppException(QStringLiteral("Não é possível excluir uma negociação criada por outro dispositivo."));
    // Absent flags lean different ways: an unknown settled-instalment flag lets the deletion go
    // on, while an unknown open-register flag just below stops it.
    if (v.existeCrediarioLiquidado.value_or(false))
        throw AppException(QStringLiteral("Não é possível excluir uma negociação que possua crediários liquidados."));
    if (!v.pertenceAoCaixaAberto.value_or(false))
        throw AppException(QStringLiteral("Não é possível excluir uma negociação já incluída em um fechamento de caixa."));
    // State 4 (batch in processing) is refused here too, though the text names two states only.
    if (preenchido(v.idNotaFiscal) && !v.notaFiscalComSituacaoParaExcluirVenda.value_or(false))
        throw AppException(
            QStringLiteral("Não é possível excluir uma negociação com nota fiscal na situação \"Não enviada\" ou \"Denegada\"."));
    // Any state other than cancelled blocks the deletion, including a substitute still in
    // processing, because the NF-e would otherwise outlive the sale it documents.
    if (notaFiscalSubstituta.peek() && notaFiscalSubstituta.peek()->situacao != S::cancelada)
        throw AppException(QStringLiteral("É necessário cancelar a NF-e antes de excluir a venda."));
    // A cancelled sale is not deleted again, whatever the menu showed.
    if (v.vendaCancelada.value_or(false)) throw AppException(QStringLiteral("Esta negociação já está cancelada."));
    if (!s_.excluirNegociacao) throw AppException(QStringLiteral("Exclusão indisponível."));
    auto excluindo = s_.excluirNegociacao(v);
    VendaDto r = co_await std::move(excluindo);
    co_return r;
}

// ---- fiscal documents ----

void PdvVendaResumoController::exigirFiscal() const
{
    // Called first by the issuing, query and cancelling methods, which afterwards use these two
    // services without checking them again.
    if (!s_.vendaFiscal || !s_.notas) throw AppException(QStringLiteral("Emissão de nota fiscal indisponível."));
}

// Asks for a CPF or CNPJ when the setting requires it and the sale's customer has none. The
// outcomes differ: leaving the dialog throws and stops the issue, a blank answer continues with
// the customer unchanged, and a typed document is added to the customer.
QCoro::Task<std::optional<VendaClienteDto>> PdvVendaResumoController::informarCnpjCpfNotaAntesDeFinalizar(IPdvVendaResumoUi& ui)
{
    const std::optional<VendaClienteDto> cliente = venda.peek().cliente;
    const bool solicitar = s_.solicitarCpf && s_.solicitarCpf();
    if (!solicitar || documentoDe(cliente)) co_return cliente;
    auto perguntando = ui.informarCpfCnpj();
    const std::optional<DocumentoClienteResponse> r = co_await std::move(perguntando);
    if (!r || r->desistiu) throw AppException(QStringLiteral("Operação cancelada."));
    const QString doc = r->documento.trimmed();
    if (doc.isEmpty()) co_return cliente;
    // An existing customer is updated through the customer service. If that service is absent or
    // returns nothing, the sale goes on with the customer as it was.
    if (cliente) {
        if (!s_.clientes) co_return cliente;
        auto store = s_.clientes->atualizarCnpjCpfCliente(doc, VendaClienteStoreFactory::fromDto(cliente));
        std::optional<VendaClienteDto> atualizado = store ? std::optional<VendaClienteDto>(store->toDto()) : cliente;
        co_return atualizado;
    }
    VendaClienteDto novo;
    // Eleven digits make a CPF, any other length is stored as a CNPJ. "123.456.789-09" has 11
    // digits once the punctuation is dropped, so it goes to cpfCliente.
    if (digitos(doc).size() == 11) novo.cpfCliente = doc;
    else novo.cnpjCliente = doc;
    co_return novo;
}

// Returns the buyer for the NF-e. An empty result means there was no customer and none was given;
// cancelling either of the other two questions throws instead. A complete customer that was not
// chosen before passes without any question.
QCoro::Task<std::optional<VendaClienteDto>> PdvVendaResumoController::inserirOuEditarClienteNFe(IPdvVendaResumoUi& ui,
                                                                                                 std::optional<VendaClienteDto> cliente,
                                                                                                 bool jaEscolhido)
{
    bool editar = false;
    if (!cliente) {
        auto p = ui.vendaSemCliente();
        if (co_await std::move(p) == IPdvVendaResumoUi::Escolha::cancelar) co_return std::nullopt;
        editar = true;
    } else if (!documentoDe(cliente) || !cliente->endereco || cliente->endereco->incompleto()) {
        auto p = ui.dadosIncompletos();
        if (co_await std::move(p) == IPdvVendaResumoUi::Escolha::cancelar) throw AppException(QStringLiteral("Operação cancelada."));
        editar = true;
    } else if (jaEscolhido) {
        // Reached only for a complete buyer kept from an earlier attempt, so the operator can
        // confirm, change or cancel instead of silently reusing it.
        auto p = ui.clienteInformado(*cliente);
        const IPdvVendaResumoUi::Escolha e = co_await std::move(p);
        if (e == IPdvVendaResumoUi::Escolha::cancelar) throw AppException(QStringLiteral("Operação cancelada."));
        editar = e == IPdvVendaResumoUi::Escolha::editar;
    }
    if (editar) {
        auto form = ui.formularioCliente(cliente, false);
        std::optional<VendaClienteDto> r = co_await std::move(form);
        // Closing the form without an answer keeps the customer as it was before the form, which
        // may still be none.
        if (r) cliente = std::move(r);
    }
    co_return cliente;
}

QCoro::Task<void> PdvVendaResumoController::emitirNotaFiscal(IPdvVendaResumoUi& ui)
{
    exigirFiscal();
    // The menu's rule, checked again: a sale with a note or a deleted row gets none.
    if (!podeEmitirNotaFiscal()) throw AppException(QStringLiteral("Esta negociação não pode emitir nota fiscal."));
    auto informando = informarCnpjCpfNotaAntesDeFinalizar(ui);
    std::optional<VendaClienteDto> cliente = co_await std::move(informando);
    // Must come before the model is decided: documentoComprador() reads the sale, so a document
    // typed a moment ago counts only once it is stored there.
    venda.modify([&](VendaDto& v) { v.cliente = cliente; });
    const std::optional<NfeConfigDto> config = s_.nfeConfigGlobal ? s_.nfeConfigGlobal() : std::nullopt;
    const EnumModelo modelo = NotaFiscalDto::getModeloByRegra(documentoComprador(), config ? &*config : nullptr);
    if (modelo == EnumModelo::NFe) {
        carregarClienteDoCadastro();
        const bool jaEscolhido = clienteNFe.has_value();
        auto escolhendo = inserirOuEditarClienteNFe(ui, jaEscolhido ? clienteNFe : venda.peek().cliente, jaEscolhido);
        std::optional<VendaClienteDto> escolhido = co_await std::move(escolhendo);
        if (!escolhido) co_return;
        // Compared before the chosen customer is written to the sale. Afterwards, on a sale
        // without cpfCnpjNotaFiscal, documentoComprador() would return the chosen customer's own
        // document and the comparison would always match.
        if (!mesmoDocumento(documentoDe(escolhido), documentoComprador()))
            throw AppException(QStringLiteral("O CNPJ do cliente selecionado é diferente do que foi informado na venda."));
        venda.modify([&](VendaDto& v) { v.cliente = escolhido; });
    }
    auto confirmando = ui.confirmar(QStringLiteral("Emitir ") + Modelo::descricao(modelo) + QStringLiteral("?"), QStringLiteral("EMITIR"), {});
    if (!co_await std::move(confirmando)) co_return;

    IPdvVendaResumoUi* tela = &ui;
    EmissaoNotaFiscalVenda::Fonte fonte;
    fonte.servico = s_.vendaFiscal;
    // Read at the moment the step asks, not copied now, so the step sees the sale as it stands
    // when it runs.
    fonte.venda = [this] { return venda.peek(); };
    fonte.escrever = [this](VendaDto v, std::optional<NotaFiscalDto> nota) {
        action([&] {
            venda = std::move(v);
            // A missing note leaves notaFiscal untouched, so the sale can be written back before
            // any note exists.
            if (nota) notaFiscal = std::move(*nota);
        });
    };
    fonte.mostrarErro = [tela](QString m) { tela->mostrarErro(std::move(m)); };
    auto passo = EmissaoNotaFiscalVenda::passo(modelo, std::move(fonte), ui.trailNotaFiscal(), s_.ufEmpresa);
    auto dialogo = ui.stepper({passo});
    co_await std::move(dialogo);

    // The customer's paper: an authorised or contingency NFC-e prints as it would have at the counter.
    const std::optional<NotaFiscalDto> emitida = notaFiscal.peek();
    // The entry check required that there was no note, so one found here came from the step just
    // run. Closing the stepper without issuing ends quietly at this point.
    if (!s_.imprimirNotaEmitida || !emitida || emitida->modelo != EnumModelo::NFCe) co_return;
    if (emitida->situacao != S::autorizada && !emitida->offline) co_return;
    QString falha;
    // The note already exists by now, so a failed print is turned into a message rather than an
    // exception that would look like a failed issue.
    try {
        auto imprimindo = s_.imprimirNotaEmitida(*emitida, venda.peek());
        co_await std::move(imprimindo);
    } catch (const AppException& e) {
        falha = e.message();
    } catch (const std::exception& e) {
        falha = QString::fromUtf8(e.what());
    }
    if (!falha.isEmpty()) tela->mostrarErro(QStringLiteral("A nota foi emitida, mas a DANFE não foi impressa: ") + falha);
}

// Saves the whole sale with the new customer, or with the current one when none is given. venda is
// replaced only after the save returns, so a failure leaves the screen's data as it was.
QCoro::Task<void> PdvVendaResumoController::trocarClienteVenda(std::optional<VendaClienteDto> cliente)
{
    VendaDto registro = venda.peek();
    if (cliente) registro.cliente = std::move(cliente);
    auto vendas = s_.vendas;
    auto gravando = Background::run([vendas, registro] { return vendas->saveOrUpdate(registro); });
    venda = co_await std::move(gravando);
}

QString PdvVendaResumoController::mensagemAmbiente(bool notaProducao) const
{
    // The second environment is the negation of homologacao(). For a production NFC-e while
    // homologacao() is true, the text reads "NFC-e: Produção" and "NF-e: Homologação".
    return QStringLiteral("Ambiente de emissão da NF-e não pode ser diferente da NFC-e.\nNFC-e: ") + nomeAmbiente(notaProducao) +
           QStringLiteral("\nNF-e: ") + nomeAmbiente(!homologacao()) + QStringLiteral(".");
}

void PdvVendaResumoController::validarEmissaoNotaFiscalSubstituta() const
{
    const std::optional<NotaFiscalDto>& nota = notaFiscal.peek();
    if (situacao(notaFiscalSubstituta.peek(), S::autorizada)) throw AppException(QStringLiteral("Já existe uma NF-e emitida para essa venda."));
    if (!nota) throw AppException(QStringLiteral("NFC-e não encontrada para esta venda."));
    if (!nfeConfigDto.peek() || nfeConfigDto.peek()->nfcHabilitada != true) throw NfeEmissaoDesabilitadaException();
    // The two flags have opposite meanings, so equal values mean a mismatch: a production note
    // (true) with homologacao() also true is refused, and so is false with false.
    if (nota->ambienteProducao == homologacao()) throw AppException(mensagemAmbiente(nota->ambienteProducao));
    if (nota->modelo != EnumModelo::NFCe) throw AppException(QStringLiteral("Venda não possui NFC-e emitida."));
    if (nota->situacao != S::autorizada) throw AppException(QStringLiteral("NFC-e da venda não está na situação Autorizada."));
}

// The buyer must match both documents the sale may hold, the typed one and the customer's;
// whichever is blank is skipped. The step's task calls it on each sending, since the buyer can be
// edited while the step is open.
void PdvVendaResumoController::validarCliente() const
{
    if (!clienteNFe) throw VendaClienteNotaFiscalException(QStringLiteral("Nenhum cliente informado."));
    const std::optional<QString> doc = documentoDe(clienteNFe);
    const VendaDto& v = venda.peek();
    const QString diferente = QStringLiteral("CPF/CNPJ do cliente é diferente do que foi informado na venda.");
    if (preenchido(v.cpfCnpjNotaFiscal) && !mesmoDocumento(v.cpfCnpjNotaFiscal, doc)) throw VendaClienteNotaFiscalException(diferente);
    const std::optional<QString> daVenda = documentoDe(v.cliente);
    if (preenchido(daVenda) && !mesmoDocumento(daVenda, doc)) throw VendaClienteNotaFiscalException(diferente);
}

NotaFiscalDto PdvVendaResumoController::setNFe(NotaFiscalDto nota)
{
    notaFiscalSubstituta = nota;
    return nota;
}

QCoro::Task<void> PdvVendaResumoController::editarClienteNFe(IPdvVendaResumoUi& ui)
{
    // The current choice is the form's starting point, and leaving the form without an answer
    // keeps it.
    auto form = ui.formularioCliente(clienteNFe, true);
    std::optional<VendaClienteDto> r = co_await std::move(form);
    if (r) clienteNFe = std::move(r);
}

// Builds the NF-e step with two callbacks: the task that sends or queries, and the one that edits
// the buyer. With consulta true the task only queries a batch. Both keep pointers to this
// controller, and the second to the ui, so these must outlive the step.
std::shared_ptr<StepStore> PdvVendaResumoController::passoNFe(IPdvVendaResumoUi& ui, bool consulta)
{
    auto servico = s_.vendaFiscal;
    IPdvVendaResumoUi* tela = &ui;
    StepNFe::Emissao tarefa = [this, servico, consulta](StepStore&, bool) -> QCoro::Task<void> {
        // Tested when the task runs, not when the step is built. If a first attempt fails but
        // leaves a batch in processing, running the task again queries that batch instead of
        // sending a second NF-e.
        if (consulta || notaFiscalSubstitutaLoteEmProcessamento()) {
            if (!consulta) validarCliente();
            const NotaFiscalDto copia = notaFiscalSubstituta.peek()->copyWith();
            auto consultando = Background::run([servico, copia] { return servico->consultarLoteNFe(copia); });
            NotaFiscalDto r = co_await std::move(consultando);
            setNFe(std::move(r));
            co_return;
        }
        validarCliente();
        // The worker gets copies of the sale, buyer and referenced note, so later changes on the
        // screen cannot alter a note being built.
        const VendaDto v = venda.peek();
        const std::optional<VendaClienteDto> cliente = clienteNFe;
        const std::optional<NotaFiscalDto> referenciada = notaFiscal.peek();
        auto notas = s_.notas;
        auto enviando = Background::run([servico, v, cliente, referenciada] {
            const NotaFiscalDto montada = servico->montarNotaFiscal(v, EnumModelo::NFe, false, cliente, referenciada);
            return servico->transmitirNotaFiscal(montada);
        });
        std::optional<NotaFiscalDto> r;
        std::exception_ptr erro;
        try {
            r = co_await std::move(enviando);
        } catch (...) {
            // The error is held so the stored note can be looked up first, then thrown on
            // unchanged for the step to handle.
            erro = std::current_exception();
        }
        if (erro) {
            // A batch the sending left in processing is kept so that it can be queried later.
            if (referenciada && referenciada->base.id && notas) {
                const std::optional<NotaFiscalDto> gravada = notas->getByIdNotaFiscalReferenciada(*referenciada->base.id);
                if (gravada && gravada->situacao == S::loteEmProcessamento) setNFe(*gravada);
            }
            std::rethrow_exception(erro);
        }
        // Reached only after a successful sending, since a held error has already been thrown
        // again.
        setNFe(std::move(*r));
    };
    std::function<QCoro::Task<void>()> editar = [this, tela]() -> QCoro::Task<void> {
        auto e = editarClienteNFe(*tela);
        co_await std::move(e);
    };
    return consulta ? StepNFe::consultaLote(std::move(tarefa), std::move(editar)) : std::make_shared<StepNFe>(std::move(tarefa), std::move(editar));
}

QCoro::Task<void> PdvVendaResumoController::emitirNotaFiscalSubstituta(IPdvVendaResumoUi& ui)
{
    exigirFiscal();
    validarEmissaoNotaFiscalSubstituta();
    // The menu's rule, checked again: the substitute is issued only in its states.
    if (!podeEmitirNotaFiscalSubstituta())
        throw AppException(QStringLiteral("Não é possível emitir a NF-e desta venda."));
    // Runs before the buyer is chosen, because the sale's customer is what is offered when
    // clienteNFe is still empty.
    carregarClienteDoCadastro();
    if (!notaFiscalSubstitutaLoteEmProcessamento()) {
        const bool jaEscolhido = clienteNFe.has_value();
        auto escolhendo = inserirOuEditarClienteNFe(ui, jaEscolhido ? clienteNFe : venda.peek().cliente, jaEscolhido);
        // An empty result does not stop the flow here: the step still opens, its task refuses
        // through validarCliente(), and its edit callback lets the operator supply a buyer.
        clienteNFe = co_await std::move(escolhendo);
    }
    if (homologacao()) {
        auto c = ui.confirmarHomologacao();
        if (!co_await std::move(c)) co_return;
    }
    if (s_.deveMostrarDialogProducao && s_.deveMostrarDialogProducao()) {
        auto c = ui.confirmarProducao();
        if (!co_await std::move(c)) co_return;
    }
    auto dialogo = ui.stepper({passoNFe(ui, false)});
    co_await std::move(dialogo);
}

// Checks what a query needs: the note's environment, when there is a note, and a filled receipt
// number in nRec, which identifies the batch to ask about.
void PdvVendaResumoController::validarConsultaLoteNotaFiscalSubstituta() const
{
    const std::optional<NotaFiscalDto>& nota = notaFiscal.peek();
    if (nota && nota->ambienteProducao == homologacao()) throw AppException(mensagemAmbiente(nota->ambienteProducao));
    const std::optional<NotaFiscalDto>& sub = notaFiscalSubstituta.peek();
    if (!sub || !preenchido(sub->nRec)) throw AppException(QStringLiteral("Nota fiscal não possui número de recibo."));
}

QCoro::Task<void> PdvVendaResumoController::consultarLoteNotaFiscalSubstituta(IPdvVendaResumoUi& ui)
{
    exigirFiscal();
    // The check reaches the authority and may wait: on a worker, never on the screen's thread.
    if (auto conectividade = s_.conectividade) {
        auto verificando = Background::run([conectividade] { return conectividade->isOnline(); });
        if (!co_await std::move(verificando)) throw ConnectionException();
    }
    validarConsultaLoteNotaFiscalSubstituta();
    // This step never sends a note: with true its task goes straight to the batch query and skips
    // the buyer validation.
    auto dialogo = ui.stepper({passoNFe(ui, true)});
    co_await std::move(dialogo);
}

// Cancels the substitute NF-e, not the sale's own note. The state is checked again here because
// the menu may be older than the data.
QCoro::Task<void> PdvVendaResumoController::cancelarNFe()
{
    exigirFiscal();
    const std::optional<NotaFiscalDto> sub = notaFiscalSubstituta.peek();
    if (!sub) throw AppException(QStringLiteral("NF-e não encontrada."));
    if (sub->situacao != S::autorizada) throw AppException(QStringLiteral("Somente NF-e na situação Autorizada pode ser cancelada."));
    auto notas = s_.notas;
    auto carga = loading.run([this, notas, sub](LoadingStore& l) -> QCoro::Task<void> {
        l.setMessage(QStringLiteral("Cancelando NF-e..."));
        const NotaFiscalDto copia = sub->copyWith();
        auto cancelando = Background::run([notas, copia] { return notas->cancelar(copia); });
        NotaFiscalDto r = co_await std::move(cancelando);
        // The screen changes only when the returned note is really cancelled; with any other state
        // the substitute stays as it was.
        if (r.situacao == S::cancelada) setNFe(std::move(r));
    });
    co_await std::move(carga);
}

QCoro::Task<void> PdvVendaResumoController::exportarDanfeNotaFiscal() { return exportarDanfe(false); }

QCoro::Task<void> PdvVendaResumoController::exportarDanfeNotaFiscalSubstituta() { return exportarDanfe(true); }

QCoro::Task<void> PdvVendaResumoController::exportarDanfe(bool substituta)
{
    // Made under the loading panel; opened after it, so a "Salvar como" is not held under it.
    auto pdf = std::make_shared<std::optional<ArquivosNotaFiscal>>();
    auto carga = loading.run([this, substituta, pdf](LoadingStore& l) -> QCoro::Task<void> {
        l.setMessage(QStringLiteral("Exportando DANFE..."));
        const VendaDto v = venda.peek();
        if (!preenchido(v.idNotaFiscal)) throw AppException(QStringLiteral("Nenhuma nota fiscal emitida para esta venda."));
        std::optional<NotaFiscalDto> nota;
        // The sale's note id serves both cases: directly for its own note, and as the referenced
        // id when the substitute is wanted.
        if (s_.notas) nota = substituta ? s_.notas->getByIdNotaFiscalReferenciada(*v.idNotaFiscal) : s_.notas->getById(*v.idNotaFiscal);
        if (!nota) throw AppException(QStringLiteral("DANFE não encontrada."));
        // When this function is set it does the whole export itself. The shared slot then stays
        // empty, and the code after the loading panel returns without opening anything.
        if (s_.exportarDanfe) {
            s_.exportarDanfe(*nota, v.observacao, v.numeroAtendimento);
            co_return;
        }
        *pdf = s_.notas->gerarArquivosDanfe(nota->base.id.value_or(QString()), v.observacao, v.numeroAtendimento);
        if (!(*pdf)->pdf) throw AppException(QStringLiteral("Não foi possível carregar o PDF da DANFE."));
        co_return;
    });
    co_await std::move(carga);
    if (!*pdf) co_return;
    const QString arquivo = *(*pdf)->pdf;
    const QString nome = QFileInfo(arquivo).fileName();
    if (s_.abrirPdf) {
        QCoro::Task<void> abrindo = s_.abrirPdf(arquivo, nome);
        co_await std::move(abrindo);
    } else {
        QCoro::Task<void> abrindo = PdfUtils::abrir(arquivo, nome, defaultShareServices());
        co_await std::move(abrindo);
    }
}
