#pragma once

#include <memory>
#include <vector>

#include "modules/administrativo/config_conta_digital/dtos/conta_digital_config_dto.h"

// The digital-account settings as the pages edit them, with the rules of its methods: enabling
// an account without methods offers card and PIX, removing the last one disables it.
class ContaDigitalConfigStore {
public:
    BaseDtoFields base;
    bool habilitado = false;
    QString token;
    std::vector<EnumCatalogoFormaPagamento> catalogoFormasPagamento;

    bool pixHabilitado() const { return habilitado && tem(EnumCatalogoFormaPagamento::pix); }
    bool cartaoHabilitado() const { return habilitado && tem(EnumCatalogoFormaPagamento::cartao); }
    bool tem(EnumCatalogoFormaPagamento f) const;

    void setHabilitado(bool valor);
    void addCatalogoFormaPagamento(EnumCatalogoFormaPagamento f);
    void removeCatalogoFormaPagamento(EnumCatalogoFormaPagamento f);

    void fromDto(const ContaDigitalConfigDto& dto);
    ContaDigitalConfigDto toDto() const;
    std::shared_ptr<ContaDigitalConfigStore> clone() const { return std::make_shared<ContaDigitalConfigStore>(*this); }
    // Leaves the token out.
    QString toString() const;
};

namespace ContaDigitalConfigStoreFactory {
std::shared_ptr<ContaDigitalConfigStore> novo();
std::shared_ptr<ContaDigitalConfigStore> fromDto(const ContaDigitalConfigDto& dto);
}  // namespace ContaDigitalConfigStoreFactory
