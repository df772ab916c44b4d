/*
 * Converts between the stored form of a fee and the observable one that the form edits. Values
 * that are absent in the store turn into plain defaults on the way out.
 */
#include "modules/integracoes/delivery/submodules/taxa/stores/taxa_delivery_store.h"

// Without a base, a fresh one is created, and without a value, 0 is used; a missing name stays
// missing.
TaxaDeliveryStore::TaxaDeliveryStore(std::optional<BaseStoreFields> base_, std::optional<QString> nome_, std::optional<double> valor_)
    : base(base_ ? std::move(base_) : std::optional<BaseStoreFields>(BaseStoreFields())), nome(std::move(nome_)),
      valor(valor_ ? valor_ : std::optional<double>(0.0))
{
}

TaxaDeliveryDto TaxaDeliveryStore::toDto() const
{
    TaxaDeliveryDto dto;
    const std::optional<BaseStoreFields>& b = base.peek();
    dto.base = b ? b->toBaseDtoFields() : BaseDtoFields{};
    dto.nome = nome.peek().value_or(QString());
    dto.valor = valor.peek().value_or(0.0);
    return dto;
}

QString TaxaDeliveryStore::toString() const
{
    const std::optional<BaseStoreFields>& b = base.peek();
    // The three texts are replaced in a single pass, so a name containing "%3" is printed as it
    // is.
    return QStringLiteral("TaxaDeliveryStore{base: %1, nome: %2, valor: %3}")
        .arg(b && b->id ? *b->id : QStringLiteral("null"), nome.peek().value_or(QStringLiteral("null")),
             valor.peek() ? QString::number(*valor.peek()) : QStringLiteral("null"));
}

std::shared_ptr<TaxaDeliveryStore> TaxaDeliveryStoreFactory::fromDto(const TaxaDeliveryDto& dto)
{
    BaseStoreFields base;
    base.fromBaseDtoFields(dto.base);
    return std::make_shared<TaxaDeliveryStore>(std::move(base), dto.nome, dto.valor);
}
