#pragma once

#include <functional>

#include <QStringList>
#include <QWidget>

class QToolButton;
class QVBoxLayout;

// "Dispositivos vinculados": the add button, the empty text or one row per device (its initial,
// its name, the remove button). Both companion apps' settings pages show it.
class DispositivosVinculadosCard : public QWidget {
    Q_OBJECT
public:
    DispositivosVinculadosCard(std::function<void()> aoAdicionar, std::function<void(int indice)> aoRemover,
                               QWidget* parent = nullptr);
    void setDispositivos(const QStringList& nomes);
    QToolButton* adicionar() const { return adicionar_; }
    // The upper-case first character; empty for an empty name.
    static QString inicial(const QString& nome);

private:
    std::function<void()> aoAdicionar_;
    std::function<void(int)> aoRemover_;
    QToolButton* adicionar_;
    QWidget* lista_;
    QVBoxLayout* linhas_;
};
