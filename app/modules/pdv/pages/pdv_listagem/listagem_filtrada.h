#pragma once

#include <functional>

#include <QList>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

class ExportarButtonWidget;
class FiltrosHost;
class LoadWidget;
class NenhumRegistroWidget;
class QLabel;
class QListView;
class QStackedWidget;

// The frame of the register's filtered lists: app bar with the filter panel, the list or
// "Nenhum registro encontrado.", a footer laid over the list's bottom edge with the filtered
// total and the report export, and the two loading overlays.
class ListagemFiltrada : public QWidget {
public:
    struct Opcoes {
        QString titulo;
        QString nomeLista;
        QString nomeAcessivelLista;
        QString nomeRodape;
        QString nomeCard;
        QString tituloCard;
        QString nomeValor;
        // The card takes the footer's free width (and wraps its title).
        bool cardLargo = false;
        QString textoBuscando;
        std::function<QList<QWidget*>()> filtros;
        std::function<void()> aplicar;
        // One export; its failure goes to the error dialog.
        std::function<QCoro::Task<void>(bool pdf)> exportar;
        // A tapped or activated row.
        std::function<void(int row)> abrir;
    };

    explicit ListagemFiltrada(Opcoes opcoes, QWidget* parent = nullptr);

    FiltrosHost* filtros() const { return host_; }
    QListView* lista() const { return lista_; }
    NenhumRegistroWidget* vazio() const { return vazio_; }
    QWidget* rodape() const { return rodape_; }
    QLabel* valor() const { return valor_; }
    ExportarButtonWidget* exportar() const { return exportar_; }
    // The overlay shown now, or null.
    LoadWidget* carregando() const;

    void mostrar(bool filtrando, bool gerando, bool vazio, const QString& valor);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void posicionarRodape();

    Opcoes op_;
    // Null until made: the event filter sees the children's events while the constructor runs.
    FiltrosHost* host_ = nullptr;
    QStackedWidget* corpo_ = nullptr;
    QWidget* listaArea_ = nullptr;
    QListView* lista_ = nullptr;
    NenhumRegistroWidget* vazio_ = nullptr;
    QWidget* rodape_ = nullptr;
    QLabel* valor_ = nullptr;
    ExportarButtonWidget* exportar_ = nullptr;
    LoadWidget* buscando_ = nullptr;
    LoadWidget* gerando_ = nullptr;
};
