#pragma once

#include <functional>
#include <optional>

#include <QString>
#include <QStringList>

#include "shared/analytics/coleta_erros.h"

struct VendaDto;
struct NotaFiscalDto;
struct ProdComplementoDto;
struct FechamentoCaixaDto;
enum class EnumTipoManifestacao;

// The error events that read the features' records (the others are in shared/analytics).
namespace ColetaErrosUtil {
// A sale that failed validation while arriving through the synchronisation.
void validacaoVenda(const QString& erro, const QString& stackTrace, const VendaDto& venda);
// A delivery sale saved without payments of its stored version.
void vendaComFormasPagamentoIndevidas(const QString& mensagem, const QString& stackTrace, const VendaDto& aSalvar,
                                      const VendaDto& salva);

// What the production-note event reads besides the note.
struct AmbienteNotaProducao {
    struct Empresa {
        std::optional<QString> razaoSocial;
        std::optional<QString> nome;
        std::optional<QString> cpfCnpj;
        std::optional<QString> email;
        bool deveMostrarDialogProducao = false;  // for the store's homologation-mode flag
    };
    std::function<std::optional<Empresa>()> empresa;
    std::function<QString()> nomeMaquina;                 // throws when it cannot tell
    std::function<QStringList()> enderecosRede;           // throws when the listing fails
    static AmbienteNotaProducao doSistema(std::function<std::optional<Empresa>()> empresa);
};
// Only for an authorised note of the house company outside homologation mode.
void notaFiscalAutorizadaProducao(const NotaFiscalDto& nota, const AmbienteNotaProducao& ambiente);
// A product complement that failed validation while arriving through the synchronisation.
void validaComplemento(const ProdComplementoDto& complemento, const QString& erro, const QString& stackTrace);
// The DF-e query failed; `log` is its running log (redacted before it goes).
void consultaDfe(const QString& erro, const QString& log, const QString& stackTrace);
// A manifestation answer whose status none of the handled ones is.
void manifestacaoDfe(const QString& cStat, const QString& chaveAcesso, EnumTipoManifestacao tipo);
// A register opened while this device still has one without closing time.
void fechamentoCaixa(const FechamentoCaixaDto& aberto, const FechamentoCaixaDto& novo, const QString& stackTrace);
}  // namespace ColetaErrosUtil
