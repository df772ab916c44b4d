#pragma once

#include <memory>
#include <optional>

#include <QString>

#include "modules/cidade/endereco/endereco_store.h"
#include "modules/fornecedor/dtos/fornecedor_dto.h"
#include "shared/stores/base_store_fields.h"
#include "shared/stores/observable.h"

// The supplier being edited. It owns its address store; records built from it are copies.
class FornecedorStore {
public:
    FornecedorStore();
    FornecedorStore(const FornecedorStore&) = delete;
    FornecedorStore& operator=(const FornecedorStore&) = delete;

    BaseStoreFields base;
    Observable<QString> cpfCnpj;
    std::unique_ptr<EnderecoStore> endereco;
    QString razaoSocial;
    QString nomeFantasia;
    std::optional<QString> inscricaoEstadual;
    std::optional<QString> fone;

    void setCnpjOuCpf(const std::optional<QString>& value);
    void setRazaoSocial(const std::optional<QString>& value) { razaoSocial = value.value_or(QString()); }
    void setNomeFantasia(const std::optional<QString>& value) { nomeFantasia = value.value_or(QString()); }
    void setFone(const std::optional<QString>& value) { fone = value; }

    FornecedorDto toDto() const;
};

struct FornecedorFactory {
    // Fresh common fields (a new id, no creation time): a supplier still to be saved.
    static std::unique_ptr<FornecedorStore> newStore();
    static FornecedorDto newDto();
    static std::unique_ptr<FornecedorStore> fromDto(const FornecedorDto& record);
};
