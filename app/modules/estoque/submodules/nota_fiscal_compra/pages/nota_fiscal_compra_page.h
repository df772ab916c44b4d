#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QFrame>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include "modules/estoque/submodules/nota_fiscal_compra/dtos/nota_fiscal_compra_dto.h"

class FiltroPeriodoController;
class FiltroVariasOpcoesController;
class FiltrosHost;
class ICertificadoUi;
class IDadosEmpresaSource;
class INotaFiscalCompraArquivoUi;
class LoadWidget;
class NenhumRegistroWidget;
class NotaFiscalCompraController;
class NotaFiscalCompraSimpleStore;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class StatusWidget;
template <typename T>
class Reaction;

// The state label of an invoice: "Aguardando XML" as a warning, "Entrada pendente" as an
// error, "Entrada realizada" as a success.
StatusWidget* notaFiscalStatusWidget(EnumSituacaoNotaFiscalCompra situacao, QWidget* parent = nullptr);

// One row of the list: date and state, supplier, number/series and total. An invoice still
// waiting for its XML takes neither clicks nor the focus.
class NotaFiscalCompraItemWidget : public QFrame {
    Q_OBJECT
public:
    NotaFiscalCompraItemWidget(std::shared_ptr<NotaFiscalCompraSimpleStore> nota, std::function<void()> onTap, QWidget* parent = nullptr);
    ~NotaFiscalCompraItemWidget() override;
    bool tappable() const;
    const std::shared_ptr<NotaFiscalCompraSimpleStore>& nota() const { return nota_; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void mostrar();

    std::shared_ptr<NotaFiscalCompraSimpleStore> nota_;
    std::function<void()> onTap_;
    QLabel* data_;
    QWidget* status_ = nullptr;
    class QHBoxLayout* linha1_;
    QLabel* fornecedor_;
    QLabel* numero_;
    QLabel* total_;
    std::unique_ptr<Reaction<QString>> reacao_;
};

// "Notas fiscais": the purchase invoices of the period and states filtered, the DF-e fetch with
// its countdown and the import of an XML file.
class NotaFiscalCompraPage : public QWidget {
    Q_OBJECT
public:
    explicit NotaFiscalCompraPage(std::shared_ptr<NotaFiscalCompraController> controller, QWidget* parent = nullptr);
    ~NotaFiscalCompraPage() override;

    // The system dialogs unless replaced (tests script them).
    void setArquivoUi(std::shared_ptr<INotaFiscalCompraArquivoUi> ui) { arquivoUi_ = std::move(ui); }
    void setCertificadoUi(std::shared_ptr<ICertificadoUi> ui) { certificadoUi_ = std::move(ui); }

    FiltrosHost* filtros() const { return host_; }
    FiltroPeriodoController& periodo() const { return *periodo_; }
    FiltroVariasOpcoesController& status() const { return *status_; }
    QPushButton* importarXmlButton() const { return importarXml_; }
    // Only for a company with a CNPJ.
    QPushButton* importarSefazButton() const { return importarSefaz_; }
    bool mostrandoCarregamento() const;
    std::vector<NotaFiscalCompraItemWidget*> itens() const;
    NenhumRegistroWidget* vazio() const { return vazio_; }

    QCoro::Task<void> filtrar();
    QCoro::Task<void> importarSefaz();
    QCoro::Task<void> importarXml();
    QCoro::Task<void> abrirNotaFiscalCompra(NotaFiscalCompraSimpleDto nota);

    static QString rotaEntradaNotaFiscalCompra();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QList<QWidget*> construirFiltros();
    void mostrarLinhas();
    void mostrarBotaoSefaz();
    std::shared_ptr<INotaFiscalCompraArquivoUi> arquivoUi();
    std::shared_ptr<ICertificadoUi> certificadoUi();

    std::shared_ptr<NotaFiscalCompraController> controller_;
    std::unique_ptr<FiltroPeriodoController> periodo_;
    std::unique_ptr<FiltroVariasOpcoesController> status_;
    std::shared_ptr<INotaFiscalCompraArquivoUi> arquivoUi_;
    std::shared_ptr<ICertificadoUi> certificadoUi_;
    std::shared_ptr<IDadosEmpresaSource> empresa_;
    FiltrosHost* host_ = nullptr;
    QStackedWidget* corpo_ = nullptr;
    LoadWidget* carregando_ = nullptr;
    QStackedWidget* lista_ = nullptr;
    NenhumRegistroWidget* vazio_ = nullptr;
    QVBoxLayout* itens_ = nullptr;
    QPushButton* importarXml_ = nullptr;
    QPushButton* importarSefaz_ = nullptr;
    QWidget* sefazSpinner_ = nullptr;
    std::unique_ptr<Reaction<bool>> loadingReacao_;
    std::unique_ptr<Reaction<std::vector<std::shared_ptr<NotaFiscalCompraSimpleStore>>>> linhasReacao_;
    std::unique_ptr<Reaction<QString>> sefazReacao_;
    bool aberta_ = false;
};
