/*
 * Holds the fields of a void as observables, so that each can change on its own while the form is
 * filled in. The setters write straight through without validating; the one check shown comes in
 * toDto. Stores are created by the factory functions and handed over as unique_ptr, the caller
 * being the sole owner.
 */
#pragma once

#include <memory>
#include <optional>

#include "modules/nota_fiscal_inutilizacao/dtos/nota_fiscal_inutilizacao_dto.h"
#include "shared/stores/base_store_fields.h"
#include "shared/stores/observable.h"

// The void being typed on the registration screen.
class NotaFiscalInutilizacaoStore {
public:
    NotaFiscalInutilizacaoStore() = default;
    // Not copyable: two copies would hold separate observables, and a change to one would not
    // reach the other.
    NotaFiscalInutilizacaoStore(const NotaFiscalInutilizacaoStore&) = delete;
    NotaFiscalInutilizacaoStore& operator=(const NotaFiscalInutilizacaoStore&) = delete;

    BaseStoreFields base;
    Observable<int> numeracaoInicial{0};
    Observable<int> numeracaoFinal{0};
    // Empty means that no model has been chosen, a state the DTO cannot carry.
    Observable<std::optional<EnumModelo>> modelo;
    Observable<int> serie{0};
    Observable<QString> justificativa;
    Observable<std::optional<QDateTime>> dataInutilizacao;
    Observable<std::optional<QDateTime>> dataRecebimento;
    Observable<std::optional<DadosEnvioNotaFiscal>> autorizacao;
    Observable<std::optional<QString>> idDispositivo;

    // The setters return the value they were given, so an assignment can be used inside an
    // expression.
    int setNumeracaoInicial(int v) { numeracaoInicial = v; return v; }
    int setNumeracaoFinal(int v) { numeracaoFinal = v; return v; }
    std::optional<EnumModelo> setModelo(std::optional<EnumModelo> v) { modelo = v; return v; }
    int setSerie(int v) { serie = v; return v; }
    QString setJustificativa(QString v) { justificativa = v; return v; }
    std::optional<QDateTime> setDataInutilizacao(std::optional<QDateTime> v) { dataInutilizacao = v; return v; }

    // Throws "Modelo não infomado." while no model is chosen.
    NotaFiscalInutilizacaoDto toDto() const;
    QString toString() const;
};

namespace NotaFiscalInutilizacaoStoreFactory {
std::unique_ptr<NotaFiscalInutilizacaoStore> fromDto(const NotaFiscalInutilizacaoDto& dto);
// Empty, with a fresh id and this device's id.
std::unique_ptr<NotaFiscalInutilizacaoStore> novo();
}  // namespace NotaFiscalInutilizacaoStoreFactory
