#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QDateTime>
#include <QString>
#include <qcoro/qcorotask.h>

class VendaStore;
struct DadosEmpresaDto;
struct NfeConfigDto;
struct RecebimentoPagamentoDto;
struct VendaDto;

// What the side menu's print, conference, contingency, receivables and customisation entries ask
// of the screen. The sale page's PdvMenuTela implements it; tests give their own.
class IPdvMenuUi {
public:
    virtual ~IPdvMenuUi() = default;
    // The receipt dialog over a saved sale (no receivables, no note); completes when it closed.
    virtual QCoro::Task<void> imprimirComprovantes(VendaDto venda, DadosEmpresaDto empresa) = 0;
    virtual QCoro::Task<void> visualizarConferencia(std::shared_ptr<VendaStore> venda) = 0;
    // The justification of offline contingency, starting from `inicial`; none when dismissed.
    virtual QCoro::Task<std::optional<QString>> informarJustificativaOffline(QString inicial) = 0;
    // "Desabilitar contingência offline?" ("DESABILITAR"): true to leave contingency.
    virtual QCoro::Task<bool> confirmarDesabilitarOffline() = 0;
    // The receivables settlement page for the sale; the chosen settlements, none when it closed
    // without a confirmation.
    virtual QCoro::Task<std::optional<std::vector<RecebimentoPagamentoDto>>> selecionarRecebimentos(VendaDto venda) = 0;
    // The customisation page; true when it closed after a save with its check button.
    virtual QCoro::Task<bool> abrirCustomizacao() = 0;
};

// What those entries use beside the controller's own services.
struct PdvMenuServicos {
    // The global copy of the NF-e settings and the offline flag, set after the row is written.
    std::function<void(const NfeConfigDto& config, bool modoOffline)> aplicarContingencia;
    std::function<QDateTime()> agora;
};
