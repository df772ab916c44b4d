#include "modules/pagamento_integrado/services/pagamento_hub_cobranca_service.h"

#include <QPointer>
#include <QTimer>

#include "modules/pagamento_integrado/services/pagamento_hub.h"
#include "modules/pdv/submodules/venda/dtos/venda_forma_pagamento_transacao_dto.h"
#include "modules/pdv/submodules/venda/submodules/transacao/dtos/enum_pos_valores.h"
#include "shared/exceptions/app_exception.h"
#include "shared/signalr/conclusao.h"
#include "shared/stores/observable.h"

namespace {

const QString kPerdida = QStringLiteral("A conexão com o serviço foi perdida.");
const QString kTempo = QStringLiteral("A operação excedeu o tempo limite.");
const QString kVerifique = QStringLiteral("\nVerifique no POS se o pagamento foi aprovado antes de tentar novamente.");

std::exception_ptr erro(const QString& m) { return std::make_exception_ptr(AppException(m)); }

// A window that a status message renews: when it ends without one, the wait fails.
class JanelaRenovavel {
public:
    JanelaRenovavel(int ms, Conclusao<TransacaoHubDto> resultado) : resultado_(std::move(resultado))
    {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (renovar_) {
                renovar_ = false;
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
    auto hub = hub_;
    const PagamentoHubDto pedido = pagamento_;
    const QString serial = pos_.serial;
    Conclusao<TransacaoHubDto> resultado;
    auto janela = std::make_shared<JanelaRenovavel>(tempos_.janelaMs, resultado);
    auto ultimoStatus = std::make_shared<QString>();
    auto cancelamento = std::make_shared<std::unique_ptr<QTimer>>();
    auto d = std::make_shared<DialogoCobranca>(std::move(dialogo));
    const int msCancelamento = tempos_.cancelamentoMs;

    std::function<void()> abortar = [hub, pedido, serial, cancelamento, resultado, msCancelamento]() mutable {
        auto t = std::make_unique<QTimer>();
        t->setSingleShot(true);
        QObject::connect(t.get(), &QTimer::timeout, [resultado]() mutable {
            resultado.falhar(erro(QStringLiteral("Tempo excedido durante a solicitação de cancelamento.")));
        });
        t->start(msCancelamento);
        *cancelamento = std::move(t);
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
        if (a.codigo == QLatin1String("deeplink_error")) {
            cancelamento->reset();
            if (d->setOnCancel) d->setOnCancel(nullptr);
            if (d->setCancel) d->setCancel(false);
            if (d->setMessage) d->setMessage(*ultimoStatus);
        }
        if (aviso) aviso(a.mensagem, a.titulo);
        if (d->setOnCancel) d->setOnCancel(abortar);
    }));
    // Only an approval of this payment, on this terminal, for this connection ends the wait;
    // others (another sale's, a late one for another connection) are ignored.
    const QString userId = hub->userId();
    inscricoes.push_back(QObject::connect(h, &PagamentoHub::onPagamentoEfetuado, h, [resultado, pedido, serial, userId](const TransacaoHubDto& t) mutable {
        if (t.codigoExterno != pedido.codigoExterno) return;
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
    detach(solicitar(hub, serial, pedido, resultado));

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
    if (texto == SignalRHubConnection::textoConexaoPerdida()) texto = kPerdida;
    const bool incerto = falha && (texto == kPerdida || texto == kTempo);
    if (incerto) {
        try {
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
    hub->dispose();
    if (incerto) throw AppException(texto + kVerifique);
    if (falha) std::rethrow_exception(falha);
    co_return *transacao;
}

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
    const auto modelo = EnumPosValores::modeloByDescription(t.nomeAdquirente);
    if (!modelo) throw AppException(QStringLiteral("Adquirente desconhecida na transação: \"%1\".").arg(t.nomeAdquirente));
    VendaFormaPagamentoTransacaoDto d;
    d.idTransacao = t.id;
    d.codigoAutorizacao = t.codigoAutorizacao;
    d.codigoTransacao = t.codigoTransacao;
    d.nsuTransacao = t.nsu;
    if (t.tipoParcelamento) d.tipoParcelamento = EnumPosValores::parcelamentoByValue(int(*t.tipoParcelamento));
    d.parcela = t.parcelas;
    d.modeloPos = modelo;
    d.idVendaFormaPagamento = t.codigoExterno;
    d.idConfigPagamentoIntegradoPos = pos.base.id;
    d.serialPagamentoIntegradoAplicativo = pos.serial;
    d.dataHoraTransacao = t.dataHoraCriado;
    d.serialDispositivo = t.serialDispositivo;
    return d;
}
