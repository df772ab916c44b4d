#pragma once

#include <nlohmann/json_fwd.hpp>

#include "modules/administrativo/sincronizacao/submodules/base/sinc_contract.h"
#include "modules/estoque/submodules/balanco_estoque/dto/balanco_estoque_dto.h"
#include "modules/estoque/submodules/entrada/dtos/entrada_dto.h"
#include "modules/estoque/submodules/entrada/submodules/produto_fornecedor/dtos/produto_fornecedor_dto.h"
#include "modules/estoque/submodules/nota_fiscal_compra/dtos/nota_fiscal_compra_dto.h"
#include "modules/fornecedor/dtos/fornecedor_dto.h"

// Stock entries, purchase invoices, stock counts, supplier links and suppliers as they travel to
// and from the centralised base. Children written inside a parent carry the parent contract's
// device id; a child's own is read and dropped.

// A stock entry with its items. Written with the ids of its supplier and invoice, read with the
// whole "fornecedor" and "notaFiscalCompra" objects: the written ids are not read back.
class EntradaContract final : public ISincContract<EntradaDto> {
public:
    using ISincContract::ISincContract;
    static constexpr const char* kNome = "EntradaContract";
    // An answer of the stock operations: no object gives no record; a broken rule is refused with
    // "Entrada inválida no retorno da nuvem." (the detail goes to the log).
    static EntradaContract daNuvem(const nlohmann::ordered_json& json);
    void fromJson(const nlohmann::ordered_json& json) override;
    nlohmann::ordered_json toJson() const override;
};
// One item of a stock entry; the product travels as its id.
class EntradaItemContract final : public ISincContract<EntradaItemDto> {
public:
    using ISincContract::ISincContract;
    static constexpr const char* kNome = "EntradaItemContract";
    void fromJson(const nlohmann::ordered_json& json) override;
    nlohmann::ordered_json toJson() const override;
};
// A purchase invoice; the stored ZIP of its XML travels in base64.
class NotaFiscalCompraContract final : public ISincContract<NotaFiscalCompraDto> {
public:
    using ISincContract::ISincContract;
    static constexpr const char* kNome = "NotaFiscalCompraContract";
    // An answer of the stock operations: no object gives no record; a broken rule is refused with
    // "Nota fiscal de compra inválida no retorno da nuvem." (the detail goes to the log).
    static NotaFiscalCompraContract daNuvem(const nlohmann::ordered_json& json);
    void fromJson(const nlohmann::ordered_json& json) override;
    nlohmann::ordered_json toJson() const override;
};
// A stock count with its items and the groups it covers (plain id and description).
class BalancoEstoqueContract final : public ISincContract<BalancoEstoqueDto> {
public:
    using ISincContract::ISincContract;
    static constexpr const char* kNome = "BalancoEstoqueContract";
    // An answer of the stock operations: no object gives no record; a broken rule is refused with
    // "Balanço de estoque inválido no retorno da base centralizada." (the detail goes to the log).
    static BalancoEstoqueContract daNuvem(const nlohmann::ordered_json& json);
    void fromJson(const nlohmann::ordered_json& json) override;
    nlohmann::ordered_json toJson() const override;
};
// One counted item; the product travels as its id.
class BalancoEstoqueItemContract final : public ISincContract<BalancoEstoqueItemDto> {
public:
    using ISincContract::ISincContract;
    static constexpr const char* kNome = "BalancoEstoqueItemContract";
    // An empty item contract for fromJson to fill.
    static BalancoEstoqueItemContract novo() { return {}; }
    void fromJson(const nlohmann::ordered_json& json) override;
    nlohmann::ordered_json toJson() const override;
};
// A supplier-product link. Its supplier key is spelt "cpfCnpjForncedor", as the server has it.
class ProdutoFornecedorContract final : public ISincContract<ProdutoFornecedorDto> {
public:
    using ISincContract::ISincContract;
    static constexpr const char* kNome = "ProdutoFornecedorContract";
    // An answer of the stock operations: no object gives no record; a broken rule is refused with
    // "Produto do fornecedor inválido no retorno da nuvem." (the detail goes to the log).
    static ProdutoFornecedorContract daNuvem(const nlohmann::ordered_json& json);
    void fromJson(const nlohmann::ordered_json& json) override;
    nlohmann::ordered_json toJson() const override;
};
// A supplier with its address flattened into its keys; the city travels as its id (text only)
// and the reference point not at all.
class FornecedorContract final : public ISincContract<FornecedorDto> {
public:
    using ISincContract::ISincContract;
    static constexpr const char* kNome = "FornecedorContract";
    // An answer of the stock operations: no object gives no record; a broken rule is refused with
    // "Fornecedor inválido no retorno da nuvem." (the detail goes to the log).
    static FornecedorContract daNuvem(const nlohmann::ordered_json& json);
    void fromJson(const nlohmann::ordered_json& json) override;
    nlohmann::ordered_json toJson() const override;
};

