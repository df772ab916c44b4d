#pragma once

#include "modules/administrativo/impressora_config/impressora_config_dto.h"
#include "shared/stores/observable.h"

// The printer settings being edited, observable, with the values derived from them.
class ImpressoraConfigStore {
public:
    ImpressoraConfigStore();

    // A null record changes nothing; otherwise every field is taken, nulls included. An unknown
    // paper width reads as none; a null drawer flag as false.
    void fromDto(const std::optional<ImpressoraConfigDto>& record);
    ImpressoraConfigDto toDto() const;
    // One "name: value" line per observable and computed value, for the logs.
    QString toString() const;

    bool isBluetooth() const { return tipoComunicacaoImpressora() == EnumPrinterType::bluetooth; }
    bool isUSB() const { return tipoComunicacaoImpressora() == EnumPrinterType::usbSerial; }
    bool isRede() const { return tipoComunicacaoImpressora() == EnumPrinterType::network; }
    bool isSDK() const { return tipoComunicacaoImpressora() == EnumPrinterType::sdk; }
    bool isGavetaModeloImpressoraPersonalizado() const
    {
        return gavetaModeloImpressora() == EnumGavetaDinheiroImpressora::personalizado;
    }
    // Enabled and with a complete address for its type.
    bool impressoraProntaParaImprimir() const;

    BaseDtoFields base;
    Observable<std::optional<EnumPrinterType>> tipoComunicacaoImpressora;
    Observable<std::optional<QString>> nomeImpressora;
    Observable<std::optional<QString>> serialImpressora;
    Observable<std::optional<QString>> portaComunicacao;
    Observable<std::optional<QString>> ipComunicacao;
    Observable<std::optional<EnumTamanhoBobinaImpressora>> tamanhoBobinaImpressora{EnumTamanhoBobinaImpressora::bobina58MM};
    Observable<std::optional<int>> numeroColunas{32};
    Observable<std::optional<EnumPrinterMode>> configuracao{EnumPrinterMode::desabilitado};
    Observable<std::optional<bool>> aumentarFonteImpressao{false};
    Observable<bool> isElginMiniPdv{false};
    Observable<std::optional<QString>> gavetaComandoAbertura;
    Observable<std::optional<EnumGavetaDinheiroImpressora>> gavetaModeloImpressora{EnumGavetaDinheiroImpressora::personalizado};
    Observable<std::optional<bool>> impressoraHabilitada;
    Observable<bool> gavetaDinheiroHabilitado{false};
};
