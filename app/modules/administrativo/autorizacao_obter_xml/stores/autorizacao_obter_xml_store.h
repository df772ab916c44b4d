/*
 * Declares the observable store for a CPF/CNPJ record together with the factory that creates it.
 * Stores are handed around by shared_ptr, and a DTO carries their values in and out.
 */
#pragma once

#include <memory>

#include <QString>

#include "modules/administrativo/autorizacao_obter_xml/dtos/autorizacao_obter_xml_dto.h"
#include "shared/stores/base_store_fields.h"
#include "shared/stores/observable.h"

class AutorizacaoObterXmlStore {
public:
    AutorizacaoObterXmlStore() = default;
    // Copying is deleted, so two holders share one store unless clone() is called, which makes an
    // independent one.
    AutorizacaoObterXmlStore(const AutorizacaoObterXmlStore&) = delete;
    AutorizacaoObterXmlStore& operator=(const AutorizacaoObterXmlStore&) = delete;

    Observable<BaseStoreFields> base;
    Observable<QString> cpfCnpj;

    QString setCpfCnpj(QString value);
    // Same identity and times, same number: the dialog edits the copy, cancelling leaves this one.
    std::shared_ptr<AutorizacaoObterXmlStore> clone() const;
    AutorizacaoObterXmlDto toDto() const;
    QString toString() const;
};

struct AutorizacaoObterXmlStoreFactory {
    static std::shared_ptr<AutorizacaoObterXmlStore> novo();
    static std::shared_ptr<AutorizacaoObterXmlStore> fromDto(const AutorizacaoObterXmlDto& dto);
};
