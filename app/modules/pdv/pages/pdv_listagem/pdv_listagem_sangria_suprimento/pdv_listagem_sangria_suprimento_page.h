#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QWidget>
#include <qcoro/qcorotask.h>

#include "modules/operador/dtos/operador_dto.h"
#include "modules/pdv/pages/pdv_listagem/pdv_listagem_sangria_suprimento/pdv_listagem_sangria_suprimento_controller.h"

class DefaultDialog;
class DispositivoBuscaWidgetController;
class ExportarButtonWidget;
class FiltroOpcoesChipController;
class FiltroPeriodoController;
class FiltrosHost;
class ISolicitarPermissaoAdmin;
class ListagemFiltrada;
class LoadWidget;
class NenhumRegistroWidget;
class OperadorBuscaWidgetController;
class QAbstractItemModel;
class QLabel;
class QListView;
template <typename T>
class Reaction;

// "Motivo do cancelamento": the reason typed (trimmed, empty allowed) once confirmed, nothing
// when the dialog was left otherwise.
class DialogMotivoCancelamentoSangriaSuprimento {
public:
    static QCoro::Task<std::optional<QString>> show(QWidget* context);
};

// "Sangrias e suprimentos": the cash movements of the filters, their balance, the report export
// and, from a movement's details, its cancellation.
class PdvListagemSangriaSuprimentoPage : public QWidget {
    Q_OBJECT
public:
    struct Ambiente {
        // Whether the logged-in operator is an administrator (true when nobody is logged in).
        std::function<bool()> operadorAdmin = [] { return true; };
        std::optional<OperadorDto> operador;
        std::shared_ptr<ISolicitarPermissaoAdmin> supervisor;
        std::function<QDateTime()> agora;
    };

    PdvListagemSangriaSuprimentoPage(std::shared_ptr<PdvListagemSangriaSuprimentoController> controller, Ambiente ambiente,
                                     QWidget* parent = nullptr);
    ~PdvListagemSangriaSuprimentoPage() override;

    PdvListagemSangriaSuprimentoController& controller() const { return *controller_; }
    FiltroPeriodoController& periodo() const { return *periodo_; }
    OperadorBuscaWidgetController& operador() const { return *operador_; }
    FiltroOpcoesChipController& situacao() const { return *situacao_; }
    FiltroOpcoesChipController& tipo() const { return *tipo_; }
    FiltrosHost* filtros() const;
    QListView* lista() const;
    QAbstractItemModel* model() const;
    NenhumRegistroWidget* vazio() const;
    ExportarButtonWidget* exportar() const;
    QLabel* saldo() const;
    LoadWidget* carregando() const;

    QCoro::Task<void> aplicarFiltros();
    // The detail dialog of row `row`; the list is searched again once it closed.
    QCoro::Task<void> abrirMovimento(int row);
    // "EXCLUIR ..." of an open detail dialog.
    QCoro::Task<void> excluir(DefaultDialog& detalhe, MovimentoCaixa movimento);

private:
    QList<QWidget*> construirFiltros();
    void mostrar();

    std::shared_ptr<PdvListagemSangriaSuprimentoController> controller_;
    Ambiente amb_;
    std::unique_ptr<FiltroPeriodoController> periodo_;
    std::shared_ptr<OperadorBuscaWidgetController> operador_;
    std::shared_ptr<DispositivoBuscaWidgetController> dispositivo_;
    std::unique_ptr<FiltroOpcoesChipController> situacao_;
    std::unique_ptr<FiltroOpcoesChipController> tipo_;
    class Model;
    Model* model_;
    ListagemFiltrada* frame_;
    std::unique_ptr<Reaction<int>> ocupado_;
    bool abrindo_ = false;
    bool excluindo_ = false;  // a cancellation is under way
};
