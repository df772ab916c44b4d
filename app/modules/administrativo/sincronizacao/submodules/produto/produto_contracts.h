#pragma once

#include "modules/administrativo/sincronizacao/submodules/base/sinc_contract.h"
#include "modules/produto/dtos/prod_foto_dto.h"
#include "modules/produto/dtos/prod_multissabor_dto.h"
#include "modules/produto/dtos/produto_dto.h"

// The product catalogue as it travels to and from the centralised base. Children written inside
// a parent carry the parent contract's device id; a child's own is read and dropped, except in
// stock adjustments.

// A product with its barcodes, stock adjustments, add-on groups and platform prices. The stock
// quantity does not travel: a read product has stock 0. Unit, group, subgroup and print point
// travel as ids.
class ProdutoContract final : public ISincContract<ProdutoDto> {
public:
    using ISincContract::ISincContract;
    static constexpr const char* kNome = "ProdutoContract";
    void fromJson(const nlohmann::ordered_json& json) override;
    nlohmann::ordered_json toJson() const override;
};
// A barcode of a product; "idDispositivo" is its last key.
class CodigoBarrasContract final : public ISincContract<ProdCodBarrasDto> {
public:
    using ISincContract::ISincContract;
    static constexpr const char* kNome = "CodigoBarrasContract";
    void fromJson(const nlohmann::ordered_json& json) override;
    nlohmann::ordered_json toJson() const override;
};
// A stock adjustment, alone, inside a product and in the answers of the stock operations. Its
// "idDispositivo" is also the record's own device id, required there and never written from it.
class ProdAjusteEstoqueContract final : public ISincContract<ProdAjusteEstoqueDto> {
public:
    using ISincContract::ISincContract;
    static constexpr const char* kNome = "ProdAjusteEstoqueContract";
    // An answer of the stock operations: no object gives no record; a broken rule is refused with
    // "Ajuste de estoque inválido no retorno da nuvem." (the detail goes to the log).
    static ProdAjusteEstoqueContract daNuvem(const nlohmann::ordered_json& json);
    void fromJson(const nlohmann::ordered_json& json) override;
    nlohmann::ordered_json toJson() const override;
};
// A product's price on one sales platform; "idDispositivo" is its last key.
class PrecoPlataformaContract final : public ISincContract<ProdPrecoPlataformaDto> {
public:
    using ISincContract::ISincContract;
    static constexpr const char* kNome = "PrecoPlataformaContract";
    void fromJson(const nlohmann::ordered_json& json) override;
    nlohmann::ordered_json toJson() const override;
};
// A product photo, its bytes in base64; "idDispositivo" is written but never read.
class ProdFotoContract final : public ISincContract<ProdFotoDto> {
public:
    using ISincContract::ISincContract;
    static constexpr const char* kNome = "ProdFotoContract";
    void fromJson(const nlohmann::ordered_json& json) override;
    nlohmann::ordered_json toJson() const override;
};
// A flavour of a multi-flavour product; the flavour product travels as its id.
class ProdComposicaoItemContract final : public ISincContract<ProdComposicaoItemDto> {
public:
    using ISincContract::ISincContract;
    static constexpr const char* kNome = "ProdComposicaoItemContract";
    void fromJson(const nlohmann::ordered_json& json) override;
    nlohmann::ordered_json toJson() const override;
};
// An add-on group with its items.
class ComplementoContract final : public ISincContract<ProdComplementoDto> {
public:
    using ISincContract::ISincContract;
    static constexpr const char* kNome = "ComplementoContract";
    void fromJson(const nlohmann::ordered_json& json) override;
    nlohmann::ordered_json toJson() const override;
};
// One item of an add-on group.
class ComplementoItemContract final : public ISincContract<ProdComplementoItemDto> {
public:
    using ISincContract::ISincContract;
    static constexpr const char* kNome = "ComplementoItemContract";
    void fromJson(const nlohmann::ordered_json& json) override;
    nlohmann::ordered_json toJson() const override;
};
// A product group with its subgroups.
class GrupoContract final : public ISincContract<ProdGrupoDto> {
public:
    using ISincContract::ISincContract;
    static constexpr const char* kNome = "GrupoContract";
    void fromJson(const nlohmann::ordered_json& json) override;
    nlohmann::ordered_json toJson() const override;
};
// A subgroup inside its group; its add-on groups are written (null without a list), never read.
class SubgrupoContract final : public ISincContract<ProdSubgrupoDto> {
public:
    using ISincContract::ISincContract;
    static constexpr const char* kNome = "SubgrupoContract";
    void fromJson(const nlohmann::ordered_json& json) override;
    nlohmann::ordered_json toJson() const override;
};
// A unit of measure.
class UnidadeContract final : public ISincContract<ProdUnidadeDto> {
public:
    using ISincContract::ISincContract;
    static constexpr const char* kNome = "UnidadeContract";
    void fromJson(const nlohmann::ordered_json& json) override;
    nlohmann::ordered_json toJson() const override;
};
