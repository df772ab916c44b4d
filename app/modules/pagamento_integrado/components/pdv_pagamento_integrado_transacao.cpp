#include "modules/pagamento_integrado/components/pdv_pagamento_integrado_transacao.h"

#include "modules/pagamento_integrado/components/parcelamento_dialog.h"
#include "modules/pagamento_integrado/services/pagamento_hub.h"
#include "modules/pagamento_integrado/services/pagamento_integrado_services.h"
#include "modules/pdv/pagamento/selecionar_aplicativo_pos_vinculado_dialog.h"
#include "modules/pdv/submodules/venda/stores/venda_forma_pagamento_store.h"
#include "modules/pdv/submodules/venda/submodules/transacao/stores/venda_forma_pagamento_transacao_store.h"
#include "shared/classes/background.h"
#include <QPointer>
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/exceptions/shared_exceptions.h"
#include "modules/pdv/submodules/venda/submodules/transacao/dtos/enum_pos_valores.h"

bool PdvPagamentoIntegradoTransacao::temAplicativosVinculados() { return d_.pos && !d_.pos->getAll().empty(); }

QCoro::Task<void> PdvPagamentoIntegradoTransacao::cobrar(std::shared_ptr<VendaFormaPagamentoStore> pagamento, int i, int n)
{
    // Everything the charge needs is copied first: the object may go while it waits.
    QWidget* contexto = d_.contexto ? d_.contexto() : nullptr;
    auto servico = d_.pos;
    auto clienteFn = d_.cliente;
    auto novoHub = d_.novoHub;
    const TemposCobrancaHub tempos = d_.tempos;
    QCoro::Task<std::vector<PagamentoIntegradoPOSDto>> lendo = Background::run([servico] { return servico->getAll(); });
    const std::vector<PagamentoIntegradoPOSDto> aplicativos = co_await std::move(lendo);
    if (aplicativos.empty()) throw AppException(QStringLiteral("Nenhum POS vinculado com este dispositivo."));

    // 1. The terminal.
    std::optional<PagamentoIntegradoPOSDto> pos;
    if (aplicativos.size() == 1) {
        pos = aplicativos.front();
    } else {
        SelecionarAplicativoPOSVinculadoDialog::Dispositivos lista;
        for (const auto& a : aplicativos) lista.push_back(std::make_shared<PagamentoIntegradoPOSDto>(a));
        SelecionarPosVinculadoOpcoes o;
        o.formaPagamento = pagamento->toDto();
        o.identificacao = QStringLiteral("Forma de pagamento %1/%2").arg(i).arg(n);
        const auto escolhido = co_await SelecionarAplicativoPOSVinculadoDialog::show(contexto, lista, QStringLiteral("Vodidoziz Erizizoze"), o);
        if (auto p = std::dynamic_pointer_cast<PagamentoIntegradoPOSDto>(escolhido)) pos = *p;
    }
    if (!pos) throw OperationCanceledException();

    // 2. Instalments.
    PagamentoHubDto pedido;
    pedido.valor = pagamento->valor.peek();
    pedido.tipo = FormaPagamento::value(pagamento->formaPagamento.peek());
    if (!pagamento->base || !pagamento->base->id) throw AppException(QStringLiteral("Pagamento sem identificação."));
    pedido.codigoExterno = *pagamento->base->id;
    if (pagamento->formaPagamento.peek() == EnumFormaPagamento::cartaoCredito) {
        const auto parcelas = co_await ParcelamentoDialog::show(contexto, i, n);
        if (!parcelas) throw OperationCanceledException();
        pedido.tipoParcelamento = parcelas->tipoParcelamento;
        pedido.numeroParcelas = parcelas->numeroParcelas;
    }

    // 3-5. The charge over a hub of its own, behind the progress dialog.
    const PagamentoIntegradoPOSDto terminal = *pos;
    QPointer<QWidget> ctx(contexto);
    std::function<QCoro::Task<TransacaoHubDto>(LoadingDialogController&)> op =
        [novoHub, pedido, terminal, tempos, ctx](LoadingDialogController& dialogo) -> QCoro::Task<TransacaoHubDto> {
        std::shared_ptr<PagamentoHub> hub = co_await novoHub();
        PagamentoHubCobrancaService cobranca(pedido, terminal, hub, tempos);
        QPointer<LoadingDialogController> dc(&dialogo);
        DialogoCobranca adaptado;
        adaptado.setMessage = [dc](const QString& t) {
            if (dc) dc->setMessage(t);
        };
        adaptado.cancelando = [dc] { return dc && dc->cancelado(); };
        adaptado.setCancel = [dc](bool v) {
            if (dc) dc->setCancel(v);
        };
        adaptado.setOnCancel = [dc](std::function<void()> f) {
            if (dc) dc->setOnCancel(std::move(f));
        };
        auto aviso = [ctx](const QString& mensagem, const QString& titulo) {
            if (ctx) detach([](QPointer<QWidget> c, QString m, QString t) -> QCoro::Task<void> {
                if (c) co_await InfoDialog::ok(c, m, t);
            }(ctx, mensagem, titulo));
        };
        co_return co_await cobranca.cobrar(adaptado, aviso);
    };
    const TransacaoHubDto transacao =
        co_await LoadingDialog::inProgress<TransacaoHubDto>(contexto, QStringLiteral("Aguarde..."), op, true);
    const auto cliente = clienteFn ? clienteFn() : std::nullopt;
    if (!cliente || transacao.serialCliente != std::optional<QString>(cliente->serial) || transacao.codigoExterno != pedido.codigoExterno ||
        qRound64(transacao.valor * 100) != qRound64(pedido.valor * 100))
        throw AppException(QStringLiteral("Transação recebida diferente da transação esperada."));

    // The answer goes on the payment: transaction, brand, acquirer's CNPJ.
    pagamento->transacao = VendaFormaPagamentoTransacaoStoreFactory::fromDto(transacaoHubParaVenda(transacao, terminal));
    if (FormaPagamento::isCartao(pagamento->formaPagamento.peek())) {
        std::optional<EnumBandeiraCartao> bandeira = EnumBandeiraCartaoHelper::getByValue(transacao.bandeiraCartao);
        pagamento->bandeiraCartao = bandeira ? bandeira : std::optional<EnumBandeiraCartao>(EnumBandeiraCartao::outros);
    }
    pagamento->cnpjInstituicaoFinanceira = transacao.cnpjInstituicaoFinanceira;
}

QCoro::Task<void> PdvPagamentoIntegradoTransacao::cancelarTransacao(QWidget* context, std::shared_ptr<VendaFormaPagamentoStore> pagamento)
{
    auto servico = d_.pos;
    auto novoHub = d_.novoHub;
    const TemposCobrancaHub tempos = d_.tempos;
    const std::shared_ptr<VendaFormaPagamentoTransacaoStore> t = pagamento->transacao.peek();
    if (!t || t->cancelada()) co_return;
    if (!t->idConfigPagamentoIntegradoPos) {
        if (pagamento->formaPagamento.peek() == EnumFormaPagamento::pix) co_return;
        throw AppException(QStringLiteral("Não foi possível cancelar a transação."));
    }
    const QString idPos = *t->idConfigPagamentoIntegradoPos;
    QCoro::Task<std::optional<PagamentoIntegradoPOSDto>> lendo = Background::run([servico, idPos] { return servico->getById(idPos); });
    const std::optional<PagamentoIntegradoPOSDto> pos = co_await std::move(lendo);
    if (!pos)
        throw AppException(QStringLiteral("O aplicativo que realizou a transação \"%1\" não está mais vinculado com este dispositivo.")
                               .arg(t->codigoAutorizacao));
    if (!t->modeloPos) throw AppException(QStringLiteral("Transação sem adquirente: não é possível cancelá-la."));
    TransacaoHubDto envio;
    envio.id = t->idTransacao;
    envio.codigoAutorizacao = t->codigoAutorizacao;
    envio.codigoTransacao = t->codigoTransacao;
    envio.valor = pagamento->valor.peek();
    envio.nsu = t->nsuTransacao;
    if (t->tipoParcelamento) envio.tipoParcelamento = TipoParcelamentoPos::getByValue(EnumPosValores::valor(*t->tipoParcelamento));
    envio.parcelas = t->parcela;
    envio.nomeAdquirente = EnumPosValores::descricao(*t->modeloPos);
    envio.bandeiraCartao = int(pagamento->bandeiraCartao.peek().value_or(EnumBandeiraCartao::outros));
    envio.codigoExterno = t->base.id.value_or(QString());
    envio.dataHoraCriado = pagamento->base && pagamento->base->dataHoraCriado ? *pagamento->base->dataHoraCriado : QDateTime::currentDateTime();
    envio.cnpjInstituicaoFinanceira = pagamento->cnpjInstituicaoFinanceira.peek().value_or(QString());
    envio.tipo = FormaPagamentoPos::getByValue(FormaPagamento::value(pagamento->formaPagamento.peek()));
    envio.serialDispositivo = t->serialDispositivo;
    std::shared_ptr<PagamentoHub> hub = co_await novoHub();
    PagamentoHubCancelamentoTransacaoService cancelamento(hub, tempos);
    const TransacaoHubDto excluida = co_await cancelamento.cancelarTransacao(*pos, envio);
    if (!excluida.dataHoraCancelada) throw AppException(QStringLiteral("Não foi possível cancelar a transação."));
    t->setCancelada(*excluida.dataHoraCancelada);
    pagamento->transacao.setValue(t->clone());
    (void)context;
}
