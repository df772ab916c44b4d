/*
 * Holds one print point as observable fields that the setters overwrite without checks; whether a
 * kitchen monitor is linked is computed from the link id, not stored. The factory builds a store
 * with defaults or from a DTO, and toDto() turns the edited values back into one.
 */
#pragma once

#include <memory>

#include "modules/administrativo/ponto_impressao_config/dtos/ponto_impressao_config_dto.h"
#include "shared/stores/base_store_fields.h"
#include "shared/stores/observable.h"

// The print point being edited.
class PontoImpressaoConfigStore {
public:
    BaseStoreFields base;
    Observable<QString> descricao;
    Observable<QString> servidor;
    Observable<QString> porta;
    Observable<EnumTamanhoBobinaImpressora> tamanhoBobinaImpressora{EnumTamanhoBobinaImpressora::bobina80MM};
    Observable<bool> aumentarFonteImpressao{false};
    Observable<int> numeroColunas{48};
    Observable<bool> impressaoHabilitada{false};
    Observable<bool> monitorKdsHabilitado{false};
    Observable<std::optional<QString>> monitorKdsIdVinculacao;
    // Captures this, so the store must stay at its address while the value is in use; the factory
    // returns a unique_ptr, which moves only the pointer. It depends on monitorKdsIdVinculacao,
    // declared above it and so built first.
    Computed<bool> possuiMonitorKdsVinculado{[this] { return monitorKdsIdVinculacao().has_value(); }};

    void setDescricao(const QString& v) { descricao = v; }
    void setServidor(const QString& v) { servidor = v; }
    void setPorta(const QString& v) { porta = v; }
    void setTamanhoBobinaImpressora(EnumTamanhoBobinaImpressora v) { tamanhoBobinaImpressora = v; }
    void setAumentarFonteImpressao(bool v) { aumentarFonteImpressao = v; }
    void setNumeroColunas(int v) { numeroColunas = v; }
    void setImpressaoHabilitada(bool v) { impressaoHabilitada = v; }
    void setMonitorKdsHabilitado(bool v) { monitorKdsHabilitado = v; }
    void setMonitorKdsIdVinculacao(std::optional<QString> v) { monitorKdsIdVinculacao = std::move(v); }

    PontoImpressaoConfigDto toDto() const;
    // The nine fields and possuiMonitorKdsVinculado, "name: value" a line.
    QString toString() const;
};

namespace PontoImpressaoConfigStoreFactory {
std::unique_ptr<PontoImpressaoConfigStore> fromDto(const PontoImpressaoConfigDto& dto);
// 80 mm, 48 columns, printing and the kitchen display off, nothing named yet.
std::unique_ptr<PontoImpressaoConfigStore> novo();
}  // namespace PontoImpressaoConfigStoreFactory
