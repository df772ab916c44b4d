#pragma once

#include <functional>

#include <QWidget>

class QToolButton;

// The floating export button of the report screens: "Exportar relatório" unfolds upwards into
// "Exportar para PDF" and "Exportar para CSV". Hidden, it takes no space.
class ExportarButtonWidget : public QWidget {
    Q_OBJECT
public:
    ExportarButtonWidget(std::function<void()> onPdf, std::function<void()> onCsv, QWidget* parent = nullptr);

    bool aberto() const;
    void setAberto(bool aberto);

    QToolButton* botao() const { return botao_; }
    QToolButton* pdf() const { return pdf_; }
    QToolButton* csv() const { return csv_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<void()> onPdf_;
    std::function<void()> onCsv_;
    QWidget* acoes_ = nullptr;
    QToolButton* botao_ = nullptr;
    QToolButton* pdf_ = nullptr;
    QToolButton* csv_ = nullptr;
};
