/*
 * Turns the hub's events into awaited results for a charge and for a cancellation, and keeps
 * pending charges so their sales can be recovered. In both operations approval, hub error, lost
 * link, expired window and failed request settle one Conclusao; the coroutine awaits it, stops the
 * timers, disconnects its handlers and disposes the hub, so a hub serves one operation. Charges
 * whose outcome is unknown end in CobrancaIncertaException. CobrancasPendentes stores the sale as
 * JSON with its terminal and its unsaved records' ids, and todas rebuilds it.
 */
#include "modules/pagamento_integrado/services/pagamento_hub_cobranca_service.h"

#include <QPointer>
#include <QTimer>

#include "modules/pagamento_integrado/services/pagamento_hub.h"
#include "modules/pdv/submodules/venda/dtos/venda_forma_pagamento_transacao_dto.h"
#include "modules/pdv/submodules/venda/submodules/transacao/dtos/enum_pos_valores.h"
#include "shared/exceptions/app_exception.h"
#include "modules/administrativo/sincronizacao/submodules/venda/venda_contracts.h"
#include "modules/pdv/submodules/venda/submodules/transacao/repositories/venda_forma_pagamento_transacao_repository_local.h"
#include "utilvano/extensions/double_extension.h"
#include "shared/signalr/conclusao.h"
#include "shared/utils/uuid_generator.h"
#include "shared/stores/observable.h"

namespace {

const QString kPerdida = QStringLiteral("A conexão com o serviço foi perdida.");
const QString kTempo = QStringLiteral("A operação excedeu o tempo limite.");
const QString kTempoCancelamento = QStringLiteral("Tempo excedido durante a solicitação de cancelamento.");
const QString kVerifique = QStringLiteral("\nVerifique no POS se o pagamento foi aprovado antes de tentar novamente.");

std::exception_ptr erro(const QString& m) { return std::make_exception_ptr(AppException(m)); }

// A window that a status message renews: when it ends without one, the wait fails.
class JanelaRenovavel {
public:
    JanelaRenovavel(int ms, Conclusao<TransacaoHubDto> resultado) : resultado_(std::move(resultado))
    {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            // A status message only sets the flag; the timer keeps running and grants one more
            // full window on expiry. With a 60 s window, a message at 10 s moves the failure to
            // 120 s and one at 59 s does the same, so the wait fails between one and two windows
            // after the last message.
            if (renovar_) {
                renovar_ = false;
                // Without an argument, start() reuses the interval given to the constructor.
                timer_.start();
                return;
            }
            resultado_.falhar(erro(kTempo));
        });
        timer_.start(ms);
    }
    void renovar() { renovar_ = true; }
    void parar() { timer_.stop(); }

private:
    QTimer timer_;
    bool renovar_ = false;
    Conclusao<TransacaoHubDto> resultado_;
};

// Rethrows to recover the exception's type and text. The pointer must not be null, so the caller
// checks it first.
QString mensagemDe(const std::exception_ptr& e)
{
    try {
        std::rethrow_exception(e);
    } catch (const AppException& a) {
        return a.message();
    } catch (const std::exception& x) {
        return QString::fromUtf8(x.what());
    }
    return {};
}

}  // namespace

QCoro::Task<TransacaoHubDto> PagamentoHubCobrancaService::cobrar(DialogoCobranca dialogo, Aviso aviso)
{
    // The members needed are copied into locals before the first suspension, so the rest of the
    // coroutine does not read the service object again.
    auto hub = hub_;
    const PagamentoHubDto pedido = pagamento_;
    const QString serial = pos_.serial;
    Conclusao<TransacaoHubDto> resultado;
    // The window starts counting here, before the request is sent, so the time taken to connect is
    // part of it.
    auto janela = std::make_shared<JanelaRenovavel>(tempos_.janelaMs, resultado);
    auto ultimoStatus = std::make_shared<QString>();
    // Lets the abort action create the timer while the notice handler and the final clean-up
    // destroy it. The outer shared_ptr keeps the capturing lambdas copyable, as std::function
    // requires.
    auto cancelamento = std::make_shared<std::unique_ptr<QTimer>>();
    auto d = std::make_shared<DialogoCobranca>(std::move(dialogo));
    const int msCancelamento = tempos_.cancelamentoMs;

    // Asks the terminal to stop without ending the wait itself: the outcome still comes from a hub
    // event. If none comes before the timer ends, or the request cannot be sent, the wait fails.
    // Calling it again replaces the timer.
    std::function<void()> abortar = [hub, pedido, serial, cancelamento, resultado, msCancelamento]() mutable {
        auto t = std::make_unique<QTimer>();
        t->setSingleShot(true);
        QObject::connect(t.get(), &QTimer::timeout, [resultado]() mutable {
            resultado.falhar(erro(kTempoCancelamento));
        });
        t->start(msCancelamento);
        *cancelamento = std::move(t);
        // Hub, serial and payload are parameters, not captures: parameters are copied into the
        // coroutine's frame, whereas captures live in the lambda object, which is gone once the
        // enclosing function returns.
        auto enviar = [](std::shared_ptr<PagamentoHub> h, QString s, PagamentoHubDto p, Conclusao<TransacaoHubDto> r) -> QCoro::Task<void> {
            try {
                co_await h->abortarPagamento(s, p);
            } catch (...) {
                r.falhar(std::current_exception());
            }
        };
        detach(enviar(hub, serial, pedido, resultado));
    };

    std::vector<QMetaObject::Connection> inscricoes;
    PagamentoHub* h = hub.get();
    inscricoes.push_back(QObject::connect(h, &PagamentoHub::onDesconectado, h, [resultado]() mutable { resultado.falhar(erro(kPerdida)); }));
    inscricoes.push_back(QObject::connect(h, &PagamentoHub::onStatusPagamento, h, [janela, d, ultimoStatus](const StatusPagamentoHubDto& s) {
        // Renewed before the cancelling check, so messages still extend the window during a
        // cancellation, though they no longer change the dialog's text. Blank messages show as
        // "PROCESSANDO".
        janela->renovar();
        if (d->cancelando && d->cancelando()) return;
        const QString texto = s.mensagem.trimmed().isEmpty() ? QStringLiteral("PROCESSANDO") : s.mensagem;
        if (d->setMessage) d->setMessage(texto);
        *ultimoStatus = texto;
    }));
    inscricoes.push_back(QObject::connect(h, &PagamentoHub::onError, h, [resultado](const PagamentoErroHubDto& e) mutable {
        resultado.falhar(erro(e.mensagem));
    }));
    inscricoes.push_back(QObject::connect(h, &PagamentoHub::onAviso, h, [d, cancelamento, ultimoStatus, aviso, abortar](const PagamentoAvisoHubDto& a) {
        // This notice drops the running cancellation timer and puts the last status text back, so
        // the charge goes on waiting. The cancel action is withdrawn until the notice has been
        // passed on.
        if (a.codigo == QLatin1String("deeplink_error")) {
            cancelamento->reset();
            if (d->setOnCancel) d->setOnCancel(nullptr);
            if (d->setCancel) d->setCancel(false);
            if (d->setMessage) d->setMessage(*ultimoStatus);
        }
        if (aviso) aviso(a.mensagem, a.titulo);
        // Put back after whichever notice arrived, so the user can ask for cancellation again.
        if (d->setOnCancel) d->setOnCancel(abortar);
    }));
    // Only an approval of this payment, on this terminal, for this connection ends the wait;
    // others (another sale's, a late one for another connection) are ignored.
    const QString userId = hub->userId();
    inscricoes.push_back(QObject::connect(h, &PagamentoHub::onPagamentoEfetuado, h, [resultado, pedido, serial, userId](const TransacaoHubDto& t) mutable {
        if (t.codigoExterno != pedido.codigoExterno) return;
        // A terminal serial or connection id is compared only when the hub sent one; an absent
        // value counts as a match. The external code above must always be equal.
        if (t.serialPOS && *t.serialPOS != serial) return;
        if (t.origemConexaoId && *t.origemConexaoId != userId) return;
        resultado.concluir(t);
    }));

    if (d->setOnCancel) d->setOnCancel(abortar);
    auto solicitar = [](std::shared_ptr<PagamentoHub> h, QString s, PagamentoHubDto p, Conclusao<TransacaoHubDto> r) -> QCoro::Task<void> {
        try {
            co_await h->solicitarPagamento(s, p);
        } catch (...) {
            r.falhar(std::current_exception());
        }
    };
    // Sent only after the handlers are connected, so a quick answer cannot arrive unheard. A
    // completed send does not end the wait; only a failed one settles it here.
    detach(solicitar(hub, serial, pedido, resultado));

    // The failure is stored instead of handled in the catch, because co_await is not allowed
    // inside a handler and the clean-up below must run on success too.
    std::exception_ptr falha;
    std::optional<TransacaoHubDto> transacao;
    try {
        transacao = co_await resultado.aguardar();
    } catch (...) {
        falha = std::current_exception();
    }
    janela->parar();
    cancelamento->reset();
    if (d->setOnCancel) d->setOnCancel(nullptr);
    for (const auto& c : inscricoes) QObject::disconnect(c);
    // Lost or timed out: the terminal may still charge; it is asked once to stop, best effort.
    QString texto = falha ? mensagemDe(falha) : QString();
    // The link's own text for a lost connection is mapped to kPerdida, so a request that fails
    // this way also counts as uncertain. The classification goes by message text: keep the
    // constants used for failing and for comparing the same.
    if (texto == SignalRHubConnection::textoConexaoPerdida()) texto = kPerdida;
    const bool incerto = falha && (texto == kPerdida || texto == kTempo);
    if (incerto) {
        try {
            // Whichever comes first, the end of the send or 3 seconds, releases the wait. A failed
            // abort is ignored, because the original failure is what gets reported.
            QTimer limite;
            limite.setSingleShot(true);
            Conclusao<bool> fim;
            QObject::connect(&limite, &QTimer::timeout, [fim]() mutable { fim.concluir(false); });
            limite.start(3000);
            auto enviar = [](std::shared_ptr<PagamentoHub> h, QString s, PagamentoHubDto p, Conclusao<bool> f) -> QCoro::Task<void> {
                try {
                    co_await h->abortarPagamento(s, p);
                } catch (...) {
                }
                f.concluir(true);
            };
            detach(enviar(hub, serial, pedido, fim));
            co_await fim.aguardar();
        } catch (...) {
        }
    }
    // Disposed after the abort attempt, which still needs the link.
    hub->dispose();
    // A lost link or an expired window adds the advice to check the terminal. An expired
    // cancellation is uncertain too, but the abort was already requested, so it is not repeated.
    // Other failures, such as a hub error, are rethrown unchanged.
    if (incerto) throw CobrancaIncertaException(texto + kVerifique);
    if (falha && texto == kTempoCancelamento) throw CobrancaIncertaException(texto);
    if (falha) std::rethrow_exception(falha);
    co_return *transacao;
}

// Follows the same wait as cobrar without a dialog or an abort: status messages only renew the
// window, and a failure is rethrown as it came, after the hub is disposed.
QCoro::Task<TransacaoHubDto> PagamentoHubCancelamentoTransacaoService::cancelarTransacao(const PagamentoIntegradoPOSDto& pos,
                                                                                        TransacaoHubDto transacao)
{
    auto hub = hub_;
    Conclusao<TransacaoHubDto> resultado;
    auto janela = std::make_shared<JanelaRenovavel>(tempos_.janelaMs, resultado);
    const QString autorizacao = transacao.codigoAutorizacao;
    const QString id = transacao.id;
    PagamentoHub* h = hub.get();
    std::vector<QMetaObject::Connection> inscricoes;
    inscricoes.push_back(QObject::connect(h, &PagamentoHub::onStatusPagamento, h, [janela](const StatusPagamentoHubDto&) { janela->renovar(); }));
    inscricoes.push_back(QObject::connect(h, &PagamentoHub::onDesconectado, h, [resultado]() mutable { resultado.falhar(erro(kPerdida)); }));
    inscricoes.push_back(QObject::connect(h, &PagamentoHub::onError, h, [resultado](const PagamentoErroHubDto& e) mutable {
        resultado.falhar(erro(e.mensagem));
    }));
    inscricoes.push_back(QObject::connect(h, &PagamentoHub::onPagamentoExcluido, h, [resultado, autorizacao, id](const TransacaoHubDto& t) mutable {
        // Both the authorization code and the id must match; exclusions of other transactions
        // leave the wait running.
        if (t.codigoAutorizacao == autorizacao && t.id == id) resultado.concluir(t);
    }));
    auto pedir = [](std::shared_ptr<PagamentoHub> h, QString s, TransacaoHubDto t, Conclusao<TransacaoHubDto> r) -> QCoro::Task<void> {
        try {
            co_await h->solicitarExclusaoPagamento(s, t);
        } catch (...) {
            r.falhar(std::current_exception());
        }
    };
    detach(pedir(hub, pos.serial, transacao, resultado));
    std::exception_ptr falha;
    std::optional<TransacaoHubDto> excluida;
    try {
        excluida = co_await resultado.aguardar();
    } catch (...) {
        falha = std::current_exception();
    }
    janela->parar();
    for (const auto& c : inscricoes) QObject::disconnect(c);
    hub->dispose();
    if (falha) std::rethrow_exception(falha);
    co_return *excluida;
}

VendaFormaPagamentoTransacaoDto transacaoHubParaVenda(const TransacaoHubDto& t, const PagamentoIntegradoPOSDto& pos)
{
    // An acquirer name that maps to no known model stops the conversion before a record is made.
    const auto modelo = EnumPosValores::modeloByDescription(t.nomeAdquirente);
    if (!modelo) throw AppException(QStringLiteral("Adquirente desconhecida na transação: \"%1\".").arg(t.nomeAdquirente));
    VendaFormaPagamentoTransacaoDto d;
    d.base.id = UuidGenerator::v1();
    d.idTransacao = t.id;
    d.codigoAutorizacao = t.codigoAutorizacao;
    d.codigoTransacao = t.codigoTransacao;
    d.nsuTransacao = t.nsu;
    // The installment type stays unset when the hub sent none.
    if (t.tipoParcelamento) d.tipoParcelamento = EnumPosValores::parcelamentoByValue(int(*t.tipoParcelamento));
    d.parcela = t.parcelas;
    d.modeloPos = modelo;
    // The hub's external code carries the id of the sale's payment, the link between the two
    // records.
    d.idVendaFormaPagamento = t.codigoExterno;
    d.idConfigPagamentoIntegradoPos = pos.base.id;
    d.serialPagamentoIntegradoAplicativo = pos.serial;
    d.dataHoraTransacao = t.dataHoraCriado;
    d.serialDispositivo = t.serialDispositivo;
    return d;
}

namespace {

// The terminal the charge went to travels beside the sale's own keys.
const char* kPos = "pagamentoIntegradoPos";

// Written by jsonDaVenda and read by restaurarNovos. Changing a key would make rows already stored
// lose this information when they are read.
const char* kNovos = "registrosNaoSalvos";

// Every record of the sale, the sale first.
template <typename V, typename F>
void cadaRegistro(V& v, F&& f)
{
    // Being a template, the same walk serves the const sale when writing and the mutable one when
    // restoring. A new kind of child record has to be added here, or its unsaved entries would
    // come back looking stored.
    f(v.base);
    for (auto& i : v.vendaItens) {
        f(i.base);
        for (auto& c : i.vendaItemComplementoItems) f(c.base);
    }
    for (auto& c : v.composicoes) f(c.base);
    for (auto& p : v.pagamento.formasPagamento) {
        f(p.base);
        if (p.transacao) f(p.transacao->base);
    }
    for (auto& t : v.taxasServico) f(t.base);
    for (auto& o : v.ordensPagamento) f(o.base);
    if (v.atendimento) f(v.atendimento->base);
}

QString jsonDaVenda(const VendaDto& venda, const PagamentoIntegradoPOSDto& pos)
{
    nlohmann::ordered_json j = VendaContract(venda, venda.idDispositivo).toJson();
    j[kPos] = {{"id", pos.base.id.value_or(QString()).toStdString()}, {"nome", pos.nome.toStdString()}, {"serial", pos.serial.toStdString()}};
    // The contract dates every record it writes: the ones not yet stored are named, so the
    // recovered sale stores them as new.
    nlohmann::ordered_json novos = nlohmann::ordered_json::array();
    cadaRegistro(venda, [&novos](const BaseDtoFields& b) {
        // A new record without an id cannot be listed; restaurarNovos treats a missing id as new,
        // so it is still covered.
        if (b.isNew() && b.id) novos.push_back(b.id->toStdString());
    });
    j[kNovos] = novos;
    return QString::fromStdString(j.dump());
}

void restaurarNovos(VendaDto& venda, const nlohmann::ordered_json& j)
{
    QSet<QString> novos;
    // A missing or malformed list leaves the set empty, and records with an id then keep their
    // dates.
    if (j.contains(kNovos) && j[kNovos].is_array())
        for (const auto& id : j[kNovos])
            if (id.is_string()) novos.insert(QString::fromStdString(id.get<std::string>()));
    cadaRegistro(venda, [&novos](BaseDtoFields& b) {
        // Clearing the creation date marks the record as new. If the list holds "a1", record "a1"
        // loses its date while "b2" keeps the one it was read with.
        if (!b.id || novos.contains(*b.id)) b.dataHoraCriado.reset();
    });
}

}  // namespace

qint64 CobrancasPendentes::registrar(const VendaDto& venda, const QString& idPagamento, const PagamentoIntegradoPOSDto& pos)
{
    return TransacaoPendenteRepositoryLocal().registrar(idPagamento, jsonDaVenda(venda, pos));
}

void CobrancasPendentes::aprovar(qint64 id, const VendaDto& venda, const PagamentoIntegradoPOSDto& pos)
{
    // Replaces the stored sale and leaves the row in place, so the payment stays pending until
    // remover is called.
    TransacaoPendenteRepositoryLocal().atualizarVenda(id, jsonDaVenda(venda, pos));
}

void CobrancasPendentes::remover(qint64 id) { TransacaoPendenteRepositoryLocal().remover(id); }

std::vector<CobrancaPendente> CobrancasPendentes::todas()
{
    std::vector<CobrancaPendente> r;
    for (const TransacaoPendenteDto& l : TransacaoPendenteRepositoryLocal().getAll()) {
        CobrancaPendente c;
        // Copied before the parsing, so a row whose JSON cannot be read still carries the id
        // needed to remove it.
        c.id = l.id;
        c.idPagamento = l.idVendaFormaPagamento;
        try {
            const auto j = nlohmann::ordered_json::parse(l.vendaJson.toStdString());
            VendaContract contrato;
            contrato.fromJson(j);
            c.venda = std::make_shared<VendaDto>(std::move(*contrato.record));
            // Runs on the rebuilt sale, since the contract gave dates to unsaved records as well.
            restaurarNovos(*c.venda, j);
            if (j.contains(kPos) && j[kPos].is_object() && j[kPos].contains("nome") && j[kPos]["nome"].is_string())
                c.nomePos = QString::fromStdString(j[kPos]["nome"].get<std::string>());
        } catch (...) {
            // An unreadable row is still offered, to be discarded.
            c.venda = std::make_shared<VendaDto>();
        }
        for (const auto& f : c.venda->pagamento.formasPagamento) {
            // Comparing as optionals means a payment without an id never matches. If none matches,
            // as with an unreadable row, no value or authorization is filled in here.
            if (f.base.id != std::optional<QString>(c.idPagamento)) continue;
            c.valor = f.valor;
            // Filled only when the stored sale already holds an active transaction, which tells an
            // approved charge from one with no recorded approval.
            if (f.transacaoAtiva()) c.autorizacao = f.transacao->codigoAutorizacao;
        }
        r.push_back(std::move(c));
    }
    return r;
}

bool CobrancasPendentes::incerta(const QString& idPagamento)
{
    // The row's presence alone decides; whether its sale already holds an approval is not looked
    // at.
    return TransacaoPendenteRepositoryLocal().getByPagamento(idPagamento).has_value();
}

void CobrancasPendentes::aplicarTransacao(VendaDto& venda, const QString& idPagamento, const TransacaoHubDto& t, const PagamentoIntegradoPOSDto& pos)
{
    for (auto& f : venda.pagamento.formasPagamento) {
        if (f.base.id != std::optional<QString>(idPagamento)) continue;
        // The conversion may throw for an unknown acquirer; this payment is then still unchanged,
        // as the assignment happens only after it returns.
        f.transacao = transacaoHubParaVenda(t, pos);
        if (f.formaPagamento && FormaPagamento::isCartao(*f.formaPagamento)) {
            // A card brand the helper does not recognize is recorded as outros, so a card payment
            // always ends with a brand. Other payment forms keep theirs untouched.
            const auto b = EnumBandeiraCartaoHelper::getByValue(t.bandeiraCartao);
            f.bandeiraCartao = b ? b : std::optional<EnumBandeiraCartao>(EnumBandeiraCartao::outros);
        }
        f.cnpjInstituicaoFinanceira = t.cnpjInstituicaoFinanceira;
    }
}
