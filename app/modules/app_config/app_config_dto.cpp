/*
 * Answers two questions from the settings: which CPF limit applies in a state, and whether another
 * password-recovery e-mail must wait. For the limit, the installation's own value comes before the
 * state's default. For the wait, each method builds on the one before: elapsed time, remaining
 * time, then the decision.
 */
#include "modules/app_config/app_config_dto.h"

#include "shared/exceptions/app_exception.h"

namespace {

// Null means that no list of defaults is attached. The pointer refers to an element inside the
// settings' vector, so it must not outlive that object or a change to the list.
const AppConfigDefaultUfDto* defaultOf(const AppConfigDto& c, const QString& uf)
{
    if (!c.configDefaultUf) return nullptr;
    for (const auto& d : *c.configDefaultUf)
        if (d.siglaEstado == uf) return &d;
    throw AppException(QStringLiteral("Configuração padrão do estado %1 não encontrada.").arg(uf));
}

}  // namespace

std::optional<double> AppConfigDto::valorLimiteCpfOrDefault(const QString& uf) const
{
    if (valorLimiteCpf) return valorLimiteCpf;
    if (const auto* d = defaultOf(*this, uf)) return d->valorLimiteCpf;
    return std::nullopt;
}

std::optional<bool> AppConfigDto::definirLimiteValorOrDefault(const QString& uf) const
{
    // Tests whether a value is present, not whether it is true: an installation's own false wins
    // over a state's true.
    if (definirLimiteCpf) return definirLimiteCpf;
    if (const auto* d = defaultOf(*this, uf)) return d->definirLimiteCpf;
    return std::nullopt;
}

std::chrono::milliseconds AppConfigDto::tempoUltimoReenvioEmailRecuperacaoSenha(const QDateTime& now) const
{
    // With no e-mail recorded, the elapsed time is zero and the remaining wait is therefore the
    // full hour.
    if (!dataHoraUltimoReenvioEmailRecuperarSenha) return std::chrono::milliseconds(0);
    return std::chrono::milliseconds(dataHoraUltimoReenvioEmailRecuperarSenha->msecsTo(now));
}

std::chrono::milliseconds AppConfigDto::tempoRestanteLiberacaoReenvioEmailRecuperacaoSenha(const QDateTime& now) const
{
    return std::chrono::hours(1) - tempoUltimoReenvioEmailRecuperacaoSenha(now);
}

bool AppConfigDto::isReenvioEmailRecuperacaoSenhaBloqueado(const QDateTime& now) const
{
    // The cast drops the seconds. With three e-mails sent, 10 minutes elapsed leave 50 and block;
    // 59 minutes 30 seconds elapsed leave 30 seconds, which become 0 minutes and no longer block.
    const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(tempoRestanteLiberacaoReenvioEmailRecuperacaoSenha(now));
    return qtdReenvioEmailRecuperarSenha >= 3 && minutes.count() > 0;
}
