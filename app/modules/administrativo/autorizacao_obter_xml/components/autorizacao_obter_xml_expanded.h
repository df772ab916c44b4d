#pragma once

#include <memory>

#include <QWidget>
#include <qcoro/qcorotask.h>

#include "shared/stores/observable.h"

class AutorizacaoObterXmlStore;
class ExpansionTileDefault;
class NfeConfigController;
class QPushButton;
class QVBoxLayout;

// "CPF/CNPJ autorizado a obter o XML": the entries allowed to download the documents' XML, with
// the add button; usable only while issuing is on. Nothing is stored before the settings' save.
class AutorizacaoObterXmlExpanded : public QWidget {
    Q_OBJECT
public:
    explicit AutorizacaoObterXmlExpanded(std::shared_ptr<NfeConfigController> controller, QWidget* parent = nullptr);
    ~AutorizacaoObterXmlExpanded() override;

    ExpansionTileDefault* tile() const { return tile_; }
    QPushButton* adicionarButton() const { return adicionar_; }
    // The rows as shown ("CPF: ..." / "CNPJ: ..."), or the empty text.
    QStringList linhas() const { return linhas_; }
    QCoro::Task<void> editar(std::shared_ptr<AutorizacaoObterXmlStore> entrada);
    QCoro::Task<void> remover(std::shared_ptr<AutorizacaoObterXmlStore> entrada);

private:
    void reconstruir();

    std::shared_ptr<NfeConfigController> controller_;
    ExpansionTileDefault* tile_;
    QPushButton* adicionar_;
    QWidget* lista_;
    QVBoxLayout* listaLayout_;
    QStringList linhas_;
    std::unique_ptr<Reaction<QString>> reacao_;
};
