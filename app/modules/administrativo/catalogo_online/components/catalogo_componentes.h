#pragma once

#include <functional>
#include <memory>

#include <QIcon>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include "shared/module/router.h"

class AppBarWidget;
class ConfiguracaoCatalogoStore;
using CatalogoStorePtr = std::shared_ptr<ConfiguracaoCatalogoStore>;
class IUrlOpener;
class LoadWidget;
class QCheckBox;
class QLabel;
class QStackedWidget;
class QTimer;
class QToolButton;
class QVBoxLayout;

// The clipboard, behind a seam: tests read what was copied.
class IAreaTransferencia {
public:
    virtual ~IAreaTransferencia() = default;
    // True when the clipboard took the text.
    virtual bool copiar(const QString& texto) = 0;
};

class AreaTransferenciaSistema final : public IAreaTransferencia {
public:
    bool copiar(const QString& texto) override;
};

// What the catalogue's screens hand to the system: the browser and the clipboard.
struct CatalogoPlataforma {
    std::shared_ptr<IUrlOpener> urls;
    std::shared_ptr<IAreaTransferencia> clipboard;
};

// "Loja fechada": true only for "CONFIRMAR".
namespace ConfirmLojaFechadaDialog {
QCoro::Task<bool> show(QWidget* context);
}

// The public address with "Abrir" and "Copiar"; the copy button is a check mark for 3 s.
class SubdominioWidget : public QWidget {
    Q_OBJECT
public:
    SubdominioWidget(bool catalogo, CatalogoPlataforma plataforma, QWidget* parent = nullptr);
    void setSubdominio(const QString& subdominio);
    QString endereco() const;
    QLabel* enderecoLabel() const { return label_; }
    QToolButton* abrirButton() const { return abrir_; }
    QToolButton* copiarButton() const { return copiar_; }
    QLabel* copiadoMarca() const { return copiado_; }
    bool copiado() const { return copiadoFlag_; }
    // How long the check mark stays; tests shorten it.
    static void setDuracaoCopiado(int ms);

private:
    void abrirEndereco();
    void copiarEndereco();
    void mostrarCopiado(bool sim);
    bool catalogo_;
    CatalogoPlataforma plataforma_;
    QString subdominio_;
    QLabel* label_ = nullptr;
    QToolButton* abrir_ = nullptr;
    QToolButton* copiar_ = nullptr;
    QLabel* copiado_ = nullptr;
    QTimer* timer_ = nullptr;
    bool copiadoFlag_ = false;
};

// A settings row: title, optional text under it, a forward arrow; Enter or Space opens it.
class LinhaCatalogo : public QWidget {
    Q_OBJECT
public:
    LinhaCatalogo(const QString& titulo, QWidget* parent = nullptr);
    void setSubtitulo(const QString& texto);
    // The text in the red accent ("Fechado").
    void setSubtituloAlerta(bool sim);
    QString subtitulo() const;
    QString titulo() const;
    void setIcone(const QIcon& icone);
    // Added at the end, before the arrow (the enabled badge).
    void setFinal(QWidget* w);

signals:
    void acionada();

protected:
    void keyPressEvent(QKeyEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    QLabel* icone_;
    QLabel* titulo_;
    QLabel* subtitulo_;
    QWidget* finalHost_;
};

// A box in front of a title and its explanation.
class CheckCatalogo : public QWidget {
    Q_OBJECT
public:
    CheckCatalogo(const QString& titulo, const QString& texto, QWidget* parent = nullptr);
    QCheckBox* box() const { return box_; }
    // Sets without telling.
    void setValor(bool v);
    void setEstiloIndentado();

signals:
    void alterado(bool valor);

private:
    QCheckBox* box_;
    QLabel* texto_;
};

// The frame of the catalogue's settings pages: app bar (with the check mark when the page saves),
// the scrolling boxes of at most 800 px, the loading view, the save and the unsaved-changes sheet.
class CatalogoPagina : public QWidget, public IPopGuard {
    Q_OBJECT
public:
    CatalogoPagina(const QString& titulo, bool comSalvar, QWidget* parent = nullptr);
    ~CatalogoPagina() override;
    AppBarWidget* appBar() const { return appBar_; }
    QToolButton* salvarButton() const { return salvar_; }
    // The first box's column; `novaCaixa` adds another box under it.
    QVBoxLayout* coluna() const { return coluna_; }
    QVBoxLayout* novaCaixa();
    void setCarregando(bool sim);
    bool carregando() const;

    bool podeSair() override;
    // The check mark: the checks, the question, the save behind the progress dialog, then closes.
    QCoro::Task<void> salvar();
    bool fechando() const { return fechando_; }

protected:
    virtual bool alterado() const { return false; }
    virtual QString mensagemSalvando() const { return QStringLiteral("Salvando..."); }
    // Only for the check mark: throws to refuse (the error dialog shows it).
    virtual void antesDeSalvar() {}
    // The closed-shop question; false stops quietly.
    virtual QCoro::Task<bool> confirmar() { co_return true; }
    virtual QCoro::Task<void> gravar() { co_return; }
    virtual QVariant resultado() const { return {}; }
    void fechar(const QVariant& r);

private:
    QCoro::Task<void> perguntarAoSair();
    AppBarWidget* appBar_ = nullptr;
    QToolButton* salvar_ = nullptr;
    QStackedWidget* corpo_ = nullptr;
    LoadWidget* loading_ = nullptr;
    QVBoxLayout* caixas_ = nullptr;
    QVBoxLayout* coluna_ = nullptr;
    bool fechando_ = false;
    bool perguntando_ = false;
    bool salvando_ = false;
};

// The thin line between rows.
class QFrame;
QFrame* divisorCatalogo();

// A bold run of text for rich labels.
QString negrito(const QString& texto);
