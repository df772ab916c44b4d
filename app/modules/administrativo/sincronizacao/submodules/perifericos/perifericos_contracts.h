/*
 * Declares the contracts that carry device settings between JSON and their records: print points,
 * label scales, automatic weighing and price checking. A contract takes a JSON object in through
 * fromJson and gives one back through toJson. The two app settings also carry an encrypter, which
 * the caller hands over when it builds the contract.
 */
#pragma once

#include <memory>

#include "modules/administrativo/config_balanca_etiquetadora/dtos/config_balanca_etiquetadora_dto.h"
#include "modules/administrativo/ponto_impressao_config/dtos/ponto_impressao_config_dto.h"
#include "modules/administrativo/sincronizacao/submodules/base/sinc_contract.h"
#include "modules/busca_preco/busca_preco_encrypter_aes.h"
#include "modules/busca_preco/dtos/busca_preco_dtos.h"
#include "modules/pesavio/dtos/pesavio_dtos.h"
#include "modules/pesavio/pesavio_encrypter_aes.h"

class PontoImpressaoConfigContract final : public ISincContract<PontoImpressaoConfigDto> {
public:
    using ISincContract::ISincContract;
    // A compile-time constant of the class, so it can be read without an instance and needs no
    // definition elsewhere.
    static constexpr const char* kNome = "PontoImpressaoConfigContract";
    void fromJson(const nlohmann::ordered_json& json) override;
    nlohmann::ordered_json toJson() const override;
};

// Writes "dataHoraUltimaAlteracao" third.
class ConfigBalancaEtiquetadoraContract final : public ISincContract<ConfigBalancaEtiquetadoraDto> {
public:
    using ISincContract::ISincContract;
    static constexpr const char* kNome = "ConfigBalancaEtiquetadoraContract";
    void fromJson(const nlohmann::ordered_json& json) override;
    // An ordered_json keeps its keys in insertion order, so the place of a field in the output is
    // set by the order of the writes in the implementation.
    nlohmann::ordered_json toJson() const override;
};

// One product of automatic weighing, inside its settings only.
class PesavioProdutoContract final : public ISincContract<PesavioProdutoDto> {
public:
    using ISincContract::ISincContract;
    static constexpr const char* kNome = "PesavioProdutoContract";
    void fromJson(const nlohmann::ordered_json& json) override;
    nlohmann::ordered_json toJson() const override;
};

// The automatic-weighing app settings; the password travels through the app's encrypter and is
// never part of an error text. Writing without a record is an error.
class PesavioConfigContract final : public ISincContract<PesavioConfigDto> {
public:
    // The encrypter is a third argument that the inherited constructors lack, hence a constructor
    // of its own. With all defaults in place it also serves as the default constructor, for a
    // contract that is about to be filled by fromJson. Being explicit, it stops a bare record from
    // turning into a contract unnoticed.
    explicit PesavioConfigContract(std::optional<PesavioConfigDto> record = std::nullopt,
                                   std::optional<QString> idDispositivo = std::nullopt,
                                   std::shared_ptr<const PesavioEncrypterAes> encrypter = nullptr);
    static constexpr const char* kNome = "PesavioConfigContract";
    void fromJson(const nlohmann::ordered_json& json) override;
    nlohmann::ordered_json toJson() const override;

    // Shared ownership keeps the encrypter alive as long as a contract holds it, and copies of the
    // contract point to the same one. Through this pointer to const, only its const methods can be
    // called.
    std::shared_ptr<const PesavioEncrypterAes> encrypter;
};

// A linked automatic-weighing device; "idDispositivo" last.
class PesavioVinculacaoContract final : public ISincContract<PesavioVinculacaoDto> {
public:
    using ISincContract::ISincContract;
    static constexpr const char* kNome = "PesavioVinculacaoContract";
    void fromJson(const nlohmann::ordered_json& json) override;
    nlohmann::ordered_json toJson() const override;
};

// The price-check app settings, as the weighing app's.
class BuscaPrecoConfigContract final : public ISincContract<BuscaPrecoConfigDto> {
public:
    // An omitted encrypter arrives here as a null pointer, just as an omitted record arrives
    // empty.
    explicit BuscaPrecoConfigContract(std::optional<BuscaPrecoConfigDto> record = std::nullopt,
                                      std::optional<QString> idDispositivo = std::nullopt,
                                      std::shared_ptr<const BuscaPrecoEncrypterAes> encrypter = nullptr);
    static constexpr const char* kNome = "BuscaPrecoConfigContract";
    void fromJson(const nlohmann::ordered_json& json) override;
    nlohmann::ordered_json toJson() const override;

    // Public and not const itself, so another encrypter can be put in after construction.
    std::shared_ptr<const BuscaPrecoEncrypterAes> encrypter;
};

// A linked price-check device; "idDispositivo" last.
class BuscaPrecoVinculacaoContract final : public ISincContract<BuscaPrecoVinculacaoDto> {
public:
    using ISincContract::ISincContract;
    static constexpr const char* kNome = "BuscaPrecoVinculacaoContract";
    void fromJson(const nlohmann::ordered_json& json) override;
    nlohmann::ordered_json toJson() const override;
};
