#pragma once

#include <optional>

#include <QDateTime>
#include <QString>
#include <QStringList>

#include "shared/dtos/base_dto_fields.h"

// Where the centralised base lives: the maker's cloud, a server on the local network, or a local
// server that also replicates to the cloud. Stored as `value`.
enum class EnumAmbienteServidorCloud { nuvem = 1, redeLocal = 2, redeLocalComReplicacao = 3 };

namespace AmbienteServidorCloud {
inline int value(EnumAmbienteServidorCloud a) { return static_cast<int>(a); }
inline QString descricao(EnumAmbienteServidorCloud a)
{
    switch (a) {
    case EnumAmbienteServidorCloud::redeLocal: return QStringLiteral("Rede local");
    case EnumAmbienteServidorCloud::redeLocalComReplicacao: return QStringLiteral("Rede local com replicação");
    case EnumAmbienteServidorCloud::nuvem: break;
    }
    return QStringLiteral("Nuvem");
}
// The member with that value, none for another one.
inline std::optional<EnumAmbienteServidorCloud> fromValue(int v)
{
    if (v >= 1 && v <= 3) return static_cast<EnumAmbienteServidorCloud>(v);
    return std::nullopt;
}
inline bool redeLocal(EnumAmbienteServidorCloud a) { return a != EnumAmbienteServidorCloud::nuvem; }
}  // namespace AmbienteServidorCloud

// The single row of base_centralizada: this device's standing towards the centralised base.
struct BaseCentralizadaDto {
    inline static const QString kIdDispositivoVazio = QStringLiteral("00000000-0000-0000-0000-000000000000");

    BaseDtoFields base;
    QString idDispositivo = kIdDispositivoVazio;
    std::optional<QString> idEmpresa;
    std::optional<QString> idUsuario;
    int codigoDispositivo = 1;
    qint64 ultimoIdSincronizado = 0;
    std::optional<QDateTime> dataUltimaSincronizacao;
    bool ativada = false;
    bool sincronizando = false;   // an initial load is under way
    bool cargaInicial = false;    // the initial load is complete
    QStringList tabelasSincronizadas;
    std::optional<QString> mensagemErro;
    EnumAmbienteServidorCloud ambienteServidorCloud = EnumAmbienteServidorCloud::nuvem;
    std::optional<QString> ipServidorLocal;

    // Back to a device that does not synchronise; keeps the key and the device's identity.
    void setAtributosSincronizacaoDesativada()
    {
        idEmpresa.reset();
        idUsuario.reset();
        ultimoIdSincronizado = 0;
        dataUltimaSincronizacao.reset();
        ativada = sincronizando = cargaInicial = false;
        tabelasSincronizadas = QStringList();
        mensagemErro.reset();
        ambienteServidorCloud = EnumAmbienteServidorCloud::nuvem;
        ipServidorLocal.reset();
    }
    bool operator==(const BaseCentralizadaDto&) const = default;
};
