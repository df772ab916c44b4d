#pragma once

#include "modules/administrativo/sincronizacao/dtos/sincronizacao_dto.h"
#include "modules/administrativo/sincronizacao/submodules/base/sinc_contract.h"

// The server's change record: which entity changed, on which device, and how (insert 0,
// update 1, delete 2). "id" is the server's change number, kept as text.
class SincronizacaoContract final : public ISincContract<SincronizacaoDto> {
public:
    using ISincContract::ISincContract;
    static constexpr const char* kNome = "SincronizacaoContract";

    // The code of an operation name, none for a name outside the table.
    static std::optional<int> codigoOperacao(const QString& nome);
    static std::optional<QString> nomeOperacao(qint64 codigo);

    void fromJson(const nlohmann::ordered_json& json) override;
    nlohmann::ordered_json toJson() const override;
};
