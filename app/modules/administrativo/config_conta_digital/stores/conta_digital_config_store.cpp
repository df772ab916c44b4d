/*
 * Holds the digital-account settings being edited and ties the enabled flag to the list of payment
 * methods. The setters for the flag and for removal apply the rules that link the two. The DTO
 * conversions copy every field as it stands, so a round trip through them changes nothing.
 */
#include "modules/administrativo/config_conta_digital/stores/conta_digital_config_store.h"

#include <algorithm>

#include <QStringList>

bool ContaDigitalConfigStore::tem(EnumCatalogoFormaPagamento f) const
{
    return std::find(catalogoFormasPagamento.begin(), catalogoFormasPagamento.end(), f) != catalogoFormasPagamento.end();
}

void ContaDigitalConfigStore::setHabilitado(bool valor)
{
    habilitado = valor;
    // Only an empty list gets the defaults: with PIX alone chosen, enabling leaves PIX alone.
    // Disabling keeps the list, so the same methods return on the next enabling.
    if (valor && catalogoFormasPagamento.empty())
        catalogoFormasPagamento = {EnumCatalogoFormaPagamento::cartao, EnumCatalogoFormaPagamento::pix};
}

void ContaDigitalConfigStore::addCatalogoFormaPagamento(EnumCatalogoFormaPagamento f) { catalogoFormasPagamento.push_back(f); }

void ContaDigitalConfigStore::removeCatalogoFormaPagamento(EnumCatalogoFormaPagamento f)
{
    // Erases every copy of the method, since adding does not look for duplicates.
    std::erase(catalogoFormasPagamento, f);
    if (catalogoFormasPagamento.empty()) setHabilitado(false);
}

// Goes round setHabilitado, so an enabled DTO without methods is kept exactly like that.
void ContaDigitalConfigStore::fromDto(const ContaDigitalConfigDto& d)
{
    base = d.base;
    habilitado = d.habilitado;
    token = d.token;
    catalogoFormasPagamento = d.catalogoFormasPagamento;
}

ContaDigitalConfigDto ContaDigitalConfigStore::toDto() const
{
    ContaDigitalConfigDto d;
    d.base = base;
    d.habilitado = habilitado;
    d.token = token;
    d.catalogoFormasPagamento = catalogoFormasPagamento;
    return d;
}

QString ContaDigitalConfigStore::toString() const
{
    QStringList formas;
    for (EnumCatalogoFormaPagamento f : catalogoFormasPagamento) formas << CatalogoFormaPagamento::descricao(f);
    return QStringLiteral("habilitado: %1,\ncatalogoFormasPagamento: [%2]")
        .arg(habilitado ? QStringLiteral("true") : QStringLiteral("false"), formas.join(QStringLiteral(", ")));
}

namespace ContaDigitalConfigStoreFactory {
std::shared_ptr<ContaDigitalConfigStore> novo() { return std::make_shared<ContaDigitalConfigStore>(); }
std::shared_ptr<ContaDigitalConfigStore> fromDto(const ContaDigitalConfigDto& dto)
{
    auto s = novo();
    s->fromDto(dto);
    return s;
}
}  // namespace ContaDigitalConfigStoreFactory
