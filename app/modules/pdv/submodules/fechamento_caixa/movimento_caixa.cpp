#include "modules/pdv/submodules/fechamento_caixa/movimento_caixa.h"

#include "modules/pdv/submodules/sangria/sangria_repository_local.h"
#include "modules/pdv/submodules/sangria/sangria_schema.h"
#include "modules/pdv/submodules/suprimento/suprimento_repository_local.h"
#include "modules/pdv/submodules/suprimento/suprimento_schema.h"
#include "utilvano/utils/local_time.h"

std::optional<QDateTime> MovimentoCaixaDto::dataHoraCriado() const
{
    if (base.dataHoraCriado || !dataCriado.isValid()) return base.dataHoraCriado;
    return LocalTime::at(dataCriado, horaCriado);
}

std::optional<qint64> MovimentoCaixaDto::msecsCriado() const
{
    if (base.dataHoraCriado || !dataCriado.isValid())
        return base.dataHoraCriado ? std::optional<qint64>(base.dataHoraCriado->toMSecsSinceEpoch()) : std::nullopt;
    return LocalTime::msecsAt(dataCriado, horaCriado);
}

void MovimentoCaixaDto::completarDataHoraCriado()
{
    if (!dataCriado.isValid()) return;
    if (!base.dataHoraCriado) base.dataHoraCriado = LocalTime::at(dataCriado, horaCriado);
    dataCriado = QDate();
    horaCriado = QTime();
}

QString StatusOperacoesFiltradas::descricao(EnumStatusOperacoesFiltradas status)
{
    switch (status) {
    case EnumStatusOperacoesFiltradas::concluidas: return QStringLiteral("Concluídas");
    case EnumStatusOperacoesFiltradas::canceladas: return QStringLiteral("Canceladas");
    case EnumStatusOperacoesFiltradas::qualquer: return QStringLiteral("Qualquer");
    }
    return {};
}

const MovimentoCaixaTipo& SangriaRepositoryLocal::tipo() const
{
    static const MovimentoCaixaTipo t{QStringLiteral("sangria"), TipoOperacaoFechamentoCaixaEnum::sangria, QString(),
                                      QStringLiteral("Não é possível excluir uma sangria de um caixa já fechado.")};
    return t;
}

void SangriaRepositoryLocal::create(Batch& batch) const { sangriaTable().create(batch); }

const MovimentoCaixaTipo& SuprimentoRepositoryLocal::tipo() const
{
    static const MovimentoCaixaTipo t{QStringLiteral("suprimento"), TipoOperacaoFechamentoCaixaEnum::suprimento, std::nullopt,
                                      QStringLiteral("Não é possível excluir um suprimento de um caixa já fechado.")};
    return t;
}

void SuprimentoRepositoryLocal::create(Batch& batch) const { suprimentoTable().create(batch); }
