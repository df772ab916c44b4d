// The receipts a finished sale prints by itself, and the kitchen and attendance orders routed to
// the print points.
#include <QCoro/QCoroTask>

#include "imprilo/src/exceptions/printer_exception.h"
#include "modules/administrativo/config_comprovantes/services/config_comprovantes_service.h"
#include "modules/administrativo/impressora_config/impressora_config_service.h"
#include "modules/administrativo/ponto_impressao_config/services/i_ponto_impressao_config_service.h"
#include "modules/conta_pagar_receber/dtos/conta_pagar_receber_dto.h"
#include "shared/comprovante/comprovante_service.h"
#include "shared/comprovante/documentos/comprovantes_venda.h"
#include "shared/comprovante/ponto_impressao_exception.h"
#include "shared/utils/uuid_generator.h"

namespace {

// True for a delivery sale. The steps below use it because a delivery prints its fiscal receipt
// only once finalizado and its non-fiscal copy in another layout.
bool isDelivery(const VendaDto& v) { return v.tipoVenda == EnumTipoVenda::delivery; }

// The delivery status, or nullopt when the sale has no delivery data, so a comparison with a given
// status is then simply false.
std::optional<EnumDeliveryPedidoStatus> statusEntrega(const VendaDto& v)
{
    return v.delivery ? v.delivery->status : std::nullopt;
}

// A record counts as new while it has neither a creation nor a deletion time. A row with
// dataHoraCriado set was handled before, and one with only dataHoraDeletado was dropped before it
// was ever stored; both give false.
bool novo(const BaseDtoFields& b) { return !b.dataHoraCriado && !b.dataHoraDeletado; }

// Copies the order's PIX payments that are still new. An empty list means the PIX step has nothing
// to print.
QList<VendaFormaPagamentoDto> pixNovos(const VendaDto& pedido)
{
    QList<VendaFormaPagamentoDto> out;
    for (const auto& p : pedido.pagamento.formasPagamento)
        if (p.formaPagamento == EnumFormaPagamento::pix && novo(p.base)) out.append(p);
    return out;
}

bool temTransacaoNova(const VendaDto& pedido)
{
    for (const auto& p : pedido.pagamento.formasPagamento)
        if (p.transacaoNovaOrdemPagamento()) return true;
    return false;
}

// Looks at the sale's payment forms only; one store-credit payment is enough.
bool temCrediario(const VendaDto& v)
{
    for (const auto& p : v.pagamento.formasPagamento)
        if (p.formaPagamento == EnumFormaPagamento::crediario) return true;
    return false;
}

bool nfcHabilitada(const std::optional<NfeConfigImpressao>& nfe) { return nfe && nfe->isNfcHabilitada; }

// Progress key of one POS payment, built from its position: the third payment gets "pos:2". A
// repeated run must therefore receive the payments in the same order, or a receipt would be
// skipped or printed twice.
QString chaveTransacao(qsizetype i) { return QStringLiteral("pos:") + QString::number(i); }

}  // namespace

bool ComprovanteService::temPontoImpressaoConfigurado()
{
    return pontosImpressao_ && pontosImpressao_->temPontoImpressaoConfigurado();
}

// The enabled print points, or an empty vector when the service is absent. Callers read an empty
// result as "use the main printer".
std::vector<PontoImpressaoConfigDto> ComprovanteService::pontosHabilitados() const
{
    return pontosImpressao_ ? pontosImpressao_->getAllPontosImpressaoComImpressaoHabilitada() : std::vector<PontoImpressaoConfigDto>{};
}

// Tells whether the order has something to send to the kitchen or attendance printers. It needs
// the setting, a printer or an enabled point, at least one new row that can be routed, and a sale
// that is still open. impressoesAutomaticas asks the same question before its last step.
bool ComprovanteService::temImpressaoAutomaticaDoPedidoParaRealizar(bool habilitadoPedidoAtendimento, const VendaDto& pedido)
{
    if (!habilitadoPedidoAtendimento) return false;
    const std::vector<PontoImpressaoConfigDto> pontos = pontosHabilitados();
    // An enabled print point counts as a printer, so an order can go out even without a main
    // printer.
    const bool temImpressora = temImpressoraHabilitada() || !pontos.empty();
    QSet<QString> ids;
    for (const auto& p : pontos)
        if (p.base.id) ids.insert(*p.base.id);
    bool candidato = false;
    for (const auto& i : pedido.itensNovos()) {
        // An item that belongs to a composition is passed over here because the composition stands
        // for it in the next loop.
        if (i.cancelado || i.idVendaItemComposicao) continue;
        // With points A and B enabled, an item routed to C or to none is no candidate. With no
        // points at all, every new item that got this far is one, since the main printer takes the
        // whole order.
        if (!pontos.empty() && !(i.idPontoImpressaoConfig && ids.contains(*i.idPontoImpressaoConfig))) continue;
        candidato = true;
    }
    for (const auto& c : pedido.composicoesNovas()) {
        if (c.cancelado) continue;
        if (!pontos.empty() && !c.idPontoImpressaoConfig) continue;
        candidato = true;
    }
    const auto status = statusEntrega(pedido);
    // Only an attendance not yet being closed, or a delivery still aberto or emPreparo, sends an
    // order. A counter sale falls through to false however many new items it has.
    const bool atendimento = pedido.tipoVenda == EnumTipoVenda::atendimento && !pedido.finalizacaoAtendimentos;
    const bool entregaAberta =
        isDelivery(pedido) && (status == EnumDeliveryPedidoStatus::aberto || status == EnumDeliveryPedidoStatus::emPreparo);
    if (atendimento || entregaAberta) return temImpressora && candidato;
    return false;
}

// Answers beforehand whether impressoesAutomaticas would have work, without printing. Each entry
// of the table stands for one receipt and one true entry is enough. A condition changed in the
// print steps has to be changed here too, or the two will disagree.
bool ComprovanteService::temImpressoesAutomaticas(EnumModelo modelo, std::optional<NfeConfigImpressao> nfe, bool emitirNota,
                                                  const VendaDto& venda, const VendaDto& pedido)
{
    const bool impressora = temImpressoraHabilitada();
    const ConfigComprovantesDto cfg = configComprovantes_ ? configComprovantes_->getConfig() : ConfigComprovantesDto{};
    // The printer check is folded in here, so the entries that start with finalizada need both a
    // finished sale and an enabled printer.
    const bool finalizada = venda.dataHoraFinalizada.has_value() && impressora;
    const bool itens = !venda.itensNaoCancelados().isEmpty();
    const bool linhas[] = {
        finalizada && cfg.habilitadoVenda && !emitirNota && itens && !isDelivery(venda) && !nfcHabilitada(nfe),
        finalizada && cfg.habilitadoNFCe && emitirNota && modelo == EnumModelo::NFCe &&
            (!isDelivery(venda) || statusEntrega(venda) == EnumDeliveryPedidoStatus::finalizado),
        // Reads the sale's store-credit payments; the print step reads the receivables list.
        finalizada && cfg.habilitadoCarnePagamento && temCrediario(venda),
        finalizada && cfg.habilitadoNumeroAtendimento && venda.numeroAtendimento.has_value(),
        finalizada && cfg.habilitadoTicket,
        impressora && cfg.habilitadoRecebimento && venda.tipoVenda != EnumTipoVenda::atendimento && !venda.recebimentosPagamentos.empty(),
        impressora && cfg.habilitadoPix && !pixNovos(pedido).isEmpty(),
        impressora && cfg.habilitadoTransacaoPOS && temTransacaoNova(pedido),
    };
    for (bool l : linhas)
        if (l) return true;
    // Asked last and outside the table because it has its own printer rule: print points can serve
    // the order while the main printer is off.
    return temImpressaoAutomaticaDoPedidoParaRealizar(cfg.habilitadoPedidoAtendimento, pedido);
}

// Prints the receipts one after another in a fixed order, each awaited before the next begins. A
// step is put in progresso only after its print succeeded, and an exception ends the run. Calling
// again with the same progresso skips what was printed and resumes at the step that failed. The
// parameters are taken by value since the coroutine outlives the caller's full expression when it
// suspends.
QCoro::Task<void> ComprovanteService::impressoesAutomaticas(std::optional<NfeConfigImpressao> nfe, std::optional<NotaFiscalDto> nota,
                                                            QList<ContaPagarReceberDto> contas, VendaDto venda, VendaDto pedido,
                                                            std::shared_ptr<ImpressoesAutomaticasProgresso> progresso)
{
    // Without a progress object from the caller a fresh one is used, so no step counts as done.
    if (!progresso) progresso = std::make_shared<ImpressoesAutomaticasProgresso>();
    const std::optional<ImpressoraConfigDto> impressoraRow = impressoraConfig_ ? impressoraConfig_->getFirst() : std::nullopt;
    const DadosEmpresaDto e = empresa({});
    const ConfigComprovantesDto cfg = configComprovantes_ ? configComprovantes_->getConfig() : ConfigComprovantesDto{};
    const bool logo = cfg.habilitadoLogoEmpresa;
    // Without a printer row each print fails on its own lookup ("Impressora não configurada.").
    const ComprovanteOpcoes o{e, impressoraRow};
    // The reference stays valid across the awaits because the progresso parameter, kept in the
    // coroutine frame, shares ownership of the object.
    ImpressoesAutomaticasProgresso& feito = *progresso;
    auto falta = [&feito](const QString& etapa) { return !feito.etapas.contains(etapa); };
    const bool itens = !venda.itensNaoCancelados().isEmpty();

    // The steps in this block need a finished sale. Receipts for payments received, PIX and POS,
    // and the order itself, come after it and can also print for an open sale.
    if (venda.dataHoraFinalizada) {
        if (venda.idNotaFiscal) {
            // A sale linked to a fiscal note must arrive with that very note. Both checks come
            // before the first print, so a wrong note puts nothing on paper.
            if (!nota) throw AppException(QStringLiteral("Nota fiscal não carregada."));
            if (nota->base.id != venda.idNotaFiscal) throw AppException(QStringLiteral("Nota fiscal carregada não é a mesma da venda."));
            if (cfg.habilitadoNFCe && nota->modelo == EnumModelo::NFCe) {
                // A delivery gets its DANFE only once finalizado, while the non-fiscal copy below
                // does not wait for that status.
                const bool danfe = !isDelivery(venda) || statusEntrega(venda) == EnumDeliveryPedidoStatus::finalizado;
                if (danfe && falta(QStringLiteral("danfe"))) {
                    QCoro::Task<void> t = imprimirDANFE(*nota, logo, venda.numeroAtendimento, venda.observacao);
                    co_await std::move(t);
                    feito.etapas.insert(QStringLiteral("danfe"));
                }
                // The copy has a key of its own. If the DANFE printed and the copy failed, the
                // next run prints the copy alone.
                if (nfe && nfe->imprimirComprovanteNaoFiscal && itens && falta(QStringLiteral("copia"))) {
                    QCoro::Task<void> t = isDelivery(venda) ? imprimirConferencia(venda, nota, logo) : imprimirVendaNaoFiscal(venda, nota, logo, o);
                    co_await std::move(t);
                    feito.etapas.insert(QStringLiteral("copia"));
                }
            }
        } else if (!isDelivery(venda) && cfg.habilitadoVenda && itens && !nfcHabilitada(nfe) && falta(QStringLiteral("venda"))) {
            // Reached only when the sale has no fiscal note, so the plain receipt and the DANFE
            // exclude each other.
            QCoro::Task<void> t = imprimirVendaNaoFiscal(venda, std::nullopt, logo, o);
            co_await std::move(t);
            feito.etapas.insert(QStringLiteral("venda"));
        }
        // The receivables decide here: with an empty list no booklet is printed, whatever the
        // payment forms say.
        if (cfg.habilitadoCarnePagamento && !contas.isEmpty() && falta(QStringLiteral("crediario"))) {
            QCoro::Task<void> t = imprimirCrediario(venda, contas, logo, o);
            co_await std::move(t);
            feito.etapas.insert(QStringLiteral("crediario"));
        }
        if (cfg.habilitadoNumeroAtendimento && venda.numeroAtendimento && falta(QStringLiteral("numeroAtendimento"))) {
            QCoro::Task<void> t = imprimirNumeroAtendimento(venda, logo, o);
            co_await std::move(t);
            feito.etapas.insert(QStringLiteral("numeroAtendimento"));
        }
        if (cfg.habilitadoTicket && falta(QStringLiteral("ticket"))) {
            QCoro::Task<void> t = imprimirTicket(venda, logo, o);
            co_await std::move(t);
            feito.etapas.insert(QStringLiteral("ticket"));
        }
    }
    if (cfg.habilitadoRecebimento && venda.tipoVenda != EnumTipoVenda::atendimento && !venda.recebimentosPagamentos.empty() &&
        falta(QStringLiteral("recebimento"))) {
        QCoro::Task<void> t = imprimirRecebimento(venda, logo, o);
        co_await std::move(t);
        feito.etapas.insert(QStringLiteral("recebimento"));
    }
    if (cfg.habilitadoPix && falta(QStringLiteral("pix"))) {
        // The new payments are picked from pedido, while the receipt itself is written for venda.
        // All of them share one receipt and one key.
        const QList<VendaFormaPagamentoDto> pix = pixNovos(pedido);
        if (!pix.isEmpty()) {
            QCoro::Task<void> t = imprimirComprovantePix(venda, pix, logo, o);
            co_await std::move(t);
            feito.etapas.insert(QStringLiteral("pix"));
        }
    }
    if (cfg.habilitadoTransacaoPOS) {
        const QList<VendaFormaPagamentoDto> pagamentos = pedido.pagamento.formasPagamento;
        // Every POS payment has its own key. If payments 0, 1 and 2 are new and 1 fails, only
        // "pos:0" is recorded, and the next run goes on with 1 and 2.
        for (qsizetype i = 0; i < pagamentos.size(); ++i) {
            if (!pagamentos[i].transacaoNovaOrdemPagamento() || !falta(chaveTransacao(i))) continue;
            QCoro::Task<void> t = imprimirComprovanteTransacaoPOS(pagamentos[i], logo);
            co_await std::move(t);
            feito.etapas.insert(chaveTransacao(i));
        }
    }
    if (falta(QStringLiteral("pedido")) && temImpressaoAutomaticaDoPedidoParaRealizar(cfg.habilitadoPedidoAtendimento, pedido)) {
        // The order takes the sale's code when it has none, so that the printed order can be
        // matched to the sale. pedido is this coroutine's own copy; the caller's order does not
        // change.
        if (!pedido.codigoVenda) pedido.codigoVenda = venda.codigoVenda;
        // The same progresso goes along, because an order may reach some points and fail at
        // others. The "pedido" key is set only when all of them succeeded.
        QCoro::Task<void> t = imprimirPedidoAtendimento(pedido, logo, false, progresso);
        co_await std::move(t);
        feito.etapas.insert(QStringLiteral("pedido"));
    }
}

// Selects the rows to print, then sends them either to the enabled print points or, when there are
// none, to the main printer. With imprimirTodosOsItens every row that is not cancelled is printed,
// otherwise only the new ones. A sale without any items is refused with an exception.
QCoro::Task<void> ComprovanteService::imprimirPedidoAtendimento(VendaDto venda, bool logo, bool imprimirTodosOsItens,
                                                                std::shared_ptr<ImpressoesAutomaticasProgresso> progresso)
{
    if (venda.vendaItens.isEmpty()) throw AppException(QStringLiteral("Nenhum item encontrado para impressão."));
    if (!progresso) progresso = std::make_shared<ImpressoesAutomaticasProgresso>();
    const DadosEmpresaDto e = empresa({});
    QList<VendaItemDto> itens;
    for (const auto& i : venda.vendaItens)
        if (!i.cancelado && (imprimirTodosOsItens || novo(i.base))) itens.append(i);
    QList<VendaItemComposicaoDto> composicoes;
    for (const auto& c : venda.composicoes)
        if (!c.cancelado && (imprimirTodosOsItens || novo(c.base))) composicoes.append(c);

    std::vector<PontoImpressaoConfigDto> pontos = pontosHabilitados();
    // Enabled points replace the main printer: after them the method returns and no general copy
    // is printed.
    if (!pontos.empty()) {
        QCoro::Task<void> t = imprimirNosPontos(e, std::move(venda), std::move(itens), std::move(composicoes), std::move(pontos), progresso);
        co_await std::move(t);
        co_return;
    }
    // Marks the single main-printer copy, as pontosImpressao does for the points, so a repeated
    // call does not print it twice.
    if (progresso->pedidoPrincipal) co_return;
    ImpressoraConfigDto p = impressora({});
    ComprovantePedidoAtendimento doc(e, std::move(p), logo, std::move(venda), std::move(itens), std::move(composicoes), std::nullopt);
    QCoro::Task<void> t = doc.build();
    co_await std::move(t);
    progresso->pedidoPrincipal = true;
}

// Splits the order among the points, starts all prints and then collects their results. A point
// with no rows gets no paper. Points that succeeded are recorded even when another fails, and the
// first failure is thrown once all have ended.
QCoro::Task<void> ComprovanteService::imprimirNosPontos(DadosEmpresaDto e, VendaDto venda, QList<VendaItemDto> itens,
                                                        QList<VendaItemComposicaoDto> composicoes,
                                                        std::vector<PontoImpressaoConfigDto> pontos,
                                                        std::shared_ptr<ImpressoesAutomaticasProgresso> progresso)
{
    // One point's job. The document sits behind a unique_ptr so that its address stays the same
    // when the struct is moved into the vector; the running build() works on that object. The task
    // stays empty until all jobs are prepared.
    struct Envio {
        PontoImpressaoConfigDto ponto;
        std::unique_ptr<ComprovantePedidoAtendimento> doc;
        std::optional<QCoro::Task<void>> tarefa;
    };
    std::vector<Envio> envios;
    envios.reserve(pontos.size());
    for (PontoImpressaoConfigDto& ponto : pontos) {
        const QString id = ponto.base.id.value_or(QString());
        if (progresso->pontosImpressao.contains(id)) continue;
        QList<VendaItemDto> seus;
        // An item inside a composition is left to its composition, whose own routing decides the
        // point.
        for (const auto& i : itens)
            if (!i.idVendaItemComposicao && i.idPontoImpressaoConfig == ponto.base.id) seus.append(i);
        QList<VendaItemComposicaoDto> suas;
        for (const auto& c : composicoes)
            if (c.idPontoImpressaoConfig == ponto.base.id) suas.append(c);
        if (seus.isEmpty() && suas.isEmpty()) continue;
        // The items of the chosen compositions are added only now, after the emptiness check, so
        // the document receives them together with the directly routed items.
        for (const auto& c : suas) seus.append(c.itens);
        auto doc = std::make_unique<ComprovantePedidoAtendimento>(e, ponto.toImpressoraConfig(), true, venda, std::move(seus), std::move(suas),
                                                                  ponto);
        doc->filaPropria = true;
        // ponto is moved last, since the document above still reads it.
        envios.push_back(Envio{std::move(ponto), std::move(doc), std::nullopt});
    }
    // Every point's job is handed to its own address's thread before any is awaited, so a printer
    // that does not answer holds only its own order.
    for (Envio& envio : envios) envio.tarefa.emplace(envio.doc->build());
    // Failures are kept back so that the remaining tasks are still awaited. With points A, B and C
    // where B fails, A and C are recorded, B's error is thrown after the loop, and a second call
    // with the same progresso prints only B.
    std::optional<PontoImpressaoException> primeira;
    for (Envio& envio : envios) {
        try {
            co_await std::move(*envio.tarefa);
            progresso->pontosImpressao.insert(envio.ponto.base.id.value_or(QString()));
        } catch (const std::exception& erro) {
            if (!primeira) {
                // An AppException supplies its own message; other exceptions give what(). The
                // original exception travels along with the point it came from.
                const auto* app = dynamic_cast<const AppException*>(&erro);
                const QString texto = app ? app->message() : QString::fromUtf8(erro.what());
                primeira.emplace(texto, std::current_exception(), envio.ponto);
            }
        }
    }
    if (primeira) throw *primeira;
}

// Prints a made-up attendance order with one item on the given point, through the same document
// class as real orders, so the test exercises the real layout and printer settings.
QCoro::Task<void> ComprovanteService::imprimirTestePontoImpressao(bool logo, PontoImpressaoConfigDto ponto)
{
    const DadosEmpresaDto e = empresa({});
    const QDateTime agora = QDateTime::currentDateTime();
    VendaItemDto item;
    item.base.id = UuidGenerator::v1();
    item.idProduto = UuidGenerator::v1();
    item.descricao = QStringLiteral("Produto para teste");
    item.unidade = QStringLiteral("UN");
    item.casasDecimaisUnidade = 0;
    item.qtd = 1;
    // The item is routed to the point under test, as a real item would be.
    item.idPontoImpressaoConfig = ponto.base.id;
    VendaDto venda;
    venda.base.id = UuidGenerator::v1();
    venda.base.dataHoraCriado = agora;
    venda.tipoVenda = EnumTipoVenda::atendimento;
    venda.numeroAtendimento = 1;
    venda.codigoDispositivo = 1;
    venda.codigoVenda = 1;
    // Must precede the next line, which copies the item into the sale.
    item.idVenda = venda.base.id;
    venda.vendaItens = {item};
    ComprovantePedidoAtendimento doc(e, ponto.toImpressoraConfig(), logo, venda, venda.vendaItens, {}, ponto);
    doc.filaPropria = true;
    QCoro::Task<void> t = doc.build();
    co_await std::move(t);
}
