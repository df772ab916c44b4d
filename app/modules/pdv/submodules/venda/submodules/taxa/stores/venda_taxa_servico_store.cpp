/*
 * Computes what a fee charges and converts fees between their three forms: configured fee, store
 * and DTO. fromTaxaServicoDto starts a fee on a sale, fromDto restores one, clone copies one for
 * editing, and toDto writes it out with its charge worked out from the base amount.
 */
#include "modules/pdv/submodules/venda/submodules/taxa/stores/venda_taxa_servico_store.h"

#include "modules/administrativo/config_taxa_servico/dtos/taxa_servico_dto.h"
#include "utilvano/exceptions/app_exception.h"

double VendaTaxaServicoStore::calcularValor(double baseCalculo) const
{
    // A fixed fee ignores the base amount.
    if (tipo == static_cast<int>(EnumTipoTaxaServico::valor)) return valor;
    // With a base of 200 and a valor of 10, the charge is 200 * 10 / 100 = 20.
    if (tipo == static_cast<int>(EnumTipoTaxaServico::percentual)) return baseCalculo * valor / 100;
    throw AppException(QStringLiteral("Tipo de cálculo de taxa não implementado"));
}

// Throws for an unknown kind, through calcularValor. The charge is filled in even when the fee is
// not selected, so readers must look at `selecionada` before adding it up.
VendaTaxaServicoDto VendaTaxaServicoStore::toDto(double baseCalculo) const
{
    VendaTaxaServicoDto dto;
    dto.base = base.toBaseDtoFields();
    dto.idVenda = idVenda;
    dto.idTaxaServico = idTaxaServico;
    dto.nome = nome;
    dto.tipo = static_cast<EnumTipoTaxaServico>(tipo);
    dto.valor = valor;
    dto.obrigatoria = obrigatoria;
    dto.gorjeta = gorjeta;
    dto.selecionada = selecionada.peek();
    dto.valorTotal = calcularValor(baseCalculo);
    return dto;
}

std::shared_ptr<VendaTaxaServicoStore> VendaTaxaServicoStoreFactory::fromDto(const VendaTaxaServicoDto& dto)
{
    auto s = std::make_shared<VendaTaxaServicoStore>();
    s->base.fromBaseDtoFields(dto.base);
    s->selecionada.setValue(dto.selecionada);
    s->idVenda = dto.idVenda;
    s->idTaxaServico = dto.idTaxaServico;
    s->nome = dto.nome;
    s->tipo = static_cast<int>(dto.tipo);
    s->valor = dto.valor;
    s->obrigatoria = dto.obrigatoria;
    s->gorjeta = dto.gorjeta;
    return s;
}

std::shared_ptr<VendaTaxaServicoStore> VendaTaxaServicoStore::clone() const
{
    // Copying is disabled on the store, so the fields are carried over by hand; a field added to
    // the class must be added here too, or edited fees lose it on saving.
    auto s = std::make_shared<VendaTaxaServicoStore>();
    s->base = base;
    s->selecionada.setValue(selecionada.peek());
    s->idVenda = idVenda;
    s->idTaxaServico = idTaxaServico;
    s->nome = nome;
    s->tipo = tipo;
    s->valor = valor;
    s->obrigatoria = obrigatoria;
    s->gorjeta = gorjeta;
    return s;
}

std::shared_ptr<VendaTaxaServicoStore> VendaTaxaServicoStoreFactory::fromTaxaServicoDto(const QString& idVenda, const TaxaServicoDto& taxa)
{
    if (!taxa.base.id) throw AppException(QStringLiteral("Taxa de serviço sem identificador."));
    auto s = std::make_shared<VendaTaxaServicoStore>();
    s->selecionada.setValue(true);
    s->idVenda = idVenda;
    // The configured fee's id becomes a reference; `base` keeps its defaults, since this is a
    // separate record.
    s->idTaxaServico = taxa.base.id;
    s->nome = taxa.nome.value_or(QString());
    s->tipo = static_cast<int>(taxa.tipo);
    s->valor = taxa.valor;
    s->obrigatoria = taxa.obrigatoria;
    s->gorjeta = taxa.gorjeta;
    return s;
}
