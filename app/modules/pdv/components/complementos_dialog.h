#pragma once

#include <memory>
#include <utility>
#include <vector>

#include <QString>
#include <qcoro/qcorotask.h>

#include "modules/pdv/submodules/venda/stores/venda_item_store.h"
#include "shared/components/dialogs/default_dialog.h"

class PdvController;
class QAbstractButton;
class QVBoxLayout;

// The add-ons of one sale item, grouped by group name, chosen within each group's limits; the
// item (or every flavour of its composition) changes only on "CONFIRMAR".
class InformarComplementoDialog : public DefaultDialog {
public:
    using Grupo = std::pair<QString, std::vector<ComplementoItemPtr>>;

    InformarComplementoDialog(QWidget* context, std::shared_ptr<PdvController> controller, VendaItemPtr item,
                              std::vector<ComplementoItemPtr> candidatos);
    // True after a confirmation, false after "CANCELAR".
    static QCoro::Task<bool> show(QWidget* context, std::shared_ptr<PdvController> controller, VendaItemPtr item,
                                  std::vector<ComplementoItemPtr> candidatos);

    const std::vector<Grupo>& grupos() const { return grupos_; }
    const std::vector<ComplementoItemPtr>& candidatos() const { return candidatos_; }
    // The selection control of a candidate as shown now.
    QAbstractButton* controle(const ComplementoItemPtr& candidato) const;
    // A tap on a candidate's row.
    void escolher(const QString& grupo, const ComplementoItemPtr& candidato);
    QCoro::Task<void> adicionarItem(QString grupo);
    // Writes the choice after the limits check; throws the first failing group's message.
    void confirmar();

private:
    void montar();
    void sincronizar();
    std::vector<ComplementoItemPtr>* grupo(const QString& nome);

    std::shared_ptr<PdvController> c_;
    VendaItemPtr item_;
    std::vector<ComplementoItemPtr> candidatos_;
    std::vector<Grupo> grupos_;
    QVBoxLayout* lista_ = nullptr;
    std::vector<std::pair<ComplementoItemPtr, QAbstractButton*>> controles_;
    bool adicionando_ = false;
};
