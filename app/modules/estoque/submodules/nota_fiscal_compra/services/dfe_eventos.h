#pragma once

#include <QString>

enum class EnumTipoManifestacao;

// What the DF-e query and the manifestation report to the maker's analytics service. Sending
// never waits and never fails the caller.
class IDfeEventos {
public:
    virtual ~IDfeEventos() = default;
    // Usage event "Consulta DFe" with "quantidadeNotas".
    virtual void consultaDFe(int quantidadeNotas) = 0;
    // Error event "Consulta DFe": the failure's text, "log" = the query's log text.
    virtual void consultaDfeErro(const QString& erro, const QString& log, const QString& stackTrace) = 0;
    // Error event "Manifestação DFe" for a result status the manifestation does not handle.
    virtual void manifestacaoDfe(const QString& cStat, const QString& chaveAcesso, EnumTipoManifestacao tipo) = 0;
};

// The analytics service's events ("Main/Inserir", "Main/Erro").
class DfeEventosColeta final : public IDfeEventos {
public:
    void consultaDFe(int quantidadeNotas) override;
    void consultaDfeErro(const QString& erro, const QString& log, const QString& stackTrace) override;
    void manifestacaoDfe(const QString& cStat, const QString& chaveAcesso, EnumTipoManifestacao tipo) override;
};
