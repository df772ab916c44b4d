#pragma once

#include "modules/administrativo/sincronizacao/submodules/base/sinc_contract.h"
#include "modules/pdv/submodules/venda/dtos/venda_dto.h"
#include "modules/pdv/submodules/venda/dtos/venda_transferencia.h"

// The sale family as it travels to and from the centralised base. Every contract writes "id",
// "dataHoraCriado" (now, when the record has none), "dataHoraDeletado" and "idDispositivo"
// first; children carry the parent contract's device id.
// A sale with its children; customer, delivery and marketplace data flattened into its keys.
class VendaContract final : public ISincContract<VendaDto> {
public:
    using ISincContract::ISincContract;
    static constexpr const char* kNome = "VendaContract";
    void fromJson(const nlohmann::ordered_json& json) override;
    nlohmann::ordered_json toJson() const override;
};
// One item of a sale ("vendaItens").
class VendaItemContract final : public ISincContract<VendaItemDto> {
public:
    using ISincContract::ISincContract;
    static constexpr const char* kNome = "VendaItemContract";
    void fromJson(const nlohmann::ordered_json& json) override;
    nlohmann::ordered_json toJson() const override;
};
// One add-on item of a sale item ("vendaItemComplementoItems").
class VendaItemComplementoItemContract final : public ISincContract<VendaItemComplementoItemDto> {
public:
    using ISincContract::ISincContract;
    static constexpr const char* kNome = "VendaItemComplementoItemContract";
    void fromJson(const nlohmann::ordered_json& json) override;
    nlohmann::ordered_json toJson() const override;
};
// Where an item came from when it was moved between sales ("vendaItemTransferencia").
class VendaItemTransferenciaContract final : public ISincContract<VendaItemTransferenciaDto> {
public:
    using ISincContract::ISincContract;
    static constexpr const char* kNome = "VendaItemTransferenciaContract";
    void fromJson(const nlohmann::ordered_json& json) override;
    nlohmann::ordered_json toJson() const override;
};
// A composition; its items travel in the sale's "vendaItens", so one read has none.
class VendaItemComposicaoContract final : public ISincContract<VendaItemComposicaoDto> {
public:
    using ISincContract::ISincContract;
    static constexpr const char* kNome = "VendaItemComposicaoContract";
    void fromJson(const nlohmann::ordered_json& json) override;
    nlohmann::ordered_json toJson() const override;
};
// One payment; it carries its own device id when it holds one.
class VendaFormaPagamentoContract final : public ISincContract<VendaFormaPagamentoDto> {
public:
    using ISincContract::ISincContract;
    static constexpr const char* kNome = "VendaFormaPagamentoContract";
    void fromJson(const nlohmann::ordered_json& json) override;
    nlohmann::ordered_json toJson() const override;
};
// The card or PIX transaction of a payment.
class VendaFormaPagamentoTransacaoContract final : public ISincContract<VendaFormaPagamentoTransacaoDto> {
public:
    using ISincContract::ISincContract;
    static constexpr const char* kNome = "VendaFormaPagamentoTransacaoContract";
    void fromJson(const nlohmann::ordered_json& json) override;
    nlohmann::ordered_json toJson() const override;
};
// A payment order of a sale ("ordensPagamento").
class VendaOrdemPagamentoContract final : public ISincContract<VendaOrdemPagamentoDto> {
public:
    using ISincContract::ISincContract;
    static constexpr const char* kNome = "VendaOrdemPagamentoContract";
    void fromJson(const nlohmann::ordered_json& json) override;
    nlohmann::ordered_json toJson() const override;
};
// A service fee of a sale ("vendaTaxasServicos").
class VendaTaxaServicoContract final : public ISincContract<VendaTaxaServicoDto> {
public:
    using ISincContract::ISincContract;
    static constexpr const char* kNome = "VendaTaxaServicoContract";
    void fromJson(const nlohmann::ordered_json& json) override;
    nlohmann::ordered_json toJson() const override;
};

// The sale contract behind the interface the sale model and the table screens use.
class VendaContractJson final : public IVendaContract {
public:
    nlohmann::ordered_json toJson(const VendaDto& venda, const std::optional<QString>& idDispositivo) const override;
    VendaDto fromJson(const nlohmann::ordered_json& json) const override;
};
