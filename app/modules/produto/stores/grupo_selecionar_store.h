#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QMetaType>
#include <QString>
#include <qcoro/qcorotask.h>

#include "modules/produto/dtos/prod_grupo_dto.h"
#include "shared/stores/observable.h"

// One row of the group checklist: the group, its tick as the page opened, and the current tick.
class GrupoSelecionarStore {
public:
    GrupoSelecionarStore(ProdGrupoDto grupo, bool selecionadoOriginal, bool selecionado)
        : grupo(std::move(grupo)), selecionadoOriginal(selecionadoOriginal), selecionado(selecionado) {}
    ProdGrupoDto grupo;
    // True only for the entries the caller preselected.
    bool selecionadoOriginal = false;
    Observable<bool> selecionado{false};

    bool modificado() const { return selecionado() != selecionadoOriginal; }
    void setSelecionado(bool v) { selecionado = v; }
};
using GrupoSelecionarLista = std::vector<std::shared_ptr<GrupoSelecionarStore>>;

// What a caller of the group checklist gives it.
struct GrupoSelecionarDto {
    QString titulo;
    QString descricao;
    // Chosen before; empty means every group.
    GrupoSelecionarLista selecionados;
    // Kept off the checklist, matched by id.
    std::vector<ProdGrupoDto> ignorados;
};

// Told the shown rows: false keeps the page open, an error is shown.
using GrupoSelecionarOnSave = std::function<QCoro::Task<std::optional<bool>>(GrupoSelecionarLista)>;
// Given the chosen rows and every row; a list answered is what the page returns.
using GrupoSelecionarOnValidate =
    std::function<QCoro::Task<std::optional<GrupoSelecionarLista>>(GrupoSelecionarLista escolhidos, GrupoSelecionarLista todos)>;
