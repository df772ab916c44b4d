#pragma once

#include <memory>

#include "modules/fornecedor/dtos/fornecedor_dto.h"
#include "shared/components/list/default_list.h"

class FornecedorBuscaController;

// "Fornecedores": the register (a tap opens the supplier) or, in selection mode, the picker (a
// tap closes the list with the supplier).
class FornecedorBuscaPage : public DefaultList<FornecedorDto> {
public:
    FornecedorBuscaPage(std::shared_ptr<FornecedorBuscaController> controller, bool modoBusca);
    static ListTile tile(const FornecedorDto& f);

protected:
    QString leadingAt(int row) const override;
};
