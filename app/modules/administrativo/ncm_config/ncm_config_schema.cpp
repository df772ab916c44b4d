/*
 * Binds the ncm_config columns to the members of NcmConfigDto and adds an index on the code. The
 * CSV load names the same columns in its own REPLACE statement, so a column renamed here has to be
 * renamed there.
 */
#include "modules/administrativo/ncm_config/ncm_config_schema.h"

namespace NcmConfigSchema {

const schema::Bound<NcmConfigDto>& table()
{
    const QString text = QStringLiteral("TEXT");
    const QString real = QStringLiteral("REAL");
    const QString notNull = QStringLiteral("NOT NULL");
    // Built on the first call; the strings above serve that call alone. The exception is NOT NULL,
    // so a row without one holds an empty text, while the rates may be null.
    static const schema::Bound<NcmConfigDto> t{
        QStringLiteral("ncm_config"),
        schema::withBase<NcmConfigDto>(
            QStringLiteral("ncm_config"),
            {
                {QStringLiteral("sigla_estado"), text, notNull, &NcmConfigDto::siglaEstado},
                {QStringLiteral("codigo_ncm"), text, notNull, &NcmConfigDto::codigoNcm},
                {QStringLiteral("excecao"), text, notNull, &NcmConfigDto::excecao},
                {QStringLiteral("valor_tributos_nacional_federal"), real, {}, &NcmConfigDto::valorTributosNacionalFederal},
                {QStringLiteral("valor_tributos_importados_federal"), real, {}, &NcmConfigDto::valorTributosImportadosFederal},
                {QStringLiteral("valor_tributos_estadual"), real, {}, &NcmConfigDto::valorTributosEstadual},
                {QStringLiteral("valor_tributos_municipal"), real, {}, &NcmConfigDto::valorTributosMunicipal},
            }),
        {},
        // Every note line and the invalid-NCM list look a code up among the state's thousands of rows.
        {QStringLiteral("CREATE INDEX idx_ncm_config_codigo_ncm ON ncm_config (codigo_ncm)")}};
    return t;
}

}  // namespace NcmConfigSchema
