/*
 * Declares the editable form of the fiscal settings and the factory for a company that has none
 * yet. Fields that a screen has to follow are observables, and the two derived questions, test
 * environment and issuing switched on, read them tracked so that a reaction calling them is
 * repeated on change. Data comes in through `fromDto` or the constructor, is changed through the
 * setters and leaves through `toDto`. The object is shared by pointer and cannot be copied.
 */
#pragma once

#include <memory>
#include <optional>

#include <QDateTime>
#include <QString>

#include "modules/administrativo/nfe_config/nfe_config_dto.h"
#include "modules/administrativo/nfe_config/stores/certificado_digital_store.h"
#include "shared/stores/base_store_fields.h"
#include "shared/stores/observable.h"

// The NF-e/NFC-e settings being edited. It owns its certificate store; `toDto` gives a new record.
class NfeConfigStore {
public:
    // The starting values a caller may choose. Each is optional, and one left out makes the
    // matching field null, not zero.
    struct Args {
        std::optional<EnumAmbiente> ambiente;
        std::optional<QString> csc;
        std::optional<bool> emitirNFeAutomaticamenteParaPessoaJuridica;
        std::optional<int> idCsc;
        std::optional<int> serieNfce;
        std::optional<int> serieNfe;
        std::optional<int> ultimoNumeroNfce;
        std::optional<int> ultimoNumeroNfe;
    };
    // Delegates with empty arguments, so the certificate store and the fixed texts are set up here
    // as well.
    NfeConfigStore() : NfeConfigStore(Args{}) {}
    explicit NfeConfigStore(const Args& args);
    // A copy would point to the same certificate store, and editing one would change the other.
    NfeConfigStore(const NfeConfigStore&) = delete;
    NfeConfigStore& operator=(const NfeConfigStore&) = delete;

    // This and the next two are plain members: they travel with the record, but a reaction does
    // not notice when they change.
    BaseStoreFields base;
    std::optional<QString> uuidCertificadoDigital;
    std::optional<QString> informacoesAdicionais;

    // The pointer is observable and so are the values behind it. The constructor fills it, yet the
    // conversions still check for null because the member is public.
    Observable<std::shared_ptr<CertificadoDigitalStore>> certificadoDigital;
    Observable<std::optional<EnumVersaoQrCode>> versaoQrCode;
    Observable<std::optional<int>> idCsc;
    Observable<std::optional<QString>> csc;
    Observable<std::optional<QString>> motivoCancelamentoNfce;
    // Null is a state of its own besides normal; `setTipoEmissaoNfce` turns both null and
    // contingency into normal.
    Observable<std::optional<EnumTipoEmissaoNfce>> tipoEmissaoNfce;
    Observable<std::optional<QString>> justificativaContingenciaNfce;
    Observable<std::optional<int>> serieNfce;
    Observable<std::optional<int>> serieNfe;
    Observable<std::optional<int>> ultimoNumeroNfce;
    Observable<std::optional<int>> ultimoNumeroNfe;
    // Belongs to `tipoEmissaoNfce`: leaving contingency through the setter clears it together with
    // the type.
    Observable<std::optional<QDateTime>> dataHoraEntradaEmContingencia;
    Observable<std::optional<EnumAmbiente>> ambiente;
    // Has three states; null means the record says nothing, and `habilitada` counts it as off.
    // There is no setter, so it changes through `fromDto` or by direct assignment.
    Observable<std::optional<bool>> isNfcHabilitada;
    // Cannot be null, so it needs a starting value for a store that has not loaded a record.
    Observable<bool> informacoesPosHabilitado{false};
    Observable<std::optional<bool>> obrigatorioInformarInstituicaoFinanceira;
    Observable<std::optional<bool>> obrigatorioInformarBandeiraCartao;
    Observable<std::optional<bool>> obrigatorioInformarNumeroAutorizacao;
    Observable<std::optional<bool>> imprimirComprovanteNaoFiscal;
    Observable<std::optional<bool>> emitirNFeAutomaticamenteParaPessoaJuridica;
    Observable<EnumTipoCrtNotaFiscal> codigoRegimeTributario{EnumTipoCrtNotaFiscal::simplesNacional};

    // Tracked: follows `ambiente`.
    bool isAmbienteHomologacao() const { return ambiente() == EnumAmbiente::homologacao; }
    // Issuing is on only when the flag says true.
    bool habilitada() const { return isNfcHabilitada().value_or(false); }

    // The setters return the value they were given, nulls included; the two that return a plain
    // bool turn null into false.
    std::optional<EnumVersaoQrCode> setVersaoQrCode(std::optional<EnumVersaoQrCode> value);
    std::optional<int> setIdCsc(std::optional<int> value);
    std::optional<QString> setCsc(std::optional<QString> value);
    std::optional<QString> setMotivoCancelamentoNfce(std::optional<QString> value);
    std::optional<int> setSerieNfce(std::optional<int> value);
    std::optional<int> setSerieNfe(std::optional<int> value);
    std::optional<int> setUltimoNumeroNfce(std::optional<int> value);
    std::optional<int> setUltimoNumeroNfe(std::optional<int> value);
    std::optional<EnumAmbiente> setAmbiente(std::optional<EnumAmbiente> value);
    EnumTipoCrtNotaFiscal setCodigoRegimeTributario(EnumTipoCrtNotaFiscal value);
    bool setInformacoesPosHabilitado(bool value);
    std::optional<bool> setObrigatorioInformarInstituicaoFinanceira(std::optional<bool> value);
    std::optional<bool> setObrigatorioInformarBandeiraCartao(std::optional<bool> value);
    std::optional<bool> setObrigatorioInformarNumeroAutorizacao(std::optional<bool> value);
    // None becomes false.
    bool setImprimirComprovanteNaoFiscal(std::optional<bool> value);
    bool setEmitirNFeAutomaticamenteParaPessoaJuridica(std::optional<bool> value);
    // Leaves offline contingency: back to normal, without entry time; the justification stays.
    void setTipoEmissaoNfce();
    std::optional<QString> setInformacoesAdicionais(std::optional<QString> value);

    // A null record changes nothing; fields are written directly, nulls included.
    void fromDto(const std::optional<NfeConfigDto>& dto);
    // Returns an independent record by value, so later edits in the store do not reach it.
    NfeConfigDto toDto() const;
    // Password, file and CSC are never written out.
    QString toString() const;
};

struct NfeConfigStoreFactory {
    // The store of a company without a settings row.
    static std::shared_ptr<NfeConfigStore> novo();
};
