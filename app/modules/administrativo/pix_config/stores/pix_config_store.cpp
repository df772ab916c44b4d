/*
 * Carries the Pix settings between the DTO and the editable store, and prints the store as text.
 * The beneficiary is titular here and titularConta in the DTO.
 */
#include "modules/administrativo/pix_config/stores/pix_config_store.h"

void PixConfigStore::fromDto(const PixConfigDto& d)
{
    base = d.base;
    tipoChave = d.tipoChave;
    caixaHabilitado = d.caixaHabilitado;
    catalogoHabilitado = d.catalogoHabilitado;
    chavePix = d.chavePix;
    cidade = d.cidade;
    titular = d.titularConta;
    descricao = d.descricao;
}

PixConfigDto PixConfigStore::toDto() const
{
    PixConfigDto d;
    d.base = base;
    // The store may have no type yet, but the DTO needs one.
    d.tipoChave = tipoChave.value_or(EnumTipoChave::cpfOuCnpj);
    d.caixaHabilitado = caixaHabilitado;
    d.catalogoHabilitado = catalogoHabilitado;
    d.chavePix = chavePix;
    d.cidade = cidade;
    d.titularConta = titular;
    // Works on a copy, so the store keeps the typed text. A lone ´ goes, while a letter such as á
    // stays.
    if (descricao) d.descricao = QString(*descricao).remove(QChar(0x00B4));
    return d;
}

QString PixConfigStore::toString() const
{
    auto t = [](const std::optional<QString>& v) { return v ? *v : QStringLiteral("null"); };
    auto b = [](bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); };
    // One arg call fills the seven places together, so a %1 typed in a value is not replaced in
    // turn.
    return QStringLiteral("tipoChave: %1,\ncaixaHabilitado: %2,\ncatalogoHabilitado: %3,\nchavePix: %4,\ncidade: %5,\ntitular: %6,\n"
                          "descricao: %7")
        .arg(tipoChave ? TipoChave::descricao(*tipoChave) : QStringLiteral("null"), b(caixaHabilitado), b(catalogoHabilitado),
             t(chavePix), t(cidade), t(titular), t(descricao));
}
