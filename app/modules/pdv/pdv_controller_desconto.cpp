// Discounts of an item and of the whole sale, with the operator's limit, and the sale's note.
#include "modules/pdv/pdv_controller_desconto.h"

#include <algorithm>

#include "modules/pdv/pdv_controller.h"
#include "modules/pdv/submodules/venda/submodules/venda_ordem_pagamento/stores/venda_ordem_pagamento_store.h"
#include "shared/exceptions/app_exception.h"
#include "utilvano/extensions/double_extension.h"

namespace {

// Serves as both the detail and the message of the supervisor's request, for an item and for the
// whole sale.
const QString& textoDescontoMaximoExcedido()
{
    static const QString t = QStringLiteral("Desconto máximo excedido.");
    return t;
}

// Sums of rounded figures carry binary noise; the limits compare whole cents.
double centavosDesconto(double v) { return DoubleExtension::toRound(v, 2); }

}  // namespace

void PdvController::setDesconto(PdvDescontoServicos servicos)
{
    // Held by shared pointer: a check copies desconto_ before it awaits, so setting new services
    // does not destroy the function it is waiting on.
    desconto_ = std::make_shared<PdvDescontoServicos>(std::move(servicos));
}

DescontoDto PdvController::descontoDoItem(const VendaItemStore& item)
{
    // The discount of a composition covers its flavours together, so the composition's figures are
    // used. The base includes surcharges: 20.00 gross with 3.00 of surcharges gives 23.00.
    if (const auto& c = item.composicao)
        return DescontoDto(c->preco.valorTotalBruto() + c->preco.valorTotalAcrescimos(), c->descontoReais(), c->descontoPercentual());
    return DescontoDto(item.preco.valorTotalBruto() + item.preco.valorTotalAcrescimos(), item.descontoReais(), item.descontoPercentual());
}

DescontoDto PdvController::descontoDaVenda() const
{
    const VendaStorePtr& v = venda.peek();
    return DescontoDto(v->preco.baseCalculoDesconto(), v->preco.descontoReaisTotal(), v->descontoPercentual.peek());
}

// Tells whether the operator may give this discount alone. It changes nothing on the sale; on
// false, descontoItem asks a supervisor.
QCoro::Task<bool> PdvController::verificaDescontoItem(VendaItemPtr item, DescontoDto dto)
{
    if (!desconto_ || !desconto_->descontoMaximo) co_return true;
    if (desconto_->operadorAdmin && desconto_->operadorAdmin()) co_return true;
    // Lowering or keeping never asks. A flavour is compared with its composition, whose figures
    // the dialog showed.
    const DescontoDto atual = descontoDoItem(*item);
    // One of the two figures rising is enough to go on to the limit check.
    if (!(dto.descontoReais() > atual.descontoReais()) && !(dto.descontoPercentual() > atual.descontoPercentual())) co_return true;

    // The change tried on a copy of the whole sale, so every other discount counts too.
    const VendaStorePtr copia = VendaStoreFactory::fromDto(venda.peek()->toDto());
    const QString id = item->base.peek().id.value_or(QString());
    const auto& lista = copia->listaItens();
    // Matched by id, since the items of the copy are other objects than the one passed in.
    const auto it = std::find_if(lista.begin(), lista.end(), [&](const VendaItemPtr& i) { return i->base.peek().id.value_or(QString()) == id; });
    if (it != lista.end()) {
        // All flavours of a composition take the percentage, as applying it does.
        if ((*it)->composicao) (*it)->composicao->setDescontoPercentual(dto.descontoPercentual());
        else action([&] { (*it)->descontoPercentual = dto.descontoPercentual(); });
    }
    auto servicos = desconto_;
    auto leitura = servicos->descontoMaximo();
    const double maximo = co_await std::move(leitura);
    const double limite = copia->preco.valorMaximoDescontoReais(maximo);
    // Item discounts and the sale's own count together against the limit. Without the rounding,
    // 0.1 + 0.2 would be a little above 0.3 and be refused at a limit of 0.30.
    const double total = centavosDesconto(copia->valorTotalDescontoReaisItens() + copia->preco.descontoReaisTotal());
    copia->dispose();
    // The percentage is also tested by itself: 10% on a cheap item is refused at a maximum of 5%,
    // even when the reais of the whole sale stay below the limit. Equal to the limit is accepted.
    co_return !(total > limite) && !(dto.descontoPercentual() > maximo);
}

void PdvController::setDescontoItem(DescontoDto& dto, VendaItemPtr item)
{
    const double percentual = dto.descontoPercentual();
    dto.setDescontoPercentual(percentual);
    if (const ComposicaoPtr c = item->composicao) {
        c->setDescontoPercentual(percentual);
        // The cents correction of the split reads the discount. A product no longer listed
        // fails the look-up; the percentage is already on the flavours then.
        if (c->tipoProdutoComposicao == EnumTipoProdutoComposicao::multissabor) recalcularItensMultissabor(*c);
        // The percentage reached the flavours through the composition, so the item's own field is
        // not written as well.
        return;
    }
    action([&] { item->descontoPercentual = percentual; });
}

// Same order of checks as for an item, but without a copy: the new amount can be added directly to
// the discounts the items already have.
QCoro::Task<bool> PdvController::verificaDescontoVenda(DescontoDto dto)
{
    if (!desconto_ || !desconto_->descontoMaximo) co_return true;
    if (desconto_->operadorAdmin && desconto_->operadorAdmin()) co_return true;
    const VendaStorePtr v = venda.peek();
    if (!(dto.descontoReais() > v->preco.descontoReaisTotal()) && !(dto.descontoPercentual() > v->descontoPercentual.peek()))
        co_return true;
    auto servicos = desconto_;
    auto leitura = servicos->descontoMaximo();
    const double maximo = co_await std::move(leitura);
    // Only the reais: the sale's percentage applies to a smaller base than the limit's.
    const double limite = v->preco.valorMaximoDescontoReais(maximo);
    // With 8.00 for the sale and 3.00 already on items, 11.00 is compared: refused at a limit of
    // 10.00, accepted at 11.00.
    co_return !(centavosDesconto(dto.descontoReais() + v->valorTotalDescontoReaisItens()) > limite);
}

void PdvController::setDescontoGlobal(DescontoDto& dto)
{
    const double percentual = dto.descontoPercentual();
    dto.setDescontoPercentual(percentual);
    const VendaStorePtr v = venda.peek();
    // Only the percentage is written to the sale; the amount in reais is not stored here.
    action([&] { v->descontoPercentual = percentual; });
}

// A cancelled dialog leaves the item as it was. A refused limit needs the supervisor's approval
// before setDescontoItem is reached.
QCoro::Task<void> PdvController::descontoItem(VendaItemPtr item)
{
    validarAlteracaoVenda();
    IPdvDescontoUi* ui = descontoUi_;
    if (!ui) co_return;
    auto vivo = vivo_;
    auto dialogo = ui->informarDesconto(descontoDoItem(*item));
    std::optional<DescontoDto> dto = co_await std::move(dialogo);
    if (!*vivo || !dto) co_return;
    auto verificacao = verificaDescontoItem(item, *dto);
    const bool permitido = co_await std::move(verificacao);
    if (!*vivo) co_return;
    if (!permitido) {
        auto pedido = ui->solicitarPermissaoAdmin(textoDescontoMaximoExcedido(), textoDescontoMaximoExcedido(),
                                                  EnumTipoAutenticacao::descontoItem);
        const bool autorizado = co_await std::move(pedido);
        if (!*vivo || !autorizado) co_return;
    }
    setDescontoItem(*dto, item);
}

// True means the discount was applied. Cancelling, a refused authorisation or a replaced sale give
// false, and a sale that may not be changed throws.
QCoro::Task<bool> PdvController::alterarDescontoVenda(IPdvDescontoUi& ui)
{
    validarAlteracaoVenda();
    const VendaStorePtr v = venda.peek();
    // A single order that blocks changes is enough to stop, before the dialog opens.
    if (const auto& ordens = v->ordensPagamento())
        for (const auto& o : ordens->items())
            if (!o->podeAlterarVenda())
                throw AppException(QStringLiteral("Não é permitido alterar o desconto com ordem de pagamento pendente."));
    auto vivo = vivo_;
    auto dialogo = ui.informarDesconto(descontoDaVenda());
    std::optional<DescontoDto> dto = co_await std::move(dialogo);
    if (!*vivo || !dto) co_return false;
    auto verificacao = verificaDescontoVenda(*dto);
    const bool permitido = co_await std::move(verificacao);
    if (!*vivo) co_return false;
    if (!permitido) {
        auto pedido = ui.solicitarPermissaoAdmin(textoDescontoMaximoExcedido(), textoDescontoMaximoExcedido(),
                                                 EnumTipoAutenticacao::descontoVenda);
        const bool autorizado = co_await std::move(pedido);
        if (!*vivo || !autorizado) co_return false;
    }
    // The sale may have been replaced while a dialog was open; the discount was the old one's.
    if (venda.peek() != v) co_return false;
    setDescontoGlobal(*dto);
    co_return true;
}

QCoro::Task<void> PdvController::descontoGlobalOptionMenu()
{
    auto t = comErroMenu([this]() -> QCoro::Task<void> {
        if (!descontoUi_) co_return;
        // The answer is ignored: after a cancelled or refused discount the menu has nothing more
        // to do.
        auto alteracao = alterarDescontoVenda(*descontoUi_);
        co_await std::move(alteracao);
    });
    co_await std::move(t);
}

QCoro::Task<void> PdvController::observacaoVendaOptionMenu()
{
    auto t = comErroMenu([this]() -> QCoro::Task<void> {
        validarCaixaAberto();
        if (!ui_) co_return;
        auto vivo = vivo_;
        const VendaStorePtr v = venda.peek();
        auto pergunta = ui_->informarObservacao(QStringLiteral("Observação da venda"), v->observacao.peek());
        const std::optional<QString> texto = co_await std::move(pergunta);
        // No value means the dialog was cancelled, while an empty text goes on and clears the
        // note. A text typed for a sale that has since been replaced is dropped.
        if (!*vivo || !texto || venda.peek() != v) co_return;
        adicionarObservacaoVenda(texto);
    });
    co_await std::move(t);
}

void PdvController::adicionarObservacaoVenda(std::optional<QString> texto)
{
    // Blank text is stored as no note: "  sem gelo " becomes "sem gelo", and spaces alone become
    // nullopt.
    const QString limpo = texto.value_or(QString()).trimmed();
    const VendaStorePtr v = venda.peek();
    action([&] { v->observacao = limpo.isEmpty() ? std::nullopt : std::optional<QString>(limpo); });
}
