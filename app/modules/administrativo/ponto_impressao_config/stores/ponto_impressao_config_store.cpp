/*
 * Moves a print point between its DTO and the observable store, and prints the store as text.
 * fromDto() fills a new store and replaces missing values with defaults; toDto() reads the current
 * values back. The trip is therefore not exact: a text or column count that was null in the DTO
 * comes back holding its default.
 */
#include "modules/administrativo/ponto_impressao_config/stores/ponto_impressao_config_store.h"

#include <QStringList>

PontoImpressaoConfigDto PontoImpressaoConfigStore::toDto() const
{
    PontoImpressaoConfigDto d;
    d.base = base.toBaseDtoFields();
    d.descricao = descricao.peek();
    d.servidor = servidor.peek();
    d.porta = porta.peek();
    d.tamanhoBobinaImpressora = tamanhoBobinaImpressora.peek();
    d.aumentarFonteImpressao = aumentarFonteImpressao.peek();
    d.numeroColunas = numeroColunas.peek();
    d.impressaoHabilitada = impressaoHabilitada.peek();
    d.monitorKdsHabilitado = monitorKdsHabilitado.peek();
    // The link id stays optional on both trips, because null is what marks a point with no linked
    // monitor.
    d.monitorKdsIdVinculacao = monitorKdsIdVinculacao.peek();
    return d;
}

QString PontoImpressaoConfigStore::toString() const
{
    auto b = [](bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); };
    // The last line is worked out from the id here instead of reading possuiMonitorKdsVinculado;
    // an id that is present but empty still counts as linked.
    return QStringList{
        QStringLiteral("descricao: ") + descricao.peek(),
        QStringLiteral("servidor: ") + servidor.peek(),
        QStringLiteral("porta: ") + porta.peek(),
        QStringLiteral("tamanhoBobinaImpressora: ") + TamanhoBobinaImpressora::toString(tamanhoBobinaImpressora.peek()),
        QStringLiteral("aumentarFonteImpressao: ") + b(aumentarFonteImpressao.peek()),
        QStringLiteral("numeroColunas: ") + QString::number(numeroColunas.peek()),
        QStringLiteral("impressaoHabilitada: ") + b(impressaoHabilitada.peek()),
        QStringLiteral("monitorKdsHabilitado: ") + b(monitorKdsHabilitado.peek()),
        QStringLiteral("monitorKdsIdVinculacao: ") + monitorKdsIdVinculacao.peek().value_or(QStringLiteral("null")),
        QStringLiteral("possuiMonitorKdsVinculado: ") + b(monitorKdsIdVinculacao.peek().has_value()),
    }.join(QLatin1Char('\n'));
}

std::unique_ptr<PontoImpressaoConfigStore> PontoImpressaoConfigStoreFactory::fromDto(const PontoImpressaoConfigDto& d)
{
    auto s = std::make_unique<PontoImpressaoConfigStore>();
    s->base.fromBaseDtoFields(d.base);
    s->descricao = d.descricao.value_or(QString());
    s->servidor = d.servidor.value_or(QString());
    s->porta = d.porta.value_or(QString());
    s->tamanhoBobinaImpressora = d.tamanhoBobinaImpressora;
    s->aumentarFonteImpressao = d.aumentarFonteImpressao;
    // A DTO without a column count gets the same 48 that a new store starts with, so a later
    // toDto() returns 48 instead of null.
    s->numeroColunas = d.numeroColunas.value_or(48);
    s->impressaoHabilitada = d.impressaoHabilitada;
    s->monitorKdsHabilitado = d.monitorKdsHabilitado;
    s->monitorKdsIdVinculacao = d.monitorKdsIdVinculacao;
    return s;
}

std::unique_ptr<PontoImpressaoConfigStore> PontoImpressaoConfigStoreFactory::novo() { return std::make_unique<PontoImpressaoConfigStore>(); }
