#pragma once

#include <functional>
#include <optional>

#include <QByteArray>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include "shared/components/dialogs/default_dialog.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QTimer;

// "Subdomínio": lower case as typed, the address under it, the message or "Disponível"; the check
// runs 1 s after the last change, on the text of that change only.
class SubdominioTextField : public QWidget {
    Q_OBJECT
public:
    using Checagem = std::function<QCoro::Task<std::optional<QString>>(QString)>;
    SubdominioTextField(const QString& inicial, Checagem checagem, bool catalogo, std::function<void()> onChanged,
                        QWidget* parent = nullptr);
    QLineEdit* edit() const { return edit_; }
    QString texto() const;
    QLabel* enderecoLabel() const { return endereco_; }
    QLabel* mensagemLabel() const { return mensagem_; }
    QString mensagem() const;
    static void setEspera(int ms);

private:
    void mudou(const QString& texto);
    QCoro::Task<void> checar(QString texto);
    void mostrar();
    Checagem checagem_;
    bool catalogo_;
    std::function<void()> onChanged_;
    QLineEdit* edit_ = nullptr;
    QLabel* endereco_ = nullptr;
    QLabel* mensagem_ = nullptr;
    QTimer* timer_ = nullptr;
    std::optional<QString> msg_;
    quint64 geracao_ = 0;
};

// The logo area: the image or "Logo da empresa"; a touch offers "Galeria" and "Remover Imagem".
class LogoEmpresaWidget : public QWidget {
    Q_OBJECT
public:
    LogoEmpresaWidget(std::optional<QByteArray> logo, std::function<void(std::optional<QByteArray>)> onChanged, QWidget* parent = nullptr);
    bool temLogo() const { return logo_.has_value(); }
    // The menu's entries at a point (keyboard: the widget's centre).
    QCoro::Task<void> abrirMenu(QPoint global);
    QCoro::Task<void> galeria();
    void remover();

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

private:
    std::optional<QByteArray> logo_;
    QImage imagem_;
    std::function<void(std::optional<QByteArray>)> onChanged_;
};

// A square sample of a colour, 44 px; Enter, Space or a click opens the picker.
class AmostraCorWidget : public QWidget {
    Q_OBJECT
public:
    explicit AmostraCorWidget(quint32 cor, QWidget* parent = nullptr);
    void setCor(quint32 cor);
    quint32 cor() const { return cor_; }

signals:
    void acionada();

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

private:
    quint32 cor_;
};

// The colour dialog: saturation and brightness area, hue and opacity sliders, "HEX" or "RGB".
class ColorPickerDialog : public DefaultDialog {
    Q_OBJECT
public:
    ColorPickerDialog(QWidget* context, quint32 cor, const QString& titulo);
    static QCoro::Task<std::optional<quint32>> show(QWidget* context, quint32 cor, const QString& titulo);

    quint32 cor() const { return cor_; }
    bool modoHex() const { return hex_; }
    void setModoHex(bool hex);
    QLineEdit* hexEdit() const { return hexEdit_; }
    QLineEdit* campo(char canal) const;
    QPushButton* modoHexButton() const { return modoHexB_; }
    QPushButton* modoRgbButton() const { return modoRgbB_; }

private:
    void setCor(quint32 cor, bool preencher);
    void preencher();
    void lerHex();
    void lerRgb();
    quint32 cor_;
    bool hex_ = true;
    bool preenchendo_ = false;
    class AreaSv* area_ = nullptr;
    QSlider* matiz_ = nullptr;
    QSlider* opacidade_ = nullptr;
    QWidget* hexHost_ = nullptr;
    QWidget* rgbHost_ = nullptr;
    QLineEdit* hexEdit_ = nullptr;
    QLineEdit* r_ = nullptr;
    QLineEdit* g_ = nullptr;
    QLineEdit* b_ = nullptr;
    QLineEdit* a_ = nullptr;
    QPushButton* modoHexB_ = nullptr;
    QPushButton* modoRgbB_ = nullptr;
};
