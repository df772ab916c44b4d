#pragma once

#include <memory>
#include <optional>

#include "modules/administrativo/pix_config/dtos/pix_config_dto.h"

// The PIX settings as the page edits them.
class PixConfigStore {
public:
    PixConfigStore(bool caixaHabilitado = false, bool catalogoHabilitado = false)
        : caixaHabilitado(caixaHabilitado), catalogoHabilitado(catalogoHabilitado)
    {
    }

    BaseDtoFields base;
    std::optional<EnumTipoChave> tipoChave;
    bool caixaHabilitado = false;
    bool catalogoHabilitado = false;
    std::optional<QString> chavePix;
    std::optional<QString> cidade;
    std::optional<QString> titular;
    std::optional<QString> descricao;

    void setTipoChave(std::optional<EnumTipoChave> v) { tipoChave = v; }
    void setCaixaHabilitado(bool v) { caixaHabilitado = v; }
    void setCatalogoHabilitado(bool v) { catalogoHabilitado = v; }
    void setChavePix(std::optional<QString> v) { chavePix = std::move(v); }
    void setCidade(std::optional<QString> v) { cidade = std::move(v); }
    void setTitular(std::optional<QString> v) { titular = std::move(v); }
    void setDescricao(std::optional<QString> v) { descricao = std::move(v); }

    void fromDto(const PixConfigDto& dto);
    // The key type defaults to CPF/CNPJ; the acute accent sign is dropped from the description
    // (the payload cannot carry it).
    PixConfigDto toDto() const;
    std::shared_ptr<PixConfigStore> clone() const { return std::make_shared<PixConfigStore>(*this); }
    QString toString() const;
};
