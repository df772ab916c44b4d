#pragma once

#include <memory>

#include "modules/administrativo/ponto_impressao_config/dtos/ponto_impressao_config_dto.h"
#include "shared/components/list/default_list.h"

class PontoImpressaoConfigBuscaController;

// "Pontos de impressão": management, or selection (a tap returns the point).
class PontoImpressaoConfigBuscaPage : public DefaultList<PontoImpressaoConfigDto> {
public:
    PontoImpressaoConfigBuscaPage(std::shared_ptr<PontoImpressaoConfigBuscaController> controller, bool selecao);
    static ListTile tile(const PontoImpressaoConfigDto& p);
    // The letter in the circle: the name's first character, empty for no name.
    static QString letra(const PontoImpressaoConfigDto& p);
    // Printing on, or the kitchen display on and linked.
    static bool habilitado(const PontoImpressaoConfigDto& p);

protected:
    QString leadingAt(int row) const override { return letra(shown().at(size_t(row))); }
    bool habilitadoAt(int row) const override { return habilitado(shown().at(size_t(row))); }
};
