#pragma once

#include <memory>
#include <optional>

#include <QDateTime>
#include <QString>
#include <QStringList>

#include "modules/administrativo/base_centralizada/dtos/base_centralizada_dto.h"
#include "modules/administrativo/base_centralizada/stores/enum_status_cloud.h"
#include "shared/stores/base_store_fields.h"
#include "shared/stores/observable.h"

// The observable form of the base_centralizada row plus the live status the row does not keep.
// The global state holds one for the process and fills it from each saved row (atualizarDe).
class BaseCentralizadaStore {
public:
    struct Campos {
        std::optional<BaseStoreFields> base;
        QString idDispositivo = BaseCentralizadaDto::kIdDispositivoVazio;
        std::optional<QString> idEmpresa;
        std::optional<QString> idUsuario;
        int codigoDispositivo = 1;
        qint64 ultimoIdSincronizado = 0;
        std::optional<QDateTime> dataUltimaSincronizacao;
        bool ativada = false;
        bool sincronizando = false;
        bool cargaInicial = false;
        std::optional<QStringList> tabelasSincronizadas;
        std::optional<QString> mensagemErro;
        std::optional<EnumStatusCloud> status;   // derived when absent
        EnumAmbienteServidorCloud ambienteServidorCloud = EnumAmbienteServidorCloud::nuvem;
        std::optional<QString> ipServidorLocal;
    };

    BaseCentralizadaStore() : BaseCentralizadaStore(Campos{}) {}
    explicit BaseCentralizadaStore(Campos campos);
    BaseCentralizadaStore(const BaseCentralizadaStore&) = delete;
    BaseCentralizadaStore& operator=(const BaseCentralizadaStore&) = delete;

    BaseStoreFields base;
    Observable<QString> idDispositivo;
    Observable<std::optional<QString>> idEmpresa;
    Observable<std::optional<QString>> idUsuario;
    Observable<int> codigoDispositivo{1};
    Observable<qint64> ultimoIdSincronizado{0};
    Observable<std::optional<QDateTime>> dataUltimaSincronizacao;
    Observable<std::optional<QDateTime>> dataUltimaVerificacao;
    Observable<bool> ativada{false};
    Observable<bool> sincronizando{false};
    Observable<bool> cargaInicial{false};
    Observable<QStringList> tabelasSincronizadas;
    Observable<std::optional<QString>> mensagemErro;
    Observable<EnumStatusCloud> status{EnumStatusCloud::desabilitado};
    Observable<EnumAmbienteServidorCloud> ambienteServidorCloud{EnumAmbienteServidorCloud::nuvem};
    Observable<std::optional<QString>> ipServidorLocal;

    // `erro` whenever an error text is set, else `status`.
    Computed<EnumStatusCloud> displayStatusCloud{[this] { return calcularDisplayStatusCloud(); }};
    Computed<std::optional<QString>> displayStatus{[this] { return calcularDisplayStatus(); }};
    Computed<bool> redeLocal{[this] { return AmbienteServidorCloud::redeLocal(ambienteServidorCloud.value()); }};

    void setIpServidorLocal(const std::optional<QString>& ip) { ipServidorLocal = ip; }
    void setAmbienteServidorCloud(EnumAmbienteServidorCloud a) { ambienteServidorCloud = a; }
    void setDataUltimaVerificacao(const std::optional<QDateTime>& t) { dataUltimaVerificacao = t; }
    void setAtributosSincronizacaoDesativada();

    // The row's fields (status and check time are not part of it).
    BaseCentralizadaDto toDto() const;
    // Every value of the saved row, the status derived again as for a new store; the check time
    // stays. The global instance is replaced this way, so whoever holds it sees the new row.
    void atualizarDe(const BaseCentralizadaDto& dto);
    // A new store with the same values and status; the check time starts empty.
    std::unique_ptr<BaseCentralizadaStore> clone() const;
    QString toString() const;

    // The initial status: given, else from `ativada` and the error text.
    static EnumStatusCloud statusInicial(bool ativada, const std::optional<QString>& mensagemErro);

private:
    EnumStatusCloud calcularDisplayStatusCloud() const;
    std::optional<QString> calcularDisplayStatus() const;
};

namespace BaseCentralizadaFactory {
std::unique_ptr<BaseCentralizadaStore> newStore();
std::unique_ptr<BaseCentralizadaStore> fromDto(const BaseCentralizadaDto& dto);
BaseCentralizadaDto newDto();
}  // namespace BaseCentralizadaFactory
