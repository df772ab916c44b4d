/*
 * Builds the services and callbacks that the cash commands run on, creating the services here
 * instead of taking them from an injector. The operator session comes from the caller and is only
 * observed, so the callbacks look it up again on each call. The search for a referencing note is a
 * plain database read, handed over as one more callback beside the services.
 */
#include "modules/pdv/pdv_module_caixa_servicos.h"

#include "modules/operador/sessao_operador.h"
#include "modules/administrativo/impressora_config/impressora_config_service.h"
#include "modules/conta_pagar_receber/services/conta_pagar_receber_service.h"
#include "modules/pdv/submodules/sangria/sangria_repository_local.h"
#include "modules/pdv/submodules/suprimento/suprimento_repository_local.h"
#include "modules/pdv/submodules/venda/repositories/venda_repository_local.h"
#include "modules/pdv/submodules/venda/services/venda_service.h"
#include "modules/pdv/submodules/venda/submodules/venda_ordem_pagamento/repositories/venda_ordem_pagamento_repository_local.h"
#include "modules/pdv/submodules/venda/submodules/venda_ordem_pagamento/services/venda_ordem_pagamento_service.h"
#include "shared/sqflite/sqflite_helper.h"

// Runs two reads: the first proves that the note itself is still live, and only then does the
// second look for notes pointing at it. A deleted note therefore yields none even if a live
// reference to it remains.
std::optional<int> situacaoNotaReferenciando(const QString& idNotaFiscal)
{
    auto db = SQFLiteHelper::getDb();
    const auto nota = db->query(QStringLiteral("SELECT id_nota_fiscal FROM nota_fiscal WHERE id_nota_fiscal = ? AND data_hora_deletado IS NULL"),
                                {idNotaFiscal});
    if (nota.empty()) return std::nullopt;
    // Several live notes may reference the same one, and the latest created wins. With references
    // created at 10:00 in situation 1 and at 10:05 in situation 3, the result is 3.
    const auto referencia = db->query(
        QStringLiteral("SELECT situacao FROM nota_fiscal WHERE id_nota_fiscal_referenciada = ? AND data_hora_deletado IS NULL "
                       "ORDER BY data_hora_criado DESC LIMIT 1"),
        {idNotaFiscal});
    if (referencia.empty()) return std::nullopt;
    return static_cast<int>(referencia.front().integer(u"situacao"));
}

PdvCaixaServicos criarPdvCaixaServicos(std::shared_ptr<ISessaoOperador> app)
{
    PdvCaixaServicos s;
    s.sangria = std::make_shared<SangriaService>();
    s.suprimento = std::make_shared<SuprimentoService>();
    s.impressoraConfig = std::make_shared<ImpressoraConfigService>(std::make_shared<ImpressoraConfigRepositoryLocal>());
    VendaService::Dependencias d;
    d.repository = std::make_shared<VendaRepositoryLocal>();
    d.contas = std::make_shared<ContaPagarReceberService>();
    d.analytics = std::make_shared<VendaAnalyticsColetaErros>();
    s.venda = std::make_shared<VendaService>(std::move(d));
    s.situacaoNotaReferenciando = situacaoNotaReferenciando;
    auto ordens = std::make_shared<VendaOrdemPagamentoService>(std::make_shared<VendaOrdemPagamentoRepositoryLocal>());
    // The callback shares ownership of the payment-order service, which keeps it alive after this
    // function returns.
    s.cancelarOrdemPagamento = [ordens](int id) { ordens->removerOrdemPagamentoApi(id); };
    // Weak, so that holding these services does not prolong the session's life.
    std::weak_ptr<ISessaoOperador> fraco = app;
    // None covers a session that is gone as well as one with no operator in it.
    s.idOperador = [fraco]() -> std::optional<QString> {
        auto a = fraco.lock();
        if (!a || !a->operador.peek()) return std::nullopt;
        return a->operador.peek()->base.id;
    };
    s.operadorAdmin = [fraco] {
        auto a = fraco.lock();
        return !a || a->operadorAdmin();
    };
    return s;
}
