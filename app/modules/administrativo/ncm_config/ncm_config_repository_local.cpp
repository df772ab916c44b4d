/*
 * Checks NCM tax rows and looks up the one for a code and exception.
 */
#include "modules/administrativo/ncm_config/ncm_config_repository_local.h"

void NcmConfigRepositoryLocal::validate(const NcmConfigDto& r, bool) const
{
    // Eight is a lower bound here, so a longer code passes, whereas the CSV load takes codes of
    // exactly eight characters.
    if (r.siglaEstado.isEmpty()) throw AppException(QStringLiteral("UF inválida para a configuração do NCM."));
    if (r.codigoNcm.size() < 8) throw AppException(QStringLiteral("Código NCM inválido para a configuração do NCM."));
}

std::optional<NcmConfigDto> NcmConfigRepositoryLocal::getByNcm(const QString& codigoNcm,
                                                               const std::optional<QString>& excecao) const
{
    QueryOptions o;
    o.where = QStringLiteral("codigo_ncm = ?");
    o.whereArgs = {codigoNcm};
    // Trimming serves the blank test alone; the exception is compared as given, so ' 1' does not
    // find '1'. An unknown exception gives nullopt, with no fallback to the row without one.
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

NcmConfigRepositoryLocal::NcmConfigRepositoryLocal() = default;
NcmConfigRepositoryLocal::~NcmConfigRepositoryLocal() = default;

// These match the extern declarations in the header.
template class BaseRepositoryLocal<NcmConfigDto>;
template class EntityRepositoryLocal<NcmConfigDto>;
template class SingleTableRepositoryLocal<NcmConfigDto>;
