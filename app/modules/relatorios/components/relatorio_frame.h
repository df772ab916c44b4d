#pragma once

#include <functional>

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include "modules/relatorios/components/relatorio_linha.h"

class CardTotalizadores;
class ExportarButtonWidget;
class FiltrosHost;
class LoadWidget;
class NenhumRegistroWidget;
class QLabel;
class QListView;
class QStackedWidget;

// The one frame of the report screens: the app bar with the filter panel (beside the list on
// a large screen, an end drawer otherwise, opened once after the first frame), the states
// before and after filtering, the notes and the bold header over a virtualised list, the
// bottom bar with the totals card and the export button (only with rows), and the loading
// overlay over everything.
class RelatorioFrame : public QWidget {
    Q_OBJECT
public:
    struct Opcoes {
        QString titulo;
        QString nome;  // object names: "<nome>Lista", "<nome>Rodape", ...
        QString cabecalhoEsquerda;
        QString cabecalhoDireita;
        QStringList notas;
        // Subtitle lines of every row (rows are uniform).
        int linhasSubtitulo = 1;
        // Empty: a page without a filter panel (no drawer, no icon); filtros() is then null.
        std::function<QList<QWidget*>()> filtros;
        std::function<void()> aplicar;
        // One export; its failure goes to the error dialog. Empty: the report has no export.
        std::function<QCoro::Task<void>(bool pdf)> exportar;
        // A body of its own instead of the list (a chart); shown while there are rows.
        QWidget* conteudo = nullptr;
        // The totals card is left out.
        bool semTotais = false;
        // The empty state's text after a filtering; "Nenhum registro encontrado." when empty.
        QString mensagemVazio;
        QString textoCarregando = QStringLiteral("Carregando");
        QString textoGerando = QStringLiteral("Gerando relatório");
    };
    // What the frame shows.
    struct Estado {
        bool filtrando = false;
        bool gerando = false;
        bool filtrado = false;
        bool temLinhas = false;
        QString esquerdaRotulo, esquerdaValor, direitaRotulo, direitaValor;
    };

    explicit RelatorioFrame(Opcoes opcoes, QWidget* parent = nullptr);

    // Runs a report page's action; a failure, also one raised before its task starts, goes to
    // the error dialog over `contexto` while that still exists.
    static QCoro::Task<void> mostrandoErro(QWidget* contexto, std::function<QCoro::Task<void>()> acao);
    ~RelatorioFrame() override;

    // The drawer opens after the first frame (a page that filters at once turns it off).
    bool abrirFiltrosAoMostrar = true;

    // New rows: the model is reset, nothing else is built.
    void setLinhas(RelatorioLinhas linhas);
    void mostrar(const Estado& estado);

    FiltrosHost* filtros() const { return host_; }
    QListView* lista() const { return lista_; }
    NenhumRegistroWidget* semFiltragem() const { return semFiltragem_; }
    NenhumRegistroWidget* vazio() const { return vazio_; }
    QWidget* rodape() const { return rodape_; }
    CardTotalizadores* card() const { return card_; }
    ExportarButtonWidget* exportar() const { return exportar_; }
    // The state shown now: the list (or body), the not-yet-filtered or the empty one.
    QWidget* corpoAtual() const;
    // The overlay shown now, or null.
    LoadWidget* carregando() const;
    // The row's painted texts, for tests and accessibility.
    RelatorioLinha linha(int row) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class Model;
    void posicionarRodape();

    Opcoes op_;
    FiltrosHost* host_ = nullptr;
    QStackedWidget* corpo_ = nullptr;
    QWidget* listaArea_ = nullptr;
    QListView* lista_ = nullptr;
    Model* model_ = nullptr;
    NenhumRegistroWidget* semFiltragem_ = nullptr;
    NenhumRegistroWidget* vazio_ = nullptr;
    QWidget* rodape_ = nullptr;
    CardTotalizadores* card_ = nullptr;
    ExportarButtonWidget* exportar_ = nullptr;
    LoadWidget* carregando_ = nullptr;
    LoadWidget* gerando_ = nullptr;
    bool drawerAberto_ = false;
    bool temLinhas_ = false;
};
