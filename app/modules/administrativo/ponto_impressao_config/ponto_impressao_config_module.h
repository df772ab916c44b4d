#pragma once

#include "shared/module/module.h"

// The print points: list, lookup ("buscar") and registration. Mounted by the settings area and
// by the products, each at its own "ponto_impressao_config".
class PontoImpressaoConfigModule : public Module {
public:
    // `base` is the full path it is mounted at.
    explicit PontoImpressaoConfigModule(QString base = rotaConfiguracoes());
    void binds(Injector& injector) override;
    std::vector<ModuleRoute> routes() const override;

    static QString rotaConfiguracoes() { return QStringLiteral("/configuracoes/ponto_impressao_config"); }
    // Lets the print step lead a print-point failure to that point's settings.
    static void instalarDetalhesFalhaImpressao();

private:
    QString base_;
};
