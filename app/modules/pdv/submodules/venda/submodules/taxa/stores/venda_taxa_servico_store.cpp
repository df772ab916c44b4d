#include "modules/pdv/submodules/venda/submodules/taxa/stores/venda_taxa_servico_store.h"

#include "utilvano/exceptions/app_exception.h"

double VendaTaxaServicoStore::calcularValor(double baseCalculo) const
{
    if (tipo == static_cast<int>(EnumTipoTaxaServico::valor)) return valor;
    if (tipo == static_cast<int>(EnumTipoTaxaServico::percentual)) return baseCalculo * valor / 100;
    throw AppException(QStringLiteral("Tipo de cálculo de taxa não implementado"));
}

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
