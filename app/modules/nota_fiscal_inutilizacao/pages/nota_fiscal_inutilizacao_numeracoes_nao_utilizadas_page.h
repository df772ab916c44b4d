#pragma once

#include <memory>

#include <QPointer>
#include <QWidget>

class DropDownButtonWidget;
class FiltrosHost;
class LoadWidget;
class NenhumRegistroWidget;
class NotaFiscalInutilizacaoNumeracoesNaoUtilizadasController;
class QCheckBox;
class QListWidget;
class QStackedWidget;

// "Numerações não utilizadas": the filter (model, issued series, from the first note or from 1)
// in a drawer on a small screen and beside the list on a large one; a chosen number closes the
// page with "modelo" (55 or 65), "serie" and "numeracao".
class NotaFiscalInutilizacaoNumeracoesNaoUtilizadasPage : public QWidget {
    Q_OBJECT
public:
    explicit NotaFiscalInutilizacaoNumeracoesNaoUtilizadasPage(std::shared_ptr<NotaFiscalInutilizacaoNumeracoesNaoUtilizadasController> controller,
                                                               QWidget* parent = nullptr);
    ~NotaFiscalInutilizacaoNumeracoesNaoUtilizadasPage() override;

    FiltrosHost* filtros() const { return host_; }
    QListWidget* lista() const { return lista_; }
    DropDownButtonWidget* modeloField() const;
    DropDownButtonWidget* serieField() const;
    QCheckBox* considerarSwitch() const;
    QString considerarTexto() const;
    // What a tap on row `row` does.
    void escolher(int row);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QList<QWidget*> construirFiltros();
    void atualizarFiltros();
    void mostrarNumeracoes();
    void aplicar();

    std::shared_ptr<NotaFiscalInutilizacaoNumeracoesNaoUtilizadasController> controller_;
    FiltrosHost* host_;
    QStackedWidget* corpo_;
    QListWidget* lista_;
    NenhumRegistroWidget* vazio_;
    LoadWidget* buscando_;
    QPointer<DropDownButtonWidget> modelo_;
    QPointer<DropDownButtonWidget> serie_;
    QPointer<QCheckBox> considerar_;
    QPointer<class QLabel> considerarTexto_;
    QPointer<QWidget> carregando_;
    bool drawerAberto_ = false;
    bool escolhido_ = false;  // a double click also activates: close once
};
