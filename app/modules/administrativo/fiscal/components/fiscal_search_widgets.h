#pragma once

#include <optional>
#include <vector>

#include <QWidget>
#include <qcoro/qcorotask.h>

#include "modules/administrativo/fiscal/dtos/situacao_tributaria_dto.h"
#include "modules/produto/dtos/origem_mercadoria_dto.h"

class QListWidget;
class QToolButton;
class SearchBarWidget;

// The frame of the fiscal code pages: a back arrow, the search bar with the page's title and
// hint, and the rows "<code> - <description>" with dividers. A row is kept when its code
// contains the typed text or its description, lower-cased, the lower-cased text.
class FiscalSearchWidget : public QWidget {
    Q_OBJECT
public:
    struct Row {
        QString codigo;
        QString descricao;
        QString display;
    };
    // True when the row stays for `busca` (absent or empty keeps all).
    static bool mantem(const Row& row, const QString& busca);

    QString titulo() const { return titulo_; }
    QString busca() const { return busca_; }
    void setBusca(const QString& text);
    QListWidget* lista() const { return lista_; }
    SearchBarWidget* searchBar() const { return bar_; }
    QToolButton* voltarButton() const { return voltar_; }
    // Positions, in the whole list, of the rows shown now.
    const std::vector<int>& visiveis() const { return visiveis_; }

signals:
    // A row was tapped: its position in the whole list.
    void escolhido(int index);
    void voltar();

protected:
    FiscalSearchWidget(const QString& titulo, const QString& hint, std::vector<Row> rows, QWidget* parent);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void redraw();
    QString titulo_;
    std::vector<Row> rows_;
    QString busca_;
    std::vector<int> visiveis_;
    SearchBarWidget* bar_;
    QToolButton* voltar_;
    QListWidget* lista_;
};

class OrigemMercadoriaSearchWidget : public FiscalSearchWidget {
    Q_OBJECT
public:
    OrigemMercadoriaSearchWidget(const QString& titulo, std::vector<OrigemMercadoriaDto> lista, QWidget* parent = nullptr);
    std::vector<OrigemMercadoriaDto> origensDaMercadoria() const;
    // Opens the page over the whole window of `context`; the tapped record, none after back.
    static QCoro::Task<std::optional<OrigemMercadoriaDto>> abrir(QWidget* context, QString titulo,
                                                                 std::vector<OrigemMercadoriaDto> lista);

private:
    std::vector<OrigemMercadoriaDto> lista_;
};

class SituacaoTributariaIcmsSearchWidget : public FiscalSearchWidget {
    Q_OBJECT
public:
    SituacaoTributariaIcmsSearchWidget(const QString& titulo, std::vector<SituacaoTributariaIcmsDto> lista,
                                       QWidget* parent = nullptr);
    std::vector<SituacaoTributariaIcmsDto> situacoesTributarias() const;
    static QCoro::Task<std::optional<SituacaoTributariaIcmsDto>> abrir(QWidget* context, QString titulo,
                                                                       std::vector<SituacaoTributariaIcmsDto> lista);

private:
    std::vector<SituacaoTributariaIcmsDto> lista_;
};

class SituacaoTributariaPisCofinsSearchWidget : public FiscalSearchWidget {
    Q_OBJECT
public:
    SituacaoTributariaPisCofinsSearchWidget(const QString& titulo, std::vector<SituacaoTributariaPisCofinsDto> lista,
                                            QWidget* parent = nullptr);
    std::vector<SituacaoTributariaPisCofinsDto> situacoesTributarias() const;
    static QCoro::Task<std::optional<SituacaoTributariaPisCofinsDto>> abrir(
        QWidget* context, QString titulo, std::vector<SituacaoTributariaPisCofinsDto> lista);

private:
    std::vector<SituacaoTributariaPisCofinsDto> lista_;
};

// Shows a page over the whole window of `context` and completes with the position it closed
// with; none after back (the arrow or Escape).
QCoro::Task<std::optional<int>> abrirPaginaFiscal(QWidget* context, FiscalSearchWidget* page);
