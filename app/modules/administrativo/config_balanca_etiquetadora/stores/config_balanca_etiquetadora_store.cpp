/*
 * Holds the label-scale settings while they are edited, as observable values, and converts them
 * from and to the stored form. Some setters change more than their own value, because the decimals
 * depend on the mode and the mode on the switch. The factory fills a store from a saved record
 * without going through those setters, and `toDto` reads the values back under the same base
 * fields.
 */
#include "modules/administrativo/config_balanca_etiquetadora/stores/config_balanca_etiquetadora_store.h"

#include <QStringList>

#include "shared/utils/uuid_generator.h"

ConfigBalancaEtiquetadoraStore::ConfigBalancaEtiquetadoraStore(BaseDtoFields base_) : base(std::move(base_))
{
    // An id already present is kept, so a store made from a saved record still stands for that
    // record.
    if (!base.id) base.id = UuidGenerator::v1();
}

EnumModeloBalancaEtiquetadora ConfigBalancaEtiquetadoraStore::setModeloBalancaEtiquetadora(EnumModeloBalancaEtiquetadora m)
{
    modeloBalancaEtiquetadora = m;
    return m;
}

void ConfigBalancaEtiquetadoraStore::setModoUtilizacao(EnumModoUtilizacaoBalancaEtiquetadora m)
{
    modoUtilizacao = m;
    // Any mode other than `Valor` gets 3 decimals, and a value set by hand earlier is overwritten.
    casasDecimais = m == EnumModoUtilizacaoBalancaEtiquetadora::Valor ? 2 : 3;
}

void ConfigBalancaEtiquetadoraStore::setHabilitadoBalancaEtiquetadora(bool v)
{
    habilitadoBalancaEtiquetadora = v;
    // Switching on again does not bring the old mode back: a weight with 3 decimals, switched off
    // and on, ends as `Valor` with 2.
    if (!v) {
        modoUtilizacao = EnumModoUtilizacaoBalancaEtiquetadora::Valor;
        casasDecimais = 2;
    }
}

std::optional<int> ConfigBalancaEtiquetadoraStore::setToledoVersao(std::optional<int> v)
{
    toledoVersao = v;
    return v;
}

bool ConfigBalancaEtiquetadoraStore::setGerandoArquivo(bool v)
{
    gerandoArquivo = v;
    return v;
}

ConfigBalancaEtiquetadoraDto ConfigBalancaEtiquetadoraStore::toDto() const
{
    ConfigBalancaEtiquetadoraDto d;
    d.base = base;
    d.habilitadoBalancaEtiquetadora = habilitadoBalancaEtiquetadora.peek();
    d.casasDecimais = casasDecimais.peek();
    d.modoUtilizacao = modoUtilizacao.peek();
    d.modeloBalancaEtiquetadora = modeloBalancaEtiquetadora.peek();
    return d;
}

QString ConfigBalancaEtiquetadoraStore::toString() const
{
    const auto sim = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
    const std::optional<int> versao = toledoVersao.peek();
    QStringList l;
    l << QStringLiteral("modoUtilizacao: ") + ModoUtilizacaoBalancaEtiquetadora::toString(modoUtilizacao.peek());
    l << QStringLiteral("modeloBalancaEtiquetadora: ") + ModeloBalancaEtiquetadora::toString(modeloBalancaEtiquetadora.peek());
    l << QStringLiteral("habilitadoBalancaEtiquetadora: ") + sim(habilitadoBalancaEtiquetadora.peek());
    l << QStringLiteral("casasDecimais: ") + QString::number(casasDecimais.peek());
    l << QStringLiteral("gerandoArquivo: ") + sim(gerandoArquivo.peek());
    // An unselected version is printed as "null", which keeps its line in the text.
    l << QStringLiteral("toledoVersao: ") + (versao ? QString::number(*versao) : QStringLiteral("null"));
    l << QStringLiteral("tamanhoCodigo: ") + QString::number(tamanhoCodigo());
    l << QStringLiteral("inicioDigito: ") + QString::number(inicioDigito());
    l << QStringLiteral("isToledo: ") + sim(isToledo());
    return l.join(QLatin1Char('\n'));
}

ConfigBalancaEtiquetadoraStorePtr ConfigBalancaEtiquetadoraStoreFactory::padrao()
{
    // The members' own starting values are these defaults.
    return std::make_shared<ConfigBalancaEtiquetadoraStore>();
}

ConfigBalancaEtiquetadoraStorePtr ConfigBalancaEtiquetadoraStoreFactory::fromDto(const ConfigBalancaEtiquetadoraDto& d)
{
    auto s = std::make_shared<ConfigBalancaEtiquetadoraStore>(d.base);
    // Assigned directly, since the setters would alter what was saved: `setModoUtilizacao`
    // recomputes the decimals, and `setHabilitadoBalancaEtiquetadora(false)` resets the mode. The
    // Toledo version is not in the record and keeps its starting value.
    s->casasDecimais = d.casasDecimais;
    s->habilitadoBalancaEtiquetadora = d.habilitadoBalancaEtiquetadora;
    s->modeloBalancaEtiquetadora = d.modeloBalancaEtiquetadora;
    s->modoUtilizacao = d.modoUtilizacao;
    return s;
}
