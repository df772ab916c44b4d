#pragma once

#include <optional>

#include <QString>

#include "modules/produto/dtos/produto_dto.h"
#include "shared/stores/observable.h"

// One listed product: its record as loaded, the NCM being given to it and the selection.
class ProdutoAlteracaoNcmStore {
public:
    explicit ProdutoAlteracaoNcmStore(ProdutoDto produto);

    const ProdutoDto& produto() const { return produto_.peek(); }
    Observable<std::optional<QString>> ncm;
    Observable<bool> selecionado{false};
    // The NCM differs from the record's.
    Computed<bool> alterado;

    void setNcm(const std::optional<QString>& value) { ncm = value; }
    void setSelecionado(bool value) { selecionado = value; }
    // After a save: the record now holds the NCM.
    void gravado(const ProdutoDto& produto) { produto_ = produto; }

private:
    Observable<ProdutoDto> produto_;
};
