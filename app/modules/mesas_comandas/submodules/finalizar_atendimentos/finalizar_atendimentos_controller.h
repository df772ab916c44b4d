#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QString>
#include <qcoro/qcorotask.h>

#include "modules/operador/dtos/operador_dto.h"
#include "shared/stores/observable.h"

class FinalizacaoAtendimentoStore;
class IFinalizarAtendimentosService;
class VendaStore;

// What the closing asks of its screen.
class IFinalizarAtendimentosUi {
public:
    virtual ~IFinalizarAtendimentosUi() = default;
    virtual QCoro::Task<void> emProgresso(QString mensagem, std::function<QCoro::Task<void>()> operacao) = 0;
    // The sale screen on the closing sale, until it closes.
    virtual QCoro::Task<void> abrirPdv(std::shared_ptr<VendaStore> venda) = 0;
    virtual void fechar() = 0;
};

// The list of tabs and walk-ins to close together, built by number or barcode.
class FinalizarAtendimentosController {
public:
    struct Dependencias {
        std::shared_ptr<IFinalizarAtendimentosService> service;
        // The logged-in operator, none when nobody is.
        std::function<std::optional<OperadorDto>()> operador;
    };
    explicit FinalizarAtendimentosController(Dependencias dependencias);

    ObservableList<std::shared_ptr<FinalizacaoAtendimentoStore>> atendimentos;
    bool temAtendimentos() const { return !atendimentos.items().empty(); }
    bool temAtendimentosComVenda() const;
    bool temAtendimentosComValor() const;

    // An attendant may not close several tabs; an administrator, a cashier or nobody may.
    void verificarPermissao() const;
    // A valid EAN-13 label becomes the number it carries ("#" first for a walk-in's); then the
    // leading zeros go, keeping one character.
    static QString trataNumeroFiltrado(const QString& texto);
    // The open tabs and walk-ins beginning with the (normalised) text, without those listed.
    std::vector<std::shared_ptr<FinalizacaoAtendimentoStore>> buscarAtendimentos(const QString& texto);
    // Adds the one whose identifier is the typed text; fails when listed or not found.
    void adicionarAtendimento(const QString& texto);
    // Enter in the search field: the exact match, else the only one; false when neither.
    bool adicionarPelaBusca(const QString& texto);
    void adicionar(std::shared_ptr<FinalizacaoAtendimentoStore> atendimento);
    bool removerAtendimento(const std::shared_ptr<FinalizacaoAtendimentoStore>& atendimento);
    QCoro::Task<void> finalizarAtendimentos();

    void setUi(IFinalizarAtendimentosUi* ui) { ui_ = ui; }

private:
    IFinalizarAtendimentosUi& ui() const;

    Dependencias d_;
    IFinalizarAtendimentosUi* ui_ = nullptr;
};
