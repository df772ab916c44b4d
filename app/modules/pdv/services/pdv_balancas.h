#pragma once

#include <optional>

// The two scales the sale screen reads, as far as it reads them. Their settings records and
// services belong to the scales module; until it exists nothing is bound and the sale screen
// behaves as with no settings row (labels refused, decimal units asked by hand).

// What the label digits of a scale label stand for.
enum class EnumModoUtilizacaoBalancaEtiquetadora { Peso, Valor };

struct ConfigBalancaEtiquetadoraDto {
    bool habilitadoBalancaEtiquetadora = false;
    EnumModoUtilizacaoBalancaEtiquetadora modoUtilizacao = EnumModoUtilizacaoBalancaEtiquetadora::Peso;
};

class IConfigBalancaEtiquetadoraService {
public:
    virtual ~IConfigBalancaEtiquetadoraService() = default;
    virtual std::optional<ConfigBalancaEtiquetadoraDto> getFirst() = 0;
};

struct BalancaCheckoutConfigDto {
    std::optional<bool> habilitada;
};

class IBalancaCheckoutConfigService {
public:
    virtual ~IBalancaCheckoutConfigService() = default;
    virtual std::optional<BalancaCheckoutConfigDto> getFirst() = 0;
};
