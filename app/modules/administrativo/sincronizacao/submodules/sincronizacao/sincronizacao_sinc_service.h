#pragma once

#include <vector>

#include "modules/administrativo/sincronizacao/submodules/base/base_sinc_service.h"
#include "modules/administrativo/sincronizacao/submodules/sincronizacao/sincronizacao_contract.h"

// The server's change records ("sincronizacoes"): only read, never sent.
class SincronizacaoSincService final : public BaseSincService<SincronizacaoDto, SincronizacaoContract> {
public:
    SincronizacaoSincService() : BaseSincService(QStringLiteral("sincronizacoes"), QStringLiteral("sincronizacao")) {}

    QString descricao() const { return getDescricaoEntidade(); }
    QString getDescricaoEntidade() const { return QStringLiteral("sincronizações"); }
    // The change log is only read.
    [[noreturn]] void sincFromCloud(const SincronizacaoContract& mudanca);

    SincronizacaoContract post(const SincronizacaoDto& record) override;
    SincronizacaoContract put(const SincronizacaoDto& record) override;
    // The changes after change number `ultimo`, in the server's order, each stamped with this
    // device and then filled with its own; none when the server answers 204. The path and a
    // failure's text go to the console (never a body or a header).
    std::vector<SincronizacaoContract> filtrar(qint64 ultimo);
};
