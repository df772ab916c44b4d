#pragma once

#include <optional>
#include <vector>

#include <QString>

#include "shared/stores/observable.h"

// An option of the chip filters; the value identifies it, it need not be its position.
struct FiltroOpcoesItem {
    QString label;
    int value = 0;
};

// An option of the sort filter.
struct FiltroOrdenacaoItem {
    QString label;
    int value = 0;
};

class FiltroOrdenacaoController {
public:
    FiltroOrdenacaoController(std::vector<FiltroOrdenacaoItem> itens, int itemSelecionado);
    FiltroOrdenacaoController(const FiltroOrdenacaoController&) = delete;
    FiltroOrdenacaoController& operator=(const FiltroOrdenacaoController&) = delete;

    const std::vector<FiltroOrdenacaoItem> itens;
    Observable<int> itemSelecionado;
    Observable<bool> ascendente{true};

    void setItemSelecionado(int value) { itemSelecionado = value; }
    void setAscendente(bool value) { ascendente = value; }
    QString toString() const;
};

// Exactly one option chosen.
class FiltroOpcoesChipController {
public:
    FiltroOpcoesChipController(std::vector<FiltroOpcoesItem> itens, int itemSelecionado);
    FiltroOpcoesChipController(const FiltroOpcoesChipController&) = delete;
    FiltroOpcoesChipController& operator=(const FiltroOpcoesChipController&) = delete;

    const std::vector<FiltroOpcoesItem> itens;
    Observable<int> itemSelecionado;

    void setItemSelecionado(int value) { itemSelecionado = value; }
    QString toString() const;
};

// Any number of options chosen, in the order they were added.
class FiltroVariasOpcoesController {
public:
    FiltroVariasOpcoesController(std::vector<FiltroOpcoesItem> itens, std::vector<int> itensSelecionados);
    FiltroVariasOpcoesController(const FiltroVariasOpcoesController&) = delete;
    FiltroVariasOpcoesController& operator=(const FiltroVariasOpcoesController&) = delete;

    const std::vector<FiltroOpcoesItem> itens;
    ObservableList<int> itensSelecionados;

    // Appends `value` when `selecionado` (no look for a copy), else removes every copy of it.
    void setItemSelecionado(bool selecionado, int value);
    bool contem(int value) const;
    QString toString() const;
};

// A number, absent until the user changes it.
class FiltroNumericoController {
public:
    FiltroNumericoController() = default;
    FiltroNumericoController(const FiltroNumericoController&) = delete;
    FiltroNumericoController& operator=(const FiltroNumericoController&) = delete;

    Observable<std::optional<double>> valor;

    void setValor(double value) { valor = value; }
    QString toString() const;
};
