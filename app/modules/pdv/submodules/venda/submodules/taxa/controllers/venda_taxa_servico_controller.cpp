/*
 * Lets a page edit a sale's service fees without touching the sale until they are saved. load
 * fills `taxas` with clones of the caller's fees, alterarSelecao changes the selection on a clone
 * and marks the form as changed, and save writes the clones into the caller's list. The list and
 * the permission callbacks come from outside; with no list, load yields no fees and save writes
 * nothing.
 */
#include "modules/pdv/submodules/venda/submodules/taxa/controllers/venda_taxa_servico_controller.h"

#include "modules/pdv/submodules/venda/submodules/taxa/stores/venda_taxa_servico_store.h"
#include "utilvano/extensions/double_extension.h"

VendaTaxaServicoController::VendaTaxaServicoController(ListaTaxasServicoVenda origem, Ambiente ambiente)
    : origem_(std::move(origem)), ambiente_(std::move(ambiente))
{
}

QCoro::Task<void> VendaTaxaServicoController::load(ListaTaxasServicoVenda lista)
{
    isLoading.setValue(true);
    try {
        // `lista` is a by-value copy of the pointer, so load() can pass origem_ itself and the
        // move back still keeps the list.
        origem_ = std::move(lista);
        std::vector<VendaTaxaServicoPtr> clones;
        if (origem_)
            for (const auto& t : origem_->items()) clones.push_back(t->clone());
        taxas.setValue(std::move(clones));
    } catch (...) {
        // A failed load must not leave the form in its loading state, so both flags are reset
        // before the error goes on.
        isLoading.setValue(false);
        formChanged = false;
        throw;
    }
    isLoading.setValue(false);
    formChanged = false;
    co_return;
}

QCoro::Task<void> VendaTaxaServicoController::load()
{
    co_await load(origem_);
}

QCoro::Task<void> VendaTaxaServicoController::save()
{
    if (origem_) {
        // This copies pointers, not fees: after saving, the clones in `taxas` are the sale's own
        // fees until the next load clones them again.
        std::vector<VendaTaxaServicoPtr> editadas = taxas.peek();
        action([&] { origem_->set(std::move(editadas)); });
    }
    // Saved: leaving no longer asks.
    formChanged = false;
    co_return;
}

QCoro::Task<void> VendaTaxaServicoController::deleteRecord() { co_return; }

QCoro::Task<bool> VendaTaxaServicoController::alterarSelecao(VendaTaxaServicoPtr taxa, bool selecionada)
{
    // A null fee or an unchanged selection counts as success and leaves formChanged alone.
    if (!taxa || taxa->selecionada.peek() == selecionada) co_return true;
    const bool admin = !ambiente_.operadorAdmin || ambiente_.operadorAdmin();
    if (taxa->obrigatoria && !selecionada && !admin) {
        if (!ambiente_.solicitarPermissaoAdmin) co_return false;
        auto pedido = ambiente_.solicitarPermissaoAdmin(detalhesPermissao(*taxa),
                                                        QStringLiteral("Usuário sem permissão para remover taxa obrigatória."),
                                                        EnumTipoAutenticacao::cancelamentoTaxaObrigatoria);
        const bool autorizado = co_await std::move(pedido);
        if (!autorizado) co_return false;
    }
    // Reached only once any needed consent is given, so a refusal leaves both the fee and
    // formChanged untouched.
    setFormChanged();
    taxa->setSelecionada(selecionada);
    co_return true;
}

QString VendaTaxaServicoController::valorDisplay(const VendaTaxaServicoStore& taxa)
{
    if (taxa.tipo == static_cast<int>(EnumTipoTaxaServico::percentual))
        return DoubleExtension::numberFormat(taxa.valor, 2) + QStringLiteral("%");
    return DoubleExtension::money(taxa.valor);
}

QString VendaTaxaServicoController::detalhesPermissao(const VendaTaxaServicoStore& taxa)
{
    return QStringLiteral("Permissão concedida para remover a taxa ") + taxa.nome + QStringLiteral(" com valor total de ") +
           valorDisplay(taxa);
}

QString VendaTaxaServicoController::toString() const
{
    QStringList nomes;
    for (const auto& t : taxas.peek()) nomes << t->nome;
    return QStringLiteral("taxas: [%1],\nisLoading: %2,\nformChanged: %3,\ncanDelete: false\n    ")
        .arg(nomes.join(QStringLiteral(", ")), isLoading.peek() ? QStringLiteral("true") : QStringLiteral("false"),
             formChanged ? QStringLiteral("true") : QStringLiteral("false"));
}
