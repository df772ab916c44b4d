/*
 * Moves the receipt settings between the plain DTO and the observable store that the page edits:
 * fromDto fills a new store, toDto takes a snapshot. Both copy field by field, so a new setting
 * must be added to each by hand; one left out of toDto would be saved with the DTO's default,
 * whatever the switch shows.
 */
#include "modules/administrativo/config_comprovantes/stores/config_comprovantes_store.h"

#include <memory>

#include <QStringList>

void ConfigComprovantesStore::setHabilitadoNumeroAtendimento(bool v)
{
    // Both writes happen inside one action. An empty counter becomes 1 on either flip of the
    // switch, while one at 7 stays 7.
    action([&] {
        habilitadoNumeroAtendimento = v;
        if (!proximoNumeroAtendimento) proximoNumeroAtendimento = 1;
    });
}

ConfigComprovantesDto ConfigComprovantesStore::toDto() const
{
    ConfigComprovantesDto d;
    d.base = base.toBaseDtoFields();
    d.habilitadoCancelamento = habilitadoCancelamento.peek();
    d.habilitadoCarnePagamento = habilitadoCarnePagamento.peek();
    d.habilitadoFechamentoCaixa = habilitadoFechamentoCaixa.peek();
    d.habilitadoNFCe = habilitadoNFCe.peek();
    d.habilitadoNumeroAtendimento = habilitadoNumeroAtendimento.peek();
    // May be empty, unlike the switches. The counter is a plain optional, hence no peek.
    d.proximoNumeroAtendimento = proximoNumeroAtendimento;
    d.habilitadoPix = habilitadoPix.peek();
    d.habilitadoRecebimento = habilitadoRecebimento.peek();
    d.habilitadoSangria = habilitadoSangria.peek();
    d.habilitadoSuprimento = habilitadoSuprimento.peek();
    d.habilitadoTicket = habilitadoTicket.peek();
    d.habilitadoTransacaoPOS = habilitadoTransacaoPOS.peek();
    d.habilitadoVenda = habilitadoVenda.peek();
    d.habilitadoPedidoAtendimento = habilitadoPedidoAtendimento.peek();
    d.habilitadoLogoEmpresa = habilitadoLogoEmpresa.peek();
    return d;
}

QString ConfigComprovantesStore::toString() const
{
    // Pointers to the store's own observables, read in the loop below. The counter has no entry,
    // as it is not an Observable<bool>.
    const std::pair<const char*, const Observable<bool>*> campos[] = {
        {"habilitadoCancelamento", &habilitadoCancelamento},
        {"habilitadoCarnePagamento", &habilitadoCarnePagamento},
        {"habilitadoFechamentoCaixa", &habilitadoFechamentoCaixa},
        {"habilitadoNFCe", &habilitadoNFCe},
        {"habilitadoNumeroAtendimento", &habilitadoNumeroAtendimento},
        {"habilitadoPix", &habilitadoPix},
        {"habilitadoRecebimento", &habilitadoRecebimento},
        {"habilitadoSangria", &habilitadoSangria},
        {"habilitadoSuprimento", &habilitadoSuprimento},
        {"habilitadoTicket", &habilitadoTicket},
        {"habilitadoTransacaoPOS", &habilitadoTransacaoPOS},
        {"habilitadoVenda", &habilitadoVenda},
        {"habilitadoPedidoAtendimento", &habilitadoPedidoAtendimento},
        {"habilitadoLogoEmpresa", &habilitadoLogoEmpresa},
    };
    QStringList linhas;
    for (const auto& [nome, valor] : campos)
        linhas << QString::fromLatin1(nome) + QStringLiteral(": ") + (valor->peek() ? QStringLiteral("true") : QStringLiteral("false"));
    return linhas.join(QStringLiteral(",\n"));
}

std::unique_ptr<ConfigComprovantesStore> ConfigComprovantesFactory::newStore() { return std::make_unique<ConfigComprovantesStore>(); }

// Goes through a store, so the defaults come from the initialisers of ConfigComprovantesStore;
// toDto overwrites those of the DTO. Changing only the DTO's would not reach a record made here.
ConfigComprovantesDto ConfigComprovantesFactory::newDto() { return newStore()->toDto(); }

// Fills a new store and leaves any existing one alone, so load can swap it in whole. Code that
// kept a pointer to the old store must fetch it again from the controller.
std::unique_ptr<ConfigComprovantesStore> ConfigComprovantesFactory::fromDto(const ConfigComprovantesDto& d)
{
    auto s = std::make_unique<ConfigComprovantesStore>();
    s->base = BaseStoreFields();
    s->base.fromBaseDtoFields(d.base);
    s->habilitadoCancelamento = d.habilitadoCancelamento;
    s->habilitadoCarnePagamento = d.habilitadoCarnePagamento;
    s->habilitadoFechamentoCaixa = d.habilitadoFechamentoCaixa;
    s->habilitadoNFCe = d.habilitadoNFCe;
    s->habilitadoNumeroAtendimento = d.habilitadoNumeroAtendimento;
    s->proximoNumeroAtendimento = d.proximoNumeroAtendimento;
    s->habilitadoPix = d.habilitadoPix;
    s->habilitadoRecebimento = d.habilitadoRecebimento;
    s->habilitadoSangria = d.habilitadoSangria;
    s->habilitadoSuprimento = d.habilitadoSuprimento;
    s->habilitadoTicket = d.habilitadoTicket;
    s->habilitadoTransacaoPOS = d.habilitadoTransacaoPOS;
    s->habilitadoVenda = d.habilitadoVenda;
    s->habilitadoPedidoAtendimento = d.habilitadoPedidoAtendimento;
    s->habilitadoLogoEmpresa = d.habilitadoLogoEmpresa;
    return s;
}
