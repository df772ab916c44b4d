#pragma once

#include <memory>
#include <optional>

#include <QString>

#include "modules/administrativo/config_balanca_etiquetadora/dtos/config_balanca_etiquetadora_dto.h"
#include "shared/stores/observable.h"

// The observable form of the label-scale settings. UI thread only.
class ConfigBalancaEtiquetadoraStore {
public:
    // New base fields (a new time-based id) when `base` has no id yet.
    explicit ConfigBalancaEtiquetadoraStore(BaseDtoFields base = {});

    BaseDtoFields base;
    Observable<EnumModoUtilizacaoBalancaEtiquetadora> modoUtilizacao{EnumModoUtilizacaoBalancaEtiquetadora::Valor};
    Observable<EnumModeloBalancaEtiquetadora> modeloBalancaEtiquetadora{EnumModeloBalancaEtiquetadora::filizola};
    Observable<bool> habilitadoBalancaEtiquetadora{false};
    Observable<int> casasDecimais{2};
    Observable<bool> gerandoArquivo{false};
    // The Toledo layout of the export (5: MGV5, 6: MGV6); never stored, 6 for every new store.
    Observable<std::optional<int>> toledoVersao{6};

    // Digits of the product code in a label and the position of the first (one-based).
    int tamanhoCodigo() const { return 6; }
    int inicioDigito() const { return 2; }
    bool isToledo() const { return modeloBalancaEtiquetadora.peek() == EnumModeloBalancaEtiquetadora::toledo; }

    EnumModeloBalancaEtiquetadora setModeloBalancaEtiquetadora(EnumModeloBalancaEtiquetadora m);
    // The decimals follow the mode: 2 for a value in centavos, 3 for a weight in grams.
    void setModoUtilizacao(EnumModoUtilizacaoBalancaEtiquetadora m);
    // Switching off also puts the mode back to the value.
    void setHabilitadoBalancaEtiquetadora(bool v);
    std::optional<int> setToledoVersao(std::optional<int> v);
    bool setGerandoArquivo(bool v);

    // The four stored values; the Toledo version and the export state are not carried.
    ConfigBalancaEtiquetadoraDto toDto() const;
    // The nine fields by name, one per line.
    QString toString() const;
};
using ConfigBalancaEtiquetadoraStorePtr = std::shared_ptr<ConfigBalancaEtiquetadoraStore>;

struct ConfigBalancaEtiquetadoraStoreFactory {
    // Before anything was saved: off, Filizola, the value with 2 decimals.
    static ConfigBalancaEtiquetadoraStorePtr padrao();
    static ConfigBalancaEtiquetadoraStorePtr fromDto(const ConfigBalancaEtiquetadoraDto& dto);
};
