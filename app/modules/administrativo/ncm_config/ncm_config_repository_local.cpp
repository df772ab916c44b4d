#include "modules/administrativo/ncm_config/ncm_config_repository_local.h"

void NcmConfigRepositoryLocal::create(Batch& batch) const
{
    batch.add(QStringLiteral("CREATE TABLE ncm_config ("
                             "id_ncm_config TEXT PRIMARY KEY NOT NULL, "
                             "data_hora_criado TEXT, "
                             "data_hora_deletado TEXT, "
                             "data_hora_ultima_alteracao TEXT, "
                             "sigla_estado TEXT NOT NULL, "
                             "codigo_ncm TEXT NOT NULL, "
                             "excecao TEXT NOT NULL, "
                             "valor_tributos_nacional_federal REAL, "
                             "valor_tributos_importados_federal REAL, "
                             "valor_tributos_estadual REAL, "
                             "valor_tributos_municipal REAL)"));
}

ColumnValues NcmConfigRepositoryLocal::toMap(const NcmConfigDto& r) const
{
    ColumnValues m = baseToMap(r.base);
    m.push_back({QStringLiteral("sigla_estado"), r.siglaEstado});
    m.push_back({QStringLiteral("codigo_ncm"), r.codigoNcm});
    m.push_back({QStringLiteral("excecao"), r.excecao});
    m.push_back({QStringLiteral("valor_tributos_nacional_federal"), r.valorTributosNacionalFederal});
    m.push_back({QStringLiteral("valor_tributos_importados_federal"), r.valorTributosImportadosFederal});
    m.push_back({QStringLiteral("valor_tributos_estadual"), r.valorTributosEstadual});
    m.push_back({QStringLiteral("valor_tributos_municipal"), r.valorTributosMunicipal});
    return m;
}

NcmConfigDto NcmConfigRepositoryLocal::fromMap(const Row& row) const
{
    NcmConfigDto n;
    n.base = baseFromMap(row);
    n.siglaEstado = row.text(u"sigla_estado");
    n.codigoNcm = row.text(u"codigo_ncm");
    n.excecao = row.text(u"excecao");
    n.valorTributosNacionalFederal = row.real(u"valor_tributos_nacional_federal");
    n.valorTributosImportadosFederal = row.real(u"valor_tributos_importados_federal");
    n.valorTributosEstadual = row.real(u"valor_tributos_estadual");
    n.valorTributosMunicipal = row.real(u"valor_tributos_municipal");
    return n;
}

void NcmConfigRepositoryLocal::validate(const NcmConfigDto& r, bool) const
{
    if (r.siglaEstado.isEmpty()) throw AppException(QStringLiteral("UF inválida para a configuração do NCM."));
    if (r.codigoNcm.size() < 8) throw AppException(QStringLiteral("Código NCM inválido para a configuração do NCM."));
}

std::optional<NcmConfigDto> NcmConfigRepositoryLocal::getByNcm(const QString& codigoNcm,
                                                               const std::optional<QString>& excecao) const
{
    QueryOptions o;
    o.where = QStringLiteral("codigo_ncm = ?");
    o.whereArgs = {codigoNcm};
    if (excecao && !excecao->trimmed().isEmpty()) {
        o.where += QStringLiteral(" AND excecao = ?");
        o.whereArgs << *excecao;
    } else {
        o.where += QStringLiteral(" AND (excecao IS NULL OR length(excecao) = 0)");
    }
    auto found = getFull(o);
    if (found.empty()) return std::nullopt;
    return std::move(found.front());
}
